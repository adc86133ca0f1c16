#pragma once

// Writes coloured, partly bold text as an RTF 1 document: the file format word processors and
// rich-text boxes read and write. Only what a log needs: one font, colours, bold, paragraphs.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace quarn {

// A piece of a paragraph in one look. An invalid colour stands for the reader's default
// colour.
struct TRtfRun {
    QString Text;
    QColor Color;
    bool Bold = false;
};

// The runs of one paragraph, in order. A paragraph without runs is an empty line.
using TRtfParagraph = std::vector<TRtfRun>;

// The font of the whole document.
struct TRtfFont {
    QString Family = QStringLiteral("Arial");
    // Below 1: the reader's default size.
    int PointSize = 10;
};

// The document holding `paragraphs`, each ended by \par. The colour table lists the colours the
// runs use, in the order of their first use. The result is 7-bit ASCII: characters outside it
// are written as \uN escapes of their UTF-16 code units (a surrogate pair as two escapes) with
// '?' for readers that know no Unicode, control characters as \'hh (a tab as \tab), and '\',
// '{' and '}' are escaped.
QByteArray RtfDocument(const std::vector<TRtfParagraph> &paragraphs, const TRtfFont &font = {});

// `text` escaped as RTF body text, as RtfDocument writes it.
QByteArray RtfEscapedText(const QString &text);

} // namespace quarn
