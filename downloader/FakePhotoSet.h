#pragma once

// The photos of the stand-in photo service: a set generated from a seed, the search rule, the
// XML answers in the service's form and the picture files at their stated sizes.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pixhaul::fake {

// The picture sizes of a photo in the order of the service's extras: original, large, medium,
// small.
enum class TSizeKind { Original, Large, Medium, Small };
inline constexpr int SizeKindCount = 4;

struct TFakePhoto {
    QString Id;
    QString Owner;
    QString Secret;
    QString Server;
    int Farm = 0;
    QString Title;
    // Whether the answer carries the address of each size, and whether it carries its height
    // and width attributes.
    std::array<bool, SizeKindCount> HasUrl{};
    std::array<bool, SizeKindCount> HasHeight{};
    std::array<bool, SizeKindCount> HasWidth{};
    // The size of each picture as served (also when the answer leaves the size out).
    std::array<QSize, SizeKindCount> Sizes{};
};

inline constexpr int FakePhotosPerPage = 100;
// The sample key of the program has this form; a key of any other form is refused.
inline constexpr int ApiKeyLength = 32;

// `count` photos made from `seed`. Most carry every address and size; every 7th has no
// original, every 11th no size attributes at all, every 13th an original height without its
// width. Titles mix plain words with "&", "<", quotes and non-ASCII letters; every 9th photo
// (the 5th, 14th, ...) takes one of the special titles in turn, all of which fall on the first
// result page: markup, an empty title, one far longer than a file name may be, one that starts
// with a dot and holds a colon, a slash and a question mark, and one with the Unicode line and
// paragraph separators.
std::vector<TFakePhoto> MakePhotoSet(unsigned seed, int count);

// The photos a search text matches: every photo whose title holds one of the text's words
// (letter case ignored); every photo is also tagged "wallpaper"; a text without words
// matches every photo.
std::vector<const TFakePhoto *> MatchingPhotos(const std::vector<TFakePhoto> &photos,
                                               const QString &text);

// Whether the service accepts `key`: 32 lowercase hexadecimal digits.
bool IsValidApiKey(const QString &key);

// The answer to a search: page `page` (from 1) of `matches`, with the address and size
// attributes of the sizes named in `extras` (such as "url_o,url_l"). `base` is the address
// before "/farm" of the pictures.
QByteArray SearchAnswer(const std::vector<const TFakePhoto *> &matches, int page,
                        const QString &extras, const QString &base);
// The answer to a refused key.
QByteArray InvalidKeyAnswer();
// A failure answer with another stat value.
QByteArray FailAnswer(const QString &stat);
QByteArray UnknownMethodAnswer(const QString &method);

// The path of a picture below the base address: "/farm" farm "/" server "/" id "_" secret and
// the size's suffix, ".jpg". The small size is the thumbnail ("_m.jpg").
QString PicturePath(const TFakePhoto &photo, TSizeKind kind);

// The picture at `path`, when it names one of `photos`: its size and a seed for its colours.
struct TPictureRequest {
    QSize Size;
    unsigned Shade = 0;
};
std::optional<TPictureRequest> FindPicture(const std::vector<TFakePhoto> &photos, const QString &path);

// A JPEG file of `size` with colours from `shade`.
QByteArray PictureJpeg(const TPictureRequest &request);

// `jpeg` grown to about `targetBytes` (at most 3 bytes short) by comment segments right after
// its start marker, filled with pseudo-random bytes from `seed` so that compression on the way
// cannot shrink it; it decodes as before. A picture already that large, or bytes that do not
// start like a JPEG file, come back unchanged.
QByteArray PaddedJpeg(const QByteArray &jpeg, qint64 targetBytes, unsigned seed);

} // namespace pixhaul::fake
