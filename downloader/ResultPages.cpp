/*
 * Builds the HTML the result view shows and the files behind it. Text is escaped, markup is turned
 * into ASCII bytes, and each photo becomes a fixed-size block with a link, a thumbnail, a border
 * style and a size. BuildResultPageMarkup takes one page from the source and reads further service
 * pages until PhotosPerPage photos pass the filter. The loading animation is drawn here as well:
 * each frame's dots are rasterised into palette indices, LZW-compressed, packed least significant
 * bit first and cut into GIF sub-blocks. WriteHtmlTemplates writes the loading page, the message
 * template and that GIF into a folder.
 */
#include "ResultPages.h"

#include "FileUtilities.h"

#include <QList>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace pixhaul {

namespace {

// The pieces of a photo block around its values.
constexpr char16_t BlockOpen[] =
    u"<div style=\"width:244px; height:268px; text-align:center;float:left;margin:2px;overflow: hidden;\">";
// PhotoBlock joins these pieces in this order: the link target, the image style, the thumbnail
// source, and then the escaped title after the line break.
constexpr char16_t LinkOpen[] = u"<a href=\"";
constexpr char16_t ImageOpen[] = u"\"><img style=\"";
constexpr char16_t ImageSource[] = u"\" src=\"";
constexpr char16_t ImageClose[] = u"\" /><br />";
constexpr char16_t LinkClose[] = u"</a>";
constexpr char16_t BlockClose[] = u"</div>";

// HtmlEscape walks the input one character at a time, so the order of these entries does not
// matter and no replacement is escaped again.
constexpr std::array<std::pair<char16_t, const char16_t *>, 5> HtmlReferences = {{
    {u'&', u"&amp;"},
    {u'<', u"&lt;"},
    {u'>', u"&gt;"},
    {u'"', u"&quot;"},
    {u'\'', u"&#39;"},
}};

// ---- The loading animation ----

constexpr int GifSide = 300;
// There is one frame per dot, and each frame darkens the next dot. At 8 hundredths per frame, one
// turn of the ring takes 12 × 0.08 = 0.96 s.
constexpr int GifFrames = 12;
constexpr int GifFrameDelay = 8; // hundredths of a second
constexpr int GifCentre = GifSide / 2;
// With centre 150, every dot pixel lies within 150 ± 71, so the pixel loops in GifFramePixels stay
// inside the 300×300 image.
constexpr double GifRingRadius = 60.0;
constexpr double GifDotRadius = 11.0;
// Palette: background, resting dot, the dot just passed, the leading dot.
constexpr std::array<std::array<std::uint8_t, 3>, 4> GifPalette = {{
    {255, 255, 255}, {221, 221, 221}, {150, 150, 150}, {60, 60, 60},
}};
// A minimum code size of 2 covers palette indices 0 to 3. The clear code is then 4, the end code
// is 5, the first free code is 6, and codes start 3 bits wide.
constexpr int GifMinimumCodeSize = 2;
// 4095 is the largest code that 12 bits can hold, and 12 bits is GIF's widest code.
constexpr int LzwMaximumCode = 4095;

// Writes variable-width codes least significant bit first, as GIF packs them.
class TBitWriter {
public:
    // Each code is placed above the bits still pending, and every full byte is flushed low byte
    // first. For example, writing 4 and then 1, both 3 bits wide, leaves 0b001100 pending with no
    // byte yet. Codes are at most 12 bits and fewer than 8 bits stay pending, so the 32-bit buffer
    // never overflows.
    void Write(int code, int width)
    {
        FBuffer |= std::uint32_t(code) << FBits;
        FBits += width;
        while (FBits >= 8) {
            FBytes.push_back(std::uint8_t(FBuffer & 0xFF));
            FBuffer >>= 8;
            FBits -= 8;
        }
    }
    // The last partial byte is padded with zero high bits. The writer is left empty after the
    // move.
    std::vector<std::uint8_t> Finish()
    {
        if (FBits > 0)
            FBytes.push_back(std::uint8_t(FBuffer & 0xFF));
        return std::move(FBytes);
    }

private:
    std::vector<std::uint8_t> FBytes;
    std::uint32_t FBuffer = 0;
    int FBits = 0;
};

// GIF's LZW compression of palette indices below 1 << minimumCodeSize.
std::vector<std::uint8_t> LzwCompress(const std::vector<std::uint8_t> &pixels, int minimumCodeSize)
{
    // Codes below clearCode stand for single pixels, so the table only holds longer strings. Each
    // key packs the prefix code above the 8 bits of the next pixel.
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    std::unordered_map<std::uint32_t, int> table;
    int nextCode = endCode + 1;
    int width = minimumCodeSize + 1;
    TBitWriter writer;
    writer.Write(clearCode, width);
    // front() needs a non-empty input; every frame has 90000 pixels.
    int prefix = pixels.front();
    for (size_t at = 1; at < pixels.size(); ++at) {
        const std::uint32_t key = (std::uint32_t(prefix) << 8) | pixels[at];
        const auto found = table.find(key);
        // The string plus this pixel is already known, so the match is extended and nothing is
        // written.
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        writer.Write(prefix, width);
        // While width is 3, assigning code 8 (1 << 3) raises the width to 4 for the codes written
        // after it.
        if (nextCode <= LzwMaximumCode) {
            const int assigned = nextCode++;
            table.emplace(key, assigned);
            // The decoder widens its codes once the code just assigned needs one bit more.
            if (assigned == (1 << width) && width < 12)
                ++width;
        } else {
            // When the table is full, a clear code is written at the old width and the coder
            // restarts at 3-bit codes. The string that found no room is not stored.
            writer.Write(clearCode, width);
            table.clear();
            nextCode = endCode + 1;
            width = minimumCodeSize + 1;
        }
        // The pixel that could not extend the match starts the next string.
        prefix = pixels[at];
    }
    // The pending match must be written before the end code, or its pixels would be lost.
    writer.Write(prefix, width);
    writer.Write(endCode, width);
    return writer.Finish();
}

// GIF's 16-bit fields are little-endian, so 300 becomes the bytes 0x2C, 0x01.
void AppendWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// The palette index of every pixel of frame `frame`: twelve dots on a ring, the leading one
// dark and the one behind it grey.
std::vector<std::uint8_t> GifFramePixels(int frame)
{
    // The image starts filled with index 0, the background colour.
    std::vector<std::uint8_t> pixels(size_t(GifSide) * GifSide, 0);
    for (int dot = 0; dot < GifFrames; ++dot) {
        // Dot 0 sits at the top, at y = 150 - 60 = 90. The dots go clockwise as the angle grows,
        // because y grows downwards.
        const double angle = 2.0 * std::numbers::pi * dot / GifFrames;
        const double dotX = GifCentre + GifRingRadius * std::sin(angle);
        const double dotY = GifCentre - GifRingRadius * std::cos(angle);
        // In frame 0, dot 0 is dark and dot 11 is grey; the modulo wraps the dot behind it.
        const std::uint8_t colour = dot == frame ? 3 : dot == (frame + GifFrames - 1) % GifFrames ? 2 : 1;
        // The +1 covers the truncation of int(). The hypot test keeps only the pixels inside the
        // dot's circle.
        for (int y = int(dotY - GifDotRadius); y <= int(dotY + GifDotRadius) + 1; ++y)
            for (int x = int(dotX - GifDotRadius); x <= int(dotX + GifDotRadius) + 1; ++x)
                if (std::hypot(x - dotX, y - dotY) <= GifDotRadius)
                    pixels[size_t(y) * GifSide + size_t(x)] = colour;
    }
    return pixels;
}

} // namespace

