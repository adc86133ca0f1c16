#pragma once

// The log's kinds of line, the in-memory log store (TRamLog) and the interface of a log view
// that the store feeds. Every line has a kind; the kind decides the line's tag in the store, its
// colour and weight in a view, and from which verbosity on the line is dropped.

#include <QChar>
#include <QColor>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

#include <limits>
#include <optional>

namespace quarn {

enum class TLogKind { Bold, Verb, Hint, Info, Path, Warn, Error, Msg };

// The threshold of the kinds that every verbosity keeps.
inline constexpr int LogKindAlwaysKept = std::numeric_limits<int>::max();

// How one kind of line is stored and shown. A line is kept when the verbosity is at most
// Threshold.
struct TLogKindLook {
    TLogKind Kind;
    char16_t Tag;
    int Threshold;
    QRgb Color;
    bool Bold;
};

// One row per kind, in the order of TLogKind.
inline constexpr TLogKindLook LogKindLooks[] = {
    {TLogKind::Bold, u'b', LogKindAlwaysKept, qRgb(0, 0, 0), true},
    {TLogKind::Verb, u'1', 1, qRgb(128, 128, 128), false},
    {TLogKind::Hint, u'2', 2, qRgb(128, 128, 128), false},
    {TLogKind::Info, u'3', 3, qRgb(0, 0, 0), false},
    {TLogKind::Path, u'4', 4, qRgb(0, 0, 255), false},
    {TLogKind::Warn, u'5', 5, qRgb(255, 120, 0), false},
    {TLogKind::Error, u'6', 6, qRgb(255, 0, 0), false},
    {TLogKind::Msg, u'7', LogKindAlwaysKept, qRgb(0, 0, 0), false},
};

const TLogKindLook &LogKindLook(TLogKind kind);
QChar LogKindTag(TLogKind kind);
// The kind whose tag is `tag`; none for any other character.
std::optional<TLogKind> LogKindFromTag(QChar tag);
// Whether a line of `kind` is kept at `verbosity`: Bold and Msg always, the others while
// the verbosity is at most the kind's threshold.
bool KindPassesVerbosity(TLogKind kind, int verbosity);
// Whether every verbosity keeps the kind (Bold and Msg).
bool LogKindAlwaysShown(TLogKind kind);
QColor LogKindColor(TLogKind kind);
bool LogKindIsBold(TLogKind kind);

// `text` with every line or paragraph separator (CR, LF, U+2028, U+2029, U+0085, VT, FF)
// replaced by a blank, each on its own, so the text stays one line and cannot forge another.
QString FlattenLogLine(const QString &text);
// FlattenLogLine, and every NUL character becomes a blank too: what a view shows.
QString FlattenViewLine(const QString &text);

// A Qt time format without its time-zone part (every unquoted run of 't', the blanks around it
// and brackets it leaves empty): the clock time only. Quoted text is kept as it is.
QString TimeFormatWithoutZone(const QString &format);
// The locale's long time format without its time-zone part.
QString LongTimeFormat(const QLocale &locale);
// `time` in the system locale's long time format, without the time zone.
QString LogTimeText(const QTime &time);
// `date` in the system locale's short date format.
QString LogDateText(const QDate &date);

// What a TRamLog forwards its lines to; a log view implements it.
class TLogView {
public:
    virtual ~TLogView() = default;
    // The add routine of `kind`: the view applies its own verbosity.
    virtual void AddKind(TLogKind kind, const QString &Mesaj) = 0;
    virtual void Clear() = 0;
    virtual void SetVerbosity(int value) = 0;
};

// A log kept in memory as tagged text lines: "#" + tag + "#", the indent, then the message with
// its line separators replaced by blanks. The line content is the line without its first three
// characters. A line shorter than three characters (only AssignData and Assign bring one in)
// has empty content and no kind: kind getters and Append pass over it, Text shows it as an empty
// line.
class TRamLog {
public:
    // The empty store with Verbosity 1.
    TRamLog();
    TRamLog(const TRamLog &) = delete;
    TRamLog &operator=(const TRamLog &) = delete;

