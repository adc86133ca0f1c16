/*
 * Tests how photo searches are sent and how their answers are read: blank encoding of search text,
 * the count and page request addresses under a configurable REST endpoint, the static prefix
 * default, and strict integer conversion. It also checks how photo records are read, including
 * which address and size each takes. Further cases cover which answers yield a result list and
 * which kind ReadSearchAnswer gives each answer. The last test replays stored fuzz inputs and
 * checks that the count reading and the page reading of each answer agree.
 */
#include "PhotoSearch.h"
#include "FuzzRegressionInputs.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace pixhaul;
using quarn::testing::TScopedEnvironment;

namespace {

// A key-shaped text, checked only for appearing unchanged in the address.
constexpr char SampleKey[] = "5c9118ccc2bdd1417903f5c6f7a6b63d";

// An answer in the service's form around the given photo elements.
QByteArray Answer(const char *photos, const char *totals = R"(page="1" pages="3" perpage="100" total="250")")
{
    // The default header gives pages 3 and total 250, which PageAnswersThatGiveNoList reads back
    // as Pages and Total.
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n<photos ")
        + totals + ">\n" + photos + "\n</photos>\n</rsp>\n";
}

} // namespace

// Only blanks become %20; &, #, % and non-ASCII letters pass through unchanged, and an empty text
// stays empty.
TEST(SearchRequest, SearchTextEncodingChangesOnlyBlanks)
{
    const struct {
        const char16_t *Text;
        const char16_t *Encoded;
    } cases[] = {
        {u"autumn", u"autumn"},
        {u"autumn lake", u"autumn%20lake"},
        {u" two  blanks ", u"%20two%20%20blanks%20"},
        {u"rock&roll #1", u"rock&roll%20#1"},
        {u"Café Zürich", u"Café%20Zürich"},
        {u"100%", u"100%"},
        {u"", u""},
    };
    for (const auto &item : cases)
        EXPECT_EQ(EncodeSearchText(QString::fromUtf16(item.Text)), QString::fromUtf16(item.Encoded));
}

TEST(SearchRequest, RequestAddressesUseTheConfiguredEndpoint)
{
    {
        // With the variable empty, the built-in service address is used. The count request carries
        // format=rest but no page or extras.
        TScopedEnvironment rest(RestUrlVariable, QByteArray());
        EXPECT_EQ(CountRequestUrl(QString::fromLatin1(SampleKey), QStringLiteral("red car")),
                  QStringLiteral("https://api.flickr.com/services/rest/?method=flickr.photos.search"
                                 "&api_key=5c9118ccc2bdd1417903f5c6f7a6b63d&text=red%20car&format=rest"));
    }
    // The page request is built on the configured address and appends the page number and the
    // extras list; key and text go in with only the blank encoding applied.
    TScopedEnvironment rest(RestUrlVariable, "http://127.0.0.1:8080/services/rest/");
    EXPECT_EQ(PageRequestUrl(QStringLiteral("key with blank"), QStringLiteral("a b&c"), 12),
              QStringLiteral("http://127.0.0.1:8080/services/rest/?method=flickr.photos.search"
                             "&api_key=key with blank&text=a%20b&c&page=12"
                             "&extras=url_o,url_l,url_m,url_s&format=rest"));
}

TEST(SearchRequest, StaticPrefixDefaultsAndOverride)
{
    {
        TScopedEnvironment variable(StaticUrlVariable, QByteArray());
        // The default keeps the {farm} placeholder, which is filled per photo later.
        EXPECT_EQ(StaticUrl(), QStringLiteral("https://farm{farm}.staticflickr.com"));
    }
    TScopedEnvironment variable(StaticUrlVariable, "http://127.0.0.1:9/farm{farm}");
    EXPECT_EQ(StaticUrl(), QStringLiteral("http://127.0.0.1:9/farm{farm}"));
}

TEST(SearchRequest, StrictIntegerConversion)
{
    EXPECT_EQ(StrToInt(QStringLiteral("0")), 0);
    EXPECT_EQ(StrToInt(QStringLiteral("1024")), 1024);
    EXPECT_EQ(StrToInt(QStringLiteral("-7")), -7);
    // The whole text must be an integer: surrounding blanks, decimals, suffixes, empty text and
    // 99999999999, which is beyond the 32-bit int range, all throw.
    for (const char *bad : {"", " 12", "12 ", "1.5", "abc", "12px", "99999999999"})
        EXPECT_THROW(StrToInt(QString::fromLatin1(bad)), TConvertError) << bad;
    try {
        StrToInt(QStringLiteral("abc"));
    } catch (const TConvertError &error) {
        // The message quotes the rejected input.
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
    }
}

