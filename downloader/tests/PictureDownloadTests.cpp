/*
 * Tests the picture downloader and the helpers that turn photo titles and picture URLs into file
 * names. The name tests feed tables of titles and URLs into PictureFileName, ClickSaveFileName and
 * FittedPicturePath and check the cleaned names and the byte limits. The downloader tests start a
 * TRunningService with chosen options for the test's scope. They build a TPictureDownloader over
 * TRecordingHost, which records every status, log line and progress call and can act at each
 * ProcessEvents call. They then run DownloadPages, DownloadAll or ClickSave into a temporary
 * folder and check the files written, the downloader's Tally, the recorded output and the message
 * boxes caught by Messages.
 */
#include "PictureDownload.h"
#include "PictureNames.h"
#include "RunningFakeService.h"

#include "MessageRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace pixhaul;
using pixhaul::testing::TRunningService;
using quarn::MessageKind;
using quarn::TLogKind;

namespace {

// The API key the recording host hands out by default; tests that need a refused key put their own
// text in Host.Key instead.
constexpr char16_t SampleKey[] = u"5c1e7a90b3d24f68a0e9c7b21d3f4a56";

// Builds a detail with only a title and an id set; the default id "123" is why every expected name
// in the name tables ends in " 123.jpg".
TPhotoDetail Photo(const QString &title, const QString &id = QStringLiteral("123"))
{
    TPhotoDetail detail;
    detail.title = title;
    detail.id = id;
    return detail;
}

// Each title must come out as "<cleaned title> <id>.jpg": path and shell characters, tab and
// newline become "_", as in "a/b: c?" giving "a_b_ c_ 123.jpg". Leading dots become "_" too, so
// "..x" gives "__x". Accented letters and U+2028 pass through unchanged, and an empty title still
// leaves the blank before the id.
TEST(PictureNames, ResultPageNamesAreCleaned)
{
    const struct {
        const char16_t *Title;
        const char16_t *Name;
    } cases[] = {
        {u"Autumn Lake", u"Autumn Lake 123.jpg"},
        {u"a/b: c?", u"a_b_ c_ 123.jpg"},
        {u"\"*<>|\\", u"______ 123.jpg"},
        {u"tab\there\nnew", u"tab_here_new 123.jpg"},
        {u"", u" 123.jpg"},
        // A leading dot would hide the picture from the file manager.
        {u".hidden view", u"_hidden view 123.jpg"},
        {u"..x", u"__x 123.jpg"},
        {u"Café in Zürich", u"Café in Zürich 123.jpg"},
        {u"Line\u2028Break", u"Line\u2028Break 123.jpg"},
    };
    // The title goes into the failure message so a failing row can be told apart from the others.
    for (const auto &item : cases)
        EXPECT_EQ(PictureFileName(Photo(QString::fromUtf16(item.Title))), QString::fromUtf16(item.Name))
            << QString::fromUtf16(item.Title).toStdString();
}

// A click-saved name comes from the URL's last segment without query or fragment: the part before
// the first "_" or blank, then the extension, so "123_abcdef_b.png" gives "123.png". A segment
// with no "_" keeps its whole text and gets the extension again, and an empty segment gives an
// empty name.
TEST(PictureNames, ClickSaveNames)
{
    const struct {
        const char *Url;
        const char16_t *Name;
    } cases[] = {
        {"http://farm1.example.com/2/123_abcdef_o.jpg", u"123.jpg"},
        {"https://farm1.example.com/2/123_abcdef_b.png", u"123.png"},
        // Without "_" the whole name is kept and its extension follows once more.
        {"http://example.com/pics/photo.jpg", u"photo.jpg.jpg"},
        {"http://example.com/pics/noextension", u"noextension"},
        // The query and the fragment are not part of the name.
        {"http://example.com/2/123_abc_o.jpg?size=large&x=1", u"123.jpg"},
        {"http://example.com/2/photo.jpg#top", u"photo.jpg.jpg"},
        {"http://example.com/2/photo.jpg?a=b/c.png", u"photo.jpg.jpg"},
        // A blank ends the first part too.
        {"http://example.com/2/my photo.jpg", u"my.jpg"},
        {"http://example.com/2/", u""},
        {"http://example.com/2/?q=1", u""},
        {"http://example.com/2/_abc.jpg", u"_jpg"},
        {"http://example.com/2/a:b_c.jpg", u"a_b.jpg"},
    };
    for (const auto &item : cases)
        EXPECT_EQ(ClickSaveFileName(QString::fromLatin1(item.Url)), QString::fromUtf16(item.Name)) << item.Url;
    // With no "/" the whole text is the file name; otherwise it is what follows the last "/".
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("no-slash")), QStringLiteral("no-slash"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("http://a/b/c.jpg")), QStringLiteral("c.jpg"));
}

