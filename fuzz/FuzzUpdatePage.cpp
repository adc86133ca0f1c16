// Fuzzes the reading of an update page: any bytes give the version tags without a crash, each
// tag's value carries no blanks at its ends, the version found compares as an order (equal to
// itself, the reverse order reversed, versions with a ".0" added equal), and the file name and
// addresses taken from the page go through the safety checks without a crash, a safe name
// being the name itself and holding no path separator.

#include "UpdateCheck.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

using namespace quarn;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool HasTrimmedEnds(const QString &value)
{
    return value.trimmed() == value;
}

void CheckVersionOrder(const QString &version)
{
    Check(CompareVersions(version, version) == 0);
    Check(CompareVersions(version + QStringLiteral(".0"), version) == 0);
    const std::array<QString, 4> others = {QStringLiteral("1.7.0.0"), QStringLiteral("0"),
                                           QStringLiteral("10.x.2"), version.left(version.size() / 2)};
    for (const QString &other : others) {
        const int forward = CompareVersions(version, other);
        const int backward = CompareVersions(other, version);
        Check((forward > 0) == (backward < 0));
        Check((forward == 0) == (backward == 0));
    }
}

void CheckFileName(const QString &name)
{
    const QString safe = SafeUpdateFileName(name);
    if (safe.isEmpty())
        return;
    Check(safe == name);
    Check(!safe.contains(u'/') && !safe.contains(u'\\'));
    Check(safe != u"." && safe != u"..");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const TVersionTags tags = ReadVersionTags(page);
    for (const QString *value : {&tags.Author, &tags.Email, &tags.ClientSideName, &tags.Download, &tags.Product,
                                 &tags.Redirection, &tags.RunParameters, &tags.Version})
        Check(HasTrimmedEnds(*value));

    CheckVersionOrder(tags.Version);
    CheckFileName(tags.ClientSideName);
    for (const QString *address : {&tags.Download, &tags.Redirection}) {
        if (IsAllowedUpdateAddress(*address))
            Check(!address->isEmpty());
    }
    return 0;
}