// Address and size are chosen separately. The address is the first url attribute present (o, then
// l, then m, then s). The size is taken from a size whose height and width are both given, the
// original first, and is 1x1 when there is none. For example, url_o with only height_o, plus a
// full l pair, gives address O and size 1024x768.
TEST(SearchResponse, PhotoRecordsFromAnswers)
{
    const struct {
        const char *Photo;
        const char *Url;
        qint32 Height;
        qint32 Width;
    } cases[] = {
        // Every size present: the original wins both rules.
        {R"(url_o="O" height_o="3000" width_o="4000" url_l="L" height_l="768" width_l="1024" url_m="M" height_m="375" width_m="500" url_s="S" height_s="180" width_s="240")",
         "O", 3000, 4000},
        {R"(url_l="L" height_l="768" width_l="1024" url_s="S" height_s="180" width_s="240")", "L", 768, 1024},
        {R"(url_s="S" height_s="180" width_s="240")", "S", 180, 240},
        {R"(url_m="M")", "M", 1, 1},
        {"", "1", 1, 1},
        // A pair with one half missing is passed over.
        {R"(url_o="O" height_o="3000" url_l="L" height_l="768" width_l="1024")", "O", 768, 1024},
        {R"(url_s="S" height_s="180")", "S", 1, 1},
        // Each rule reads only its own attributes.
        {R"(url_s="S" height_o="600" width_o="800")", "S", 600, 800},
        // Present but empty is not missing.
        {R"(url_o="" url_l="L")", "", 1, 1},
    };
    for (const auto &item : cases) {
        const QByteArray answer = Answer(
            (std::string(R"(<photo id="123" owner="9@N00" secret="abc" server="65535" farm="66" title="T" ispublic="1" )")
             + item.Photo + " />").c_str());
        const std::optional<TResultList> list = ParseResultList(answer);
        ASSERT_TRUE(list) << item.Photo;
        ASSERT_EQ(list->Count(), 1);
        const TPhotoDetail detail = ReadPhotoDetail(list->Photos.first_child());
        EXPECT_EQ(detail.URL, QString::fromLatin1(item.Url)) << item.Photo;
        // GetBestUrl must choose the same address as the record reading.
        EXPECT_EQ(GetBestUrl(list->Photos.first_child()), QString::fromLatin1(item.Url));
        EXPECT_EQ(detail.PictHeight, item.Height) << item.Photo;
        EXPECT_EQ(detail.PictWidth, item.Width) << item.Photo;
        EXPECT_EQ(detail.id, QStringLiteral("123"));
        EXPECT_EQ(detail.owner, QStringLiteral("9@N00"));
        EXPECT_EQ(detail.secret, QStringLiteral("abc"));
        EXPECT_EQ(detail.server, QStringLiteral("65535"));
        EXPECT_EQ(detail.farm, QStringLiteral("66"));
        EXPECT_EQ(detail.title, QStringLiteral("T"));
    }
}