// The third argument limits the name and the fourth the whole path, both counted in UTF-8 bytes.
// Only the title is cut; the " <id>.jpg" ending always stays whole.
TEST(PictureNames, LongTitlesAreCutToFit)
{
    const QString folder = QStringLiteral("/pictures/");
    // 300 two-byte letters: 600 bytes of title.
    const QString title = QString(300, QChar(u'ü'));
    // The name ending " 50000000004.jpg" takes 16 bytes, which leaves 239 for the title. With
    // two-byte letters only 238 bytes fit, so the name is 254 bytes long. That is why the lower
    // bound below is 254, not 255.
    const QString path = FittedPicturePath(folder, Photo(title, QStringLiteral("50000000004")), 255, 4095);
    ASSERT_TRUE(path.startsWith(folder));
    const QString name = path.mid(folder.size());
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_GE(name.toUtf8().size(), 254); // cut at a two-byte letter, not earlier
    EXPECT_TRUE(name.endsWith(QStringLiteral(" 50000000004.jpg")));
    EXPECT_TRUE(name.startsWith(QStringLiteral("üüü")));
    EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));

    // A letter with a combining accent stays whole: "e" + U+0301 takes three bytes.
    const QString combining = QString(QStringLiteral("e\u0301")).repeated(100);
    // Each "e" + U+0301 pair takes 3 bytes, and 100 - 8 bytes for " 123.jpg" leaves 92. That fits
    // 30 whole pairs (90 bytes), so the kept title has 60 characters, an even count ending in the
    // accent.
    const QString cut = FittedPicturePath(folder, Photo(combining), 100, 4095).mid(folder.size());
    EXPECT_LE(cut.toUtf8().size(), 100);
    // Strips the " 123.jpg" ending so only the part taken from the title is checked.
    const QString kept = cut.left(cut.size() - QStringLiteral(" 123.jpg").size());
    EXPECT_EQ(kept.size() % 2, 0);
    EXPECT_TRUE(kept.endsWith(QChar(0x0301)));

    // The whole path must fit as well; a name that cannot fit gives no path.
    EXPECT_EQ(FittedPicturePath(folder, Photo(QStringLiteral("abcdef")), 255, 21), folder + QStringLiteral("abc 123.jpg"));
    // "abcdef 123.jpg" is exactly 14 bytes, so a name limit of 14 keeps the title whole and a
    // limit of 13 drops one letter.
    EXPECT_EQ(FittedPicturePath(folder, Photo(QStringLiteral("abcdef")), 14, 4095), folder + QStringLiteral("abcdef 123.jpg"));
    EXPECT_EQ(FittedPicturePath(folder, Photo(QStringLiteral("abcdef")), 13, 4095), folder + QStringLiteral("abcde 123.jpg"));
    // A path limit of 15 leaves 5 bytes for the name, fewer than the 8 the ending alone needs, so
    // no path is given at all.
    EXPECT_TRUE(FittedPicturePath(folder, Photo(QStringLiteral("abc")), 255, 15).isEmpty());
    // A title that fits is kept whole.
    EXPECT_EQ(FittedPicturePath(folder, Photo(QStringLiteral("Lake")), 255, 4095), folder + QStringLiteral("Lake 123.jpg"));
}

// A host that records what a run reports and lets a test act at every event round.
class TRecordingHost : public TDownloadHost {
public:
    // Returned to the downloader on every CurrentFilter call; a test sets it before the run
    // starts.
    TResolutionFilter Filter;
    bool Overwrite = false;
    QString Key = QString::fromUtf16(SampleKey);
    QStringList Statuses;
    std::vector<std::pair<TLogKind, QString>> Lines;
    int Separators = 0;
    // Stays -1 until the downloader calls SetProgressMaximum, so a test can tell "never set" from
    // a real maximum.
    int Maximum = -1;
    bool ProgressVisible = false;
    // Called from each ProcessEvents call the downloader makes; tests use it to count rounds and
    // set DownloadAborted part-way through a transfer.
    std::function<void()> OnEvents;

