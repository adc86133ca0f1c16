#include "FileListing.h"

#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {

char16_t Fold(QChar character)
{
    return static_cast<char16_t>(QChar::toCaseFolded(character.unicode()));
}

// Whole-name wildcard match of a case-folded pattern against a name, folding the name as it
// goes. A star remembers where it stood; on a mismatch the star takes one more character.
bool MatchFolded(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starPattern = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern >= 0) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool IsWildcard(QChar character)
{
    return character == u'*' || character == u'?';
}

struct TDirectoryCloser {
    void operator()(DIR *directory) const { closedir(directory); }
};

// Whether a scanned entry is a regular file. The scan's own type answers for nearly every
// entry; links and entries of file systems that report no type are looked up (links followed,
// so a link to a picture is listed and a dangling link is not).
bool IsRegularFile(int folderDescriptor, const dirent &entry)
{
    switch (entry.d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat status;
        return fstatat(folderDescriptor, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
    }
    default:
        return false;
    }
}

// Whether the scan's type leaves room for a regular file; folders, pipes, sockets and devices
// are ruled out without a look-up.
bool CanBeRegularFile(const dirent &entry)
{
    return entry.d_type == DT_REG || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
}

bool IsDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsBasicLatin(QStringView name)
{
    return std::all_of(name.begin(), name.end(), [](QChar character) { return character.unicode() < 0x80; });
}

// Appends the sort key of `name` to `keys`. Basic Latin names, nearly all names in a picture
// folder, only need their capital letters lowered.
void AppendSortKey(QStringView name, std::vector<char16_t> &keys)
{
    if (IsBasicLatin(name)) {
        for (QChar character : name) {
            const char16_t code = character.unicode();
            keys.push_back(code >= u'A' && code <= u'Z' ? code + (u'a' - u'A') : code);
        }
        return;
    }
    // The compatibility decomposition splits "é" into "e" and a combining accent and turns
    // ligatures and full-width forms into their plain letters; the accents are then dropped.
    const QString decomposed = name.toString().normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (QChar character : decomposed) {
        if (character.category() != QChar::Mark_NonSpacing)
            key += character;
    }
    const QString folded = key.toCaseFolded();
    keys.insert(keys.end(), folded.utf16(), folded.utf16() + folded.size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Masks, order and the folder scan

TFileMask::TFileMask(const QString &mask)
{
    static constexpr QStringView MatchAllPatterns[] = {u"*", u"*.*"};
    const QStringList parts = mask.split(u';', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString pattern = part.trimmed().toCaseFolded();
        if (pattern.isEmpty())
            continue;
        if (std::find(std::begin(MatchAllPatterns), std::end(MatchAllPatterns), pattern) != std::end(MatchAllPatterns))
            FMatchesAll = true;
        const QStringView literal = QStringView(pattern).mid(1);
        const bool suffixOnly = pattern.startsWith(u'*') && std::none_of(literal.begin(), literal.end(), IsWildcard);
        FPatterns.push_back({pattern, suffixOnly, pattern.endsWith(QStringLiteral(".*"))});
    }
    if (FPatterns.empty())
        FMatchesAll = true;
}

bool TFileMask::Matches(QStringView name) const
{
    if (FMatchesAll)
        return true;
    for (const TPattern &pattern : FPatterns) {
        const QStringView folded(pattern.Folded);
        if (pattern.SuffixOnly) {
            if (name.endsWith(folded.mid(1), Qt::CaseInsensitive))
                return true;
        } else if (MatchFolded(folded, name)
                   || (pattern.DotStarOptional && MatchFolded(folded.chopped(2), name))) {
            return true;
        }
    }
    return false;
}


void SortFileNames(QStringList &names)
{
    // The keys lie side by side in one buffer. Names in one folder tend to share a beginning
    // ("IMG_", "DSC0"), so that common part is skipped and the next four code units are packed
    // into one number: most comparisons then compare two numbers, and only equal numbers look
    // at the rest of the keys.
    struct TKeySpan {
        size_t Offset;
        qsizetype Length;
    };
    std::vector<char16_t> keys;
    std::vector<TKeySpan> spans;
    spans.reserve(static_cast<size_t>(names.size()));
    for (const QString &name : std::as_const(names)) {
        const size_t offset = keys.size();
        AppendSortKey(name, keys);
        spans.push_back({offset, static_cast<qsizetype>(keys.size() - offset)});
    }
    const auto keyOf = [&](size_t position) {
        return QStringView(keys.data() + spans[position].Offset, spans[position].Length);
    };

    qsizetype common = spans.empty() ? 0 : spans.front().Length;
    for (size_t position = 1; position < spans.size() && common > 0; ++position) {
        const QStringView first = keyOf(0).first(common);
        const QStringView key = keyOf(position);
        qsizetype same = 0;
        while (same < common && same < key.size() && key[same] == first[same])
            ++same;
        common = same;
    }
    constexpr qsizetype PackedUnits = 4;
    struct TEntry {
        quint64 Packed; // code units common .. common + 3, the first in the highest bits, 0 past the end
        size_t Position;
    };
    std::vector<TEntry> entries;
    entries.reserve(spans.size());
    for (size_t position = 0; position < spans.size(); ++position) {
        const QStringView key = keyOf(position);
        quint64 packed = 0;
        for (qsizetype unit = 0; unit < PackedUnits; ++unit) {
            const qsizetype at = common + unit;
            packed = (packed << 16) | (at < key.size() ? key[at].unicode() : 0u);
        }
        entries.push_back({packed, position});
    }
    const qsizetype restStart = common + PackedUnits;
    std::sort(entries.begin(), entries.end(), [&](const TEntry &left, const TEntry &right) {
        if (left.Packed != right.Packed)
            return left.Packed < right.Packed;
        const QStringView leftKey = keyOf(left.Position);
        const QStringView rightKey = keyOf(right.Position);
        const QStringView leftRest = leftKey.size() > restStart ? leftKey.sliced(restStart) : QStringView();
        const QStringView rightRest = rightKey.size() > restStart ? rightKey.sliced(restStart) : QStringView();
        if (const int result = leftRest.compare(rightRest))
            return result < 0;
        return names[static_cast<qsizetype>(left.Position)] < names[static_cast<qsizetype>(right.Position)];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const TEntry &entry : entries)
        sorted.push_back(std::move(names[static_cast<qsizetype>(entry.Position)]));
    names = std::move(sorted);
}

QStringList ReadFileNames(const QString &folder, const TFileMask &mask, TFileAttributes attributes)
{
    QStringList names;
    if (folder.isEmpty() || !attributes)
        return names;
    const std::unique_ptr<DIR, TDirectoryCloser> directory(opendir(QFile::encodeName(folder).constData()));
    if (!directory)
        return names;
    const int descriptor = dirfd(directory.get());
    while (const dirent *entry = readdir(directory.get())) {
        const char *rawName = entry->d_name;
        if (IsDotEntry(rawName) || !CanBeRegularFile(*entry))
            continue;
        const bool hidden = rawName[0] == '.';
        if (!attributes.testFlag(hidden ? TFileAttribute::Hidden : TFileAttribute::Normal))
            continue;
        QString name = QFile::decodeName(rawName);
        if (!mask.Matches(name) || !IsRegularFile(descriptor, *entry))
            continue;
        names.push_back(std::move(name));
    }
    SortFileNames(names);
    return names;
}

} // namespace quarn