QString ResultPageName(int page)
{
    // For example, page 3 gives "page3.html".
    return QStringLiteral("page") + QString::number(page) + QStringLiteral(".html");
}

QString HtmlEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // An input that already holds "&amp;" becomes "&amp;amp;".
    for (const QChar character : text) {
        const char16_t *reference = nullptr;
        for (const auto &[plain, replacement] : HtmlReferences)
            if (character == plain)
                reference = replacement;
        if (reference != nullptr)
            escaped += QString::fromUtf16(reference);
        else
            escaped += character;
    }
    return escaped;
}

QByteArray PageBytes(const QString &markup)
{
    QByteArray bytes;
    bytes.reserve(markup.size());
    // toUcs4 turns each surrogate pair into one code point. Every non-ASCII character becomes a
    // decimal reference, for example é becomes "&#233;", so the bytes are plain ASCII whatever
    // encoding the page is read in.
    for (const char32_t character : markup.toUcs4()) {
        if (character < 0x80)
            bytes.append(char(character));
        else
            bytes.append("&#" + QByteArray::number(quint32(character)) + ';');
    }
    return bytes;
}

QByteArray LoadingGif()
{
    QByteArray gif("GIF89a");
    AppendWord(gif, GifSide);
    AppendWord(gif, GifSide);
    // A global colour table of 4 entries (size field 1), 8 bits per primary colour.
    gif.append(char(0x80 | 0x70 | 0x01));
    gif.append(char(0)); // background colour index
    gif.append(char(0)); // no aspect ratio
    for (const auto &colour : GifPalette)
        for (const std::uint8_t primary : colour)
            gif.append(char(primary));
    // The application extension that makes the animation loop for ever (count 0).
    gif.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01", 16);
    AppendWord(gif, 0);
    gif.append(char(0));
    for (int frame = 0; frame < GifFrames; ++frame) {
        // Graphic control: each frame stays in place (disposal 1) for the frame delay.
        gif.append("\x21\xF9\x04\x04", 4);
        AppendWord(gif, GifFrameDelay);
        gif.append(char(0));
        gif.append(char(0));
        // The image descriptor places each frame at 0,0 and makes it cover the whole 300×300
        // image.
        gif.append(char(0x2C));
        AppendWord(gif, 0);
        AppendWord(gif, 0);
        AppendWord(gif, GifSide);
        AppendWord(gif, GifSide);
        gif.append(char(0)); // no local colour table, not interlaced
        // This byte must equal the minimum code size passed to LzwCompress just below.
        gif.append(char(GifMinimumCodeSize));
        const std::vector<std::uint8_t> data = LzwCompress(GifFramePixels(frame), GifMinimumCodeSize);
        // The data goes in sub-blocks, each led by its length. For example, 600 bytes become
        // blocks of 255, 255 and 90.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = std::min<size_t>(255, data.size() - at);
            gif.append(char(length));
            gif.append(reinterpret_cast<const char *>(data.data() + at), qsizetype(length));
        }
        // A block of length zero ends the frame's data.
        gif.append(char(0));
    }
    // This trailer byte ends the file.
    gif.append(char(0x3B));
    return gif;
}