    TResolutionFilter CurrentFilter() override { return Filter; }
    bool OverwriteExisting() override { return Overwrite; }
    QString ApiKey() override { return Key; }
    void SetStatus(const QString &text) override { Statuses << text; }
    void SetProgressMaximum(int maximum) override { Maximum = maximum; }
    // Positions are not recorded; the tests check only the maximum and whether the bar is visible.
    void SetProgressPosition(int) override {}
    void SetProgressVisible(bool visible) override { ProgressVisible = visible; }
    void WriteLog(TLogKind kind, const QString &text) override { Lines.emplace_back(kind, text); }
    void LogSeparator() override { ++Separators; }
    void ProcessEvents() override
    {
        if (OnEvents)
            OnEvents();
    }

    // Counts the recorded lines of `kind` whose text starts with `prefix`; the default empty
    // prefix matches every line of that kind.
    int Count(TLogKind kind, const QString &prefix = QString()) const
    {
        return int(std::count_if(Lines.begin(), Lines.end(), [&](const auto &line) {
            return line.first == kind && line.second.startsWith(prefix);
        }));
    }
};

// Takes the first size kind that lists both a width and a height. A photo listing none counts as 1
// x 1, so it falls below any filter minimum above 1.
QSize ListedSize(const fake::TFakePhoto &photo)
{
    for (size_t kind = 0; kind < fake::SizeKindCount; ++kind)
        if (photo.HasHeight[kind] && photo.HasWidth[kind])
            return photo.Sizes[kind];
    return QSize(1, 1);
}

// Hidden and system files are listed too, so a file whose name starts with a dot would still be
// counted.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

fake::TFakeServiceOptions Options(int photos)
{
    fake::TFakeServiceOptions options;
    options.Photos = photos;
    return options;
}

// Folder() ends in "/" because the downloader joins folder and file name directly, as in Folder()
// + id + ".jpg". SetUp fails the test when the temporary folder could not be made.
class PictureDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FFolder.isValid()); }
    QString Folder() const { return FFolder.path() + u'/'; }

    QTemporaryDir FFolder;
    TRecordingHost Host;
    quarn::TMessageRecorder Messages;
};

} // namespace