// A height that is not a number makes the whole record fail with TConvertError. XML entities in
// the title are decoded by the parser, and missing text attributes read as empty strings.
TEST(SearchResponse, TextFieldsAndBadSizes)
{
    const std::optional<TResultList> list = ParseResultList(Answer(
        R"(<photo id="1" title="Caf&#233; &amp; &lt;b&gt;" height_o="big" width_o="800" />
           <photo id="2" />)"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 2);
    // Takes the first element child, passing over any text nodes inside <photos>.
    const pugi::xml_node first = list->Photos.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    EXPECT_THROW(ReadPhotoDetail(first), TConvertError);
    EXPECT_EQ(QString::fromUtf8(first.attribute("title").value()), QStringLiteral("Café & <b>"));
    const TPhotoDetail second = ReadPhotoDetail(first.next_sibling("photo"));
    EXPECT_EQ(second.id, QStringLiteral("2"));
    for (const QString *field : {&second.owner, &second.secret, &second.server, &second.farm, &second.title})
        EXPECT_TRUE(field->isEmpty());
}

// A list needs rsp with stat "ok", a photos element, and numeric total and pages. An empty photos
// element with pages 0 still counts as a list.
TEST(SearchResponse, PageAnswersThatGiveNoList)
{
    const struct {
        const char *Name;
        QByteArray Body;
        bool List;
    } cases[] = {
        {"ok", Answer("<photo id=\"1\" />"), true},
        {"ok without photos", Answer("", R"(page="1" pages="0" perpage="100" total="0")"), true},
        {"refused key", R"x(<?xml version="1.0" encoding="utf-8" ?><rsp stat="fail"><err code="100" msg="Invalid API Key (Key has invalid format)" /></rsp>)x", false},
        {"no stat", "<rsp><photos total=\"1\" pages=\"1\"/></rsp>", false},
        {"no rsp", "<answer stat=\"ok\"/>", false},
        {"no photos", "<rsp stat=\"ok\"></rsp>", false},
        {"total not a number", Answer("", R"(pages="1" total="many")"), false},
        {"pages missing", Answer("", R"(total="5")"), false},
        {"not XML", "<html><body>Bad gateway", false},
        {"empty", "", false},
    };
    for (const auto &item : cases)
        EXPECT_EQ(ParseResultList(item.Body).has_value(), item.List) << item.Name;

    const std::optional<TResultList> list = ParseResultList(Answer("<photo/>\n<photo/>\n<photo/>"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Total, 250);
    EXPECT_EQ(list->Pages, 3);
    // Count is the number of photo children, separate from the Total the service claims.
    EXPECT_EQ(list->Count(), 3);
}

// Photos and NoPhotos carry empty text, NotOk carries the stat value as given, and Error carries
// some non-empty description.
TEST(SearchResponse, CountAnswerOutcomes)
{
    const struct {
        const char *Name;
        QByteArray Body;
        TSearchAnswerKind Kind;
        const char *Text; // nullptr: any text
    } cases[] = {
        {"photos", Answer("<photo id=\"1\"/>"), TSearchAnswerKind::Photos, ""},
        {"zero results", Answer("  ", R"(page="1" pages="0" perpage="100" total="0")"), TSearchAnswerKind::NoPhotos, ""},
        {"refused key", R"x(<rsp stat="fail"><err code="100" msg="Invalid API Key (Key has invalid format)"/></rsp>)x", TSearchAnswerKind::NotOk, "fail"},
        {"other stat", R"(<rsp stat="Service down"/>)", TSearchAnswerKind::NotOk, "Service down"},
        {"no rsp", "<html><body>502</body></html>", TSearchAnswerKind::Error, nullptr},
        {"no photos", "<rsp stat=\"ok\"/>", TSearchAnswerKind::Error, nullptr},
        {"not XML", "garbage <<<", TSearchAnswerKind::Error, nullptr},
    };
    for (const auto &item : cases) {
        const TSearchAnswer answer = ReadSearchAnswer(item.Body);
        EXPECT_EQ(answer.Kind, item.Kind) << item.Name;
        if (item.Text != nullptr)
            EXPECT_EQ(answer.Text, QString::fromLatin1(item.Text)) << item.Name;
        else
            EXPECT_FALSE(answer.Text.isEmpty()) << item.Name;
    }
}

// The inputs kept by the answer fuzz target (fuzz/regressions/FuzzPhotoSearchAnswer/), replayed
// as it reads them: both readings of an answer agree, and every photo record reads to its
// fields or raises TConvertError.
TEST(FuzzRegressions, AnswersReadAlikeAsCountAndAsPage)
{
    // Inputs are looked up by the fuzz target's name, and the test is skipped when none are
    // stored.
    const auto inputs = quarn::testing::FuzzRegressionInputs(QStringLiteral("FuzzPhotoSearchAnswer"));
    if (inputs.empty())
        GTEST_SKIP() << "no answer regression inputs";
    for (const auto &[name, body] : inputs) {
        const TSearchAnswer answer = ReadSearchAnswer(body);
        const std::optional<TResultList> list = ParseResultList(body);
        // Only answers that parse to a list are compared; the count reading must say NoPhotos
        // exactly when the list has no photos.
        if (!list)
            continue;
        EXPECT_EQ(answer.Kind, list->Count() == 0 ? TSearchAnswerKind::NoPhotos : TSearchAnswerKind::Photos)
            << name.toStdString();
        for (const pugi::xml_node &photo : list->Photos.children("photo")) {
            // A record that throws TConvertError is accepted, but one that reads must have the
            // same address GetBestUrl gives.
            try {
                EXPECT_EQ(ReadPhotoDetail(photo).URL, GetBestUrl(photo)) << name.toStdString();
            } catch (const TConvertError &) {
            }
        }
    }
}
