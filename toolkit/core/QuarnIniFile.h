#pragma once

// The settings-file class: an INI reader and writer that reads files the way the Windows
// programs' profile functions do and changes them the least possible way.
//
// Reading:
// - A section starts at a line "[name]"; key lines are "name=value". Section and key names are
//   matched without regard to letter case; blanks around names and values are ignored. The
//   first section of a name counts; within it the first key of a name counts.
// - A value enclosed in one pair of matching double or single quotes is read without them; other
//   quotes and inner blanks stay.
// - A line whose first non-blank character is ';' is a comment. Lines that are neither a
//   section, a key nor a comment are kept but mean nothing; so are keys above the first section.
// - Files with CR LF line ends read the same as files with LF line ends. Text is read as UTF-8
//   (a leading byte-order mark is kept aside) or as UTF-16 after its byte-order mark; a file
//   that is not valid UTF-8 is read as Latin-1.
// - A missing key, or a number that cannot be read, gives the caller's default.
//
// Writing:
// - A changed key keeps its line: the text up to the value (indentation, the name as spelled
//   in the file, the blanks around '=') stays and only the value is replaced. Every other line,
//   section, comment and unknown key stays byte for byte.
// - A new key is placed after the last key line of its section (right after the header when the
//   section has none); a new section goes at the end of the file after a blank line.
// - New lines take the line end of the file's first line; a new file uses LF. A file is
//   written in the encoding it was read in (a new one as UTF-8 without a mark). A file read as
//   Latin-1 is written as UTF-8 when a text needs characters Latin-1 lacks. Should the file then
//   read back as different text (an edit made Latin-1 bytes look like UTF-8, say), it is written
//   as UTF-8 with a byte-order mark instead, which always reads back the same.
// - Values are written as they are, except that line breaks become blanks (one value can never
//   turn into several lines). Names that cannot be stored (empty, containing a line break, a key
//   containing '=' or starting with ';' or '[') raise TQuarnIniFileError.
// - Changes stay in memory until UpdateFile writes the whole file under a temporary name and
//   renames it into place. The destructor does not save.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace quarn {

// Raised for a section or key name that cannot be stored in an INI file.
class TQuarnIniFileError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// `text` read as an integer: optional blanks around it, an optional sign, then decimal digits
// or hexadecimal digits after "$" or "0x". Decimal numbers must fit in 32 bits; hexadecimal
// numbers may use all 32 bits ("$FFFFFFFF" is -1). Anything else gives `defaultValue`.
int StrToIntDef(const QString &text, int defaultValue);

class TQuarnIniFile {
public:
    // Opens the settings file `fileName`, reading it when it exists.
    explicit TQuarnIniFile(const QString &fileName);
    ~TQuarnIniFile();
    TQuarnIniFile(const TQuarnIniFile &) = delete;
    TQuarnIniFile &operator=(const TQuarnIniFile &) = delete;

    const QString &FileName() const { return FFileName; }
    // Why an existing file could not be read; empty when it was read or does not exist. Such a
    // file is never overwritten by UpdateFile.
    const QString &LoadError() const { return FLoadError; }
    // Whether there are changes that UpdateFile has not written yet.
    bool Modified() const { return FModified; }

    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // True for any integer other than 0; a value that is not an integer gives the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    // Decimal text.
    void WriteInteger(const QString &section, const QString &key, int value);
    // "1" or "0".
    void WriteBool(const QString &section, const QString &key, bool value);

    // Whether the section holds at least one key (a bare header does not count).
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Removes every line of the key in its section, so that no later duplicate shows through.
    void DeleteKey(const QString &section, const QString &key);
    // Removes every section of that name with all its lines.
    void EraseSection(const QString &section);
    // The key names of the section as spelled in the file, each once, in file order.
    QStringList ReadSection(const QString &section) const;
    // The section names as spelled in the file, each once, in file order.
    QStringList ReadSections() const;

    // Writes the changes to the file: the whole file under a temporary name, renamed into place,
    // so the old file stays intact on failure. Returns an error text, empty on success; nothing
    // is written when nothing changed.
    [[nodiscard]] QString UpdateFile();

    // The file's bytes as UpdateFile would write them.
    QByteArray ToBytes() const;

private:
    enum class TLineKind { Other, Section, Key };

    struct TLine {
        QString Text;   // without its line end
        QString Ending; // "\r\n", "\n" or empty for a last line without one
        TLineKind Kind = TLineKind::Other;
        QString Name;           // of a section or key, blanks removed
        qsizetype ValueStart = 0; // of a key: the index behind its '='
    };

    struct TSectionRange {
        qsizetype Header; // index of the header line
        qsizetype End;    // index of the next header, or the number of lines
    };

    static TLine MakeLine(const QString &text, const QString &ending);
    void Load();
    std::optional<TSectionRange> FindSection(const QString &section) const;
    qsizetype FindKey(const TSectionRange &range, const QString &key) const;
    void InsertLine(qsizetype at, const QString &text);
    void ForgetSectionIndex() { FSectionIndexValid = false; }

    QString FFileName;
    QString FLoadError;
    std::vector<TLine> FLines;
    // The header line of each section name's first occurrence, by the name case-folded: a file
    // of many sections is looked up without a walk over all its lines. Built when first needed,
    // kept up to date as lines are added and rebuilt after lines are removed.
    mutable QHash<QString, qsizetype> FSectionHeaders;
    mutable bool FSectionIndexValid = false;
    QString FLineEnding = QStringLiteral("\n");
    QStringConverter::Encoding FEncoding = QStringConverter::Utf8;
    QByteArray FByteOrderMark;
    bool FModified = false;
};

} // namespace quarn
