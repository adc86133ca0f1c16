#pragma once

// Fetching a picture from a web address into a file on the calling thread, with a progress
// function that keeps the caller's window live and can stop the transfer, waits on servers that
// ask for a pause, and a file that appears only when it is complete.

#include "HttpDownload.h"

#include <QString>

#include <functional>
#include <memory>

namespace quarn {

enum class TTransferOutcome { Saved, Exists, Failed, Stopped };

struct TTransferResult {
    TTransferOutcome Outcome = TTransferOutcome::Failed;
    // Why, as a short English text for a log line ("HTTP status 404", "Stopped", ...); empty
    // when the picture was saved.
    QString Error;
    long Status = 0;  // the last HTTP status received, 0 when none
    int Retries = 0;  // how many 429 and 503 answers were waited out
};

// Called on the calling thread during a transfer and during the waits before a retry, at least
// every 50 ms, also while no data arrives; `received` counts the body bytes of the current
// attempt and `expected` is -1 when the length is unknown. Returning false stops the transfer.
using TTransferProgress = std::function<bool(qint64 received, qint64 expected)>;

// A 429 or 503 answer is tried again at most this often, after a wait of at most this long.
inline constexpr int MaxTransferRetries = 3;
inline constexpr int MaxRetryWaitSeconds = 60;

// One HTTP client for a series of transfers. Its libcurl handles live as long as the object,
// so consecutive fetches from one server reuse the connection.
class THttpFileTransfer {
public:
    explicit THttpFileTransfer(const THttpLimits &limits = PictureLimits());
    ~THttpFileTransfer();
    THttpFileTransfer(const THttpFileTransfer &) = delete;
    THttpFileTransfer &operator=(const THttpFileTransfer &) = delete;

    void SetProgress(TTransferProgress progress);
    void SetUserAgent(const QString &agent);

    // Fetches `url` into the file `fileName` (a full path whose folder exists), on the calling
    // thread. Only http and https addresses are fetched, redirects included, and at most five
    // redirects are followed; any other address, a destination that cannot take a file, and a
    // call made while this object's transfer is running (from inside the progress function)
    // fail before any network use. The body streams into a temporary file beside `fileName`,
    // which becomes `fileName` only when the answer had a 2xx status and a body. With
    // `overwrite` an existing file is replaced by the complete new one; without it an existing
    // file is never replaced, also when it appeared during the transfer: the outcome is then
    // Exists (at once, without network use, when the file is there before the transfer). A 429 or 503 answer is waited out (its Retry-After, 1 s without one, at most
    // MaxRetryWaitSeconds) and tried again, at most MaxTransferRetries times. A failed or
    // stopped transfer leaves no file behind.
    TTransferResult Fetch(const QString &url, const QString &fileName, bool overwrite);

private:
    class TSession;
    std::unique_ptr<TSession> FSession;
};

} // namespace quarn
