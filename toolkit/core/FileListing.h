#pragma once

// Listing the files of one folder by mask, sorted by name without regard to case: one directory
// scan, the mask matched and the names sorted in memory. Folders of tens of thousands of
// pictures are normal here.

#include <QFlags>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace quarn {

// The kinds of files a list shows. A hidden file is one whose name starts with '.'; every other
// file is normal. Folders and special files (pipes, sockets, devices) are never listed.
enum class TFileAttribute : unsigned { Normal = 0x1, Hidden = 0x2 };
Q_DECLARE_FLAGS(TFileAttributes, TFileAttribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFileAttributes)

// A file mask: one or more patterns separated by ';', each matched against a whole file name
// without regard to letter case. '*' stands for any run of characters (also none, also points),
// '?' for exactly one. A pattern ending in ".*" also admits names without that part, so "*.*"
// and "x*.*" admit names without any point, as on the system the masks come from. Blanks around
// a pattern are dropped; a mask without any pattern admits every name.
class TFileMask {
public:
    explicit TFileMask(const QString &mask = QString());

    bool Matches(QStringView name) const;

private:
    struct TPattern {
        QString Folded;        // the pattern, case-folded
        bool SuffixOnly;       // "*" followed by a literal: a suffix comparison suffices
        bool DotStarOptional;  // ends in ".*"
    };
    std::vector<TPattern> FPatterns;
    bool FMatchesAll = false;
};

// Sorts `names` by name without regard to case: each name is compared by its case-folded form
// with the accents of accented letters set aside, so that "é" sorts beside "e", and ligatures
// and full-width forms read as their plain letters. The comparison is by UTF-16 code units, the
// same in every locale: digits and most punctuation come before letters, numbers are not
// compared by value ("IMG_10" before "IMG_2"), and letters without a decomposition ("ø", "ß")
// and other scripts follow the basic Latin letters in code point order. Names that compare
// equal so (differing only in case or accents) are ordered by their code units, so the order
// never depends on the order the folder gave.
void SortFileNames(QStringList &names);

// The names of the files in `folder` that `mask` admits and whose kind `attributes` names,
// sorted with SortFileNames. One directory scan: a file's kind comes from the scan itself, and
// only entries the scan leaves open (symbolic links, file systems that do not report kinds)
// are looked up, following links. A missing or unreadable folder gives an empty list.
QStringList ReadFileNames(const QString &folder, const TFileMask &mask,
                          TFileAttributes attributes);

} // namespace quarn
