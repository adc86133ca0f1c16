#pragma once

// The log boxes: TQuarnRichEdit, a read-only text box that takes whole lines in a chosen colour
// and weight; TRichLog, the log view whose lines have kinds (colour, weight and verbosity from
// the kind, optional time of day and indent); TQuarnLog, a box whose caller picks each line's
// colour.
//
// Text is always inserted as plain text, never read as markup, and every line or paragraph
// separator (and NUL) in it becomes a blank, so a file name or a server message can neither
// carry markup nor forge a line. Qt's text document has no length limit to set: a log grows
// until it is cleared.

#include "RamLog.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCharFormat>

namespace quarn {

class TQuarnRichEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Read-only, no word wrap, both scroll bars as needed.
    explicit TQuarnRichEdit(QWidget *parent = nullptr);

    // Selects the whole content and copies it to the clipboard.
    void CopyAll();
    // Appends Text as one new line at the end, in the insertion colour and weight. NUL and every
    // line or paragraph separator become blanks. The caret and any selection stay where they are.
    void Add(const QString &Text);
    // Asks for a scroll to the last line; the scroll happens when the event loop processes the
    // request, so a burst of adds scrolls once.
    void ScrollDown();
    // Removes all text.
    void Clear();
    // Whether the box holds a line, an empty one included.
    bool HoldsLines() const;

    // The look that Add gives its lines.
    QColor InsertionColor() const;
    void SetInsertionColor(const QColor &color);
    bool InsertionBold() const;
    void SetInsertionBold(bool value);

private:
    QTextCharFormat FInsertionFormat;
};

class TRichLog : public TQuarnRichEdit, public TLogView {
    Q_OBJECT
public:
    explicit TRichLog(QWidget *parent = nullptr);

    // Scroll to the last line after each add.
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value) { FAutoScroll = value; }
    // Lines of a kind whose threshold is below this value are not shown.
    int Verbosity() const { return FVerbosity; }
    void SetVerbosity(int value) override { FVerbosity = value; }
    // Put the time of day in front of each line (after the indent).
    bool InsertTime() const { return FInsertTime; }
    void SetInsertTime(bool value) { FInsertTime = value; }
    // Blanks in front of each line.
    int Indent() const { return FIndent; }
    void SetIndent(int value) { FIndent = value; }

    // Appends Mesaj as one line in `color`: indent, then the time when InsertTime, then the
    // message; scrolls down when AutoScroll.
    void AddMsg(const QString &Mesaj, const QColor &color);
    // A black line, also when Mesaj is empty.
    void AddMsg(const QString &Mesaj);
    // A bold black line, also when Mesaj is empty. Only this line is bold.
    void AddBold(const QString &Mesaj);
    // A line in the kind's colour when the kind passes Verbosity and Mesaj is not empty.
    void AddVerb(const QString &Mesaj) { AddKind(TLogKind::Verb, Mesaj); }
    void AddHint(const QString &Mesaj) { AddKind(TLogKind::Hint, Mesaj); }
    void AddInfo(const QString &Mesaj) { AddKind(TLogKind::Info, Mesaj); }
    void AddPath(const QString &Mesaj) { AddKind(TLogKind::Path, Mesaj); }
    void AddWarn(const QString &Mesaj) { AddKind(TLogKind::Warn, Mesaj); }
    void AddError(const QString &Mesaj) { AddKind(TLogKind::Error, Mesaj); }
    // The add routine of `kind`: Bold and Msg always add a line, the other kinds only when they
    // pass Verbosity and Mesaj is not empty.
    void AddKind(TLogKind kind, const QString &Mesaj) override;

    // Today's date in the short date format as a black line, without a time in front.
    void AddDateStamp();
    // A line of Indent blanks only, without a time.
    void EmptyRow();
    // Replays the lines of `ramLog` through the add routines of their kinds, without times:
    // they keep the indent stored in them, get this view's indent in front and pass this view's
    // verbosity. Lines without a known kind are skipped.
    void Append(const TRamLog &ramLog);

    // When the file can be written (otherwise the write-access advice is shown), saves the whole
    // content with its colours and weights as an RTF document at FullPath, replacing an existing
    // file only once the new one is complete. Returns an error text, empty on success.
    QString SaveAsRtf(const QString &FullPath);

    void Clear() override;

private:
    bool FAutoScroll = true;
    int FVerbosity = 2;
    bool FInsertTime = false;
    int FIndent = 0;
};

class TQuarnLog : public TQuarnRichEdit {
    Q_OBJECT
public:
    explicit TQuarnLog(QWidget *parent = nullptr);

    // Scroll to the end after each add.
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool value) { FAutoScroll = value; }

    // Appends Text as a new line in `color`; scrolls to the end at once when AutoScroll.
    void AddColored(const QString &Text, const QColor &color);
    // AddColored(Text, black).
    void Add(const QString &Text);
    // Brings the end of the text into view at once and leaves the caret at the end, with no
    // selection.
    void ScrollToEnd();

private:
    bool FAutoScroll = true;
};

} // namespace quarn
