/*
 * Tests THttpFileTransfer end to end against a local httplib server whose routes imitate real
 * answers: plain and chunked bodies, error statuses, slow, dropped and stalled bodies, refusals
 * with Retry-After, and redirect chains. Each test fetches into the fixture's temporary folder and
 * then checks the outcome, status, retry count and error text, and that the folder holds only the
 * expected file. Handlers report back through fields shared with the test: gates, a refusal
 * counter, and the ports and User-Agent seen. Gates that hold handler threads are opened in the
 * destructor, before the server member is destroyed.
 */
#include "HttpTransfer.h"
#include "LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace quarn;
using quarn::testing::Body;
using quarn::testing::TGate;
using quarn::testing::TLocalServer;

namespace {

// Length of the ordinary body; with 700-byte chunks the chunked route sends it in 8 pieces (7 ×
// 700 plus 100).
constexpr size_t BodyLength = 5000;
// The slow body: this many pieces of 1 KiB, each followed by a short pause.
constexpr size_t SlowPieces = 64;
// 64 pieces of 1024 bytes make the slow body 65536 bytes, sent over roughly 0.64 s of pauses.
constexpr size_t PieceLength = 1024;

// A destination folder and a server with the answers the transfer meets in the wild. Gates that
// hold answers back are opened before the server stops, so no server thread outlives a test.
class HttpTransferTest : public ::testing::Test {
protected:
    // Routes are registered in the constructor body, when every member they capture through `this`
    // already exists.
    HttpTransferTest()
    {
        httplib::Server &server = FServer.Server();
        server.Get("/body", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(FMutex);
            // The client port shows whether successive requests arrived on the same TCP
            // connection; the mutex guards it because handlers run on server threads.
            FRemotePorts.push_back(request.remote_port);
            FAgent = request.get_header_value("User-Agent");
            response.set_content(Body(BodyLength), "image/jpeg");
        });
        server.Get("/other", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("other bytes", "image/jpeg");
        });
        // No length announced: only the bytes that arrive tell the size.
        server.Get("/chunked", [](const httplib::Request &, httplib::Response &response) {
            // No length is given to the chunked provider, so the client learns the size only from
            // the bytes that arrive, which is what the cap test needs.
            response.set_chunked_content_provider("image/jpeg", [](size_t offset, httplib::DataSink &sink) {
                // Offsets run 0, 700, …, 4900; the call at 5000 ends the stream.
                if (offset >= BodyLength) {
                    sink.done();
                    return true;
                }
                // The last slice is cut short by substr: offset 4900 yields 100 bytes.
                const std::string piece = Body(BodyLength).substr(offset, 700);
                sink.write(piece.data(), piece.size());
                return true;
            });
        });
        server.Get("/empty", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("", "image/jpeg");
        });
        server.Get(R"(/status/(\d+))", [](const httplib::Request &request, httplib::Response &response) {
            response.status = std::stoi(request.matches[1].str());
            response.set_content("<html>Refused</html>", "text/html");
        });
        server.Get("/slow", [](const httplib::Request &, httplib::Response &response) {
            // The announced length is 65536, so the client can report it as the expected size
            // while pieces trickle in.
            response.set_content_provider(
                SlowPieces * PieceLength, "image/jpeg", [](size_t offset, size_t, httplib::DataSink &sink) {
                    const std::string piece = Body(SlowPieces * PieceLength).substr(offset, PieceLength);
                    // Returning false when the sink refuses ends the provider once the client has
                    // gone away, for example after a stop.
                    if (!sink.is_writable() || !sink.write(piece.data(), piece.size()))
                        return false;
                    // The pause keeps the transfer running long enough for progress callbacks to
                    // act mid-body.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return true;
                });
        });
        server.Get("/dropped", [](const httplib::Request &, httplib::Response &response) {
            // Announces 5000 bytes but writes 2500 and then returns false, so the connection
            // closes with the body short.
            response.set_content_provider(BodyLength, "image/jpeg", [](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset > 0)
                    return false;
                sink.write(Body(BodyLength).data(), BodyLength / 2);
                return true;
            });
        });
        server.Get("/stalled", [this](const httplib::Request &, httplib::Response &response) {
            // Announces 4 bytes but blocks on FRelease for up to 20 s first; with StallSeconds set
            // to 1 the client gives up long before that.
            response.set_content_provider(4, "image/jpeg", [this](size_t, size_t, httplib::DataSink &sink) {
                FRelease.Wait(std::chrono::seconds(20));
                sink.write("late", 4);
                return true;
            });
        });
        // Silent until the client's progress function opens the gate.
        server.Get("/silent", [this](const httplib::Request &, httplib::Response &response) {
            // Holds the whole answer back until the gate opens or 10 s pass; the Wait result is
            // stored so the test can check the gate opened in time.
            FHeldBack = FSilence.Wait(std::chrono::seconds(10));
            response.set_content(Body(BodyLength), "image/jpeg");
        });
        // "/busy/N/STATUS" refuses the first N requests with STATUS and the Retry-After header of
        // the parameter "after" when there is one, then answers.
        server.Get(R"(/busy/(\d+)/(\d+))", [this](const httplib::Request &request, httplib::Response &response) {
            // FRefusals counts across requests and the test resets it per case. For "/busy/1/503"
            // the first request gets 503 and the second gets the body.
            if (FRefusals < std::stoi(request.matches[1].str())) {
                ++FRefusals;
                response.status = std::stoi(request.matches[2].str());
                if (request.has_param("after"))
                    response.set_header("Retry-After", request.get_param_value("after"));
                response.set_content("Come back later", "text/plain");
                return;
            }
            response.set_content(Body(BodyLength), "image/jpeg");
        });
        // "/hop/N" sends the client on to "/hop/N-1"; "/hop/0" answers.
        server.Get(R"(/hop/(\d+))", [](const httplib::Request &request, httplib::Response &response) {
            // "/hop/6" needs six redirects to reach "/hop/0", and "/hop/5" needs five.
            const int left = std::stoi(request.matches[1].str());
            if (left == 0) {
                response.set_content(Body(BodyLength), "image/jpeg");
                return;
            }
            // A page for clients that do not follow; it must not end up in the file.
            response.set_redirect("/hop/" + std::to_string(left - 1));
            // The redirect carries an HTML body, so a saved file equal to Body shows this page was
            // not written.
            response.set_content("<html>Moved</html>", "text/html");
        });
        server.Get("/to", [](const httplib::Request &request, httplib::Response &response) {
            // Redirects to whatever address the query names, letting tests aim a redirect at
            // non-http schemes.
            response.set_redirect(request.get_param_value("where"));
        });
    }
    // Opening both gates releases handlers blocked in Wait, so the server, destroyed after this
    // body runs, is not left waiting for them.
    ~HttpTransferTest() override
    {
        FRelease.Open();
        FSilence.Open();
    }

    QString Path(const QString &name) const { return FFolder.filePath(name); }
    QString Url(const char *path) const { return FServer.Url(path); }
    // Every name in the folder, hidden ones included.
    QStringList Entries() const
    {
        // Hidden and system entries are listed so that a leftover partial or temporary file also
        // counts as a stray entry.
        return QDir(FFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static QByteArray Content(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a missing file fails content comparisons
        // instead of throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteContent(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // ASSERT inside a void helper returns only from the helper; the calling test continues and
        // is marked failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir FFolder;
    TGate FRelease;
    TGate FSilence;
    // Set by the "/silent" handler from the gate's Wait result.
    std::atomic<bool> FHeldBack{false};
    // Atomic because handler threads increment it while the test thread resets it.
    std::atomic<int> FRefusals{0};
    // Written by the server's threads, read by the test once a fetch has ended.
    std::mutex FMutex;
    std::vector<int> FRemotePorts;
    std::string FAgent;
    // Declared last, so it is destroyed first, while the gates, counter and mutex its handlers use
    // still exist.
    TLocalServer FServer;
};

// A name with non-ASCII letters and a space checks that the path reaches the file system intact.
TEST_F(HttpTransferTest, SavedFileEqualsTheBody)
{
    THttpFileTransfer transfer;
    transfer.SetUserAgent(QStringLiteral("Pixhaul test"));
    const QString path = Path(QStringLiteral("Caf\u00e9 \u00fcber 1.jpg"));
    const TTransferResult result = transfer.Fetch(Url("/body"), path, false);
    EXPECT_EQ(result.Outcome, TTransferOutcome::Saved);
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_EQ(result.Status, 200);
    EXPECT_EQ(result.Retries, 0);
    EXPECT_EQ(Content(path).toStdString(), Body(BodyLength));
    // Only the target name may remain, so no temporary or partial file is left beside it.
    EXPECT_EQ(Entries(), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(FAgent, "Pixhaul test");
    // The picture is readable by others like any file the user makes, not private like a
    // temporary file.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadGroup);
}

// Every case rewrites "old bytes" first, so each case starts from an existing file.
TEST_F(HttpTransferTest, ExistingFileIsReplacedOnlyWithOverwrite)
{
    struct TCase {
        bool Overwrite;
        TTransferOutcome Outcome;
        bool Replaced;
    };
    constexpr TCase cases[] = {
        {true, TTransferOutcome::Saved, true},
        {false, TTransferOutcome::Exists, false},
    };
    for (const TCase &item : cases) {
        const QString path = Path(QStringLiteral("picture.jpg"));
        WriteContent(path, "old bytes");
        THttpFileTransfer transfer;
        const TTransferResult result = transfer.Fetch(Url("/body"), path, item.Overwrite);
        EXPECT_EQ(result.Outcome, item.Outcome) << item.Overwrite;
        EXPECT_EQ(Content(path).toStdString(), item.Replaced ? Body(BodyLength) : std::string("old bytes"));
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("picture.jpg")}) << item.Overwrite;
    }
}

// The progress callback creates the target after the first bytes arrive, so the clash is found
// only when the transfer finishes, not before it starts.
TEST_F(HttpTransferTest, FileThatAppearsDuringTheTransfer)
{
    // The file turns up while the slow body arrives; without overwrite it must survive.
    struct TCase {
        bool Overwrite;
        TTransferOutcome Outcome;
        bool Replaced;
    };
    constexpr TCase cases[] = {
        {false, TTransferOutcome::Exists, false},
        {true, TTransferOutcome::Saved, true},
    };
    for (const TCase &item : cases) {
        const QString path = Path(QStringLiteral("late.jpg"));
        QFile::remove(path);
        THttpFileTransfer transfer;
        bool written = false;
        // The flag limits the write to the first callback that reports received bytes; returning
        // true keeps the transfer going.
        transfer.SetProgress([&](qint64 received, qint64) {
            if (received > 0 && !written) {
                WriteContent(path, "appeared meanwhile");
                written = true;
            }
            return true;
        });
        const TTransferResult result = transfer.Fetch(Url("/slow"), path, item.Overwrite);
        // Guards the case checks: without the write they would not test a file that appears
        // mid-transfer.
        ASSERT_TRUE(written);
        EXPECT_EQ(result.Outcome, item.Outcome) << item.Overwrite;
        EXPECT_EQ(result.Status, 200);
        EXPECT_EQ(Content(path).toStdString(),
                  item.Replaced ? Body(SlowPieces * PieceLength) : std::string("appeared meanwhile"));
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("late.jpg")}) << item.Overwrite;
    }
}