QString ThumbnailUrl(const TPhotoDetail &detail)
{
    QString prefix = StaticUrl();
    prefix.replace(QStringLiteral("{farm}"), detail.farm);
    return prefix + u'/' + detail.server + u'/' + detail.id + u'_' + detail.secret
        + QStringLiteral("_m.jpg");
}

QString BorderStyle(const TPhotoDetail &detail, const TResolutionFilter &filter)
{
    // Pictures whose size is unknown (0 or less) never get the red border. filter.Enabled is not
    // checked, so small pictures are marked even while the filter is off.
    const bool low = detail.PictHeight > 0 && detail.PictWidth > 0
        && (detail.PictHeight < filter.MinHeight || detail.PictWidth < filter.MinWidth);
    return QString::fromUtf16(low ? RedBorder : NoBorder);
}

QString SizeText(const TPhotoDetail &detail)
{
    // No size text is given unless both dimensions are known.
    if (detail.PictHeight <= 0 || detail.PictWidth <= 0)
        return QString();
    return QStringLiteral(" - ") + QString::number(detail.PictWidth) + u'x'
        + QString::number(detail.PictHeight);
}

bool IsFilteredOut(const TPhotoDetail &detail, const TResolutionFilter &filter)
{
    // Unlike BorderStyle, this also drops a picture of unknown size (0) once the filter is on and
    // its minimum is above 0.
    return filter.Enabled
        && (detail.PictHeight < filter.MinHeight || detail.PictWidth < filter.MinWidth);
}

QString PageHeading(const QString &searchText, int total, int page, int count)
{
    // count is the first list's photo count before filtering. If PhotosPerPage were 20, page 2
    // with 17 photos would read "Showing 21 to 37".
    const int first = (page - 1) * PhotosPerPage + 1;
    const int last = (page - 1) * PhotosPerPage + count;
    return QStringLiteral("<html><body style=\"font-size:13px;font-family:Arial, Helvetica, sans-serif;margin-top:-10px;\"><div>The search <i>")
        + HtmlEscape(searchText) + QStringLiteral("</i> returned <b>") + QString::number(total)
        + QStringLiteral("</b> results on Flickr.       <i>Showing ") + QString::number(first)
        + QStringLiteral(" to ") + QString::number(last) + QStringLiteral("</i><hr />");
}

