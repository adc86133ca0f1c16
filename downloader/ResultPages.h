#pragma once

// The local HTML pages of the result view: the loading page and its animation, the message
// template and message pages, and the result pages built from the service's answers. Values
// from the service and from the user (search text, titles, addresses) are HTML-escaped, so an
// answer cannot place markup or script into the view.

#include "PhotoSearch.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace pixhaul {

inline constexpr char16_t LoadingPageName[] = u"loading.html";
inline constexpr char16_t LoadingGifName[] = u"loading.gif";
inline constexpr char16_t MessageTemplateName[] = u"genericmsg.html";
inline constexpr char16_t MessagePageName[] = u"~temp.html";
inline constexpr char16_t MessagePlaceholder[] = u"{msg}";

inline constexpr char LoadingPage[] =
    "<html><body style=\"font-size:13px;font-family:Arial, Helvetica, sans-serif\">"
    "<div style=\"text-align:center\"><br /><img src=\"loading.gif\" /><br />Searching</div>"
    "</body></html>";
inline constexpr char MessageTemplate[] =
    "<html><body style=\"font-size:13px;font-family:Arial, Helvetica, sans-serif;margin-top:-10px;\">"
    "<div style=\"text-align:left\"><br />{msg}<hr /></div></body></html>";

inline constexpr char16_t RedBorder[] = u"border: 2px solid #FF0000";
inline constexpr char16_t NoBorder[] = u"border: 0";

// "page" + N + ".html".
QString ResultPageName(int page);

// `text` with &, <, >, " and ' replaced by their character references.
QString HtmlEscape(const QString &text);

// The bytes of a page file: ASCII, every character beyond it written as a numeric character
// reference, so the view reads the page back as written whatever encoding it assumes for a
// file without a character-set declaration.
QByteArray PageBytes(const QString &markup);

// The looping loading animation: a 300 x 300 GIF with 12 frames, a dot circling the centre.
QByteArray LoadingGif();

// The thumbnail address: the configured prefix with the farm number in place of "{farm}",
// then "/" server "/" id "_" secret "_m.jpg".
QString ThumbnailUrl(const TPhotoDetail &detail);

// The minimum picture size and whether photos below it are left out.
struct TResolutionFilter {
    bool Enabled = false;
    int MinWidth = 1;
    int MinHeight = 1;
};

QString BorderStyle(const TPhotoDetail &detail, const TResolutionFilter &filter);
QString SizeText(const TPhotoDetail &detail);
// Whether the filter, when on, leaves the photo out.
bool IsFilteredOut(const TPhotoDetail &detail, const TResolutionFilter &filter);

// The heading of result page `page` for a service page of `count` photos.
QString PageHeading(const QString &searchText, int total, int page, int count);
// The block of one photo.
QString PhotoBlock(const TPhotoDetail &detail, const TResolutionFilter &filter);
inline constexpr char PageTail[] = "</div><div style=\"text-align:center\"></div></body></html>";

enum class TPageBuildOutcome {
    Built,    // Markup holds the page
    NoList,   // the first request brought no list
    NoPhotos  // the first list holds no photo
};

struct TBuiltPage {
    TPageBuildOutcome Outcome = TPageBuildOutcome::NoList;
    QString Markup;
    int Pages = 0;
};

// Builds result page `page`: the answer for `page` from `source`, and, while photos left out
// by the filter keep the page below 100 photos, the following service pages up to the last
// one. A following page that brings no list ends the page with what it has. `progress` gets
// the position of every photo read before it is read. A size that is not an integer raises
// TConvertError.
TBuiltPage BuildResultPageMarkup(const QString &searchText, int page, const TPageSource &source,
                                 const TResolutionFilter &filter,
                                 const std::function<void(int position)> &progress);

// Gives the resolution filter as the controls hold it at the moment it is asked for.
using TFilterSource = std::function<TResolutionFilter()>;

// As above, with the filter asked for anew at every photo: `progress` lets window events run
// between photos, and a change made to the filter meanwhile applies from the next photo on.
TBuiltPage BuildResultPageMarkup(const QString &searchText, int page, const TPageSource &source,
                                 const TFilterSource &filter,
                                 const std::function<void(int position)> &progress);

// The message template with every "{msg}" replaced by `message`.
QString FillMessageTemplate(const QString &templateText, const QString &message);

// Writes the loading page, the message template and the animation into `folder` (with
// trail). A failure to write the loading page is shown to the user; the others are not.
void WriteHtmlTemplates(const QString &folder);

} // namespace pixhaul
