/*
 * Tests the fake photo service that the downloader tests run against: its reproducible photo set
 * and its matching, its command-line switches, the padding of its JPEG pictures, and its HTTP
 * answers for result pages, pictures and thumbnails. Each test that talks HTTP keeps a
 * TRunningService, built from a TFakeServiceOptions, alive for its scope and then calls
 * GetResultPage, DownloadToString or THttpFileTransfer. The thumbnail tests also point
 * StaticUrlVariable at the server through TScopedEnvironment before they build an address.
 */
#include "FakePhotoServer.h"
#include "PhotoSearch.h"
#include "RunningFakeService.h"
#include "ScopedEnvironment.h"

#include "HttpDownload.h"
#include "HttpTransfer.h"
#include "JpegCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace pixhaul;
using namespace pixhaul::fake;
using pixhaul::testing::TRunningService;
using quarn::TTransferOutcome;
using quarn::testing::TScopedEnvironment;

namespace {

// A lower-case key that IsValidApiKey accepts; its upper-case form is refused below, so the check
// is case-sensitive.
constexpr char SampleKey[] = "5c1e7a90b3d24f68a0e9c7b21d3f4a56";

// The first photo of the first result page for "wallpaper", which has every size.
TPhotoDetail FirstPhoto()
{
    // Used only while a TRunningService is in scope. On an empty answer the failure is recorded
    // and a default TPhotoDetail is returned, so the calling test still runs to its end.
    const std::optional<TResultList> list =
        GetResultPage(QStringLiteral("wallpaper"), QString::fromLatin1(SampleKey), 1);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
    // work only in functions that return void.
    EXPECT_TRUE(list);
    return list ? ReadPhotoDetail(list->Photos.child("photo")) : TPhotoDetail();
}

} // namespace

TEST(FakeService, PhotoSetHasTheAnswerForms)
{
    // A second call with the same arguments must give the same titles, so the set is reproducible
    // between runs.
    const std::vector<TFakePhoto> photos = MakePhotoSet(5, 250);
    ASSERT_EQ(photos.size(), 250u);
    EXPECT_EQ(MakePhotoSet(5, 250)[17].Title, photos[17].Title);
    // Each counter counts one form of record that the answers must contain at least once: no URL
    // at index 0, no height at index 0 nor at index 3, a height without its width at index 0, and
    // a title with '&', '<' or a character beyond ASCII.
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
    // The titles that test file-name cleaning all stand on the first result page.
    const std::function<bool(const QString &)> firstPageTitles[] = {
        [](const QString &title) { return title.toUtf8().size() > 300; },
        [](const QString &title) { return title.startsWith(u'.') && title.contains(u':') && title.contains(u'/') && title.contains(u'?'); },
        [](const QString &title) { return title.contains(QChar(0x2028)) && title.contains(QChar(0x2029)); },
        [](const QString &title) { return title.isEmpty(); },
        [](const QString &title) { return title.contains(QStringLiteral("<script>")); },
    };
    // Only the first FakePhotosPerPage photos are searched. The streamed `kind` tells which title
    // predicate found no match.
    for (size_t kind = 0; kind < std::size(firstPageTitles); ++kind)
        EXPECT_TRUE(std::any_of(photos.begin(), photos.begin() + FakePhotosPerPage,
                                [&](const TFakePhoto &photo) { return firstPageTitles[kind](photo.Title); }))
            << kind;
    // Every photo in the set matches "wallpaper", and none matches "qqqq".
    EXPECT_EQ(MatchingPhotos(photos, QStringLiteral("wallpaper")).size(), 250u);
    EXPECT_TRUE(MatchingPhotos(photos, QStringLiteral("qqqq")).empty());
    EXPECT_TRUE(IsValidApiKey(QString::fromLatin1(SampleKey)));
    EXPECT_FALSE(IsValidApiKey(QStringLiteral("5C899966E2289C5AE35208EA54745980")));
    EXPECT_FALSE(IsValidApiKey(QStringLiteral("abc")));
}