// One service serves both rounds; each round gets a fresh host and its own output folder, so
// counts and files from the filter-off round do not carry over.
TEST_F(PictureDownloadTest, APageWithTheFilterOffAndOn)
{
    TRunningService service(Options(30));
    const std::vector<fake::TFakePhoto> &photos = service.Server().Photos();
    for (const bool filter : {false, true}) {
        SCOPED_TRACE(filter ? "filter on" : "filter off");
        QTemporaryDir folder;
        // The host is reset before the downloader is built, because the downloader keeps a
        // reference to the host.
        Host = TRecordingHost();
        Host.Filter = {filter, 1024, 768};
        TPictureDownloader downloader(Host);
        EXPECT_EQ(downloader.DownloadPages(QStringLiteral("wallpaper"), 1, false, folder.path() + u'/'), TRunOutcome::Done);

        // Recomputes the downloader's rule: with the filter on, a photo is kept only when both
        // sides reach the minimum, so a 1024 x 700 photo is filtered out.
        int wanted = 0;
        for (const fake::TFakePhoto &photo : photos) {
            const QSize size = ListedSize(photo);
            // Either side below its minimum leaves the picture out.
            wanted += !filter || (size.width() >= 1024 && size.height() >= 768);
        }
        // Makes sure the served photos cover both kept and filtered pictures, so neither branch
        // passes by being empty.
        ASSERT_GT(wanted, 0);
        if (filter) {
            ASSERT_LT(wanted, int(photos.size()));
        }
        EXPECT_EQ(FilesIn(folder.path()).size(), wanted);
        EXPECT_EQ(downloader.Tally().Saved, wanted);
        EXPECT_EQ(downloader.Tally().Filtered, int(photos.size()) - wanted);
        EXPECT_EQ(Host.Count(TLogKind::Info, QStringLiteral("Image ignored because of resolution filter.")),
                  int(photos.size()) - wanted);
        EXPECT_EQ(Host.Count(TLogKind::Verb, QStringLiteral("Success: ")), wanted);
        EXPECT_EQ(Host.Count(TLogKind::Verb, QStringLiteral("Downloading: ")), int(photos.size()));
        // One separator is written per listed photo, whether it was saved or filtered out.
        EXPECT_EQ(Host.Separators, int(photos.size()));
        EXPECT_EQ(Host.Lines.front(), std::make_pair(TLogKind::Verb, QStringLiteral("Output folder: ") + folder.path() + u'/'));
        // The status and the progress maximum use 100, one result page, rather than the 30 photos
        // actually served.
        EXPECT_EQ(Host.Statuses.front(), QStringLiteral("Downloading image: 0 of 100"));
        EXPECT_EQ(Host.Maximum, 100);
        EXPECT_FALSE(Host.ProgressVisible);
        // Every saved file is the picture the service serves for that photo.
        for (const fake::TFakePhoto &photo : photos) {
            TPhotoDetail detail;
            detail.title = photo.Title;
            detail.id = photo.Id;
            // Uses the same 255-byte name and 4095-byte path limits the saved files are expected
            // to follow.
            const QString path = FittedPicturePath(folder.path() + u'/', detail, 255, 4095);
            const QSize size = ListedSize(photo);
            const bool kept = !filter || (size.width() >= 1024 && size.height() >= 768);
            EXPECT_EQ(QFileInfo(path).isFile(), kept) << path.toStdString();
            if (kept) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                // A saved file must begin with the JPEG start-of-image marker, FF D8.
                EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xD8"));
            }
        }
    }
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(PictureDownloadTest, ExistingPicturesAreSkippedAndTheRunGoesOnToLaterPages)
{
    // 120 photos fill one page of 100 and 20 more on the next, so the run must go on to page 2.
    TRunningService service(Options(120));
    const std::vector<fake::TFakePhoto> &photos = service.Server().Photos();
    // The first page's pictures are there already.
    QStringList existing;
    // Writes "old" under the exact names the downloader will pick for every page-1 photo.
    for (int index = 0; index < 100; ++index) {
        TPhotoDetail detail;
        detail.title = photos[size_t(index)].Title;
        detail.id = photos[size_t(index)].Id;
        const QString path = FittedPicturePath(Folder(), detail, 255, 4095);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("old");
        existing << path;
    }
    TPictureDownloader downloader(Host);
    EXPECT_EQ(downloader.DownloadPages(QStringLiteral("wallpaper"), 1, false, Folder()), TRunOutcome::Done);
    // Each existing file gets one "File exists: " warning and is left as it was; only the 20
    // pictures from page 2 are new.
    EXPECT_EQ(Host.Count(TLogKind::Warn, QStringLiteral("File exists: ")), 100);
    EXPECT_EQ(downloader.Tally().Existing, 100);
    EXPECT_EQ(downloader.Tally().Saved, 20);
    EXPECT_EQ(FilesIn(Folder()).size(), 120);
    for (const QString &path : existing) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old"));
    }

    // With Overwrite on every picture is fetched again and replaces the old file; the run
    // counts 100 pictures and ends there.
    Host = TRecordingHost();
    Host.Overwrite = true;
    TPictureDownloader again(Host);
    // Same folder, same 100 page-1 names: the files are replaced in place, so the folder still
    // holds 120.
    EXPECT_EQ(again.DownloadPages(QStringLiteral("wallpaper"), 1, false, Folder()), TRunOutcome::Done);
    EXPECT_EQ(again.Tally().Saved, 100);
    EXPECT_EQ(Host.Count(TLogKind::Warn), 0);
    QFile first(existing.front());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.read(2) == QByteArray("\xFF\xD8"));
    EXPECT_EQ(FilesIn(Folder()).size(), 120);
}

TEST_F(PictureDownloadTest, StopInTheMiddleOfASlowTransferLeavesNoFile)
{
    fake::TFakeServiceOptions options = Options(5);
    // Each picture arrives slowly in pieces, so the downloader calls ProcessEvents many times
    // during the first transfer.
    options.SlowPictureMilliseconds = 20;
    TRunningService service(options);
    TPictureDownloader downloader(Host);
    int rounds = 0;
    // The stop lands while the first picture is coming in, piece by piece.
    Host.OnEvents = [&] {
        // On the tenth round the abort flag is set, which falls inside the first picture's
        // transfer.
        if (++rounds == 10)
            downloader.DownloadAborted = true;
    };
    EXPECT_EQ(downloader.DownloadPages(QStringLiteral("wallpaper"), 1, false, Folder()), TRunOutcome::Stopped);
    EXPECT_TRUE(FilesIn(Folder()).isEmpty()) << FilesIn(Folder()).join(u',').toStdString();
    ASSERT_FALSE(Host.Statuses.isEmpty());
    EXPECT_TRUE(Host.Statuses.back().startsWith(QStringLiteral("Cannot download file ") + Folder()));
    EXPECT_EQ(Host.Count(TLogKind::Verb, QStringLiteral("Downloading: ")), 1);
    // A stop is not counted as a failure: both Saved and Failed stay at 0.
    EXPECT_EQ(downloader.Tally().Saved, 0);
    EXPECT_EQ(downloader.Tally().Failed, 0);
}

