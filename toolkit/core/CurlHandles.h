#pragma once

// Owners of libcurl's handles and the rules every fetch of the toolkit shares: the schemes that
// are fetched, the address as it is sent, and the limits of a transfer.

#include "HttpDownload.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <memory>

namespace quarn {

struct TCurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct TCurlMultiDeleter {
    void operator()(CURLM *handle) const { curl_multi_cleanup(handle); }
};
using TCurlEasy = std::unique_ptr<CURL, TCurlEasyDeleter>;
using TCurlMulti = std::unique_ptr<CURLM, TCurlMultiDeleter>;

// Adds an easy handle to a multi handle for its lifetime and removes it on every way out of a
// transfer.
class TCurlMultiAttachment {
public:
    TCurlMultiAttachment(CURLM *multi, CURL *easy) : FMulti(multi), FEasy(easy)
    {
        FAttached = curl_multi_add_handle(multi, easy) == CURLM_OK;
    }
    ~TCurlMultiAttachment()
    {
        if (FAttached)
            curl_multi_remove_handle(FMulti, FEasy);
    }
    TCurlMultiAttachment(const TCurlMultiAttachment &) = delete;
    TCurlMultiAttachment &operator=(const TCurlMultiAttachment &) = delete;
    bool Attached() const { return FAttached; }

private:
    CURLM *FMulti;
    CURL *FEasy;
    bool FAttached = false;
};

// The most redirects a fetch follows; one more is a failure.
inline constexpr long MaxHttpRedirects = 5;

// Sets up libcurl's global state once per process, before the first handle; it is never torn
// down while threads may still use it.
void InitCurlOnce();

// Whether `url` begins with "http://" or "https://" (letter case ignored).
bool HasHttpScheme(const QString &url);

// The address as sent: blanks, control characters and bytes beyond ASCII percent-encoded, as
// browsers send them; every other character goes unchanged.
QByteArray WireAddress(const QString &url);

// Sets the options every fetch shares on `handle`: http and https only, redirects included, at
// most MaxHttpRedirects of them, the connect time-out, the stall limit and the announced-size
// cap of `limits`, and no signals (fetches run on worker threads too).
void ApplyHttpLimits(CURL *handle, const THttpLimits &limits);

// Whether `received` bytes of a body stay within the size cap of `limits`.
bool WithinBodyCap(qint64 received, const THttpLimits &limits);

// Whether a final HTTP status counts as a failed answer.
inline bool IsErrorStatus(long status) { return status >= 400; }

} // namespace quarn
