/*
 * Implements the kind lookups over LogKindLooks, the text helpers that flatten messages and strip
 * the time zone from time formats, and the TRamLog store. Each stored line is "#", the kind's tag,
 * "#", the indent and the flattened message. Every getter recovers the kind from the tag at index
 * 1 through LogKindFromTag. Add stores only lines that pass the store's verbosity, but it forwards
 * every message to the attached view. Text, KindText and Data all read the same FLines, which
 * AssignData and Assign replace without touching the view.
 */
#include "RamLog.h"

#include "FileUtilities.h"
#include "ShellRoutines.h"
#include "TextRoutines.h"

#include <QRegularExpression>

#include <iterator>

namespace quarn {

namespace {

// The table is indexed by the kind's value, so its rows must follow the enumeration.
constexpr bool LooksFollowTheKinds()
{
    // Each row's Kind must equal its position, so the direct indexing in LogKindLook cannot return
    // the row of another kind.
    for (std::size_t index = 0; index < std::size(LogKindLooks); ++index) {
        if (static_cast<std::size_t>(LogKindLooks[index].Kind) != index)
            return false;
    }
    // Msg is the last enumerator, so this size check means every kind has exactly one row.
    return std::size(LogKindLooks) == static_cast<std::size_t>(TLogKind::Msg) + 1;
}
static_assert(LooksFollowTheKinds());

// The characters that end a line or a paragraph somewhere: each becomes a blank in a log line.
constexpr char16_t LineSeparators[] = {u'\r', u'\n', u'\u2028', u'\u2029', u'\u0085', u'\v', u'\f'};

// The characters in front of a stored line's content: "#", tag, "#".
constexpr qsizetype TagLength = 3;
// The tag sits between the two '#': in "#5#  disk full" the tag '5' gives Warn, and the content is
// "  disk full", indent included.
constexpr qsizetype TagPosition = 1;

const QString LineBreak = QStringLiteral("\r\n");

bool IsLineSeparator(QChar character)
{
    for (const char16_t separator : LineSeparators) {
        if (character == QChar(separator))
            return true;
    }
    return false;
}

std::optional<TLogKind> StoredLineKind(const QString &line)
{
    // Lines of fewer than three characters come only from AssignData or Assign; this check keeps
    // line[TagPosition] from being read past their end.
    if (line.size() < TagLength)
        return std::nullopt;
    return LogKindFromTag(line[TagPosition]);
}

QString StoredLineContent(const QString &line)
{
    return line.size() < TagLength ? QString() : line.mid(TagLength);
}

} // namespace

const TLogKindLook &LogKindLook(TLogKind kind)
{
    return LogKindLooks[static_cast<std::size_t>(kind)];
}

QChar LogKindTag(TLogKind kind)
{
    return QChar(LogKindLook(kind).Tag);
}

std::optional<TLogKind> LogKindFromTag(QChar tag)
{
    for (const TLogKindLook &look : LogKindLooks) {
        if (tag == QChar(look.Tag))
            return look.Kind;
    }
    return std::nullopt;
}

bool KindPassesVerbosity(TLogKind kind, int verbosity)
{
    // Warn has threshold 5, so verbosity 3 keeps it (3 <= 5) and verbosity 6 drops it; Bold and
    // Msg carry the int maximum and always pass.
    return LogKindAlwaysShown(kind) || verbosity <= LogKindLook(kind).Threshold;
}

bool LogKindAlwaysShown(TLogKind kind)
{
    return LogKindLook(kind).Threshold == LogKindAlwaysKept;
}

QColor LogKindColor(TLogKind kind)
{
    return QColor::fromRgb(LogKindLook(kind).Color);
}

bool LogKindIsBold(TLogKind kind)
{
    return LogKindLook(kind).Bold;
}

QString FlattenLogLine(const QString &text)
{
    QString result = text;
    for (QChar &character : result) {
        if (IsLineSeparator(character))
            character = u' ';
    }
    return result;
}

QString FlattenViewLine(const QString &text)
{
    QString result = FlattenLogLine(text);
    // NUL is not a line separator, so only the view's form replaces it; stored lines keep their
    // NULs.
    result.replace(QChar(u'\0'), QChar(u' '));
    return result;
}

QString TimeFormatWithoutZone(const QString &format)
{
    // In a Qt time format, a run of unquoted 't' names the time zone; text in single quotes is
    // literal, and two quotes stand for one quote character. The zone is dropped with the
    // blanks around it, and a pair of brackets left empty by it goes too.
    QString result;
    bool quoted = false;
    bool zoneDropped = false;
    for (qsizetype index = 0; index < format.size(); ++index) {
        const QChar character = format[index];
        // The quote is still appended below; a doubled quote toggles twice, so the quoting state
        // is unchanged.
        if (character == u'\'') {
            quoted = !quoted;
        } else if (!quoted && character == u't') {
            // A whole run such as "tttt" is one zone field and is skipped at once.
            while (index + 1 < format.size() && format[index + 1] == u't')
                ++index;
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
            while (index + 1 < format.size() && format[index + 1].isSpace())
                ++index;
            zoneDropped = true;
            continue;
        }
        if (zoneDropped) {
            zoneDropped = false;
            // For "HH:mm:ss (t)", result is "HH:mm:ss (" when ')' arrives; the '(' and the blanks
            // before it are chopped, giving "HH:mm:ss". zoneDropped is set again so the next
            // character gets the same blank handling.
            if (character == u')' && result.endsWith(u'(')) {
                result.chop(1);
                while (!result.isEmpty() && result.back().isSpace())
                    result.chop(1);
                zoneDropped = true;
                continue;
            }
            // One blank rejoins the two sides of a dropped zone: "HH:mm t ss" becomes "HH:mm ss".
            // A zone at the start adds nothing, because result is still empty.
            if (!result.isEmpty() && character != u')' && !result.endsWith(u'('))
                result += u' ';
        }
        result += character;
    }
    return result.trimmed();
}

QString LongTimeFormat(const QLocale &locale)
{
    return TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
}

QString LogTimeText(const QTime &time)
{
    const QLocale locale = QLocale::system();
    return locale.toString(time, LongTimeFormat(locale));
}

QString LogDateText(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

TRamLog::TRamLog()
{
    // No view can be attached yet, so this only resets the indent and the lines.
    Clear();
}

void TRamLog::SetVerbosity(int value)
{
    FVerbosity = value;
    if (FRichLog)
        FRichLog->SetVerbosity(value);
}

void TRamLog::Clear()
{
    FIndent = 0;
    FLines.clear();
    if (FRichLog)
        FRichLog->Clear();
}

void TRamLog::Add(TLogKind kind, const QString &Mesaj)
{
    if (KindPassesVerbosity(kind, FVerbosity)) {
        // Add(Warn, "a\nb") with indent 2 stores "#5#  a b".
        FLines.append(u'#' + LogKindTag(kind) + u'#' + MakeString(FIndent, u' ') +
                      FlattenLogLine(Mesaj));
    }
    // The view gets the raw, unflattened message even when the store dropped the line.
    if (FRichLog)
        FRichLog->AddKind(kind, Mesaj);
}

QString TRamLog::Text() const
{
    QStringList contents;
    contents.reserve(FLines.size());
    for (const QString &line : FLines)
        contents.append(StoredLineContent(line));
    return contents.join(LineBreak);
}

QString TRamLog::GetLineContent(int line) const
{
    // QStringList::value gives an empty string outside the store, so the content is empty and, in
    // GetLineKind, the kind is none.
    return StoredLineContent(FLines.value(line));
}

std::optional<TLogKind> TRamLog::GetLineKind(int line) const
{
    return StoredLineKind(FLines.value(line));
}

QString TRamLog::KindText(TLogKind kind) const
{
    QStringList contents;
    for (const QString &line : FLines) {
        if (StoredLineKind(line) == kind)
            contents.append(StoredLineContent(line));
    }
    return contents.join(LineBreak);
}

QString TRamLog::Data() const
{
    QString result;
    for (const QString &line : FLines)
        result += line + LineBreak;
    return result;
}

void TRamLog::AssignData(const QString &data)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // "\r\n" is tried first, so a CR LF pair counts as one break, not two with an empty line
    // between.
    FLines = data.split(lineEnd);
    // A break after the last line ends that line; it does not start an empty one.
    if (!FLines.isEmpty() && FLines.back().isEmpty())
        FLines.removeLast();
}

void TRamLog::AssignString(const QString &s)
{
    FLines.clear();
    // The line passes the verbosity check like any Info line; at verbosity 4 or more the store
    // stays empty.
    AddInfo(s);
}

void TRamLog::Assign(const TRamLog &source)
{
    // Guards against a store being assigned to itself.
    if (&source != this)
        FLines = source.FLines;
}

void TRamLog::Append(const TRamLog &source, int LogIndent)
{
    // The indent stays set after the call and applies to later adds as well.
    FIndent = LogIndent;
    // A copy, so that appending a store to itself reads each line once.
    const QStringList lines = source.FLines;
    for (const QString &line : lines) {
        if (const std::optional<TLogKind> kind = StoredLineKind(line))
            Add(*kind, StoredLineContent(line));
    }
}

void TRamLog::CopyToClipboard() const
{
    StringToClipboard(Text());
}

bool TRamLog::SaveToFile(const QString &FullPath) const
{
    // The file holds exactly what Text returns: line contents without tags, joined by CR LF,
    // encoded as UTF-8.
    return WriteStringToFile(FullPath, Text().toUtf8(), true, false);
}

} // namespace quarn
