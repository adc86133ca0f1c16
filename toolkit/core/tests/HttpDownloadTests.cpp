/*
 * Tests the HTTP fetch functions DownloadToString and TWinInetObj against a TLocalServer that each
 * test gives its own routes. The tests cover refused addresses, bodies of many lengths, status
 * codes, the agent header, redirects and their limits, broken and stalled transfers, body caps,
 * percent encoding, and handling events while a fetch waits. The waiting tests make a
 * TCoreApplicationScope first and queue a timer before fetching, so the timer can only run inside
 * the fetch's own wait. Most failure cases start their result as "left over" to check that a
 * failed fetch clears it.
 */
#include "HttpDownload.h"
#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace quarn;
using namespace quarn::testing;

namespace {

// A QCoreApplication for the tests that need an event loop; none when one exists already.
class TCoreApplicationScope {
public:
    // Makes an application only when none exists, and keeps it for the life of the scope. An
    // instance made elsewhere is left alone, so the scope never replaces or destroys it.
    TCoreApplicationScope()
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        // Static because QCoreApplication keeps references to argc and argv, which must stay valid
        // for as long as the application lives; locals would be gone once the constructor returns.
        static int argumentCount = 1;
        static char name[] = "toolkit_core_tests";
        static char *arguments[] = {name, nullptr};
        FApplication = std::make_unique<QCoreApplication>(argumentCount, arguments);
    }

private:
    // Null when another instance already existed. Destroying the scope then destroys only an
    // application this scope created.
    std::unique_ptr<QCoreApplication> FApplication;
};

} // namespace

TEST(HttpDownload, AddressesThatAreNotFetched)
{
    TLocalServer server;
    server.Server().Get("/x", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("served", "text/plain");
    });
    const QString portPart = QStringLiteral("127.0.0.1:%1/x").arg(server.Port());
    // Each address is missing, too short, not http, without a scheme, malformed, or led by a
    // blank. The server does answer "/x", so a failure here comes from the form of the address and
    // not from a missing route.
    const QString cases[] = {
        QString(), QStringLiteral("h"), QStringLiteral("ftp://") + portPart,
        QStringLiteral("file:///etc/hostname"), portPart, QStringLiteral("http:/") + portPart,
        QStringLiteral(" http://") + portPart,
    };
    for (const QString &url : cases) {
        // Preset so that a failure is seen to empty the result rather than leave earlier contents
        // in it.
        QByteArray result = "left over";
        EXPECT_FALSE(DownloadToString(url, result)) << url.toStdString();
        EXPECT_TRUE(result.isEmpty()) << url.toStdString();
    }
}

TEST(HttpDownload, WorkerFlagsForAnAddressTooShort)
{
    // The worker is driven directly. It marks the fetch ended even when the address is refused,
    // and it leaves the completed flag (spelled as it stands) false.
    TWinInetObj worker;
    worker.SetURL(QStringLiteral("x"));
    // DownloadEnded is false before Start. The check below shows that WaitFor returns only once it
    // is set.
    EXPECT_FALSE(worker.DownloadEnded);
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.DownloadEnded);
    EXPECT_FALSE(worker.DownloadCompleated);
    EXPECT_TRUE(worker.Data().isEmpty());
}

TEST(HttpDownload, BodiesOfEveryLengthArriveWhole)
{
    TLocalServer server;
    // The captured number is the body length. Body(n) builds the same n bytes here and in the
    // check below, so any lost, doubled or reordered piece shows up as a mismatch.
    server.Server().Get(R"(/len/(\d+))", [](const httplib::Request &request, httplib::Response &response) {
        response.set_content(Body(std::stoul(request.matches[1].str())), "application/octet-stream");
    });
    // Lengths around the read piece size, an exact multiple of it included.
    for (const int length : {0, 1, 1023, 1024, 1025, 4096, 100000}) {
        QByteArray result;
        EXPECT_TRUE(DownloadToString(server.Url("/len/") + QString::number(length), result)) << length;
        EXPECT_EQ(result.toStdString(), Body(size_t(length))) << length;
    }
}

