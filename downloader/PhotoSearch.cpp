/*
 * Builds the request addresses of the photo service and reads its XML answers with pugixml. An
 * address is the configured REST endpoint (the environment variable, or the default when that is
 * unset or empty) followed by fixed query pieces, the key and the search text with its blanks
 * encoded. Every answer goes through ParseAnswer, then ResponseElement and PhotosElement, which
 * raise std::runtime_error when a piece is missing. ParseResultList and ReadSearchAnswer catch
 * these errors and turn them into no list or an Error outcome. A TResultList holds its document on
 * the heap, so its Photos node stays valid when the list is moved.
 */
#include "PhotoSearch.h"

#include "HttpDownload.h"

#include <QtGlobal>

#include <array>
#include <utility>

namespace pixhaul {

namespace {

// The query pieces in the order the addresses join them: method and key, text, then page and
// extras for page requests only, and the format always last.
constexpr char16_t SearchQuery[] = u"?method=flickr.photos.search&api_key=";
constexpr char16_t TextKey[] = u"&text=";
constexpr char16_t PageKey[] = u"&page=";
constexpr char16_t PageExtras[] = u"&extras=url_o,url_l,url_m,url_s";
constexpr char16_t FormatKey[] = u"&format=rest";

// Picture addresses in the order of preference.
constexpr std::array<const char *, 4> UrlAttributes = {"url_o", "url_l", "url_m", "url_s"};

// Size pairs (height, width) in the order they are tried.
constexpr std::array<std::pair<const char *, const char *>, 4> SizeAttributes = {{
    {"height_o", "width_o"},
    {"height_l", "width_l"},
    {"height_m", "width_m"},
    {"height_s", "width_s"},
}};

// The text fields of a photo record and the attributes they come from.
constexpr std::array<std::pair<QString TPhotoDetail::*, const char *>, 6> TextAttributes = {{
    {&TPhotoDetail::id, "id"},
    {&TPhotoDetail::owner, "owner"},
    {&TPhotoDetail::secret, "secret"},
    {&TPhotoDetail::server, "server"},
    {&TPhotoDetail::farm, "farm"},
    {&TPhotoDetail::title, "title"},
}};

// An empty variable counts as unset, so a variable set to "" still gives the fallback.
QString ConfiguredValue(const char *variable, const char16_t *fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf16(fallback) : value;
}

// pugixml gives an empty string for a missing attribute, so a missing attribute becomes an empty
// QString rather than an error; values are read as UTF-8.
QString AttributeText(const pugi::xml_attribute &attribute)
{
    return QString::fromUtf8(attribute.value());
}

// The top element rsp and its stat attribute; raises when either is missing.
pugi::xml_node ResponseElement(const pugi::xml_document &document, QString &stat)
{
    // Only a direct child of the document named rsp counts.
    const pugi::xml_node response = document.child("rsp");
    if (!response)
        throw std::runtime_error("The answer of the photo service holds no rsp element.");
    const pugi::xml_attribute status = response.attribute("stat");
    if (!status)
        throw std::runtime_error("The answer of the photo service holds no stat attribute.");
    stat = AttributeText(status);
    return response;
}

pugi::xml_node PhotosElement(const pugi::xml_node &response)
{
    const pugi::xml_node photos = response.child("photos");
    if (!photos)
        throw std::runtime_error("The answer of the photo service holds no photos element.");
    return photos;
}

// Parses `body` into `document`; raises with the parser's description on failure.
void ParseAnswer(const QByteArray &body, pugi::xml_document &document)
{
    // The explicit size means the body needs no terminating zero; the result's offset is where
    // parsing stopped.
    const pugi::xml_parse_result parsed = document.load_buffer(body.constData(), size_t(body.size()));
    if (!parsed)
        throw std::runtime_error(std::string("The answer of the photo service is not XML: ")
                                 + parsed.description() + " (at byte "
                                 + std::to_string(parsed.offset) + ").");
}

} // namespace

QString RestUrl()
{
    return ConfiguredValue(RestUrlVariable, DefaultRestUrl);
}

QString StaticUrl()
{
    return ConfiguredValue(StaticUrlVariable, DefaultStaticUrl);
}

// Only spaces change: "red car" becomes "red%20car".
QString EncodeSearchText(const QString &searchText)
{
    QString encoded = searchText;
    return encoded.replace(u' ', QStringLiteral("%20"));
}

// Differs from a page request only in having no page and no extras, so ParseResultList can read
// its answer as well.
QString CountRequestUrl(const QString &apiKey, const QString &searchText)
{
    return RestUrl() + QString::fromUtf16(SearchQuery) + apiKey + QString::fromUtf16(TextKey)
        + EncodeSearchText(searchText) + QString::fromUtf16(FormatKey);
}

QString PageRequestUrl(const QString &apiKey, const QString &searchText, int page)
{
    return RestUrl() + QString::fromUtf16(SearchQuery) + apiKey + QString::fromUtf16(TextKey)
        + EncodeSearchText(searchText) + QString::fromUtf16(PageKey) + QString::number(page)
        + QString::fromUtf16(PageExtras) + QString::fromUtf16(FormatKey);
}

qint32 StrToInt(const QString &text)
{
    bool ok = false;
    // toInt accepts blanks around the digits; the conversion here is strict.
    const qint32 value = text.trimmed() == text ? text.toInt(&ok, 10) : 0;
    // ok stays false both when the blanks check fails and when toInt rejects the text, so " 12",
    // "12a", "" (a missing attribute) and "2147483648" all raise, while "+7" gives 7.
    if (!ok)
        throw TConvertError("'" + text.toStdString() + "' is not a valid integer value");
    return value;
}

QString GetBestUrl(const pugi::xml_node &photo)
{
    // A missing attribute tests false, so the loop moves on to the next size in order of
    // preference.
    for (const char *name : UrlAttributes)
        if (const pugi::xml_attribute attribute = photo.attribute(name))
            return AttributeText(attribute);
    return QStringLiteral("1");
}

TPhotoDetail ReadPhotoDetail(const pugi::xml_node &photo)
{
    TPhotoDetail detail;
    // Each text field is filled through its member pointer; a missing attribute leaves it empty.
    for (const auto &[field, name] : TextAttributes)
        detail.*field = AttributeText(photo.attribute(name));
    detail.URL = GetBestUrl(photo);
    // The 1 x 1 start is what remains when no pair is complete.
    detail.PictHeight = 1;
    detail.PictWidth = 1;
    for (const auto &[heightName, widthName] : SizeAttributes) {
        const pugi::xml_attribute height = photo.attribute(heightName);
        const pugi::xml_attribute width = photo.attribute(widthName);
        // A pair with only one half, such as height_o without width_o, is passed over for the next
        // pair; a present value that is not an integer raises and ends the whole record.
        if (height && width) {
            detail.PictHeight = StrToInt(AttributeText(height));
            detail.PictWidth = StrToInt(AttributeText(width));
            break;
        }
    }
    return detail;
}

int TResultList::Count() const
{
    int count = 0;
    // Only element children count; text or other nodes between the photos are skipped.
    for (const pugi::xml_node &child : Photos.children())
        if (child.type() == pugi::node_element)
            ++count;
    return count;
}

std::optional<TResultList> ParseResultList(const QByteArray &body)
{
    try {
        TResultList list;
        // The document is made before parsing so that Photos, taken below, points into memory the
        // list owns.
        list.Document = std::make_unique<pugi::xml_document>();
        ParseAnswer(body, *list.Document);
        QString stat;
        const pugi::xml_node response = ResponseElement(*list.Document, stat);
        // A stat other than "ok" gives no list, just as a parse failure does.
        if (stat != u"ok")
            return std::nullopt;
        list.Photos = PhotosElement(response);
        // A missing total or pages attribute gives an empty text, which StrToInt rejects; the
        // catch below turns that into no list.
        list.Total = StrToInt(AttributeText(list.Photos.attribute("total")));
        list.Pages = StrToInt(AttributeText(list.Photos.attribute("pages")));
        return list;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<TResultList> GetResultPage(const QString &searchText, const QString &apiKey, int page,
                                         const quarn::THttpLimits &limits)
{
    QByteArray body;
    // A failed fetch and an unusable answer both give no list, so the caller cannot tell them
    // apart.
    if (!quarn::DownloadToString(PageRequestUrl(apiKey, searchText, page), body, limits))
        return std::nullopt;
    return ParseResultList(body);
}

TSearchAnswer ReadSearchAnswer(const QByteArray &body)
{
    try {
        pugi::xml_document document;
        ParseAnswer(body, document);
        QString stat;
        const pugi::xml_node response = ResponseElement(document, stat);
        if (stat != u"ok")
            return {TSearchAnswerKind::NotOk, stat};
        const pugi::xml_node photos = PhotosElement(response);
        // find_child gives the first element child, or an empty node when there is none, which
        // means NoPhotos.
        const bool empty = !photos.find_child([](const pugi::xml_node &child) {
            return child.type() == pugi::node_element;
        });
        return {empty ? TSearchAnswerKind::NoPhotos : TSearchAnswerKind::Photos, QString()};
    } catch (const std::exception &error) {
        // The message of the raising step (not XML, no rsp, no stat, no photos) becomes the
        // outcome's text.
        return {TSearchAnswerKind::Error, QString::fromStdString(error.what())};
    }
}

QString ZeroResultsMessage(const QString &searchTextMarkup)
{
    // The markup goes in as it is; nothing here escapes it.
    return QStringLiteral("The search <i>") + searchTextMarkup
        + QStringLiteral("</i> returned 0 results on Flickr.");
}

} // namespace pixhaul
