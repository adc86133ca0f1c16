#pragma once

// Test helpers for HTTP clients: a server on 127.0.0.1 for one test, a gate that holds a
// server's answer back until the test opens it, and bodies of a given length.

#include <QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quarn::testing {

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
    TLocalServer(const TLocalServer &) = delete;
    TLocalServer &operator=(const TLocalServer &) = delete;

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

// Holds server threads back until it is opened, or until a time-out passes so that a test that
// goes wrong still ends.
class TGate {
public:
    void Open()
    {
        {
            std::lock_guard lock(FMutex);
            FOpen = true;
        }
        FOpened.notify_all();
    }
    // Whether the gate was opened (false: the time-out passed first).
    bool Wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(FMutex);
        return FOpened.wait_for(lock, timeout, [this] { return FOpen; });
    }

private:
    std::mutex FMutex;
    std::condition_variable FOpened;
    bool FOpen = false;
};

// A body of `length` letters a to z, repeated.
inline std::string Body(size_t length)
{
    std::string body(length, ' ');
    for (size_t at = 0; at < length; ++at)
        body[at] = char('a' + at % 26);
    return body;
}

} // namespace quarn::testing
