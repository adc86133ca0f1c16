/*
 * Tests the HTML result pages: one photo's block markup, its border and size text, escaping of
 * titles, addresses and search text, the ASCII page bytes, and the heading numbers.
 * BuildResultPageMarkup is driven through TPreparedSource, which maps page numbers to generated
 * service answers and records each page asked for. That lets the tests check how many service
 * pages a build reads when the resolution filter drops photos. The static picture prefix is set
 * through a scoped environment variable so thumbnail addresses in the expected markup are fixed.
 * The last tests cover filling the message template and the files WriteHtmlTemplates writes,
 * including the animated GIF.
 */
#include "ResultPages.h"
#include "ScopedEnvironment.h"

#include "FileUtilities.h"
#include "MessageRecorder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace pixhaul;
using quarn::testing::TScopedEnvironment;

namespace {

// Prefix with the {farm} placeholder left in; in PhotoBlockMarkup the photo's farm "3" fills it,
// and server "7", id "42" and secret "ab12" complete the thumbnail address
// .../farm3/7/42_ab12_m.jpg.
constexpr char StaticPrefix[] = "http://127.0.0.1:9/farm{farm}";

// Ids, secret, server and farm are fixed so the thumbnail address in expected markup is known;
// only the size and title vary, and the default title "T" becomes the link text.
TPhotoDetail Photo(int width, int height, const char16_t *title = u"T")
{
    TPhotoDetail detail;
    detail.id = QStringLiteral("42");
    detail.secret = QStringLiteral("ab12");
    detail.server = QStringLiteral("7");
    detail.farm = QStringLiteral("3");
    detail.title = QString::fromUtf16(title);
    detail.URL = QStringLiteral("http://x/y.jpg");
    detail.PictWidth = width;
    detail.PictHeight = height;
    return detail;
}

// One service page answer with photos of the given sizes; ids count on from `firstId`.
QByteArray ServicePage(int total, int pages, const std::vector<std::pair<int, int>> &sizes, int firstId)
{
    // The page attribute is 1 in every answer; the tests file an answer under its page number in
    // TPreparedSource instead. Pages and total are what the parsed list reports as Pages and
    // Total.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n<photos page=\"1\" pages=\""
        + QByteArray::number(pages) + "\" perpage=\"100\" total=\"" + QByteArray::number(total) + "\">\n";
    int id = firstId;
    for (const auto &[width, height] : sizes) {
        // Each photo is titled "t<id>" so a test can look for ">t<id></a>" in the markup, and its
        // size comes only from width_o and height_o, which is what ReadPhotoDetail takes first.
        xml += "\t<photo id=\"" + QByteArray::number(id) + "\" owner=\"o\" secret=\"s\" server=\"1\" farm=\"2\" title=\"t"
            + QByteArray::number(id) + "\" url_o=\"http://p/" + QByteArray::number(id) + ".jpg\" height_o=\""
            + QByteArray::number(height) + "\" width_o=\"" + QByteArray::number(width) + "\" />\n";
        ++id;
    }
    return xml + "</photos>\n</rsp>\n";
}

// A page source over prepared answers; records the pages asked for.
struct TPreparedSource {
    // A page number missing from the map makes the source return nullopt, which a build on page 1
    // reports as NoList.
    std::map<int, QByteArray> Answers;
    // Every page asked for, in order, including pages that had no answer.
    std::vector<int> Asked;

    TPageSource Source()
    {
        // The lambda captures this, so the TPreparedSource must outlive any build given this
        // source.
        return [this](int page) -> std::optional<TResultList> {
            Asked.push_back(page);
            const auto found = Answers.find(page);
            if (found == Answers.end())
                return std::nullopt;
            return ParseResultList(found->second);
        };
    }
};

std::vector<std::pair<int, int>> Sizes(int count, std::pair<int, int> size)
{
    return std::vector<std::pair<int, int>>(size_t(count), size);
}

// Counts photo blocks by the opening of their fixed-width div, which each block starts with once.
int BlockCount(const QString &markup)
{
    return int(markup.count(QStringLiteral("<div style=\"width:244px;")));
}

} // namespace

TEST(ResultPage, PhotoBlockMarkup)
{
    TScopedEnvironment prefix(StaticUrlVariable, StaticPrefix);
    const TResolutionFilter filter{false, 1024, 768};
    // The block written out piece by piece.
    const QString expected = QStringLiteral(
        "<div style=\"width:244px; height:268px; text-align:center;float:left;margin:2px;overflow: hidden;\">"
        "<a href=\"http://x/y.jpg\"><img style=\"border: 0\" src=\"http://127.0.0.1:9/farm3/7/42_ab12_m.jpg\" /><br />"
        "T</a> - 1024x768</div>");
    // The size text follows the link, and the border is "0" because 1024x768 meets the 1024x768
    // minimum.
    EXPECT_EQ(PhotoBlock(Photo(1024, 768), filter), expected);
}