// StallSeconds of 1 lets "/stalled" fail in about a second instead of waiting for the 20-second
// gate.
TEST_F(HttpTransferTest, FailedAnswersLeaveNothing)
{
    THttpLimits limits = PictureLimits();
    limits.StallSeconds = 1;
    // Points an ftp address at the local server's port, so only its scheme makes the redirect
    // fail.
    const QString ftp = QStringLiteral("ftp://127.0.0.1:%1/x").arg(FServer.Port());
    struct TCase {
        QString Url;
        long Status;
        QString Error; // empty: any text
    };
    // "/dropped" and "/stalled" report 200 because the status arrived before the body failed.
    // "/hop/6" ends on 302 because it needs one redirect more than five. A bare 302 from "/status"
    // has no Location header.
    const TCase cases[] = {
        {Url("/status/404"), 404, QStringLiteral("HTTP status 404")},
        {Url("/status/500"), 500, QStringLiteral("HTTP status 500")},
        {Url("/status/403"), 403, QStringLiteral("HTTP status 403")},
        {Url("/status/302"), 302, QStringLiteral("HTTP status 302")}, // a redirect without an address
        {Url("/status/204"), 204, QStringLiteral("The answer is empty")},
        {Url("/empty"), 200, QStringLiteral("The answer is empty")},
        {Url("/dropped"), 200, {}},
        {Url("/stalled"), 200, {}},
        {Url("/hop/6"), 302, {}},
        {Url("/to?where=file:///etc/hostname"), 302, {}},
        {Url("/to?where=") + ftp, 302, {}},
    };
    for (const TCase &item : cases) {
        THttpFileTransfer transfer(limits);
        // Overwrite is true, so the only reason for an empty folder is that the failure cleaned
        // up.
        const TTransferResult result = transfer.Fetch(item.Url, Path(QStringLiteral("failed.jpg")), true);
        EXPECT_EQ(result.Outcome, TTransferOutcome::Failed) << item.Url.toStdString();
        EXPECT_EQ(result.Status, item.Status) << item.Url.toStdString();
        EXPECT_FALSE(result.Error.isEmpty()) << item.Url.toStdString();
        if (!item.Error.isEmpty()) {
            EXPECT_EQ(result.Error, item.Error) << item.Url.toStdString();
        }
        EXPECT_TRUE(Entries().isEmpty()) << item.Url.toStdString();
    }
}

