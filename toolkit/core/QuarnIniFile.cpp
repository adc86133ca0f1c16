/*
 * Keeps a settings file as a list of lines, each classified as a section header, a key line or
 * other text, so that edits change only the lines they touch. Comments, blank lines, line endings,
 * encoding and byte-order mark are written back as they were read. The constructor loads and
 * splits the file once. Reads and writes find a section through a lazily built index of the first
 * header of each case-folded name, then find the key within that section; edits that move lines
 * either adjust that index or drop it. Writes only mark the object modified, and UpdateFile writes
 * the bytes atomically, refusing to when the file could not be read.
 */
#include "QuarnIniFile.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace quarn {

namespace {

// The blanks the profile functions strip around names and values.
bool IsBlank(QChar character)
{
    switch (character.unicode()) {
    case u' ': case u'\t': case u'\v': case u'\f': case u'\r': case u'\n':
        return true;
    default:
        return false;
    }
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Trims from both ends: "\t a b \r" gives "a b", and all-blank text gives an empty view.
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Records `header` as the line of the section `name` unless an earlier section has that name:
// names compare as SameName does, by their case-folded form.
void IndexFirstHeader(QHash<QString, qsizetype> &headers, const QString &name, qsizetype header)
{
    // The key is the case-folded name, the same form FindSection looks up, so "[Main]" and
    // "[MAIN]" share one entry and the earlier line is kept.
    const QString key = name.toCaseFolded();
    if (!headers.contains(key))
        headers.insert(key, header);
}

// A value enclosed in one pair of matching double or single quotes loses them.
QString StripQuotes(QStringView value)
{
    // "'abc'" gives abc. "\"abc'" is kept whole because the quotes differ, and a single quote
    // character alone is too short to be stripped.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        return value.sliced(1, value.size() - 2).toString();
    return value.toString();
}

bool HasLineBreak(QStringView text)
{
    // Used to refuse names that would split into several lines when written.
    return text.contains(u'\n') || text.contains(u'\r');
}

// The byte-order marks recognised at the start of a file, with the encoding they announce.
struct TByteOrderMark {
    std::string_view Bytes;
    QStringConverter::Encoding Encoding;
};

constexpr std::array<TByteOrderMark, 3> ByteOrderMarks = {{
    {"\xEF\xBB\xBF", QStringConverter::Utf8},
    {"\xFF\xFE", QStringConverter::Utf16LE},
    {"\xFE\xFF", QStringConverter::Utf16BE},
}};

int DigitValue(QChar character, bool hexadecimal)
{
    // Any other character gives -1, letters included when the number is decimal, and the caller
    // then gives up the whole number.
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (hexadecimal && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (hexadecimal && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A file's text with the encoding it was read in and the byte-order mark taken off it.
struct TDecodedText {
    QString Text;
    QStringConverter::Encoding Encoding = QStringConverter::Utf8;
    QByteArray ByteOrderMark;
};

TDecodedText DecodeText(QByteArrayView bytes)
{
    TDecodedText result;
    QByteArrayView body = bytes;
    // The first matching mark is taken off before decoding; without one, the text is decoded as
    // UTF-8.
    for (const TByteOrderMark &mark : ByteOrderMarks) {
        const QByteArrayView markBytes(mark.Bytes.data(), qsizetype(mark.Bytes.size()));
        if (body.startsWith(markBytes)) {
            result.ByteOrderMark = markBytes.toByteArray();
            result.Encoding = mark.Encoding;
            body = body.sliced(markBytes.size());
            break;
        }
    }
    // The mark has been taken off; a second one belongs to the text and is kept. Stateless: a
    // sequence cut off at the end of the file is an error, not a state kept for more input.
    QStringDecoder decoder(result.Encoding, QStringConverter::Flag::ConvertInitialBom
                                                | QStringConverter::Flag::Stateless);
    result.Text = decoder.decode(body);
    // UTF-16 needs whole 2-byte units: a body of 3 bytes after the FF FE mark is refused even when
    // the decoder reports nothing.
    const bool oddUtf16 = result.Encoding != QStringConverter::Utf8 && body.size() % 2 != 0;
    // Latin-1 decodes any bytes, so loading never fails on encoding. The whole input, mark bytes
    // included, becomes the text, and so no mark is written back separately.
    if (decoder.hasError() || oddUtf16) {
        result.Text = QString::fromLatin1(bytes);
        result.Encoding = QStringConverter::Latin1;
        result.ByteOrderMark.clear();
    }
    return result;
}

QByteArray EncodeText(const QString &text, QStringConverter::Encoding encoding,
                      const QByteArray &byteOrderMark)
{
    // A Latin-1 file never gets a mark, because a mark read from the file is already part of its
    // text.
    if (encoding == QStringConverter::Latin1)
        return text.toLatin1();
    QStringEncoder encoder(encoding);
    // The mark is put back as it was read; it is empty for a file read without one.
    return byteOrderMark + QByteArray(encoder.encode(text));
}

} // namespace

// Reads an optional sign, then a "$" or "0x" prefix for hexadecimal, then digits only; anything
// else gives the default.
int StrToIntDef(const QString &text, int defaultValue)
{
    const QStringView number = TrimBlanks(text);
    qsizetype index = 0;
    bool negative = false;
    if (index < number.size() && (number[index] == u'+' || number[index] == u'-')) {
        negative = number[index] == u'-';
        ++index;
    }
    bool hexadecimal = false;
    if (index < number.size() && number[index] == u'$') {
        hexadecimal = true;
        ++index;
    } else if (index + 1 < number.size() && number[index] == u'0'
               && (number[index + 1] == u'x' || number[index + 1] == u'X')) {
        hexadecimal = true;
        index += 2;
    }
    // Empty text, or a sign or prefix with nothing after it ("-", "0x"), gives the default.
    if (index == number.size())
        return defaultValue;

    // Decimal numbers must fit a 32-bit integer; hexadecimal ones may fill all 32 bits.
    const std::uint64_t limit = hexadecimal ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    const int base = hexadecimal ? 16 : 10;
    // 64 bits hold the value past the limit for one step, so the check after each digit catches
    // the overflow before it wraps.
    std::uint64_t value = 0;
    for (; index < number.size(); ++index) {
        const int digit = DigitValue(number[index], hexadecimal);
        if (digit < 0)
            return defaultValue;
        value = value * base + digit;
        // "2147483648" gives the default but "-2147483648" gives INT_MIN. "$FFFFFFFF" is within
        // the limit and gives -1, and "$100000000" gives the default.
        if (value > limit)
            return defaultValue;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    // Negation is done on the unsigned value before the cast: "-$1" becomes 0xFFFFFFFF and so -1.
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

TQuarnIniFile::TQuarnIniFile(const QString &fileName) : FFileName(fileName)
{
    // Loading never throws. A read failure is kept in FLoadError, which later stops UpdateFile
    // from replacing the file.
    Load();
}

TQuarnIniFile::~TQuarnIniFile()
{
    // Edits live only in memory until UpdateFile; dropping them is reported, not prevented.
    if (FModified)
        qWarning("Changes to the settings file %s were discarded without UpdateFile",
                 qUtf8Printable(FFileName));
}

TQuarnIniFile::TLine TQuarnIniFile::MakeLine(const QString &text, const QString &ending)
{
    TLine line;
    line.Text = text;
    line.Ending = ending;
    const QStringView trimmed = TrimBlanks(text);
    // Blank lines and lines starting with ';' keep the plain kind and are written back untouched.
    if (trimmed.isEmpty() || trimmed.front() == u';')
        return line;
    if (trimmed.front() == u'[') {
        // The last ']' closes the name, so "[a]b]" names the section "a]b". "[]" is a section with
        // an empty name, and "[" without a ']' is tried as a key line.
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            line.Kind = TLineKind::Section;
            line.Name = TrimBlanks(trimmed.sliced(1, close - 1)).toString();
            return line;
        }
    }
    // The '=' is found in the untrimmed text, so ValueStart indexes line.Text directly. "=x" has
    // an empty name and stays plain text.
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return line;
    const QStringView name = TrimBlanks(QStringView(text).first(equals));
    if (name.isEmpty())
        return line;
    line.Kind = TLineKind::Key;
    line.Name = name.toString();
    line.ValueStart = equals + 1;
    return line;
}

void TQuarnIniFile::Load()
{
    const QFileInfo info(FFileName);
    // A missing file is not an error: the object starts empty, and the first UpdateFile creates
    // the file.
    if (!info.exists())
        return;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FLoadError = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        FLoadError = file.errorString();
        return;
    }

    TDecodedText decoded = DecodeText(bytes);
    FEncoding = decoded.Encoding;
    FByteOrderMark = decoded.ByteOrderMark;
    const QString &text = decoded.Text;

    qsizetype start = 0;
    while (start < text.size()) {
        // Lines are split at LF. A CR just before it becomes part of the ending, while a CR
        // elsewhere stays in the text. Text ending with LF gives no extra empty line, because the
        // loop stops at the end.
        const qsizetype feed = text.indexOf(u'\n', start);
        if (feed < 0) {
            FLines.push_back(MakeLine(text.sliced(start), QString()));
            break;
        }
        const bool carriageReturn = feed > start && text[feed - 1] == u'\r';
        const qsizetype textEnd = carriageReturn ? feed - 1 : feed;
        FLines.push_back(MakeLine(text.sliced(start, textEnd - start),
                                  carriageReturn ? QStringLiteral("\r\n") : QStringLiteral("\n")));
        start = feed + 1;
    }
    // New lines take the ending of the first line; a file of one line without an end keeps the
    // member's initial ending.
    if (!FLines.empty() && !FLines.front().Ending.isEmpty())
        FLineEnding = FLines.front().Ending;
}

std::optional<TQuarnIniFile::TSectionRange> TQuarnIniFile::FindSection(const QString &section) const
{
    const QStringView name = TrimBlanks(section);
    if (name.isEmpty())
        return std::nullopt;
    const auto count = qsizetype(FLines.size());
    // The index is rebuilt only after an edit dropped it. It is mutable state filled from a const
    // method.
    if (!FSectionIndexValid) {
        FSectionHeaders.clear();
        for (qsizetype header = 0; header < count; ++header) {
            if (FLines[header].Kind == TLineKind::Section)
                IndexFirstHeader(FSectionHeaders, FLines[header].Name, header);
        }
        FSectionIndexValid = true;
    }
    const auto found = FSectionHeaders.constFind(name.toString().toCaseFolded());
    if (found == FSectionHeaders.cend())
        return std::nullopt;
    const qsizetype header = found.value();
    // A range runs to the next header of any name, so keys under a later header of the same name
    // are outside it and are never read.
    qsizetype end = header + 1;
    while (end < count && FLines[end].Kind != TLineKind::Section)
        ++end;
    return TSectionRange{header, end};
}

qsizetype TQuarnIniFile::FindKey(const TSectionRange &range, const QString &key) const
{
    const QStringView name = TrimBlanks(key);
    if (name.isEmpty())
        return -1;
    // The first key of the name in the range wins over later duplicates.
    for (qsizetype index = range.Header + 1; index < range.End; ++index) {
        if (FLines[index].Kind == TLineKind::Key && SameName(FLines[index].Name, name))
            return index;
    }
    return -1;
}

void TQuarnIniFile::InsertLine(qsizetype at, const QString &text)
{
    // A last line without a line end gets one when a line follows it.
    if (at > 0 && FLines[at - 1].Ending.isEmpty())
        FLines[at - 1].Ending = FLineEnding;
    // The new line gets the ending the file mostly uses.
    TLine line = MakeLine(text, FLineEnding);
    if (FSectionIndexValid) {
        // Headers behind the new line move down by one; a new header is indexed when it is the
        // first of its name, which only a line added at the end can be.
        if (at < qsizetype(FLines.size())) {
            if (line.Kind == TLineKind::Section)
                ForgetSectionIndex();
            else
                for (qsizetype &header : FSectionHeaders)
                    header += header >= at ? 1 : 0;
        } else if (line.Kind == TLineKind::Section) {
            IndexFirstHeader(FSectionHeaders, line.Name, at);
        }
    }
    // The index is brought up to date before the insert because the positions it holds refer to
    // lines after the insert point.
    FLines.insert(FLines.begin() + at, std::move(line));
    FModified = true;
}

QString TQuarnIniFile::ReadString(const QString &section, const QString &key,
                                  const QString &defaultValue) const
{
    const auto range = FindSection(section);
    if (!range)
        return defaultValue;
    const qsizetype index = FindKey(*range, key);
    if (index < 0)
        return defaultValue;
    const TLine &line = FLines[index];
    // The value runs from after '=' to the end of the line, trimmed and unquoted: "Name = \"a b\"
    // " reads as a b.
    return StripQuotes(TrimBlanks(QStringView(line.Text).sliced(line.ValueStart)));
}

int TQuarnIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // A missing key reads as empty text, which is no number either.
    return StrToIntDef(ReadString(section, key, QString()), defaultValue);
}

bool TQuarnIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero number is true. Text that is no number, such as "yes", gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TQuarnIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = TrimBlanks(section).toString();
    const QString keyName = TrimBlanks(key).toString();
    // Names are trimmed before checking, so "  " is refused as empty. The exception carries the
    // name as the caller gave it.
    if (sectionName.isEmpty() || HasLineBreak(sectionName))
        throw TQuarnIniFileError("Invalid section name for a settings file: \""
                                 + section.toStdString() + '"');
    // A key starting with ';' or '[' or containing '=' would be read back as a comment, a header
    // or a different key.
    if (keyName.isEmpty() || HasLineBreak(keyName) || keyName.contains(u'=')
        || keyName.front() == u';' || keyName.front() == u'[')
        throw TQuarnIniFileError("Invalid key name for a settings file: \"" + key.toStdString()
                                 + '"');
    QString storedValue = value;
    // Line breaks become spaces, so the value stays on its one line.
    storedValue.replace(u'\r', u' ').replace(u'\n', u' ');

    const auto range = FindSection(sectionName);
    if (!range) {
        // A new section is appended at the end, after a blank separating line unless the last line
        // is already blank.
        if (!FLines.empty() && !TrimBlanks(FLines.back().Text).isEmpty())
            InsertLine(qsizetype(FLines.size()), QString());
        InsertLine(qsizetype(FLines.size()), u'[' + sectionName + u']');
        InsertLine(qsizetype(FLines.size()), keyName + u'=' + storedValue);
        return;
    }
    const qsizetype index = FindKey(*range, keyName);
    if (index >= 0) {
        TLine &line = FLines[index];
        // The blanks between '=' and the old value stay with the line's layout.
        qsizetype valueStart = line.ValueStart;
        // Blanks after '=' are kept: writing 12 to "Size =  10" gives "Size =  12".
        while (valueStart < line.Text.size() && IsBlank(line.Text[valueStart]))
            ++valueStart;
        const QString text = line.Text.first(valueStart) + storedValue;
        // Writing the same value changes nothing and does not mark the file modified.
        if (text != line.Text) {
            line = MakeLine(text, line.Ending);
            FModified = true;
        }
        return;
    }
    // A new key goes after the section's last key line, so comments or blank lines before the next
    // header stay below the keys; with no keys, it goes right after the header.
    qsizetype at = range->Header + 1;
    for (qsizetype scan = range->Header + 1; scan < range->End; ++scan) {
        if (FLines[scan].Kind == TLineKind::Key)
            at = scan + 1;
    }
    InsertLine(at, keyName + u'=' + storedValue);
}

void TQuarnIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TQuarnIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TQuarnIniFile::SectionExists(const QString &section) const
{
    const auto range = FindSection(section);
    if (!range)
        return false;
    // A header with no key lines under it counts as no section.
    return std::any_of(FLines.begin() + range->Header + 1, FLines.begin() + range->End,
                       [](const TLine &line) { return line.Kind == TLineKind::Key; });
}

bool TQuarnIniFile::ValueExists(const QString &section, const QString &key) const
{
    const auto range = FindSection(section);
    return range && FindKey(*range, key) >= 0;
}

void TQuarnIniFile::DeleteKey(const QString &section, const QString &key)
{
    const auto range = FindSection(section);
    if (!range)
        return;
    const QStringView name = TrimBlanks(key);
    // Going backwards keeps the indices still to be visited valid. Every duplicate of the key in
    // the first range is removed.
    for (qsizetype index = range->End - 1; index > range->Header; --index) {
        if (FLines[index].Kind == TLineKind::Key && SameName(FLines[index].Name, name)) {
            FLines.erase(FLines.begin() + index);
            ForgetSectionIndex();
            FModified = true;
        }
    }
}

void TQuarnIniFile::EraseSection(const QString &section)
{
    // FindSection gives only the first section of a name, so the loop repeats until every
    // duplicate section is gone.
    while (const auto range = FindSection(section)) {
        FLines.erase(FLines.begin() + range->Header, FLines.begin() + range->End);
        ForgetSectionIndex();
        FModified = true;
    }
}

QStringList TQuarnIniFile::ReadSection(const QString &section) const
{
    QStringList names;
    const auto range = FindSection(section);
    if (!range)
        return names;
    for (qsizetype index = range->Header + 1; index < range->End; ++index) {
        const TLine &line = FLines[index];
        // Duplicate keys are listed once, in the spelling of their first line.
        if (line.Kind == TLineKind::Key && !names.contains(line.Name, Qt::CaseInsensitive))
            names.append(line.Name);
    }
    return names;
}

QStringList TQuarnIniFile::ReadSections() const
{
    QStringList names;
    for (const TLine &line : FLines) {
        // A "[]" header has an empty name and is left out.
        if (line.Kind == TLineKind::Section && !line.Name.isEmpty()
            && !names.contains(line.Name, Qt::CaseInsensitive))
            names.append(line.Name);
    }
    return names;
}

QByteArray TQuarnIniFile::ToBytes() const
{
    QString text;
    for (const TLine &line : FLines)
        text += line.Text + line.Ending;
    // Latin-1 cannot hold every character a caller may write; such a file becomes UTF-8.
    const bool fitsLatin1 = std::all_of(text.cbegin(), text.cend(),
                                        [](QChar character) { return character.unicode() <= 0xFF; });
    // A Latin-1 file holding a character above 0xFF is written as UTF-8 without a mark.
    QByteArray bytes = FEncoding == QStringConverter::Latin1 && !fitsLatin1
        ? EncodeText(text, QStringConverter::Utf8, QByteArray())
        : EncodeText(text, FEncoding, FByteOrderMark);
    // The next reading must give the same text. An edit can make a Latin-1 file look like valid
    // UTF-8 (the one invalid line erased) or bring a mark-like start to the front; then the
    // file is written as UTF-8 with a byte-order mark, which reads back exactly.
    if (DecodeText(bytes).Text != text)
        bytes = EncodeText(text, QStringConverter::Utf8, QByteArrayLiteral("\xEF\xBB\xBF"));
    return bytes;
}

QString TQuarnIniFile::UpdateFile()
{
    // Refusing keeps a file that could not be read from being replaced by the partial contents
    // held here.
    if (!FLoadError.isEmpty())
        return QStringLiteral("The settings file could not be read, so it is not replaced: ")
            + FLoadError;
    if (!FModified)
        return {};
    const QString error = WriteFileAtomically(FFileName, ToBytes());
    // On failure the object stays modified, so a later call tries again and the destructor still
    // warns.
    if (error.isEmpty())
        FModified = false;
    return error;
}

} // namespace quarn