TEST_F(PictureDownloadTest, FailedTransfersAreCountedLoggedAndLeaveNoFile)
{
    const struct {
        const char *Name;
        std::function<void(fake::TFakeServiceOptions &)> Set;
        int Saved;
        int Retries; // the least time the run takes, in seconds of Retry-After
    } cases[] = {
        {"404", [](fake::TFakeServiceOptions &o) { o.PictureStatus = 404; }, 0, 0},
        {"500", [](fake::TFakeServiceOptions &o) { o.PictureStatus = 500; }, 0, 0},
        {"dropped connection", [](fake::TFakeServiceOptions &o) { o.DropPictures = true; }, 0, 0},
        {"429 once, then served", [](fake::TFakeServiceOptions &o) { o.ThrottleOnce = true; }, 3, 3},
        {"redirected", [](fake::TFakeServiceOptions &o) { o.RedirectPictures = true; }, 3, 0},
    };
    // Each case gets its own service and folder. With 3 photos, every picture not saved must show
    // up once in Failed, once as an error log line and once as a status.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        fake::TFakeServiceOptions options = Options(3);
        item.Set(options);
        TRunningService service(options);
        QTemporaryDir folder;
        Host = TRecordingHost();
        TPictureDownloader downloader(Host);
        EXPECT_EQ(downloader.DownloadPages(QStringLiteral("wallpaper"), 1, false, folder.path() + u'/'), TRunOutcome::Done);
        EXPECT_EQ(FilesIn(folder.path()).size(), item.Saved);
        EXPECT_EQ(downloader.Tally().Saved, item.Saved);
        EXPECT_EQ(downloader.Tally().Failed, 3 - item.Saved);
        EXPECT_EQ(Host.Count(TLogKind::Error, QStringLiteral("Cannot download file ") + folder.path()), 3 - item.Saved);
        const qsizetype failedStatuses = Host.Statuses.filter(QStringLiteral("Cannot download file ")).size();
        EXPECT_EQ(failedStatuses, 3 - item.Saved);
    }
}

// DownloadAll asks for the total count first, so the progress maximum is 120 here rather than the
// page size of 100.
TEST_F(PictureDownloadTest, DownloadAllWorksThroughEveryPage)
{
    TRunningService service(Options(120));
    TPictureDownloader downloader(Host);
    EXPECT_EQ(downloader.DownloadAll(QStringLiteral("wallpaper"), Folder()), TRunOutcome::Done);
    EXPECT_EQ(FilesIn(Folder()).size(), 120);
    EXPECT_EQ(downloader.Tally().Saved, 120);
    EXPECT_EQ(Host.Maximum, 120);
    EXPECT_TRUE(Host.Statuses.contains(QStringLiteral("Downloading image: 0 of 120")));
    // The status counts from 0, so the last picture of 120 shows as "119 of 120".
    EXPECT_TRUE(Host.Statuses.contains(QStringLiteral("Downloading image: 119 of 120")));
    EXPECT_TRUE(Messages.Messages().empty());
    // Titles from the service make names that fit the file system and stay visible: the very
    // long one is cut, the one with a leading dot does not hide its file.
    for (const QString &name : FilesIn(Folder())) {
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    }
    // Finds the photo with the longest UTF-8 title, which must exceed 255 bytes. Exactly one file
    // must still end in " <its id>.jpg", which shows the cut name was saved.
    const auto longest = std::max_element(service.Server().Photos().begin(), service.Server().Photos().end(),
                                          [](const auto &a, const auto &b) { return a.Title.toUtf8().size() < b.Title.toUtf8().size(); });
    ASSERT_GT(longest->Title.toUtf8().size(), 255);
    EXPECT_EQ(FilesIn(Folder()).filter(QStringLiteral(" ") + longest->Id + QStringLiteral(".jpg")).size(), 1);
}