TEST_F(HttpTransferTest, RedirectsAreFollowedUpToFive)
{
    // "/hop/5" uses exactly five redirects, the most that still succeeds.
    for (const char *path : {"/hop/1", "/hop/5"}) {
        THttpFileTransfer transfer;
        const QString target = Path(QStringLiteral("moved.jpg"));
        const TTransferResult result = transfer.Fetch(Url(path), target, true);
        EXPECT_EQ(result.Outcome, TTransferOutcome::Saved) << path;
        EXPECT_EQ(result.Status, 200) << path;
        EXPECT_EQ(Content(target).toStdString(), Body(BodyLength)) << path;
    }
}

TEST_F(HttpTransferTest, SizeCapCountsAnnouncedAndWrittenBytes)
{
    struct TCase {
        const char *Path;
        qint64 Cap;
        TTransferOutcome Outcome;
    };
    // A cap of 4999 fails both routes. "/body" is refused on its announced 5000, and "/chunked" is
    // refused once the written bytes pass the cap. A cap equal to the length saves, so the limit
    // is inclusive.
    constexpr TCase cases[] = {
        {"/body", BodyLength - 1, TTransferOutcome::Failed},    // the announced length is too large
        {"/chunked", BodyLength - 1, TTransferOutcome::Failed}, // no length: the bytes written are
        {"/body", BodyLength, TTransferOutcome::Saved},
        {"/chunked", BodyLength, TTransferOutcome::Saved},
    };
    for (const TCase &item : cases) {
        THttpLimits limits = PictureLimits();
        limits.MaxBodyBytes = item.Cap;
        THttpFileTransfer transfer(limits);
        const QString path = Path(QStringLiteral("capped.jpg"));
        const TTransferResult result = transfer.Fetch(Url(item.Path), path, true);
        EXPECT_EQ(result.Outcome, item.Outcome) << item.Path << ' ' << item.Cap;
        if (item.Outcome == TTransferOutcome::Failed) {
            EXPECT_TRUE(result.Error.contains(QStringLiteral("larger"))) << result.Error.toStdString();
        } else {
            EXPECT_EQ(Content(path).toStdString(), Body(BodyLength));
        }
        // The saved file is removed so each case starts with an empty folder.
        QFile::remove(path);
        EXPECT_TRUE(Entries().isEmpty()) << item.Path;
    }
}

