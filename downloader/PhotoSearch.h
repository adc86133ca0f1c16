#pragma once

// The photo service's search interface: the two request addresses, the encoding of the search
// text, reading the XML answers into photo lists and photo records, and the outcome of a
// search's first answer. Nothing here needs a window.

#include "HttpDownload.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pixhaul {

// Configuration: the REST endpoint up to and including its path, and the thumbnail prefix in
// which "{farm}" stands for the farm number.
inline constexpr char RestUrlVariable[] = "PIXHAUL_REST_URL";
inline constexpr char StaticUrlVariable[] = "PIXHAUL_STATIC_URL";
inline constexpr char16_t DefaultRestUrl[] = u"https://api.flickr.com/services/rest/";
inline constexpr char16_t DefaultStaticUrl[] = u"https://farm{farm}.staticflickr.com";

// The configured values: the environment variable when it is set and not empty, else the
// default of the real service.
QString RestUrl();
QString StaticUrl();

// A result page of the service holds this many photos.
inline constexpr int PhotosPerPage = 100;

// Every blank becomes "%20"; nothing else changes.
QString EncodeSearchText(const QString &searchText);

// The address that asks how many photos a search matches.
QString CountRequestUrl(const QString &apiKey, const QString &searchText);
// The address of result page `page` (from 1) with the picture addresses and sizes.
QString PageRequestUrl(const QString &apiKey, const QString &searchText, int page);

// One result photo. Missing attributes give empty texts.
struct TPhotoDetail {
    QString id;
    QString owner;
    QString secret;
    QString server;
    QString farm;
    QString title;
    QString URL;
    qint32 PictHeight = 0;
    qint32 PictWidth = 0;
};

// Raised by StrToInt and by the readers that use it.
class TConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` as a decimal integer: an optional sign and digits only, within 32 bits; anything else
// raises TConvertError "'text' is not a valid integer value".
qint32 StrToInt(const QString &text);

// The picture address: the first present of url_o, url_l, url_m and url_s; "1" when none is.
QString GetBestUrl(const pugi::xml_node &photo);

// All nine fields of one photo element. The size comes from the first of the pairs o, l, m, s
// whose height and width are both present (1 x 1 when none is complete); a size attribute that
// is not an integer raises TConvertError.
TPhotoDetail ReadPhotoDetail(const pugi::xml_node &photo);

// One parsed answer of a page request: the document, its photos element (whose element
// children are the photos, in order) and the two numbers of that element.
struct TResultList {
    std::unique_ptr<pugi::xml_document> Document;
    pugi::xml_node Photos;
    int Total = 0;
    int Pages = 0;

    // The number of photo elements.
    int Count() const;
};

// The answer `body` (bytes as received) read as a page answer: a list when the document
// parses, its top element rsp has stat "ok" and a photos child whose total and pages are
// integers; none otherwise.
std::optional<TResultList> ParseResultList(const QByteArray &body);

// Sends the page request for `page` within `limits` and reads the answer; none when the fetch
// fails (an error status, a stall, an answer over the size cap) or the answer is not a usable
// page answer.
std::optional<TResultList> GetResultPage(const QString &searchText, const QString &apiKey, int page,
                                         const quarn::THttpLimits &limits = quarn::RestLimits());

// Fetches result page `page`; GetResultPage in the program, a stand-in in tests.
using TPageSource = std::function<std::optional<TResultList>(int page)>;

// The outcome of the answer to a count request.
enum class TSearchAnswerKind {
    Photos,   // stat "ok" and at least one photo
    NoPhotos, // stat "ok" and a photos element without children
    NotOk,    // stat is something else; Text holds it
    Error     // not readable; Text says why
};

struct TSearchAnswer {
    TSearchAnswerKind Kind = TSearchAnswerKind::Error;
    QString Text;
};

TSearchAnswer ReadSearchAnswer(const QByteArray &body);

// The message shown when a search matched nothing (the search text goes in as markup, so the
// caller escapes it).
QString ZeroResultsMessage(const QString &searchTextMarkup);

} // namespace pixhaul