// A red border appears when either side is below its minimum, whether or not the filter is
// enabled, since each case is checked with both settings. For example, 1024x767 against 1024x768
// is one pixel short in height, so it is framed. A zero or negative side gives no border and an
// empty size text.
TEST(ResultPage, BordersAndSizeTexts)
{
    const struct {
        int Width, Height, MinWidth, MinHeight;
        const char *Border;
        const char *Size;
    } cases[] = {
        {1024, 768, 1024, 768, "border: 0", " - 1024x768"},
        {1024, 767, 1024, 768, "border: 2px solid #FF0000", " - 1024x767"},
        {1023, 768, 1024, 768, "border: 2px solid #FF0000", " - 1023x768"},
        {1, 1, 1024, 768, "border: 2px solid #FF0000", " - 1x1"},
        {1, 1, 1, 1, "border: 0", " - 1x1"},
        {0, 500, 1024, 768, "border: 0", ""},
        {500, -1, 1024, 768, "border: 0", ""},
    };
    for (const auto &item : cases) {
        const TPhotoDetail detail = Photo(item.Width, item.Height);
        for (const bool enabled : {false, true}) {
            const TResolutionFilter filter{enabled, item.MinWidth, item.MinHeight};
            EXPECT_EQ(BorderStyle(detail, filter), QString::fromLatin1(item.Border)) << item.Width << "x" << item.Height;
        }
        EXPECT_EQ(SizeText(detail), QString::fromLatin1(item.Size));
    }
}