TEST_F(HttpTransferTest, StopInTheMiddleLeavesNoFile)
{
    THttpFileTransfer transfer;
    qint64 lastReceived = 0;
    qint64 lastExpected = 0;
    // Returns false at the first call where received reaches 4096, which should stop the transfer
    // well before all 65536 bytes.
    transfer.SetProgress([&](qint64 received, qint64 expected) {
        lastReceived = received;
        lastExpected = expected;
        return received < qint64(4 * PieceLength);
    });
    const TTransferResult result = transfer.Fetch(Url("/slow"), Path(QStringLiteral("stopped.jpg")), true);
    EXPECT_EQ(result.Outcome, TTransferOutcome::Stopped);
    EXPECT_EQ(result.Error, QStringLiteral("Stopped"));
    EXPECT_GE(lastReceived, qint64(4 * PieceLength));
    EXPECT_LT(lastReceived, qint64(SlowPieces * PieceLength));
    // The expected size passed to progress is the announced length of the slow route.
    EXPECT_EQ(lastExpected, qint64(SlowPieces * PieceLength));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(HttpTransferTest, BusyAnswersAreWaitedOut)
{
    struct TCase {
        const char *Path;
        TTransferOutcome Outcome;
        int Retries;
        long Status;
    };
    constexpr TCase cases[] = {
        {"/busy/1/429?after=1", TTransferOutcome::Saved, 1, 200},
        // No Retry-After: a wait of a second.
        {"/busy/1/503", TTransferOutcome::Saved, 1, 200},
        // A date already past: no wait of its own, so the same second.
        {"/busy/1/429?after=Wed,%2021%20Oct%202015%2007:28:00%20GMT", TTransferOutcome::Saved, 1, 200},
        {"/busy/4/429?after=1", TTransferOutcome::Failed, MaxTransferRetries, 429},
    };
    for (const TCase &item : cases) {
        FRefusals = 0;
        THttpFileTransfer transfer;
        const QString path = Path(QStringLiteral("busy.jpg"));
        const TTransferResult result = transfer.Fetch(Url(item.Path), path, true);
        EXPECT_EQ(result.Outcome, item.Outcome) << item.Path;
        EXPECT_EQ(result.Retries, item.Retries) << item.Path;
        EXPECT_EQ(result.Status, item.Status) << item.Path;
        EXPECT_EQ(QFile::exists(path), item.Outcome == TTransferOutcome::Saved) << item.Path;
        QFile::remove(path);
        EXPECT_TRUE(Entries().isEmpty()) << item.Path;
    }
}

TEST_F(HttpTransferTest, StopDuringTheWaitBeforeARetry)
{
    THttpFileTransfer transfer;
    int callsAfterRefusal = 0;
    // The server asks for half a minute; the progress function keeps being called and stops
    // the wait after a few calls.
    transfer.SetProgress([&](qint64, qint64) { return FRefusals == 0 || ++callsAfterRefusal < 5; });
    const auto started = std::chrono::steady_clock::now();
    const TTransferResult result = transfer.Fetch(Url("/busy/9/429?after=30"), Path(QStringLiteral("wait.jpg")), true);
    EXPECT_EQ(result.Outcome, TTransferOutcome::Stopped);
    EXPECT_EQ(result.Status, 429);
    // Stopped during the first wait, so no retry was made.
    EXPECT_EQ(result.Retries, 0);
    EXPECT_EQ(callsAfterRefusal, 5);
    // Under 20 s shows the 30-second Retry-After wait was cut short by the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(HttpTransferTest, ProgressRunsWhileTheServerIsSilent)
{
    THttpFileTransfer transfer;
    int calls = 0;
    // The server answers only once the progress function has run ten times during its silence.
    transfer.SetProgress([&](qint64 received, qint64) {
        // Calls with nothing received happen only while the server holds the answer; the tenth
        // such call releases it.
        if (received == 0 && ++calls == 10)
            FSilence.Open();
        return true;
    });
    const TTransferResult result = transfer.Fetch(Url("/silent"), Path(QStringLiteral("silent.jpg")), true);
    EXPECT_EQ(result.Outcome, TTransferOutcome::Saved);
    // True means the handler's Wait ended because the gate opened.
    EXPECT_TRUE(FHeldBack);
    EXPECT_GE(calls, 10);
}

TEST_F(HttpTransferTest, ConsecutiveFetchesReuseTheConnection)
{
    THttpFileTransfer transfer;
    // Three fetches from one object, so a kept-alive connection should serve all three.
    for (const char *name : {"first.jpg", "second.jpg", "third.jpg"})
        EXPECT_EQ(transfer.Fetch(Url("/body"), Path(QString::fromLatin1(name)), true).Outcome,
                  TTransferOutcome::Saved);
    // Read without the lock: each fetch has ended, so no handler is writing.
    ASSERT_EQ(FRemotePorts.size(), 3u);
    EXPECT_EQ(FRemotePorts[1], FRemotePorts[0]);
    EXPECT_EQ(FRemotePorts[2], FRemotePorts[0]);
    // Another client has its own connection.
    THttpFileTransfer other;
    EXPECT_EQ(other.Fetch(Url("/body"), Path(QStringLiteral("fourth.jpg")), true).Outcome, TTransferOutcome::Saved);
    ASSERT_EQ(FRemotePorts.size(), 4u);
    // A second object opens its own connection, seen as a different client port.
    EXPECT_NE(FRemotePorts[3], FRemotePorts[0]);
}

TEST_F(HttpTransferTest, NestedFetchIsRefused)
{
    THttpFileTransfer transfer;
    std::optional<TTransferResult> nested;
    // Calls Fetch on the same object from inside its own progress callback, once only, while the
    // outer fetch runs.
    transfer.SetProgress([&](qint64, qint64) {
        if (!nested)
            nested = transfer.Fetch(Url("/other"), Path(QStringLiteral("nested.jpg")), true);
        return true;
    });
    const TTransferResult outer = transfer.Fetch(Url("/slow"), Path(QStringLiteral("outer.jpg")), true);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->Outcome, TTransferOutcome::Failed);
    EXPECT_EQ(nested->Error, QStringLiteral("A transfer is already running"));
    EXPECT_EQ(outer.Outcome, TTransferOutcome::Saved);
    // The nested fetch created no file; only the outer target exists.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("outer.jpg")});
    // Once the outer transfer is over the object fetches again.
    transfer.SetProgress({});
    EXPECT_EQ(transfer.Fetch(Url("/other"), Path(QStringLiteral("after.jpg")), true).Outcome, TTransferOutcome::Saved);
}

TEST_F(HttpTransferTest, ProgressThatThrowsEndsTheTransferCleanly)
{
    THttpFileTransfer transfer;
    // Throws once body bytes arrive; the transfer must catch it, report its text and remove any
    // partial data.
    transfer.SetProgress([](qint64 received, qint64) -> bool {
        if (received > 0)
            throw std::runtime_error("window gone");
        return true;
    });
    const TTransferResult result = transfer.Fetch(Url("/slow"), Path(QStringLiteral("thrown.jpg")), true);
    EXPECT_EQ(result.Outcome, TTransferOutcome::Failed);
    EXPECT_TRUE(result.Error.contains(QStringLiteral("window gone")));
    EXPECT_TRUE(Entries().isEmpty());
}

// A listening socket that nobody serves: a transfer that makes any connection shows up as a
// pending connection.
class TListener {
public:
    TListener()
    {
        // Non-blocking, so accept4 in WasContacted returns at once when no connection is pending.
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The zero-initialised port asks the kernel for a free port, which getsockname then reads
        // back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // FPort stays 0 if any step fails; the test asserts a positive port before relying on the
        // listener.
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(FSocket, 8) == 0
            && ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TListener() { ::close(FSocket); }
    TListener(const TListener &) = delete;
    TListener &operator=(const TListener &) = delete;
    int Port() const { return FPort; }
    // Takes one pending connection per call and closes it, so a later call sees only newer
    // attempts.
    bool WasContacted() const
    {
        const int connection = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return false;
        ::close(connection);
        return true;
    }

private:
    int FSocket = -1;
    int FPort = 0;
};

// Each case must fail on its URL or file name before opening any connection. The
// pending-connection check on the unserved listener proves that.
TEST_F(HttpTransferTest, RefusedBeforeAnyNetworkUse)
{
    TListener listener;
    ASSERT_GT(listener.Port(), 0);
    const QString hostPort = QStringLiteral("127.0.0.1:%1/x.jpg").arg(listener.Port());
    const QString good = Path(QStringLiteral("x.jpg"));
    struct TCase {
        QString Url;
        QString FileName;
        QString ErrorStart;
    };
    // A leading space, a missing scheme and an empty string are rejected like foreign schemes. A
    // missing folder, a 300-letter name and a path ending in a slash fail on the file side.
    const TCase cases[] = {
        {QStringLiteral("ftp://") + hostPort, good, QStringLiteral("Only http and https addresses are fetched")},
        {QStringLiteral("file:///etc/hostname"), good, QStringLiteral("Only http and https addresses are fetched")},
        {hostPort, good, QStringLiteral("Only http and https addresses are fetched")},
        {QStringLiteral(" http://") + hostPort, good, QStringLiteral("Only http and https addresses are fetched")},
        {QString(), good, QStringLiteral("Only http and https addresses are fetched")},
        {QStringLiteral("http://") + hostPort, Path(QStringLiteral("missing/x.jpg")),
         QStringLiteral("Cannot create a temporary file in ")},
        {QStringLiteral("http://") + hostPort, Path(QString(300, u'\u00fc') + QStringLiteral(".jpg")),
         QStringLiteral("The file name is too long")},
        {QStringLiteral("http://") + hostPort, FFolder.path() + u'/', QStringLiteral("No file name given")},
    };
    for (const TCase &item : cases) {
        THttpFileTransfer transfer;
        const TTransferResult result = transfer.Fetch(item.Url, item.FileName, true);
        EXPECT_EQ(result.Outcome, TTransferOutcome::Failed) << item.Url.toStdString();
        EXPECT_TRUE(result.Error.startsWith(item.ErrorStart)) << result.Error.toStdString();
        // Status 0 means no HTTP answer was received.
        EXPECT_EQ(result.Status, 0);
        EXPECT_FALSE(listener.WasContacted()) << item.Url.toStdString();
        EXPECT_TRUE(Entries().isEmpty()) << item.Url.toStdString();
    }
    // The listener does see a transfer that is allowed to start.
    THttpFileTransfer transfer(THttpLimits{30, 1, 0});
    // The upper-case scheme is accepted, so the scheme check ignores case; the fetch then fails
    // because nobody serves the listener.
    EXPECT_EQ(transfer.Fetch(QStringLiteral("HTTP://") + hostPort, good, true).Outcome, TTransferOutcome::Failed);
    EXPECT_TRUE(listener.WasContacted());
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(HttpTransferTest, RefusedConnectionIsNamed)
{
    int port = 0;
    {
        // A server created and destroyed in this scope leaves a port that nothing listens on.
        TLocalServer gone;
        port = gone.Port();
    }
    THttpFileTransfer transfer;
    const TTransferResult result =
        transfer.Fetch(QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(port), Path(QStringLiteral("x.jpg")), true);
    EXPECT_EQ(result.Outcome, TTransferOutcome::Failed);
    // The connect error is reported by name, with status 0 since no answer came.
    EXPECT_EQ(result.Error, QStringLiteral("Connection refused"));
    EXPECT_EQ(result.Status, 0);
    EXPECT_TRUE(Entries().isEmpty());
}

} // namespace
