/*
 * Generates a reproducible set of fake photos from a seed and renders the service's XML answers
 * and JPEG pictures from it. MakePhotoSet draws ids, owners, secrets, titles and sizes from one
 * mt19937 stream in a fixed order, and leaves out some size attributes by index pattern.
 * MatchingPhotos filters the set by search words, and SearchAnswer pages through the matches,
 * writing the requested url, height and width attributes. FindPicture turns a path back into a
 * photo by comparing it with PicturePath for each photo and size. PictureJpeg paints a gradient
 * shaded by the photo's index, and PaddedJpeg enlarges a JPEG with comment segments.
 */
#include "FakePhotoSet.h"

#include "JpegCodec.h"

#include <QImage>
#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>
#include <random>
#include <sstream>

namespace pixhaul::fake {

namespace {

// Attribute names and address suffixes of the sizes, in TSizeKind order.
struct TSizeNames {
    const char *Url;
    const char *Height;
    const char *Width;
    const char16_t *Suffix;
    int LongSide; // 0: the original's own size
};
// Indexed by TSizeKind, so this order must follow the enum. The size with the empty suffix
// produces "<id>_<secret>.jpg".
constexpr std::array<TSizeNames, SizeKindCount> SizeNames = {{
    {"url_o", "height_o", "width_o", u"_o", 0},
    {"url_l", "height_l", "width_l", u"_b", 1024},
    {"url_m", "height_m", "width_m", u"", 500},
    {"url_s", "height_s", "width_s", u"_m", 240},
}};

constexpr std::array<const char16_t *, 10> TitleWords = {
    u"Autumn", u"Lake", u"Forest", u"Mountain", u"City", u"Sea", u"Bridge", u"Garden",
    u"Night", u"Snow",
};
// Titles that test the pages' escaping and encoding and the cleaning of file names. Photo
// 9 k + 4 takes title k, so with at most eleven of them every one is on the first result page.
constexpr std::array<const char16_t *, 11> SpecialTitles = {
    u"Rock & Roll", u"a < b > c", u"Café in Zürich", u"\"Quoted\" 'title'",
    u"Ærøskøbing harbour", u"<script>alert('x')</script>", u"Straße & Ölmühle", u"",
    // About 300 letters, whose UTF-8 form is far longer than the 255 bytes a file name may have.
    u"Über üppige Hügel führt der Pfad zur Mühle, wo Müller Jürgen früh Brötchen bäckt; später "
    u"grüßt er Bürger, die über Brücken gehen, während Vögel über Wäldern kreisen und Kühe auf "
    u"Wiesen grasen. Gemütlich schlürfen Gäste süßen Kräutertee und plaudern über Stürme, "
    u"Flüsse, Gewürze, Blütenträume und Märchenbücher aus Köln.",
    u".hidden view: a/b?",
    u"Line\u2028Break\u2029Here",
};
// A search word equal to this matches every photo.
constexpr char16_t TagWord[] = u"wallpaper";

// Every original is within these limits; some are below the program's default minimum.
constexpr int MinOriginalSide = 320;
// The modulo draws keep widths in 320..2399 and heights in 320..1799.
constexpr int MaxOriginalWidth = 2400;
constexpr int MaxOriginalHeight = 1800;
constexpr int JpegQuality = 80;

// The JPEG markers the padding uses: the start of the file and a comment segment, whose data
// holds at most 65533 bytes after its two-byte length.
const QByteArray StartOfImage("\xFF\xD8", 2);
const QByteArray CommentMarker("\xFF\xFE", 2);
constexpr qint64 MaxCommentData = 65533;
// The two marker bytes plus the two length bytes of each comment segment.
constexpr qint64 CommentOverhead = 4;

// The size of `original` scaled so its long side is `longSide`, never enlarged.
QSize ScaledSize(QSize original, int longSide)
{
    // 2000x1000 with long side 1024 gives 1024x512; 400x300 with long side 500 is returned
    // unchanged.
    const int side = std::max(original.width(), original.height());
    if (longSide == 0 || side <= longSide)
        return original;
    // The 64-bit product keeps width times side from overflowing int, and std::max keeps a thin
    // side from rounding to 0.
    return QSize(std::max(1, int(qint64(original.width()) * longSide / side)),
                 std::max(1, int(qint64(original.height()) * longSide / side)));
}

QString HexText(std::mt19937 &random, int digits)
{
    static constexpr char Digits[] = "0123456789abcdef";
    QString text;
    for (int at = 0; at < digits; ++at)
        text += QChar::fromLatin1(Digits[random() % 16]);
    return text;
}

std::string Utf8(const QString &text)
{
    return text.toStdString();
}

QByteArray DocumentBytes(const pugi::xml_document &document)
{
    std::ostringstream out;
    // Written with tab indentation and a UTF-8 declaration.
    document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// Every answer gets the XML declaration and an rsp root carrying `stat`; callers append their
// children to the returned node.
pugi::xml_node Response(pugi::xml_document &document, const char *stat)
{
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node response = document.append_child("rsp");
    response.append_attribute("stat") = stat;
    return response;
}

} // namespace

std::vector<TFakePhoto> MakePhotoSet(unsigned seed, int count)
{
    // All draws below come from this one generator in a fixed order, so adding or moving a draw
    // changes every later photo of the set.
    std::mt19937 random(seed);
    std::vector<TFakePhoto> photos;
    // A negative count reserves nothing and the loop never runs, giving an empty set.
    photos.reserve(size_t(std::max(count, 0)));
    for (int index = 0; index < count; ++index) {
        TFakePhoto photo;
        // The id depends only on seed and index, so ids of different seeds stay apart while count
        // is under 100000.
        photo.Id = QString::number(50000000000LL + qint64(seed) * 100000 + index);
        photo.Owner = QString::number(10000000 + random() % 90000000) + QStringLiteral("@N0")
            + QString::number(random() % 9 + 1);
        photo.Secret = HexText(random, 10);
        photo.Server = QString::number(1000 + random() % 64000);
        photo.Farm = int(random() % 66) + 1;
        // Indexes 4, 13, 22 and so on take special titles 0, 1, 2 in turn; index 103 wraps back to
        // title 0. These photos draw no title words, which shifts the generator for all later
        // draws.
        if (index % 9 == 4)
            photo.Title = QString::fromUtf16(SpecialTitles[size_t(index / 9) % SpecialTitles.size()]);
        else
            photo.Title = QString::fromUtf16(TitleWords[random() % TitleWords.size()]) + u' '
                + QString::fromUtf16(TitleWords[random() % TitleWords.size()]) + u' '
                + QString::number(index + 1);
        // Width is drawn before height.
        const QSize original(MinOriginalSide + int(random() % (MaxOriginalWidth - MinOriginalSide)),
                             MinOriginalSide + int(random() % (MaxOriginalHeight - MinOriginalSide)));
        for (int kind = 0; kind < SizeKindCount; ++kind) {
            photo.Sizes[size_t(kind)] = ScaledSize(original, SizeNames[size_t(kind)].LongSide);
            photo.HasUrl[size_t(kind)] = true;
            photo.HasHeight[size_t(kind)] = true;
            photo.HasWidth[size_t(kind)] = true;
        }
        const size_t originalKind = size_t(TSizeKind::Original);
        // The first pattern that matches wins. Index 76 fits both the 7- and 11-patterns, but only
        // its original's url and sizes are left out.
        if (index % 7 == 6) {
            photo.HasUrl[originalKind] = photo.HasHeight[originalKind] = photo.HasWidth[originalKind] = false;
        } else if (index % 11 == 10) {
            photo.HasHeight.fill(false);
            photo.HasWidth.fill(false);
        } else if (index % 13 == 12) {
            photo.HasWidth[originalKind] = false;
        }
        photos.push_back(std::move(photo));
    }
    return photos;
}

std::vector<const TFakePhoto *> MatchingPhotos(const std::vector<TFakePhoto> &photos,
                                               const QString &text)
{
    // Splits on spaces only, so empty text yields no words and matches every photo.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    std::vector<const TFakePhoto *> matches;
    for (const TFakePhoto &photo : photos) {
        const QStringList titleWords = photo.Title.split(u' ', Qt::SkipEmptyParts);
        // A word matches only a whole title word, ignoring case: "lake" matches "Lake Sea 3" but
        // not "Lakes", and "Rock & Roll" has the three words Rock, &, Roll.
        const bool match = words.isEmpty() || std::any_of(words.begin(), words.end(), [&](const QString &word) {
            return word.compare(QString::fromUtf16(TagWord), Qt::CaseInsensitive) == 0
                || titleWords.contains(word, Qt::CaseInsensitive);
        });
        if (match)
            matches.push_back(&photo);
    }
    return matches;
}

bool IsValidApiKey(const QString &key)
{
    // Lowercase hex digits only, so a key with uppercase letters is rejected.
    return key.size() == ApiKeyLength && std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

QByteArray SearchAnswer(const std::vector<const TFakePhoto *> &matches, int page,
                        const QString &extras, const QString &base)
{
    const int total = int(matches.size());
    // Rounds up, so 250 matches at 100 a page would give 3 pages, and 0 matches give 0 pages.
    const int pages = (total + FakePhotosPerPage - 1) / FakePhotosPerPage;
    const QStringList wanted = extras.split(u',', Qt::SkipEmptyParts);
    pugi::xml_document document;
    pugi::xml_node photosNode = Response(document, "ok").append_child("photos");
    photosNode.append_attribute("page") = page;
    photosNode.append_attribute("pages") = pages;
    photosNode.append_attribute("perpage") = FakePhotosPerPage;
    photosNode.append_attribute("total") = total;
    // A page past the last one still reports its page number, with an empty photos element.
    const int first = (page - 1) * FakePhotosPerPage;
    for (int at = std::max(first, 0); at < std::min(first + FakePhotosPerPage, total); ++at) {
        const TFakePhoto &photo = *matches[size_t(at)];
        pugi::xml_node node = photosNode.append_child("photo");
        node.append_attribute("id") = Utf8(photo.Id).c_str();
        node.append_attribute("owner") = Utf8(photo.Owner).c_str();
        node.append_attribute("secret") = Utf8(photo.Secret).c_str();
        node.append_attribute("server") = Utf8(photo.Server).c_str();
        node.append_attribute("farm") = photo.Farm;
        node.append_attribute("title") = Utf8(photo.Title).c_str();
        node.append_attribute("ispublic") = 1;
        node.append_attribute("isfriend") = 0;
        node.append_attribute("isfamily") = 0;
        for (size_t kind = 0; kind < SizeKindCount; ++kind) {
            const TSizeNames &names = SizeNames[kind];
            // Only the url_* names in extras are looked for, e.g. "url_m,url_o"; each one also
            // brings its height and width.
            if (!wanted.contains(QString::fromLatin1(names.Url)))
                continue;
            // Photos marked by MakePhotoSet simply lack these attributes.
            if (photo.HasUrl[kind])
                node.append_attribute(names.Url) =
                    Utf8(base + PicturePath(photo, TSizeKind(kind))).c_str();
            if (photo.HasHeight[kind])
                node.append_attribute(names.Height) = photo.Sizes[kind].height();
            if (photo.HasWidth[kind])
                node.append_attribute(names.Width) = photo.Sizes[kind].width();
        }
    }
    return DocumentBytes(document);
}

QByteArray InvalidKeyAnswer()
{
    pugi::xml_document document;
    pugi::xml_node error = Response(document, "fail").append_child("err");
    error.append_attribute("code") = "100";
    error.append_attribute("msg") = "Invalid API Key (Key has invalid format)";
    return DocumentBytes(document);
}

QByteArray FailAnswer(const QString &stat)
{
    pugi::xml_document document;
    // The stat text comes from --fail-stat as given, so it may be any value.
    pugi::xml_node error = Response(document, Utf8(stat).c_str()).append_child("err");
    error.append_attribute("code") = "105";
    error.append_attribute("msg") = "Service currently unavailable";
    return DocumentBytes(document);
}

QByteArray UnknownMethodAnswer(const QString &method)
{
    pugi::xml_document document;
    pugi::xml_node error = Response(document, "fail").append_child("err");
    error.append_attribute("code") = "112";
    error.append_attribute("msg") = ("Method \"" + Utf8(method) + "\" not found").c_str();
    return DocumentBytes(document);
}

QString PicturePath(const TFakePhoto &photo, TSizeKind kind)
{
    // A thumbnail of farm 5 on server 1234 becomes "/farm5/1234/<id>_<secret>_m.jpg".
    return QStringLiteral("/farm") + QString::number(photo.Farm) + u'/' + photo.Server + u'/'
        + photo.Id + u'_' + photo.Secret + QString::fromUtf16(SizeNames[size_t(kind)].Suffix)
        + QStringLiteral(".jpg");
}

std::optional<TPictureRequest> FindPicture(const std::vector<TFakePhoto> &photos, const QString &path)
{
    for (size_t index = 0; index < photos.size(); ++index)
        for (int kind = 0; kind < SizeKindCount; ++kind)
            if (PicturePath(photos[index], TSizeKind(kind)) == path)
                return TPictureRequest{photos[index].Sizes[size_t(kind)], unsigned(index)};
    return std::nullopt;
}

QByteArray PictureJpeg(const TPictureRequest &request)
{
    // In BGR888 each pixel is stored blue, green, red, so row[3x] is blue: blue rises down the
    // image, green is fixed per photo, and red mixes the photo's shade with a left-to-right ramp.
    QImage image(request.Size, QImage::Format_BGR888);
    const int red = int(request.Shade * 53 % 256);
    const int green = int(request.Shade * 97 % 256);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // std::max keeps one-pixel images from dividing by zero.
            row[3 * x] = uchar(255 * y / std::max(1, image.height() - 1));
            row[3 * x + 1] = uchar(green);
            row[3 * x + 2] = uchar((red + 255 * x / std::max(1, image.width() - 1)) / 2);
        }
    }
    return quarn::EncodeJpeg(image, JpegQuality).Data;
}

QByteArray PaddedJpeg(const QByteArray &jpeg, qint64 targetBytes, unsigned seed)
{
    // An image already at or above the target, or one without the start marker, is returned
    // unchanged.
    if (jpeg.size() >= targetBytes || !jpeg.startsWith(StartOfImage))
        return jpeg;
    std::mt19937 random(seed);
    QByteArray padding;
    padding.reserve(qsizetype(targetBytes - jpeg.size()));
    // Each segment costs its marker and length on top of its data.
    while (jpeg.size() + padding.size() + CommentOverhead < targetBytes) {
        const qint64 data = std::min<qint64>(MaxCommentData, targetBytes - jpeg.size() - padding.size() - CommentOverhead);
        const qint64 length = data + 2; // the length field counts itself
        padding += CommentMarker;
        // The length is written high byte first.
        padding += char(length >> 8);
        padding += char(length & 0xFF);
        for (qint64 at = 0; at < data; ++at)
            padding += char(random() & 0xFF);
    }
    // The padding goes right after the start marker, ahead of every original segment.
    return jpeg.left(StartOfImage.size()) + padding + jpeg.mid(StartOfImage.size());
}

} // namespace pixhaul::fake