TEST(HttpDownload, ErrorStatusIsAFailure)
{
    TLocalServer server;
    server.Server().Get(R"(/status/(\d+))", [](const httplib::Request &request, httplib::Response &response) {
        response.status = std::stoi(request.matches[1].str());
        response.set_content("<html>Status page</html>", "text/html");
    });
    struct TCase {
        int Status;
        bool Completed;
    };
    // 2xx statuses complete and return the status page. 4xx and 5xx statuses fail and must leave
    // the result empty, although the server sent that same page with them.
    constexpr TCase cases[] = {{200, true}, {203, true}, {400, false}, {403, false},
                               {404, false}, {429, false}, {500, false}, {503, false}};
    for (const TCase &item : cases) {
        QByteArray result = "left over";
        EXPECT_EQ(DownloadToString(server.Url("/status/") + QString::number(item.Status), result), item.Completed)
            << item.Status;
        EXPECT_EQ(result, item.Completed ? QByteArray("<html>Status page</html>") : QByteArray()) << item.Status;
    }
}

TEST(HttpDownload, SendsTheAgentNameAndNoCacheIsUsed)
{
    TLocalServer server;
    // Counts the requests that reach the server. The second fetch reading "2" shows that it was
    // not answered from a cache.
    int calls = 0;
    std::string agent;
    server.Server().Get("/count", [&](const httplib::Request &request, httplib::Response &response) {
        agent = request.get_header_value("User-Agent");
        response.set_content(std::to_string(++calls), "text/plain");
    });
    QByteArray first;
    QByteArray second;
    ASSERT_TRUE(DownloadToString(server.Url("/count"), first));
    ASSERT_TRUE(DownloadToString(server.Url("/count"), second));
    EXPECT_EQ(first, QByteArray("1"));
    EXPECT_EQ(second, QByteArray("2"));
    // The last request's User-Agent header must equal the agent constant the download code
    // exports.
    EXPECT_EQ(agent, DownloadUserAgent);
}

TEST(HttpDownload, RedirectIsFollowed)
{
    TLocalServer server;
    server.Server().Get("/old", [](const httplib::Request &, httplib::Response &response) {
        // The fetch must follow the Location header to "/new" and return only that page's body.
        response.set_redirect("/new");
    });
    server.Server().Get("/new", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("moved here", "text/plain");
    });
    QByteArray result;
    EXPECT_TRUE(DownloadToString(server.Url("/old"), result));
    EXPECT_EQ(result, QByteArray("moved here"));
}

TEST(HttpDownload, RefusedConnectionFails)
{
    // The server is destroyed at the end of the block, so nothing listens on its port when the
    // fetch runs.
    int port = 0;
    {
        TLocalServer server;
        port = server.Port();
    }
    QByteArray result;
    EXPECT_FALSE(DownloadToString(QStringLiteral("http://127.0.0.1:%1/").arg(port), result));
    EXPECT_TRUE(result.isEmpty());
}

TEST(HttpDownload, BrokenTransferIsNotCompleted)
{
    TLocalServer server;
    // The answer announces 5000 bytes and the connection closes after 2048 of them.
    server.Server().Get("/broken", [](const httplib::Request &, httplib::Response &response) {
        // The provider promises 5000 bytes. At offset 2048 it returns false, which makes httplib
        // drop the connection before the rest is sent.
        response.set_content_provider(
            5000, "application/octet-stream",
            [](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset >= 2048)
                    return false;
                const std::string piece = Body(2048);
                sink.write(piece.data(), piece.size());
                return true;
            });
    });

    QByteArray result = "left over";
    EXPECT_FALSE(DownloadToString(server.Url("/broken"), result));
    EXPECT_TRUE(result.isEmpty());

    // Unlike DownloadToString, the worker keeps the 2048 bytes that arrived, while still reporting
    // the transfer as not completed.
    TWinInetObj worker;
    worker.SetURL(server.Url("/broken"));
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.DownloadEnded);
    EXPECT_FALSE(worker.DownloadCompleated);
    EXPECT_EQ(worker.Data().toStdString(), Body(2048));
}

