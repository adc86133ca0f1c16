// Download runs against a photo service that misbehaves: a server that takes the connection and
// never answers, error statuses and oversized answers for result pages, and an output folder that
// goes away during the run. A connection that breaks off in the middle of a picture is covered by
// PictureDownloadTest.FailedTransfersAreCountedLoggedAndLeaveNoFile.

#include "PictureDownload.h"
#include "RunningFakeService.h"

#include "MessageRecorder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using namespace pixhaul;
using pixhaul::testing::TRunningService;
using quarn::MessageKind;
using quarn::TLogKind;

namespace {

constexpr char16_t SampleKey[] = u"5c1e7a90b3d24f68a0e9c7b21d3f4a56";
constexpr char16_t CannotGetPageText[] = u"Cannot get result page.";
constexpr qint64 MiB = 1024 * 1024;

// Short time-outs, so that a server that never answers ends a fetch within a few seconds.
quarn::THttpLimits ShortLimits(const quarn::THttpLimits &limits)
{
    quarn::THttpLimits shorter = limits;
    shorter.ConnectSeconds = 2;
    shorter.StallSeconds = 1;
    return shorter;
}

// A socket on 127.0.0.1 that listens and never accepts: the system completes the connections and
// takes the requests into its buffers, and no byte ever comes back.
class TSilentServer {
public:
    TSilentServer() : FSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        EXPECT_GE(FSocket, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr *>(&address), length), 0);
        EXPECT_EQ(::listen(FSocket, 16), 0);
        EXPECT_EQ(::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length), 0);
        FPort = ntohs(address.sin_port);
    }
    ~TSilentServer()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    TSilentServer(const TSilentServer &) = delete;
    TSilentServer &operator=(const TSilentServer &) = delete;

    QByteArray Url(const char *path) const { return "http://127.0.0.1:" + QByteArray::number(FPort) + path; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// A host that records what a run reports and lets a test act at every event round and log line.
class TFaultHost : public TDownloadHost {
public:
    QStringList Statuses;
    std::vector<std::pair<TLogKind, QString>> Lines;
    bool ProgressVisible = false;
    int EventRounds = 0;
    std::function<void()> OnEvents;
    std::function<void(const QString &)> OnLog;

    TResolutionFilter CurrentFilter() override { return {}; }
    bool OverwriteExisting() override { return false; }
    QString ApiKey() override { return QString::fromUtf16(SampleKey); }
    void SetStatus(const QString &text) override { Statuses << text; }
    void SetProgressMaximum(int) override {}
    void SetProgressPosition(int) override {}
    void SetProgressVisible(bool visible) override { ProgressVisible = visible; }
    void WriteLog(TLogKind kind, const QString &text) override
    {
        Lines.emplace_back(kind, text);
        if (OnLog)
            OnLog(text);
    }
    void LogSeparator() override {}
    void ProcessEvents() override
    {
        ++EventRounds;
        if (OnEvents)
            OnEvents();
    }

    int Count(TLogKind kind, const QString &prefix) const
    {
        return int(std::count_if(Lines.begin(), Lines.end(), [&](const auto &line) {
            return line.first == kind && line.second.startsWith(prefix);
        }));
    }
};

// Every entry below `folder`, hidden ones and folders included, so that a temporary file left
// anywhere shows.
QStringList EverythingIn(const QString &folder)
{
    QStringList entries;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        entries << entry.fileName();
        if (entry.isDir())
            for (const QString &inner : EverythingIn(entry.filePath()))
                entries << entry.fileName() + u'/' + inner;
    }
    return entries;
}

fake::TFakeServiceOptions Options(int photos, const std::function<void(fake::TFakeServiceOptions &)> &set = {})
{
    fake::TFakeServiceOptions options;
    options.Photos = photos;
    if (set)
        set(options);
    return options;
}

enum class TRunKind { ThisPage, AllPages };

TRunOutcome RunOfKind(TPictureDownloader &downloader, TRunKind kind, const QString &folder)
{
    return kind == TRunKind::ThisPage ? downloader.DownloadPages(QStringLiteral("wallpaper"), 1, false, folder)
                                      : downloader.DownloadAll(QStringLiteral("wallpaper"), folder);
}

class NetworkFaultTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FRoot.isValid()); }
    // The output folder, inside the test's folder so that anything left beside it shows too.
    QString Output() const { return FRoot.path() + QStringLiteral("/out/"); }

    // Checks that the run ended with the one error box `text` and left the output folder as
    // `files` (its count of files, nothing else).
    void ExpectFailedRun(const QString &text, int files)
    {
        ASSERT_EQ(Messages.Messages().size(), 1u);
        EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Error);
        EXPECT_EQ(Messages.Messages()[0].Text, text);
        EXPECT_EQ(EverythingIn(Output()).size(), files) << EverythingIn(FRoot.path()).join(u',').toStdString();
        EXPECT_FALSE(Host.ProgressVisible);
    }

    QTemporaryDir FRoot;
    TFaultHost Host;
    quarn::TMessageRecorder Messages;
};

} // namespace

TEST_F(NetworkFaultTest, AServerThatNeverAnswersIsGivenUpByTheTimeOuts)
{
    TSilentServer silent;
    const struct {
        const char *Name;
        TRunKind Kind;
    } cases[] = {
        {"result page", TRunKind::ThisPage},
        {"count request", TRunKind::AllPages},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        const quarn::testing::TScopedEnvironment rest(RestUrlVariable, silent.Url("/services/rest/"));
        Messages.Clear();
        Host = TFaultHost();
        TPictureDownloader downloader(Host);
        downloader.SetLimits(ShortLimits(quarn::RestLimits()), ShortLimits(quarn::PictureLimits()));
        EXPECT_EQ(RunOfKind(downloader, item.Kind, Output()), TRunOutcome::Failed);
        ExpectFailedRun(QString::fromUtf16(CannotGetPageText), 0);
    }
}