// Title, address and search text are HTML-escaped, including double quotes and apostrophes
// (&#39;), so no raw <script> survives in the block or in the heading.
TEST(ResultPage, ValuesAreEscaped)
{
    TScopedEnvironment prefix(StaticUrlVariable, StaticPrefix);
    TPhotoDetail detail = Photo(800, 600, u"<script>alert('x')</script> & \"Rock\"");
    detail.URL = QStringLiteral("http://p/a.jpg?x=1&y=\"><script>");
    const QString block = PhotoBlock(detail, TResolutionFilter{});
    EXPECT_FALSE(block.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(block.contains(QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;Rock&quot;</a>")));
    EXPECT_TRUE(block.contains(QStringLiteral("<a href=\"http://p/a.jpg?x=1&amp;y=&quot;&gt;&lt;script&gt;\">")));
    const QString heading = PageHeading(QStringLiteral("<b>bold</b> & more"), 5, 1, 5);
    EXPECT_TRUE(heading.contains(QStringLiteral("The search <i>&lt;b&gt;bold&lt;/b&gt; &amp; more</i> returned")));
}

// Each non-ASCII character becomes a decimal reference to its code point; the character outside
// the 16-bit range becomes one reference, &#128512;, not two surrogate halves.
TEST(ResultPage, PageBytesAreAsciiWithReferences)
{
    EXPECT_EQ(PageBytes(QStringLiteral("Café <i>Zürich</i> \U0001F600")),
              QByteArray("Caf&#233; <i>Z&#252;rich</i> &#128512;"));
    EXPECT_EQ(PageBytes(QStringLiteral("plain")), QByteArray("plain"));
}

// The numbers fit 100 photos per page: page 3 with 50 photos gives first (3-1)*100+1 = 201 and
// last 201+50-1 = 250. The run of blanks after "Flickr." is part of the expected text.
TEST(ResultPage, HeadingNumbers)
{
    const struct {
        int Total, Page, Count, First, Last;
    } cases[] = {
        {250, 1, 100, 1, 100},
        {250, 3, 50, 201, 250},
        {7, 1, 7, 1, 7},
    };
    for (const auto &item : cases) {
        const QString expected =
            QStringLiteral("<html><body style=\"font-size:13px;font-family:Arial, Helvetica, sans-serif;margin-top:-10px;\">"
                           "<div>The search <i>autumn lake</i> returned <b>%1</b> results on Flickr.       "
                           "<i>Showing %2 to %3</i><hr />")
                .arg(item.Total)
                .arg(item.First)
                .arg(item.Last);
        EXPECT_EQ(PageHeading(QStringLiteral("autumn lake"), item.Total, item.Page, item.Count), expected);
    }
}

TEST(ResultPage, LastPageOfThree)
{
    TScopedEnvironment prefix(StaticUrlVariable, StaticPrefix);
    TPreparedSource prepared;
    // Only page 3 is answered, so the build must not ask for any other page.
    prepared.Answers[3] = ServicePage(250, 3, Sizes(50, {1600, 1200}), 201);
    std::vector<int> positions;
    const TBuiltPage built = BuildResultPageMarkup(QStringLiteral("autumn"), 3, prepared.Source(),
                                                   TResolutionFilter{false, 1024, 768},
                                                   [&](int position) { positions.push_back(position); });
    ASSERT_EQ(built.Outcome, TPageBuildOutcome::Built);
    EXPECT_EQ(built.Pages, 3);
    EXPECT_TRUE(built.Markup.contains(QStringLiteral("<i>Showing 201 to 250</i>")));
    EXPECT_EQ(BlockCount(built.Markup), 50);
    EXPECT_TRUE(built.Markup.endsWith(QStringLiteral("</div><div style=\"text-align:center\"></div></body></html>")));
    EXPECT_EQ(prepared.Asked, std::vector<int>{3});
    ASSERT_EQ(positions.size(), 50u);
    EXPECT_EQ(positions.front(), 201);
    EXPECT_EQ(positions.back(), 250);
}

// With the filter on, dropped photos are replaced from the following service pages until the page
// holds 100 blocks.
TEST(ResultPage, FilterFillsThePageFromTheNextServicePage)
{
    TScopedEnvironment prefix(StaticUrlVariable, StaticPrefix);
    TPreparedSource prepared;
    // 30 of the first 100 are too small; page 2 supplies the rest.
    std::vector<std::pair<int, int>> first = Sizes(70, {1600, 1200});
    const auto small = Sizes(30, {640, 480});
    // Ids count from 1, so inserting at index 10 makes photos 11 to 40 the small ones.
    first.insert(first.begin() + 10, small.begin(), small.end());
    prepared.Answers[1] = ServicePage(250, 3, first, 1);
    prepared.Answers[2] = ServicePage(250, 3, Sizes(100, {2000, 1500}), 101);

    const TBuiltPage built = BuildResultPageMarkup(QStringLiteral("autumn"), 1, prepared.Source(),
                                                   TResolutionFilter{true, 1024, 768}, nullptr);
    ASSERT_EQ(built.Outcome, TPageBuildOutcome::Built);
    EXPECT_TRUE(built.Markup.contains(QStringLiteral("<i>Showing 1 to 100</i>")));
    EXPECT_EQ(BlockCount(built.Markup), 100);
    EXPECT_EQ(prepared.Asked, (std::vector<int>{1, 2}));
    EXPECT_FALSE(built.Markup.contains(QStringLiteral(">t11</a>")));
    // The 70 large photos from page 1 and 30 from page 2 (ids 101 to 130) fill the page, so 131 is
    // never used.
    EXPECT_TRUE(built.Markup.contains(QStringLiteral(">t130</a>")));
    EXPECT_FALSE(built.Markup.contains(QStringLiteral(">t131</a>")));
    // Filtered-out photos are dropped, not framed, so no red border is left.
    EXPECT_FALSE(built.Markup.contains(QStringLiteral("#FF0000")));

    // Without the filter the small ones stay, framed in red, and nothing more is fetched.
    prepared.Asked.clear();
    const TBuiltPage unfiltered = BuildResultPageMarkup(QStringLiteral("autumn"), 1, prepared.Source(),
                                                        TResolutionFilter{false, 1024, 768}, nullptr);
    EXPECT_EQ(BlockCount(unfiltered.Markup), 100);
    EXPECT_EQ(unfiltered.Markup.count(QStringLiteral("border: 2px solid #FF0000")), 30);
    EXPECT_EQ(prepared.Asked, std::vector<int>{1});
}

TEST(ResultPage, FilterChangedDuringTheBuildAppliesFromTheNextPhoto)
{
    TScopedEnvironment prefix(StaticUrlVariable, StaticPrefix);
    TPreparedSource prepared;
    prepared.Answers[1] = ServicePage(100, 1, Sizes(100, {640, 480}), 1);
    // The person turns the filter on while the fifth photo is read.
    TResolutionFilter filter{false, 800, 600};
    const TBuiltPage built = BuildResultPageMarkup(
        QStringLiteral("x"), 1, prepared.Source(), TFilterSource([&] { return filter; }), [&](int position) {
            if (position == 5)
                filter.Enabled = true;
        });
    // Only photos 1 to 4 remain, each framed because 640x480 is below 800x600. Photo 5 is already
    // dropped, so the filter is read after the callback for that position.
    EXPECT_EQ(BlockCount(built.Markup), 4);
    EXPECT_EQ(built.Markup.count(QStringLiteral("border: 2px solid #FF0000")), 4);
}

TEST(ResultPage, FilterStopsAtTheLastPageOrAMissingPage)
{
    TScopedEnvironment prefix(StaticUrlVariable, StaticPrefix);
    TPreparedSource prepared;
    // Page 1 is all too small and page 2 holds 50 large photos; the build stops after page 2
    // because the answer says there are 2 pages.
    prepared.Answers[1] = ServicePage(150, 2, Sizes(100, {640, 480}), 1);
    prepared.Answers[2] = ServicePage(150, 2, Sizes(50, {1600, 1200}), 101);
    const TBuiltPage built = BuildResultPageMarkup(QStringLiteral("x"), 1, prepared.Source(),
                                                   TResolutionFilter{true, 800, 600}, nullptr);
    EXPECT_EQ(BlockCount(built.Markup), 50);
    EXPECT_EQ(prepared.Asked, (std::vector<int>{1, 2}));

    TPreparedSource broken;
    // The answer claims 3 pages but page 2 is missing; the build stops there, still reports Built,
    // and never asks for page 3.
    broken.Answers[1] = ServicePage(300, 3, Sizes(100, {640, 480}), 1);
    const TBuiltPage partial = BuildResultPageMarkup(QStringLiteral("x"), 1, broken.Source(),
                                                     TResolutionFilter{true, 800, 600}, nullptr);
    EXPECT_EQ(partial.Outcome, TPageBuildOutcome::Built);
    EXPECT_EQ(BlockCount(partial.Markup), 0);
    EXPECT_EQ(broken.Asked, (std::vector<int>{1, 2}));
}

TEST(ResultPage, NoListAndNoPhotos)
{
    TPreparedSource prepared;
    // No answer at all gives NoList; an answer that parses but holds no photos gives NoPhotos.
    EXPECT_EQ(BuildResultPageMarkup(QStringLiteral("x"), 1, prepared.Source(), TResolutionFilter{}, nullptr).Outcome,
              TPageBuildOutcome::NoList);
    prepared.Answers[2] = ServicePage(100, 1, {}, 1);
    EXPECT_EQ(BuildResultPageMarkup(QStringLiteral("x"), 2, prepared.Source(), TResolutionFilter{}, nullptr).Outcome,
              TPageBuildOutcome::NoPhotos);
}

TEST(ResultPage, MessageTemplateFilling)
{
    EXPECT_EQ(FillMessageTemplate(QString::fromLatin1(MessageTemplate), QStringLiteral("Hello <b>x</b>")),
              QStringLiteral("<html><body style=\"font-size:13px;font-family:Arial, Helvetica, sans-serif;margin-top:-10px;\">"
                             "<div style=\"text-align:left\"><br />Hello <b>x</b><hr /></div></body></html>"));
    // Only the exact lower-case {msg} is replaced, at each place it occurs; {MSG} stays as
    // written.
    EXPECT_EQ(FillMessageTemplate(QStringLiteral("{msg}|{MSG}|{msg}"), QStringLiteral("a")),
              QStringLiteral("a|{MSG}|a"));
}

TEST(ResultPage, TemplatesAreWrittenWithALoopingAnimation)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    quarn::TMessageRecorder messages;
    const QString path = folder.path() + u'/';
    // The path must end with a separator because the file names are appended to it directly.
    WriteHtmlTemplates(path);
    // The recorder's list stays empty, so writing the templates reported nothing.
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(quarn::ReadFileToString(path + QStringLiteral("loading.html")),
              QByteArray("<html><body style=\"font-size:13px;font-family:Arial, Helvetica, sans-serif\">"
                         "<div style=\"text-align:center\"><br /><img src=\"loading.gif\" /><br />Searching</div></body></html>"));
    EXPECT_EQ(quarn::ReadFileToString(path + QStringLiteral("genericmsg.html")), QByteArray(MessageTemplate));

    QImageReader reader(path + QStringLiteral("loading.gif"));
    EXPECT_EQ(reader.format(), QByteArray("gif"));
    EXPECT_EQ(reader.size(), QSize(300, 300));
    EXPECT_EQ(reader.imageCount(), 12);
    // A loop count of -1 from QImageReader means the animation repeats forever.
    EXPECT_EQ(reader.loopCount(), -1);
    // Every frame decodes whole, and the frames differ.
    std::vector<QImage> frames;
    for (int frame = 0; frame < 12; ++frame) {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << frame << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(300, 300));
        frames.push_back(image.convertToFormat(QImage::Format_RGB32));
    }
    // Frames 0 and 1 must differ, and two pixels pin the first frame's drawing: a white corner and
    // a dark grey point at (150, 90).
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_EQ(frames[0].pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(frames[0].pixel(150, 90), qRgb(60, 60, 60));
}