TEST(HttpDownload, EventsAreHandledWhileWaitingAndNestedWaitsEndInnermostFirst)
{
    TCoreApplicationScope application;
    TLocalServer server;
    std::mutex mutex;
    std::condition_variable released;
    // The flag is guarded by the mutex. The server thread waits on it, and the timer callback on
    // the test thread sets it.
    bool release = false;
    // The slow answer is held back until the waiting thread has run its timer, which itself
    // fetches another address.
    server.Server().Get("/slow", [&](const httplib::Request &, httplib::Response &response) {
        std::unique_lock lock(mutex);
        // This wait has no timeout. If the outer fetch did not handle events while waiting, the
        // timer would never run and this test would hang.
        released.wait(lock, [&] { return release; });
        response.set_content("slow", "text/plain");
    });
    server.Server().Get("/fast", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("fast", "text/plain");
    });

    std::vector<std::string> order;
    // Runs inside the outer fetch's wait and starts a nested fetch. "fast" is pushed before "slow"
    // only if the inner wait ends first.
    QTimer::singleShot(0, [&] {
        QByteArray inner;
        EXPECT_TRUE(DownloadToString(server.Url("/fast"), inner));
        order.push_back(inner.toStdString());
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    });
    QByteArray outer;
    EXPECT_TRUE(DownloadToString(server.Url("/slow"), outer));
    order.push_back(outer.toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST(HttpDownload, QuittingDuringAWaitStopsTheFetch)
{
    TCoreApplicationScope application;
    TLocalServer server;
    std::mutex mutex;
    std::condition_variable released;
    // The flag is set after the fetch returns, so that the server handler can finish.
    bool release = false;
    // The server holds its answer until the test has its result, or gives it after a while
    // when the wait does not end.
    server.Server().Get("/stalled", [&](const httplib::Request &, httplib::Response &response) {
        std::unique_lock lock(mutex);
        // The bound wait stops the server thread from hanging forever if the fetch never returns.
        released.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
        response.set_content("late", "text/plain");
    });
    // The exit is queued before the fetch. The fetch must therefore see it during its wait, give
    // up, and leave the body empty.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QByteArray body;
    EXPECT_FALSE(DownloadToString(server.Url("/stalled"), body));
    EXPECT_TRUE(body.isEmpty());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The application runs once more so that its quit does not end later tests' waits at once.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    // Runs the queued quit at once, so exec returns straight away.
    QCoreApplication::exec();
}

TEST(HttpDownload, BlanksAndLettersBeyondAsciiArePercentEncoded)
{
    TLocalServer server;
    std::string text;
    std::string key;
    server.Server().Get("/echo", [&](const httplib::Request &request, httplib::Response &response) {
        text = request.get_param_value("text");
        key = request.get_param_value("key");
        response.set_content("ok", "text/plain");
    });
    QByteArray result;
    // The query mixes letters beyond ASCII, a raw blank and an already encoded "%20". The server
    // decodes "key" to "a b c", which shows the existing escape is kept and only the raw blank is
    // encoded.
    ASSERT_TRUE(DownloadToString(server.Url("/echo?") + QStringLiteral("text=Caf\u00e9 Z\u00fcrich&key=a%20b c"), result));
    EXPECT_EQ(text, "Caf\u00e9 Z\u00fcrich");
    EXPECT_EQ(key, "a b c");
}

TEST(HttpDownload, RedirectsOnlyToHttpAndAtMostFive)
{
    TLocalServer server;
    // "/hop/N" sends the client on to "/hop/N-1"; "/hop/0" answers.
    server.Server().Get(R"(/hop/(\d+))", [](const httplib::Request &request, httplib::Response &response) {
        const int left = std::stoi(request.matches[1].str());
        if (left == 0) {
            response.set_content("arrived", "text/plain");
            return;
        }
        // A page for clients that do not follow; it must not end up in the result.
        response.set_redirect("/hop/" + std::to_string(left - 1));
        response.set_content("<html>Moved</html>", "text/html");
    });
    server.Server().Get("/to", [](const httplib::Request &request, httplib::Response &response) {
        // Sends the client to whatever address the "where" parameter holds, to try schemes other
        // than http.
        response.set_redirect(request.get_param_value("where"));
    });
    // Redirects to other schemes, a local file among them, are refused.
    const std::string ftpTarget = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    struct TCase {
        QString Url;
        bool Completed;
    };
    // One and five hops complete. Six hops, and any redirect to file, ftp or gopher, fail with an
    // empty result.
    const TCase cases[] = {
        {server.Url("/hop/1"), true},
        {server.Url("/hop/5"), true},
        {server.Url("/hop/6"), false},
        {server.Url("/to?where=file:///etc/hostname"), false},
        {server.Url("/to?where=") + QString::fromStdString(ftpTarget), false},
        {server.Url("/to?where=gopher://127.0.0.1/"), false},
    };
    for (const TCase &item : cases) {
        QByteArray result = "left over";
        EXPECT_EQ(DownloadToString(item.Url, result), item.Completed) << item.Url.toStdString();
        EXPECT_EQ(result, item.Completed ? QByteArray("arrived") : QByteArray()) << item.Url.toStdString();
    }
}

TEST(HttpDownload, BodyOverTheCapFails)
{
    TLocalServer server;
    // "/sized/N" announces its length; "/chunked/N" does not, so only the bytes that arrive
    // can show that it is too large.
    server.Server().Get(R"(/sized/(\d+))", [](const httplib::Request &request, httplib::Response &response) {
        response.set_content(Body(std::stoul(request.matches[1].str())), "application/octet-stream");
    });
    server.Server().Get(R"(/chunked/(\d+))", [](const httplib::Request &request, httplib::Response &response) {
        const std::string body = Body(std::stoul(request.matches[1].str()));
        // The chunked answer carries no length, so the cap can only be enforced by counting the
        // bytes as they arrive.
        response.set_chunked_content_provider("application/octet-stream",
                                              [body](size_t offset, httplib::DataSink &sink) {
                                                  // Ending the stream once every byte is written
                                                  // closes the chunked body.
                                                  if (offset >= body.size()) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  // Pieces of at most 700 bytes. For example, 5001
                                                  // bytes arrive as seven pieces of 700 (4900) and one
                                                  // of 101, so the cap is crossed only by the last
                                                  // piece.
                                                  const size_t piece = std::min<size_t>(700, body.size() - offset);
                                                  sink.write(body.data() + offset, piece);
                                                  return true;
                                              });
    });
    THttpLimits limits = RestLimits();
    // A cap of exactly 5000 bytes. A 5000-byte body is allowed, and one byte more fails for both
    // the announced and the chunked answers.
    limits.MaxBodyBytes = 5000;
    struct TCase {
        const char *Path;
        size_t Length;
        bool Completed;
    };
    constexpr TCase cases[] = {
        {"/sized/5000", 5000, true}, {"/sized/5001", 5001, false}, {"/sized/200000", 200000, false},
        {"/chunked/5000", 5000, true}, {"/chunked/5001", 5001, false}, {"/chunked/200000", 200000, false},
    };
    for (const TCase &item : cases) {
        QByteArray result = "left over";
        EXPECT_EQ(DownloadToString(server.Url(item.Path), result, limits), item.Completed) << item.Path;
        EXPECT_EQ(result.toStdString(), item.Completed ? Body(item.Length) : std::string()) << item.Path;
    }
    // The default limits of a service request take the larger body.
    QByteArray result;
    // No limits are passed here, so the defaults apply. 200000 bytes is far below the 32 MiB of a
    // service request.
    EXPECT_TRUE(DownloadToString(server.Url("/chunked/200000"), result));
    EXPECT_EQ(result.size(), 200000);
}

TEST(HttpDownload, StalledTransferIsBrokenOff)
{
    TLocalServer server;
    TGate gate;
    // The headers go out at once; the body follows only when the gate opens, which the test
    // does after its fetch has ended. Without a stall limit the fetch would wait for it and
    // then complete.
    server.Server().Get("/stalled", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(4, "text/plain", [&](size_t, size_t, httplib::DataSink &sink) {
            gate.Wait(std::chrono::seconds(20));
            sink.write("late", 4);
            return true;
        });
    });
    THttpLimits limits = RestLimits();
    // One second without data should end the fetch, long before the gate's 20-second wait runs
    // out.
    limits.StallSeconds = 1;
    QByteArray result = "left over";
    EXPECT_FALSE(DownloadToString(server.Url("/stalled"), result, limits));
    EXPECT_TRUE(result.isEmpty());
    // Opened after the fetch has returned, so the handler thread finishes at once and the server
    // can shut down without waiting out the 20 seconds.
    gate.Open();
}

TEST(HttpDownload, LimitsOfTheTwoKinds)
{
    constexpr qint64 MiB = qint64(1) << 20;
    struct TCase {
        THttpLimits Limits;
        qint64 MaxBodyBytes;
    };
    // The two kinds differ only in their body cap: 32 MiB is 33554432 bytes for service requests,
    // and 1024 MiB for pictures.
    const TCase cases[] = {{RestLimits(), 32 * MiB}, {PictureLimits(), 1024 * MiB}};
    for (const TCase &item : cases) {
        EXPECT_EQ(item.Limits.ConnectSeconds, 30);
        EXPECT_EQ(item.Limits.StallSeconds, 60);
        EXPECT_EQ(item.Limits.MaxBodyBytes, item.MaxBodyBytes);
    }
    // A worker left alone fetches with the limits of a service request.
    TWinInetObj worker;
    // A fresh worker's limits equal the service-request cap, so pictures need their limits set on
    // the worker explicitly.
    EXPECT_EQ(worker.Limits.MaxBodyBytes, 32 * MiB);
}
