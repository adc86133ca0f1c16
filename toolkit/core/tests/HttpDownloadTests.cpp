#include "HttpDownload.h"

#include <QCoreApplication>
#include <QTimer>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace quarn;

namespace {

// An HTTP server on 127.0.0.1 at a free port, serving on its own thread for one test.
class TLocalServer {
public:
    TLocalServer()
    {
        FServer.set_keep_alive_timeout(1);
        FPort = FServer.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        while (!FServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TLocalServer()
    {
        FServer.stop();
        FThread.join();
    }
    httplib::Server &Server() { return FServer; }
    QString Url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(QString::fromLatin1(path));
    }
    int Port() const { return FPort; }

private:
    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
};

// A QCoreApplication for the tests that need an event loop; none when one exists already.
class TCoreApplicationScope {
public:
    TCoreApplicationScope()
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        static int argumentCount = 1;
        static char name[] = "toolkit_core_tests";
        static char *arguments[] = {name, nullptr};
        FApplication = std::make_unique<QCoreApplication>(argumentCount, arguments);
    }

private:
    std::unique_ptr<QCoreApplication> FApplication;
};

std::string Body(size_t length)
{
    std::string body(length, ' ');
    for (size_t at = 0; at < length; ++at)
        body[at] = char('a' + at % 26);
    return body;
}

} // namespace

TEST(HttpDownload, AddressesThatAreNotFetched)
{
    TLocalServer server;
    server.Server().Get("/x", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("served", "text/plain");
    });
    const QString portPart = QStringLiteral("127.0.0.1:%1/x").arg(server.Port());
    const QString cases[] = {
        QString(), QStringLiteral("h"), QStringLiteral("ftp://") + portPart,
        QStringLiteral("file:///etc/hostname"), portPart, QStringLiteral("http:/") + portPart,
        QStringLiteral(" http://") + portPart,
    };
    for (const QString &url : cases) {
        QByteArray result = "left over";
        EXPECT_FALSE(DownloadToString(url, result)) << url.toStdString();
        EXPECT_TRUE(result.isEmpty()) << url.toStdString();
    }
}

TEST(HttpDownload, WorkerFlagsForAnAddressTooShort)
{
    TWinInetObj worker;
    worker.SetURL(QStringLiteral("x"));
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

TEST(HttpDownload, ErrorStatusGivesThePage)
{
    TLocalServer server;
    server.Server().Get("/missing", [](const httplib::Request &, httplib::Response &response) {
        response.status = 404;
        response.set_content("<html>Not here</html>", "text/html");
    });
    QByteArray result;
    EXPECT_TRUE(DownloadToString(server.Url("/missing"), result));
    EXPECT_EQ(result, QByteArray("<html>Not here</html>"));
}

TEST(HttpDownload, SendsTheAgentNameAndNoCacheIsUsed)
{
    TLocalServer server;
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
    EXPECT_EQ(agent, DownloadUserAgent);
}

TEST(HttpDownload, RedirectIsFollowed)
{
    TLocalServer server;
    server.Server().Get("/old", [](const httplib::Request &, httplib::Response &response) {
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
    bool release = false;
    // The slow answer is held back until the waiting thread has run its timer, which itself
    // fetches another address.
    server.Server().Get("/slow", [&](const httplib::Request &, httplib::Response &response) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        response.set_content("slow", "text/plain");
    });
    server.Server().Get("/fast", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("fast", "text/plain");
    });

    std::vector<std::string> order;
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
    bool release = false;
    // The server holds its answer until the test has its result, or gives it after a while
    // when the wait does not end.
    server.Server().Get("/stalled", [&](const httplib::Request &, httplib::Response &response) {
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
        response.set_content("late", "text/plain");
    });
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
    ASSERT_TRUE(DownloadToString(server.Url("/echo?") + QStringLiteral("text=Caf\u00e9 Z\u00fcrich&key=a%20b c"), result));
    EXPECT_EQ(text, "Caf\u00e9 Z\u00fcrich");
    EXPECT_EQ(key, "a b c");
}
