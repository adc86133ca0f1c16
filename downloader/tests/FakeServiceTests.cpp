#include "FakePhotoServer.h"
#include "PhotoSearch.h"
#include "ScopedEnvironment.h"

#include "HttpDownload.h"
#include "JpegCodec.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pixhaul;
using namespace pixhaul::fake;
using quarn::testing::TScopedEnvironment;

namespace {

constexpr char SampleKey[] = "5c1e7a90b3d24f68a0e9c7b21d3f4a56";

// The stand-in service on its own thread for one test, with the program pointed at it.
class TRunningService {
public:
    explicit TRunningService(TFakeServiceOptions options = {}) : FServer(options)
    {
        EXPECT_GT(FServer.Bind(), 0);
        FThread = std::thread([this] { FServer.Serve(); });
        while (!FServer.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FRest.emplace(RestUrlVariable, FServer.RestUrl().toUtf8());
    }
    ~TRunningService()
    {
        FServer.Stop();
        FThread.join();
    }
    TFakePhotoServer &Server() { return FServer; }

private:
    TFakePhotoServer FServer;
    std::thread FThread;
    std::optional<TScopedEnvironment> FRest;
};

} // namespace

TEST(FakeService, PhotoSetHasTheAnswerForms)
{
    const std::vector<TFakePhoto> photos = MakePhotoSet(5, 250);
    ASSERT_EQ(photos.size(), 250u);
    EXPECT_EQ(MakePhotoSet(5, 250)[17].Title, photos[17].Title);
    int withoutOriginal = 0, withoutSize = 0, halfPair = 0, special = 0;
    for (const TFakePhoto &photo : photos) {
        withoutOriginal += !photo.HasUrl[0];
        withoutSize += !photo.HasHeight[0] && !photo.HasHeight[3];
        halfPair += photo.HasHeight[0] && !photo.HasWidth[0];
        special += photo.Title.contains(u'&') || photo.Title.contains(u'<')
            || std::any_of(photo.Title.begin(), photo.Title.end(), [](QChar c) { return c.unicode() > 127; });
    }
    EXPECT_GT(withoutOriginal, 0);
    EXPECT_GT(withoutSize, 0);
    EXPECT_GT(halfPair, 0);
    EXPECT_GT(special, 0);
    EXPECT_EQ(MatchingPhotos(photos, QStringLiteral("wallpaper")).size(), 250u);
    EXPECT_TRUE(MatchingPhotos(photos, QStringLiteral("qqqq")).empty());
    EXPECT_TRUE(IsValidApiKey(QString::fromLatin1(SampleKey)));
    EXPECT_FALSE(IsValidApiKey(QStringLiteral("5C1E7A90B3D24F68A0E9C7B21D3F4A56")));
    EXPECT_FALSE(IsValidApiKey(QStringLiteral("abc")));
}

TEST(FakeService, SwitchesOfTheCommandLine)
{
    QString error;
    const auto options = ParseServiceOptions(
        {QStringLiteral("--port"), QStringLiteral("8123"), QStringLiteral("--garbage"),
         QStringLiteral("--picture-status"), QStringLiteral("429"), QStringLiteral("--fail-stat"),
         QStringLiteral("down")},
        error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->Port, 8123);
    EXPECT_TRUE(options->Garbage);
    EXPECT_EQ(options->PictureStatus, 429);
    EXPECT_EQ(options->FailStat, QStringLiteral("down"));
    for (const QStringList &bad : {QStringList{QStringLiteral("--nope")}, QStringList{QStringLiteral("--port")},
                                   QStringList{QStringLiteral("--seed"), QStringLiteral("x")}}) {
        EXPECT_FALSE(ParseServiceOptions(bad, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(FakeService, ResultPagesOverHttp)
{
    TRunningService service;
    const auto expected = MatchingPhotos(service.Server().Photos(), QStringLiteral("autumn lake"));
    ASSERT_FALSE(expected.empty());
    const std::optional<TResultList> list =
        GetResultPage(QStringLiteral("autumn lake"), QString::fromLatin1(SampleKey), 1);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Total, int(expected.size()));
    EXPECT_EQ(list->Pages, int((expected.size() + 99) / 100));
    ASSERT_EQ(list->Count(), std::min(100, int(expected.size())));
    const TPhotoDetail first = ReadPhotoDetail(list->Photos.child("photo"));
    EXPECT_EQ(first.id, expected[0]->Id);
    EXPECT_EQ(first.title, expected[0]->Title);

    const std::optional<TResultList> last = GetResultPage(QStringLiteral("wallpaper"), QString::fromLatin1(SampleKey), 3);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Total, 250);
    EXPECT_EQ(last->Count(), 50);

    // The picture of each record arrives at the size the record states.
    int checked = 0;
    for (const pugi::xml_node &photo : last->Photos.children("photo")) {
        const TPhotoDetail detail = ReadPhotoDetail(photo);
        if (detail.PictWidth == 1 || !photo.attribute("width_o") || checked == 3)
            continue;
        QByteArray jpeg;
        ASSERT_TRUE(quarn::DownloadToString(detail.URL, jpeg));
        const quarn::TJpegDecodeResult decoded = quarn::DecodeJpeg(jpeg);
        ASSERT_TRUE(decoded.ErrorText.isEmpty());
        EXPECT_EQ(decoded.Image.size(), QSize(detail.PictWidth, detail.PictHeight));
        ++checked;
    }
    EXPECT_EQ(checked, 3);

    EXPECT_FALSE(GetResultPage(QStringLiteral("autumn"), QStringLiteral("wrong key"), 1));
}

TEST(FakeService, FailureSwitchesGiveNoList)
{
    TFakeServiceOptions garbage;
    garbage.Garbage = true;
    TFakeServiceOptions failing;
    failing.FailStat = QStringLiteral("fail");
    TFakeServiceOptions dropping;
    dropping.DropConnection = true;
    for (const TFakeServiceOptions &options : {garbage, failing, dropping}) {
        TRunningService service(options);
        EXPECT_FALSE(GetResultPage(QStringLiteral("autumn"), QString::fromLatin1(SampleKey), 1));
    }
}

TEST(FakeService, PictureStatusSwitch)
{
    TFakeServiceOptions options;
    options.PictureStatus = 429;
    TRunningService service(options);
    const std::optional<TResultList> list = GetResultPage(QStringLiteral("wallpaper"), QString::fromLatin1(SampleKey), 1);
    ASSERT_TRUE(list);
    const TPhotoDetail detail = ReadPhotoDetail(list->Photos.child("photo"));
    QByteArray body;
    // Statuses are not examined by the download: the refusal page is the body.
    ASSERT_TRUE(quarn::DownloadToString(detail.URL, body));
    EXPECT_TRUE(body.contains("Refused"));
    // Thumbnails are still served.
    TScopedEnvironment prefix(StaticUrlVariable, service.Server().StaticUrl().toUtf8());
    QString thumbnail = StaticUrl();
    thumbnail.replace(QStringLiteral("{farm}"), detail.farm);
    thumbnail += u'/' + detail.server + u'/' + detail.id + u'_' + detail.secret + QStringLiteral("_m.jpg");
    ASSERT_TRUE(quarn::DownloadToString(thumbnail, body));
    EXPECT_TRUE(quarn::DecodeJpeg(body).ErrorText.isEmpty());
}