TEST_F(NetworkFaultTest, PicturesThatNeverComeFailOneByOneAndTheRunGoesOn)
{
    TRunningService service(Options(3, [](fake::TFakeServiceOptions &o) { o.SilentPictures = true; }));
    TPictureDownloader downloader(Host);
    downloader.SetLimits(ShortLimits(quarn::RestLimits()), ShortLimits(quarn::PictureLimits()));
    EXPECT_EQ(RunOfKind(downloader, TRunKind::ThisPage, Output()), TRunOutcome::Done);
    EXPECT_EQ(downloader.Tally().Failed, 3);
    EXPECT_EQ(downloader.Tally().Saved, 0);
    // Each picture names its reason: the transfer stalled.
    EXPECT_EQ(Host.Count(TLogKind::Error, QStringLiteral("Cannot download file ") + Output()), 3);
    for (const auto &[kind, text] : Host.Lines) {
        if (kind == TLogKind::Error) {
            EXPECT_TRUE(text.contains(QStringLiteral("too slow"), Qt::CaseInsensitive)) << text.toStdString();
        }
    }
    // The host's events ran while no byte came, so a window stays live and can stop the run.
    EXPECT_GT(Host.EventRounds, 3);
    EXPECT_TRUE(EverythingIn(Output()).isEmpty()) << EverythingIn(Output()).join(u',').toStdString();
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(NetworkFaultTest, AStopEndsAPictureThatNeverComesWithoutWaitingForTheTimeOut)
{
    TRunningService service(Options(3, [](fake::TFakeServiceOptions &o) { o.SilentPictures = true; }));
    TPictureDownloader downloader(Host);
    // The program's own limits: only the stop can end the wait within the test.
    Host.OnEvents = [&] {
        if (Host.EventRounds == 20)
            downloader.DownloadAborted = true;
    };
    EXPECT_EQ(RunOfKind(downloader, TRunKind::ThisPage, Output()), TRunOutcome::Stopped);
    EXPECT_EQ(downloader.Tally().Failed, 0);
    EXPECT_TRUE(EverythingIn(Output()).isEmpty());
}

TEST_F(NetworkFaultTest, AnErrorStatusForAResultPageEndsTheRun)
{
    const struct {
        const char *Name;
        fake::TFakeServiceOptions Options;
        TRunKind Kind;
        int Saved; // the pictures of the pages before the failing one
    } cases[] = {
        {"500 for this page", Options(30, [](fake::TFakeServiceOptions &o) { o.SearchStatus = 500; }), TRunKind::ThisPage, 0},
        {"500 for the count request", Options(30, [](fake::TFakeServiceOptions &o) { o.SearchStatus = 500; }),
         TRunKind::AllPages, 0},
        {"503 for the count request", Options(30, [](fake::TFakeServiceOptions &o) { o.SearchStatus = 503; }),
         TRunKind::AllPages, 0},
        {"500 from the second page on", Options(120, [](fake::TFakeServiceOptions &o) {
             o.SearchStatus = 500;
             o.FailFromPage = 2;
         }),
         TRunKind::AllPages, 100},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        TRunningService service(item.Options);
        QDir(Output()).removeRecursively();
        Messages.Clear();
        Host = TFaultHost();
        TPictureDownloader downloader(Host);
        EXPECT_EQ(RunOfKind(downloader, item.Kind, Output()), TRunOutcome::Failed);
        ExpectFailedRun(QString::fromUtf16(CannotGetPageText), item.Saved);
        EXPECT_EQ(downloader.Tally().Saved, item.Saved);
        EXPECT_EQ(downloader.Tally().Failed, 0);
    }
}

TEST_F(NetworkFaultTest, AnAnswerBeyondTheSizeCapIsRefusedUnread)
{
    const qint64 cap = quarn::RestLimits().MaxBodyBytes;
    ASSERT_GT(cap, 0);
    const struct {
        const char *Name;
        int Mib;
        bool Unannounced;
        TRunKind Kind;
    } cases[] = {
        // libcurl refuses an announced length at once; an answer without one is broken off at
        // the cap. Either way the service cannot hand over the whole answer.
        {"40 MiB announced, result page", 40, false, TRunKind::ThisPage},
        {"40 MiB announced, count request", 40, false, TRunKind::AllPages},
        {"64 MiB without a length, result page", 64, true, TRunKind::ThisPage},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        TRunningService service(Options(3, [&](fake::TFakeServiceOptions &o) {
            o.HugeAnswerMib = item.Mib;
            o.HugeAnswerUnannounced = item.Unannounced;
        }));
        Messages.Clear();
        Host = TFaultHost();
        TPictureDownloader downloader(Host);
        EXPECT_EQ(RunOfKind(downloader, item.Kind, Output()), TRunOutcome::Failed);
        ExpectFailedRun(QString::fromUtf16(CannotGetPageText), 0);
        const qint64 answer = item.Mib * MiB;
        EXPECT_GT(answer, cap);
        EXPECT_LT(service.Server().HugeAnswerBytesSent(), answer);
    }
}

TEST_F(NetworkFaultTest, AnOutputFolderRemovedDuringTheRunEndsItAndIsNotMadeAgain)
{
    const struct {
        const char *Name;
        fake::TFakeServiceOptions Options;
        TRunKind Kind;
        int RemoveAfterSaved;  // the folder goes after this many pictures; -1: during the first
        int Saved;
        int Failed;
    } cases[] = {
        {"between pictures", Options(3), TRunKind::ThisPage, 1, 1, 0},
        // The picture in transfer loses its temporary file and cannot be put in place.
        {"during a transfer", Options(3, [](fake::TFakeServiceOptions &o) { o.SlowPictureMilliseconds = 10; }),
         TRunKind::ThisPage, -1, 0, 1},
        // Each page would make a missing folder; the run ends before the second page instead.
        {"between result pages", Options(120), TRunKind::AllPages, 100, 100, 0},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        TRunningService service(item.Options);
        Messages.Clear();
        Host = TFaultHost();
        int saved = 0;
        bool removed = false;
        const auto remove = [&] {
            if (!removed)
                removed = QDir(Output()).removeRecursively();
        };
        Host.OnLog = [&](const QString &text) {
            if (text.startsWith(QStringLiteral("Success: ")) && ++saved == item.RemoveAfterSaved)
                remove();
        };
        Host.OnEvents = [&] {
            // A few rounds into the first picture's transfer, some of its pieces on disk.
            if (item.RemoveAfterSaved < 0 && Host.EventRounds == 5)
                remove();
        };
        TPictureDownloader downloader(Host);
        EXPECT_EQ(RunOfKind(downloader, item.Kind, Output()), TRunOutcome::Failed);
        EXPECT_TRUE(removed);
        ASSERT_EQ(Messages.Messages().size(), 1u);
        EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Error);
        EXPECT_EQ(Messages.Messages()[0].Text,
                  QStringLiteral("The output folder ") + Output() + QStringLiteral(" is gone; the download was stopped."));
        EXPECT_EQ(Host.Count(TLogKind::Error, QStringLiteral("The output folder ")), 1);
        EXPECT_EQ(downloader.Tally().Saved, item.Saved);
        EXPECT_EQ(downloader.Tally().Failed, item.Failed);
        // Not made again, and no temporary file anywhere.
        EXPECT_TRUE(EverythingIn(FRoot.path()).isEmpty()) << EverythingIn(FRoot.path()).join(u',').toStdString();
        EXPECT_FALSE(Host.ProgressVisible);
    }
}
