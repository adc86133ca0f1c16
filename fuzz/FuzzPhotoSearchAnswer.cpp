// Fuzzes the reading of the photo service's answers: any bytes read as a count answer and as a
// page answer give an outcome without a crash, the two readings agree, every photo record reads
// to its fields or raises TConvertError for a size that is no integer, and a result page built
// from the answer holds the answer's texts only escaped: a photo block has the same markup
// whatever the record's values are.

#include "PhotoSearch.h"
#include "ResultPages.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace pixhaul;

namespace {

// The service pages a built page may ask for beyond the first; the answer stands for each.
constexpr int FollowingPagesServed = 3;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// What the markup of a photo block is made of, apart from the escaped values.
qsizetype MarkupCharacters(const QString &block)
{
    return block.count(u'<') + block.count(u'>') + block.count(u'"');
}

void CheckPhotoRecords(const TResultList &list)
{
    const TResolutionFilter filter{true, 640, 480};
    const qsizetype emptyBlockMarkup = MarkupCharacters(PhotoBlock(TPhotoDetail(), filter));
    int elements = 0;
    for (const pugi::xml_node &photo : list.Photos.children()) {
        if (photo.type() != pugi::node_element)
            continue;
        ++elements;
        const QString url = GetBestUrl(photo);
        Check(!url.isNull());
        try {
            const TPhotoDetail detail = ReadPhotoDetail(photo);
            Check(detail.URL == url);
            Check(MarkupCharacters(PhotoBlock(detail, filter)) == emptyBlockMarkup);
        } catch (const TConvertError &) {
        }
    }
    Check(elements == list.Count());
}

void CheckBuiltPage(const QByteArray &body, const TResultList &list)
{
    const TPageSource source = [&body](int page) -> std::optional<TResultList> {
        if (page > 1 + FollowingPagesServed)
            return std::nullopt;
        return ParseResultList(body);
    };
    int lastPosition = 0;
    const auto progress = [&lastPosition](int position) {
        Check(position > 0);
        lastPosition = position;
    };
    try {
        const TBuiltPage built = BuildResultPageMarkup(QStringLiteral("autumn <leaves>"), 1, source,
                                                       TResolutionFilter{true, 800, 600}, progress);
        Check(built.Pages == list.Pages);
        Check(built.Outcome == (list.Count() == 0 ? TPageBuildOutcome::NoPhotos : TPageBuildOutcome::Built));
        for (const char byte : PageBytes(built.Markup))
            Check(static_cast<unsigned char>(byte) < 0x80);
    } catch (const TConvertError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const TSearchAnswer answer = ReadSearchAnswer(body);
    Check(answer.Kind != TSearchAnswerKind::Error || !answer.Text.isEmpty());

    const std::optional<TResultList> list = ParseResultList(body);
    if (!list)
        return 0;
    // A usable page answer is an "ok" answer with a photos element to the count reading too.
    Check(answer.Kind == TSearchAnswerKind::Photos || answer.Kind == TSearchAnswerKind::NoPhotos);
    Check((answer.Kind == TSearchAnswerKind::NoPhotos) == (list->Count() == 0));
    CheckPhotoRecords(*list);
    CheckBuiltPage(body, *list);
    return 0;
}
