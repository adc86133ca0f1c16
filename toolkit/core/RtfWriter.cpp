#include "RtfWriter.h"

#include <cstdint>

namespace quarn {

namespace {

// The colour table's entry 0 is the reader's default colour (an empty entry); the colours used
// follow from 1 on.
constexpr int DefaultColorIndex = 0;

int ColorIndex(std::vector<QRgb> &table, const QColor &color)
{
    if (!color.isValid())
        return DefaultColorIndex;
    const QRgb value = color.rgb();
    for (std::size_t index = 0; index < table.size(); ++index) {
        if (table[index] == value)
            return static_cast<int>(index) + 1;
    }
    table.push_back(value);
    return static_cast<int>(table.size());
}

QByteArray ColorTable(const std::vector<QRgb> &table)
{
    QByteArray result = "{\\colortbl ;";
    for (const QRgb value : table) {
        result += "\\red" + QByteArray::number(qRed(value)) + "\\green" +
                  QByteArray::number(qGreen(value)) + "\\blue" + QByteArray::number(qBlue(value)) +
                  ';';
    }
    return result + '}';
}

QByteArray HexByte(unsigned value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0');
}

} // namespace

QByteArray RtfEscapedText(const QString &text)
{
    QByteArray result;
    result.reserve(text.size());
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            result += '\\';
            result += static_cast<char>(unit);
        } else if (unit == u'\t') {
            result += "\\tab ";
        } else if (unit < 0x20 || unit == 0x7F) {
            result += "\\'" + HexByte(unit);
        } else if (unit < 0x80) {
            result += static_cast<char>(unit);
        } else {
            // The number is the code unit read as a signed 16-bit value, as RTF readers expect;
            // the '?' after it is the one character (\uc1) a reader without Unicode shows.
            result += "\\u" + QByteArray::number(static_cast<std::int16_t>(unit)) + '?';
        }
    }
    return result;
}

QByteArray RtfDocument(const std::vector<TRtfParagraph> &paragraphs, const TRtfFont &font)
{
    std::vector<QRgb> colors;
    QByteArray body;
    int currentColor = DefaultColorIndex;
    bool currentBold = false;
    for (const TRtfParagraph &paragraph : paragraphs) {
        for (const TRtfRun &run : paragraph) {
            QByteArray controls;
            const int color = ColorIndex(colors, run.Color);
            if (color != currentColor) {
                controls += "\\cf" + QByteArray::number(color);
                currentColor = color;
            }
            if (run.Bold != currentBold) {
                controls += run.Bold ? "\\b" : "\\b0";
                currentBold = run.Bold;
            }
            // A blank ends the last control word; it is not part of the text.
            if (!controls.isEmpty())
                body += controls + ' ';
            body += RtfEscapedText(run.Text);
        }
        body += "\\par\n";
    }

    QString family = font.Family;
    family.remove(u';');
    QByteArray document = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset0 " +
                          RtfEscapedText(family) + ";}}\n" + ColorTable(colors) +
                          "\n\\viewkind4\\pard\\f0";
    if (font.PointSize > 0)
        document += "\\fs" + QByteArray::number(font.PointSize * 2);
    return document + '\n' + body + "}\n";
}

} // namespace quarn