TEST(FakeService, SwitchesOfTheCommandLine)
{
    QString error;
    // Four switches in one call, each value directly after its switch; "--garbage" takes no value.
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
    // The picture switches, each alone; none is on by default.
    struct TSwitchCase {
        QStringList Arguments;
        // Tells whether the parsed options show the effect of the switch in Arguments.
        std::function<bool(const TFakeServiceOptions &)> Applied;
    };
    const TSwitchCase switches[] = {
        {{QStringLiteral("--slow-pictures"), QStringLiteral("40")},
         [](const TFakeServiceOptions &o) { return o.SlowPictureMilliseconds == 40; }},
        {{QStringLiteral("--throttle-once")}, [](const TFakeServiceOptions &o) { return o.ThrottleOnce; }},
        {{QStringLiteral("--redirect-pictures")}, [](const TFakeServiceOptions &o) { return o.RedirectPictures; }},
        {{QStringLiteral("--drop-pictures")}, [](const TFakeServiceOptions &o) { return o.DropPictures; }},
        {{QStringLiteral("--picture-kib"), QStringLiteral("512")},
         [](const TFakeServiceOptions &o) { return o.PictureKib == 512; }},
        {{QStringLiteral("--search-status"), QStringLiteral("500")},
         [](const TFakeServiceOptions &o) { return o.SearchStatus == 500; }},
        {{QStringLiteral("--fail-from-page"), QStringLiteral("2")},
         [](const TFakeServiceOptions &o) { return o.FailFromPage == 2; }},
        {{QStringLiteral("--huge-answer"), QStringLiteral("40")},
         [](const TFakeServiceOptions &o) { return o.HugeAnswerMib == 40 && !o.HugeAnswerUnannounced; }},
        {{QStringLiteral("--huge-unannounced"), QStringLiteral("64")},
         [](const TFakeServiceOptions &o) { return o.HugeAnswerMib == 64 && o.HugeAnswerUnannounced; }},
        {{QStringLiteral("--silent-pictures")}, [](const TFakeServiceOptions &o) { return o.SilentPictures; }},
    };
    // Each switch is parsed alone and must apply. It must not hold for default-built options,
    // which proves it is off by default. The usage text must name it followed by a space.
    for (const TSwitchCase &item : switches) {
        const auto parsed = ParseServiceOptions(item.Arguments, error);
        ASSERT_TRUE(parsed) << error.toStdString();
        EXPECT_TRUE(item.Applied(*parsed)) << item.Arguments.join(u' ').toStdString();
        EXPECT_FALSE(item.Applied(TFakeServiceOptions())) << item.Arguments.join(u' ').toStdString();
        EXPECT_TRUE(ServiceUsage().contains(item.Arguments.first() + u' ')) << item.Arguments.first().toStdString();
    }
    // An unknown switch, a switch without its value, a non-numeric seed and a negative size must
    // each fail and leave an error text.
    for (const QStringList &bad : {QStringList{QStringLiteral("--nope")}, QStringList{QStringLiteral("--port")},
                                   QStringList{QStringLiteral("--seed"), QStringLiteral("x")},
                                   QStringList{QStringLiteral("--slow-pictures")},
                                   QStringList{QStringLiteral("--picture-kib"), QStringLiteral("-3")}}) {
        EXPECT_FALSE(ParseServiceOptions(bad, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(FakeService, PaddedPictureDecodesAsBefore)
{
    // A 64 x 48 picture. It is asserted to be below 4096 bytes, so that even the smallest target
    // needs padding.
    const QByteArray jpeg = PictureJpeg(TPictureRequest{QSize(64, 48), 3});
    ASSERT_TRUE(jpeg.size() < 4096);
    // Targets below one comment segment, at its limit and across several segments.
    for (const qint64 target : {qint64(4096), qint64(jpeg.size()) + 65537, qint64(300 * 1024)}) {
        const QByteArray padded = PaddedJpeg(jpeg, target, 7);
        EXPECT_LE(padded.size(), target);
        EXPECT_GE(padded.size(), target - 3);
        const quarn::TJpegDecodeResult decoded = quarn::DecodeJpeg(padded);
        ASSERT_TRUE(decoded.ErrorText.isEmpty()) << target << ' ' << decoded.ErrorText.toStdString();
        EXPECT_EQ(decoded.Image, quarn::DecodeJpeg(jpeg).Image) << target;
        // Random filling: compression on the way cannot hide the size.
        EXPECT_GT(qCompress(padded).size(), padded.size() * 9 / 10) << target;
    }
    // A target below the picture's size returns the picture unchanged, and bytes that are not a
    // JPEG come back as given.
    EXPECT_EQ(PaddedJpeg(jpeg, jpeg.size() - 1, 7), jpeg);
    EXPECT_EQ(PaddedJpeg("not a picture", 4096, 7), QByteArray("not a picture"));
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
    // Pages is the count of matches rounded up to whole pages of 100, e.g. 250 matches give (250 +
    // 99) / 100 = 3.
    EXPECT_EQ(list->Pages, int((expected.size() + 99) / 100));
    ASSERT_EQ(list->Count(), std::min(100, int(expected.size())));
    const TPhotoDetail first = ReadPhotoDetail(list->Photos.child("photo"));
    EXPECT_EQ(first.id, expected[0]->Id);
    EXPECT_EQ(first.title, expected[0]->Title);

    // Page 3 of the 250 "wallpaper" photos holds what is left after two full pages: 250 - 200 =
    // 50.
    const std::optional<TResultList> last = GetResultPage(QStringLiteral("wallpaper"), QString::fromLatin1(SampleKey), 3);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Total, 250);
    EXPECT_EQ(last->Count(), 50);

    // The picture of each record arrives at the size the record states.
    int checked = 0;
    for (const pugi::xml_node &photo : last->Photos.children("photo")) {
        const TPhotoDetail detail = ReadPhotoDetail(photo);
        // Skips records whose PictWidth is 1 or that lack width_o, since the decoded size is
        // compared with the stated one. After three checks the remaining records are passed over.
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

    // A key that IsValidApiKey refuses gives no list.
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
    // Each option set gets a fresh server of its own, and the server stops at the end of its
    // iteration.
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
    // Filled beforehand, so the check below shows that a failed download empties the body.
    QByteArray body = "left over";
    // An error status is a failed download.
    EXPECT_FALSE(quarn::DownloadToString(detail.URL, body));
    EXPECT_TRUE(body.isEmpty());
    // Thumbnails are still served.
    TScopedEnvironment prefix(StaticUrlVariable, service.Server().StaticUrl().toUtf8());
    QString thumbnail = StaticUrl();
    thumbnail.replace(QStringLiteral("{farm}"), detail.farm);
    thumbnail += u'/' + detail.server + u'/' + detail.id + u'_' + detail.secret + QStringLiteral("_m.jpg");
    ASSERT_TRUE(quarn::DownloadToString(thumbnail, body));
    EXPECT_TRUE(quarn::DecodeJpeg(body).ErrorText.isEmpty());
}

TEST(FakeService, PictureSwitchesOverHttp)
{
    TFakeServiceOptions plain;
    TFakeServiceOptions throttled;
    throttled.ThrottleOnce = true;
    TFakeServiceOptions redirected;
    redirected.RedirectPictures = true;
    TFakeServiceOptions dropped;
    dropped.DropPictures = true;
    TFakeServiceOptions padded;
    padded.PictureKib = 2048;
    TFakeServiceOptions slow;
    slow.SlowPictureMilliseconds = 1;
    // The outcomes of two fetches of the same URL, and the retries expected on the first; the
    // second fetch is expected to need none.
    struct TCase {
        const char *Name;
        TFakeServiceOptions Options;
        TTransferOutcome First;
        int FirstRetries;
        TTransferOutcome Second;
    };
    // "--throttle-once" costs the first fetch one retry and leaves the second alone, while
    // "--drop-pictures" makes both fetches fail.
    const TCase cases[] = {
        {"plain", plain, TTransferOutcome::Saved, 0, TTransferOutcome::Saved},
        {"--throttle-once", throttled, TTransferOutcome::Saved, 1, TTransferOutcome::Saved},
        {"--redirect-pictures", redirected, TTransferOutcome::Saved, 0, TTransferOutcome::Saved},
        {"--drop-pictures", dropped, TTransferOutcome::Failed, 0, TTransferOutcome::Failed},
        {"--picture-kib", padded, TTransferOutcome::Saved, 0, TTransferOutcome::Saved},
        {"--slow-pictures", slow, TTransferOutcome::Saved, 0, TTransferOutcome::Saved},
    };
    for (const TCase &item : cases) {
        TRunningService service(item.Options);
        const TPhotoDetail detail = FirstPhoto();
        ASSERT_GT(detail.PictWidth, 1) << item.Name;
        // The picture URL goes through "/moved/farm" exactly when redirection is on.
        EXPECT_EQ(detail.URL.startsWith(service.Server().BaseUrl() + QStringLiteral("/moved/farm")),
                  item.Options.RedirectPictures)
            << item.Name;
        QTemporaryDir folder;
        quarn::THttpFileTransfer transfer;
        const TTransferOutcome expected[] = {item.First, item.Second};
        for (int round = 0; round < 2; ++round) {
            const QString path = folder.filePath(QStringLiteral("picture%1.jpg").arg(round));
            const quarn::TTransferResult result = transfer.Fetch(detail.URL, path, false);
            EXPECT_EQ(result.Outcome, expected[round]) << item.Name << ' ' << result.Error.toStdString();
            EXPECT_EQ(result.Retries, round == 0 ? item.FirstRetries : 0) << item.Name;
            if (result.Outcome != TTransferOutcome::Saved)
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const quarn::TJpegDecodeResult decoded = quarn::DecodeJpeg(bytes);
            EXPECT_TRUE(decoded.ErrorText.isEmpty()) << item.Name;
            EXPECT_EQ(decoded.Image.size(), QSize(detail.PictWidth, detail.PictHeight)) << item.Name;
            if (item.Options.PictureKib > 0) {
                // Padding hits the requested size within 3 bytes, e.g. 2048 KiB gives 2,097,152
                // bytes.
                EXPECT_NEAR(double(bytes.size()), item.Options.PictureKib * 1024.0, 3.0) << item.Name;
            }
        }
        // Both rounds were served from one encoding.
        EXPECT_EQ(service.Server().EncodedPictures(), 1) << item.Name;
        // The folder holds the saved pictures and nothing half-done.
        const QStringList entries = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        // Hidden files are counted too, so a temporary file left by a failed round would raise the
        // count above the number of Saved rounds.
        EXPECT_EQ(entries.size(), int(item.First == TTransferOutcome::Saved) + int(item.Second == TTransferOutcome::Saved))
            << item.Name;
    }
}

TEST(FakeService, SlowPictureCanBeStoppedHalfway)
{
    TFakeServiceOptions options;
    options.SlowPictureMilliseconds = 5;
    TRunningService service(options);
    const TPhotoDetail detail = FirstPhoto();
    QTemporaryDir folder;
    quarn::THttpFileTransfer transfer;
    qint64 lastReceived = 0;
    qint64 lastExpected = 0;
    // The callback returns false once 4096 bytes have arrived, which stops the transfer; the
    // slow-picture option keeps the answer from completing first.
    transfer.SetProgress([&](qint64 received, qint64 expected) {
        lastReceived = received;
        lastExpected = expected;
        return received < 4096;
    });
    const quarn::TTransferResult result = transfer.Fetch(detail.URL, folder.filePath(QStringLiteral("x.jpg")), false);
    EXPECT_EQ(result.Outcome, TTransferOutcome::Stopped);
    // The whole length was announced and the stop came in the middle of it.
    EXPECT_GE(lastReceived, 4096);
    EXPECT_GT(lastExpected, lastReceived);
    // A stopped transfer leaves nothing in the folder, hidden files included.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(FakeService, ThumbnailsAreNotTouchedByThePictureSwitches)
{
    // Every picture switch is on at once. The thumbnail must still download, decode and stay below
    // the 512 KiB padding target, so none of the switches reaches thumbnails.
    TFakeServiceOptions options;
    options.ThrottleOnce = true;
    options.DropPictures = true;
    options.PictureKib = 512;
    options.RedirectPictures = true;
    TRunningService service(options);
    const TPhotoDetail detail = FirstPhoto();
    TScopedEnvironment prefix(StaticUrlVariable, service.Server().StaticUrl().toUtf8());
    QString thumbnail = StaticUrl();
    thumbnail.replace(QStringLiteral("{farm}"), detail.farm);
    thumbnail += u'/' + detail.server + u'/' + detail.id + u'_' + detail.secret + QStringLiteral("_m.jpg");
    QByteArray body;
    ASSERT_TRUE(quarn::DownloadToString(thumbnail, body));
    EXPECT_TRUE(quarn::DecodeJpeg(body).ErrorText.isEmpty());
    EXPECT_LT(body.size(), 512 * 1024);
}