    // Blanks put in front of each new line.
    int Indent() const { return FIndent; }
    void SetIndent(int value) { FIndent = value; }

    int Verbosity() const { return FVerbosity; }
    // Sets the store's verbosity and the attached view's to the same value.
    void SetVerbosity(int value);

    // The view every add is forwarded to; not owned. The caller detaches it (nullptr) before
    // the view is destroyed.
    TLogView *RichLog() const { return FRichLog; }
    void SetRichLog(TLogView *view) { FRichLog = view; }

    // Indent 0, no lines, and the attached view cleared.
    void Clear();
    int Count() const { return static_cast<int>(FLines.size()); }

    // Stores the line when the kind passes the store's verbosity (empty messages too), then
    // forwards the message unchanged to the attached view, which applies its own verbosity.
    void Add(TLogKind kind, const QString &Mesaj);
    void AddBold(const QString &Mesaj) { Add(TLogKind::Bold, Mesaj); }
    void AddVerb(const QString &Mesaj) { Add(TLogKind::Verb, Mesaj); }
    void AddHint(const QString &Mesaj) { Add(TLogKind::Hint, Mesaj); }
    void AddInfo(const QString &Mesaj) { Add(TLogKind::Info, Mesaj); }
    void AddPath(const QString &Mesaj) { Add(TLogKind::Path, Mesaj); }
    void AddWarn(const QString &Mesaj) { Add(TLogKind::Warn, Mesaj); }
    void AddError(const QString &Mesaj) { Add(TLogKind::Error, Mesaj); }
    void AddMsg(const QString &Mesaj) { Add(TLogKind::Msg, Mesaj); }

    // All line contents joined by CR LF, without a break after the last.
    QString Text() const;
    // Adds `value` as one Msg line.
    void SetText(const QString &value) { AddMsg(value); }

    // The content of stored line `line` (0-based); empty outside the store.
    QString GetLineContent(int line) const;
    // The kind of stored line `line`; none for a line without its three tag characters, with
    // an unknown tag, or outside the store.
    std::optional<TLogKind> GetLineKind(int line) const;
    // The stored lines with their tags.
    const QStringList &Lines() const { return FLines; }

    // The contents of all lines of one kind, joined like Text. Bold lines have no getter.
    QString GetVerbose() const { return KindText(TLogKind::Verb); }
    QString GetHints() const { return KindText(TLogKind::Hint); }
    QString GetInfo() const { return KindText(TLogKind::Info); }
    QString GetPath() const { return KindText(TLogKind::Path); }
    QString GetWarnings() const { return KindText(TLogKind::Warn); }
    QString GetErrors() const { return KindText(TLogKind::Error); }
    QString GetMsg() const { return KindText(TLogKind::Msg); }

    // All stored lines with their tags, each followed by CR LF.
    QString Data() const;
    // Replaces the stored lines by the lines of `data` (split at CR LF, LF or CR; a break after
    // the last line adds no empty line). The attached view is not touched.
    void AssignData(const QString &data);
    // Removes the stored lines (Indent stays, the view is not cleared), then AddInfo(s).
    void AssignString(const QString &s);
    // Copies the other store's lines, tags and indents as they are.
    void Assign(const TRamLog &source);
    // Indent := LogIndent, then every line of `source` with a known kind goes through this
    // store's add routine of its kind: it gets this store's indent in front of its own and
    // passes this store's verbosity again. Appending a store to itself copies its lines once.
    void Append(const TRamLog &source, int LogIndent);

    // Puts Text on the clipboard; raises TClipboardError ("Cannot set clipboard") after the
    // fifth failed attempt.
    void CopyToClipboard() const;
    // Writes Text as UTF-8 to `FullPath`, replacing an existing file; shows no message.
    // True when the file was written.
    bool SaveToFile(const QString &FullPath) const;

private:
    QString KindText(TLogKind kind) const;

    int FIndent = 0;
    QStringList FLines;
    int FVerbosity = 1;
    TLogView *FRichLog = nullptr;
};

} // namespace quarn
