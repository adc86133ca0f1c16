#include "CurlHandles.h"

#include <algorithm>
#include <mutex>

namespace quarn {

namespace {

// The schemes fetched, also after a redirect.
constexpr char AllowedProtocols[] = "http,https";
constexpr QStringView AllowedPrefixes[] = {u"http://", u"https://"};

// The stall limit measures the transfer rate against this many bytes a second.
constexpr long StallBytesPerSecond = 1;

} // namespace

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasHttpScheme(const QString &url)
{
    for (const QStringView prefix : AllowedPrefixes)
        if (url.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

QByteArray WireAddress(const QString &url)
{
    QByteArray wire;
    for (const char byte : url.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        if (code <= 0x20 || code >= 0x7F)
            wire += '%' + QByteArray::number(code, 16).toUpper().rightJustified(2, '0');
        else
            wire += byte;
    }
    return wire;
}

void ApplyHttpLimits(CURL *handle, const THttpLimits &limits)
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, AllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, AllowedProtocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, MaxHttpRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.ConnectSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, StallBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.StallSeconds);
    // libcurl checks only an announced length against this cap; the write callbacks check the
    // bytes that arrive.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::max<qint64>(limits.MaxBodyBytes, 0)));
    // Name lookups must not interrupt a thread with signals.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

bool WithinBodyCap(qint64 received, const THttpLimits &limits)
{
    return limits.MaxBodyBytes <= 0 || received <= limits.MaxBodyBytes;
}

} // namespace quarn
