#include "RichLog.h"

#include "AtomicFile.h"
#include "FileUtilities.h"
#include "RtfWriter.h"
#include "TextRoutines.h"

#include <QFont>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace quarn {

namespace {

// Marks the first block of a document once a line has been written to it: an empty document and
// a document holding one empty line look the same otherwise.
constexpr int FirstLineWritten = 1;

// Sets a value for the scope and puts the old one back on every way out.
template <typename TValue, typename TSetter>
class TScopedSetting {
public:
    TScopedSetting(TValue oldValue, TValue newValue, TSetter setter)
        : FOldValue(std::move(oldValue)), FSetter(std::move(setter))
    {
        FSetter(newValue);
    }
    ~TScopedSetting() { FSetter(FOldValue); }
    TScopedSetting(const TScopedSetting &) = delete;
    TScopedSetting &operator=(const TScopedSetting &) = delete;

private:
    TValue FOldValue;
    TSetter FSetter;
};

TRtfParagraph BlockRuns(const QTextBlock &block)
{
    TRtfParagraph runs;
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        runs.push_back({fragment.fragment().text(), format.foreground().color(),
                        format.fontWeight() >= QFont::Bold});
    }
    // An empty line keeps its look in the block's own character format.
    if (runs.empty()) {
        const QTextCharFormat format = block.charFormat();
        runs.push_back({QString(), format.foreground().color(), format.fontWeight() >= QFont::Bold});
    }
    return runs;
}

} // namespace

// ---- TQuarnRichEdit ----

TQuarnRichEdit::TQuarnRichEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A log is never edited, so there is nothing to undo; keeping the steps would only cost
    // memory for every line.
    setUndoRedoEnabled(false);
    FInsertionFormat.setForeground(QColor(Qt::black));
    FInsertionFormat.setFontWeight(QFont::Normal);
}

void TQuarnRichEdit::CopyAll()
{
    selectAll();
    copy();
}

void TQuarnRichEdit::Add(const QString &Text)
{
    QTextDocument *const textDocument = document();
    // A cursor of its own appends at the end whatever the caret or the selection is.
    QTextCursor cursor(textDocument);
    cursor.movePosition(QTextCursor::End);
    if (!HoldsLines()) {
        cursor.setBlockCharFormat(FInsertionFormat);
        textDocument->firstBlock().setUserState(FirstLineWritten);
    } else {
        cursor.insertBlock(QTextBlockFormat(), FInsertionFormat);
    }
    cursor.insertText(FlattenViewLine(Text), FInsertionFormat);
}

void TQuarnRichEdit::ScrollDown()
{
    // The box is the context: a request still queued when the box is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); },
        Qt::QueuedConnection);
}

void TQuarnRichEdit::Clear()
{
    clear();
}

bool TQuarnRichEdit::HoldsLines() const
{
    return !document()->isEmpty() || document()->firstBlock().userState() == FirstLineWritten;
}

QColor TQuarnRichEdit::InsertionColor() const
{
    return FInsertionFormat.foreground().color();
}

void TQuarnRichEdit::SetInsertionColor(const QColor &color)
{
    FInsertionFormat.setForeground(color);
}

bool TQuarnRichEdit::InsertionBold() const
{
    return FInsertionFormat.fontWeight() >= QFont::Bold;
}

void TQuarnRichEdit::SetInsertionBold(bool value)
{
    FInsertionFormat.setFontWeight(value ? QFont::Bold : QFont::Normal);
}

// ---- TRichLog ----

TRichLog::TRichLog(QWidget *parent) : TQuarnRichEdit(parent) {}

void TRichLog::AddMsg(const QString &Mesaj, const QColor &color)
{
    SetInsertionColor(color);
    QString line = Mesaj;
    if (FInsertTime)
        line = LogTimeText(QTime::currentTime()) + u' ' + line;
    // The indent stands in front of the time.
    line = MakeString(FIndent, u' ') + line;
    TQuarnRichEdit::Add(line);
    if (FAutoScroll)
        ScrollDown();
}

void TRichLog::AddMsg(const QString &Mesaj)
{
    AddMsg(Mesaj, LogKindColor(TLogKind::Msg));
}

void TRichLog::AddBold(const QString &Mesaj)
{
    AddKind(TLogKind::Bold, Mesaj);
}

void TRichLog::AddKind(TLogKind kind, const QString &Mesaj)
{
    if (!LogKindAlwaysShown(kind) && (!KindPassesVerbosity(kind, FVerbosity) || Mesaj.isEmpty()))
        return;
    // The weight holds for this line only: the insertion style is normal again afterwards, also
    // when the add raises.
    const auto setBold = [this](bool value) { SetInsertionBold(value); };
    const TScopedSetting weight(false, LogKindIsBold(kind), setBold);
    AddMsg(Mesaj, LogKindColor(kind));
}

void TRichLog::AddDateStamp()
{
    const auto setInsertTime = [this](bool value) { FInsertTime = value; };
    const TScopedSetting noTime(FInsertTime, false, setInsertTime);
    AddMsg(LogDateText(QDate::currentDate()), LogKindColor(TLogKind::Msg));
}

void TRichLog::EmptyRow()
{
    const auto setInsertTime = [this](bool value) { FInsertTime = value; };
    const TScopedSetting noTime(FInsertTime, false, setInsertTime);
    AddMsg(QString(), LogKindColor(TLogKind::Msg));
}

void TRichLog::Append(const TRamLog &ramLog)
{
    const auto setInsertTime = [this](bool value) { FInsertTime = value; };
    const TScopedSetting noTime(FInsertTime, false, setInsertTime);
    for (int line = 0; line < ramLog.Count(); ++line) {
        if (const std::optional<TLogKind> kind = ramLog.GetLineKind(line))
            AddKind(*kind, ramLog.GetLineContent(line));
    }
}

QString TRichLog::SaveAsRtf(const QString &FullPath)
{
    if (!CanWriteToMsg(FullPath))
        return WriteAccessAdvice(FullPath);
    std::vector<TRtfParagraph> paragraphs;
    paragraphs.reserve(static_cast<std::size_t>(document()->blockCount()));
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        paragraphs.push_back(BlockRuns(block));
    // An empty box saves as a document without paragraphs rather than one empty line.
    if (!HoldsLines())
        paragraphs.clear();
    const TRtfFont rtfFont{font().family(), font().pointSize()};
    return WriteFileAtomically(FullPath, RtfDocument(paragraphs, rtfFont));
}

void TRichLog::Clear()
{
    TQuarnRichEdit::Clear();
}

// ---- TQuarnLog ----

TQuarnLog::TQuarnLog(QWidget *parent) : TQuarnRichEdit(parent) {}

void TQuarnLog::AddColored(const QString &Text, const QColor &color)
{
    SetInsertionColor(color);
    TQuarnRichEdit::Add(Text);
    if (FAutoScroll)
        ScrollToEnd();
}

void TQuarnLog::Add(const QString &Text)
{
    AddColored(Text, QColor(Qt::black));
}

void TQuarnLog::ScrollToEnd()
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    ensureCursorVisible();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace quarn