TEST_F(PictureDownloadTest, DownloadAllEndsWhenTheCountRequestFails)
{
    const struct {
        const char *Name;
        std::function<void(fake::TFakeServiceOptions &)> Set;
        const char16_t *Key;
    } cases[] = {
        {"stat not ok", [](fake::TFakeServiceOptions &o) { o.FailStat = QStringLiteral("fail"); }, nullptr},
        {"not XML", [](fake::TFakeServiceOptions &o) { o.Garbage = true; }, nullptr},
        {"refused key", [](fake::TFakeServiceOptions &) {}, u"not a key"},
    };
    // A null Key keeps the sample key, so only the "refused key" case changes what is sent.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        fake::TFakeServiceOptions options = Options(3);
        item.Set(options);
        TRunningService service(options);
        // Messages collects every box shown; it is cleared so each case must show exactly one.
        Messages.Clear();
        Host = TRecordingHost();
        if (item.Key != nullptr)
            Host.Key = QString::fromUtf16(item.Key);
        TPictureDownloader downloader(Host);
        EXPECT_EQ(downloader.DownloadAll(QStringLiteral("wallpaper"), Folder()), TRunOutcome::Failed);
        ASSERT_EQ(Messages.Messages().size(), 1u);
        EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Error);
        EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Cannot get result page."));
        EXPECT_TRUE(FilesIn(Folder()).isEmpty());
    }
    // No service at all.
    Messages.Clear();
    // Points the REST address at loopback port 1 for this scope, where no service listens; the
    // variable is restored when `nowhere` goes out of scope.
    const quarn::testing::TScopedEnvironment nowhere(RestUrlVariable, "http://127.0.0.1:1/services/rest/");
    TPictureDownloader downloader(Host);
    EXPECT_EQ(downloader.DownloadAll(QStringLiteral("wallpaper"), Folder()), TRunOutcome::Failed);
    EXPECT_EQ(Messages.Messages().size(), 1u);
    // DownloadPages fails the same way and adds a second message box; the progress bar is left
    // hidden afterwards.
    EXPECT_EQ(downloader.DownloadPages(QStringLiteral("wallpaper"), 1, false, Folder()), TRunOutcome::Failed);
    EXPECT_EQ(Messages.Messages().size(), 2u);
    EXPECT_FALSE(Host.ProgressVisible);
}

TEST_F(PictureDownloadTest, ClickSave)
{
    TRunningService service(Options(3));
    const fake::TFakePhoto &photo = service.Server().Photos()[0];
    const QString url = service.Server().BaseUrl() + fake::PicturePath(photo, fake::TSizeKind::Original);
    TPictureDownloader downloader(Host);

    // The "?download=1" query is not part of the name, so the file is called "<id>.jpg".
    TClickSaveResult result = downloader.ClickSave(url + QStringLiteral("?download=1"), Folder());
    EXPECT_EQ(result.Outcome, TClickSaveOutcome::Saved);
    EXPECT_EQ(result.Path, Folder() + photo.Id + QStringLiteral(".jpg"));
    EXPECT_TRUE(QFileInfo(result.Path).isFile());

    // A file of that name is there: nothing is fetched.
    QFile::remove(result.Path);
    {
        QFile file(result.Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    // The name is taken from the URL before anything is fetched, so the existing "mine" file is
    // kept and reported as Existed.
    result = downloader.ClickSave(url, Folder());
    EXPECT_EQ(result.Outcome, TClickSaveOutcome::Existed);
    QFile kept(result.Path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));

    // A folder of that name is no saved picture.
    ASSERT_TRUE(QDir(Folder()).mkdir(photo.Id + QStringLiteral(".png")));
    // "<id>_x.png" gives "<id>.png", the folder just made, so the save fails rather than counting
    // as Existed.
    result = downloader.ClickSave(service.Server().BaseUrl() + QStringLiteral("/farm1/2/") + photo.Id + QStringLiteral("_x.png"), Folder());
    EXPECT_EQ(result.Outcome, TClickSaveOutcome::Failed);

    // A URL ending in "/" gives an empty name, which ClickSave reports as NoName.
    EXPECT_EQ(downloader.ClickSave(service.Server().BaseUrl() + QStringLiteral("/farm1/"), Folder()).Outcome,
              TClickSaveOutcome::NoName);
    // A missing picture is a failed save and leaves nothing.
    const QStringList before = FilesIn(Folder());
    // Photo 999 is not served; the failed save must leave the folder exactly as it was.
    result = downloader.ClickSave(service.Server().BaseUrl() + QStringLiteral("/farm1/2/999_x_o.jpg"), Folder());
    EXPECT_EQ(result.Outcome, TClickSaveOutcome::Failed);
    EXPECT_EQ(FilesIn(Folder()), before);
}
