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

// A fetch of one address on its own thread. The creator fills URL and UserAgent, calls Start,
// waits until DownloadEnded is true, reads Data and DownloadCompleated, and destroys the
// object; the destructor waits for the thread. An object fetches once.
//
// Only "http://" and "https://" addresses are fetched; libcurl reads the proxy settings of the
// environment (http_proxy, https_proxy, no_proxy). Blanks, control characters and letters
// beyond ASCII are percent-encoded on the way out, as a browser sends them. The HTTP status is not examined: an error
// page is a completed download whose body is that page. A transfer that breaks off after the
// first bytes is not completed; Data then holds the bytes received before the break.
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

// Fetches `url` on a worker thread while the calling thread runs a nested event loop (when a
// QCoreApplication exists), woken by the worker when the fetch ends; other events, nested
// downloads included, are handled meanwhile. `result` is emptied first and receives the bytes
// of the body only when the fetch completed; the result is whether it did. When the program
// quits during the wait, the fetch is stopped and counts as failed, so a stalled server cannot
// keep the program alive.
bool DownloadToString(const QString &url, QByteArray &result);

} // namespace quarn
