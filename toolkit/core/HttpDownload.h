#pragma once

// Fetching the whole body of a web address into memory on a worker thread (libcurl), and one
// blocking call that runs such a fetch while the calling thread keeps handling its events.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace quarn {

// The agent name DownloadToString hands to the server.
inline constexpr char DownloadUserAgent[] = "IEXPLORE";

// The limits of one fetch. A server that is slow to connect, stalls, or sends more than the cap
// cannot hold a caller for ever or fill its memory or disk.
struct THttpLimits {
    long ConnectSeconds = 30; // connection (name lookup, TCP, TLS) must be up within this
    long StallSeconds = 60;   // a transfer below 1 byte/s for this long is broken off
    qint64 MaxBodyBytes = 0;  // a larger answer is a failure (announced length or bytes received); 0: no cap
};

// The limits of a request to a web service: 30 s to connect, 60 s of stall, 32 MiB.
THttpLimits RestLimits();
// The limits of a picture transfer: 30 s to connect, 60 s of stall, 1 GiB.
THttpLimits PictureLimits();

// A fetch of one address on its own thread. The creator fills URL and UserAgent, calls Start,
// waits until DownloadEnded is true, reads Data and DownloadCompleated, and destroys the
// object; the destructor waits for the thread. An object fetches once.
//
// Only "http://" and "https://" addresses are fetched, redirects included, and at most five
// redirects are followed; libcurl reads the proxy settings of the environment (http_proxy,
// https_proxy, no_proxy). Blanks, control characters and letters beyond ASCII are
// percent-encoded on the way out, as a browser sends them. Limits bounds the connect time, the
// time a transfer may stall and the size of the body. An answer with an HTTP status of 400 or
// above is not a completed download. A transfer that breaks off after the first bytes, or runs
// into a limit, is not completed; Data then holds the bytes received before the break.
class TWinInetObj {
public:
    TWinInetObj() = default;
    virtual ~TWinInetObj();
    TWinInetObj(const TWinInetObj &) = delete;
    TWinInetObj &operator=(const TWinInetObj &) = delete;

    QString URL() const { return FUrl; }
    void SetURL(const QString &url) { FUrl = url; }
    // The body received; read it only after DownloadEnded is true.
    const QByteArray &Data() const { return FData; }

    std::atomic<bool> DownloadCompleated{false};
    std::atomic<bool> DownloadEnded{false};
    QString UserAgent;
    THttpLimits Limits = RestLimits();
    // Run on the worker thread right after DownloadEnded became true; a waiting thread uses it
    // to wake up. Set it before Start.
    std::function<void()> OnEnded;

    // Runs Execute on a new thread. A second call does nothing.
    void Start();
    // Waits until the thread has ended.
    void WaitFor();
    // Asks a running fetch to stop: the transfer ends within about a second, not completed.
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

protected:
    // The thread body: fetches URL unless it is too short to be an address.
    virtual void Execute();

private:
    void DoDownload();

    QString FUrl;
    QByteArray FData;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

// Fetches `url` within `limits` on a worker thread while the calling thread runs a nested event
// loop (when a QCoreApplication exists), woken by the worker when the fetch ends; other events,
// nested downloads included, are handled meanwhile. `result` is emptied first and receives the
// bytes of the body only when the fetch completed; the result is whether it did. An answer
// with an HTTP status of 400 or above, a body over the size cap and a stalled transfer are
// failures. When the program quits during the wait, the fetch is stopped and counts as failed,
// so a stalled server cannot keep the program alive.
bool DownloadToString(const QString &url, QByteArray &result, const THttpLimits &limits = RestLimits());

} // namespace quarn