// The link, the thumbnail address and the title are escaped; the style comes only from the
// constants.
QString PhotoBlock(const TPhotoDetail &detail, const TResolutionFilter &filter)
{
    return QString::fromUtf16(BlockOpen) + QString::fromUtf16(LinkOpen) + HtmlEscape(detail.URL)
        + QString::fromUtf16(ImageOpen) + BorderStyle(detail, filter)
        + QString::fromUtf16(ImageSource) + HtmlEscape(ThumbnailUrl(detail))
        + QString::fromUtf16(ImageClose) + HtmlEscape(detail.title) + QString::fromUtf16(LinkClose)
        + SizeText(detail) + QString::fromUtf16(BlockClose);
}

TBuiltPage BuildResultPageMarkup(const QString &searchText, int page, const TPageSource &source,
                                 const TResolutionFilter &filter,
                                 const std::function<void(int position)> &progress)
{
    // This wraps the fixed filter in a source that returns the same copy on every call.
    return BuildResultPageMarkup(searchText, page, source, TFilterSource([filter] { return filter; }), progress);
}

TBuiltPage BuildResultPageMarkup(const QString &searchText, int page, const TPageSource &source,
                                 const TFilterSource &filterNow,
                                 const std::function<void(int position)> &progress)
{
    TBuiltPage built;
    std::optional<TResultList> list = source(page);
    // When the source has no list, the default TBuiltPage is returned and Pages is not set.
    if (!list)
        return built;
    built.Pages = list->Pages;
    if (list->Count() == 0) {
        built.Outcome = TPageBuildOutcome::NoPhotos;
        return built;
    }
    built.Markup = PageHeading(searchText, list->Total, page, list->Count());
    int shown = 0;
    // When the filter drops photos, the following service pages are read and their photos are
    // added to this page.
    int servicePage = page;
    while (list) {
        int index = 0;
        for (const pugi::xml_node &photo : list->Photos.children()) {
            if (photo.type() != pugi::node_element)
                continue;
            // index restarts at 0 for each list fetched, so the positions repeat when further
            // service pages are read.
            if (progress)
                progress((page - 1) * PhotosPerPage + index + 1);
            ++index;
            const TPhotoDetail detail = ReadPhotoDetail(photo);
            // The filter is read again for each photo, so a settings change made during the build
            // applies from the next photo on.
            const TResolutionFilter filter = filterNow();
            if (IsFilteredOut(detail, filter))
                continue;
            built.Markup += PhotoBlock(detail, filter);
            if (++shown == PhotosPerPage)
                break;
        }
        // The loop stops once enough photos are shown or the service has no further page. A source
        // that returns nothing also ends it through the while condition.
        if (shown >= PhotosPerPage || servicePage + 1 > list->Pages)
            break;
        list = source(++servicePage);
    }
    // The tail is added and the outcome is Built even when no photo passed the filter.
    built.Markup += QString::fromLatin1(PageTail);
    built.Outcome = TPageBuildOutcome::Built;
    return built;
}

QString FillMessageTemplate(const QString &templateText, const QString &message)
{
    QString filled = templateText;
    // Every occurrence of the placeholder is replaced, and the message goes in unescaped because
    // it is markup.
    return filled.replace(QString::fromUtf16(MessagePlaceholder), message, Qt::CaseSensitive);
}

void WriteHtmlTemplates(const QString &folder)
{
    // The file names are appended directly to the folder, so the folder must end with a separator.
    quarn::WriteStringToFile(folder + QString::fromUtf16(LoadingPageName),
                             QByteArrayView(LoadingPage), true, true);
    quarn::WriteStringToFile(folder + QString::fromUtf16(MessageTemplateName),
                             QByteArrayView(MessageTemplate), true, false);
    quarn::WriteStringToFile(folder + QString::fromUtf16(LoadingGifName), LoadingGif(), true, false);
}

} // namespace pixhaul
