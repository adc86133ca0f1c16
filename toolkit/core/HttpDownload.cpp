#include "HttpDownload.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace quarn {

namespace {

// The schemes the worker fetches, also after a redirect.
constexpr char AllowedProtocols[] = "http,https";
constexpr QStringView AllowedPrefixes[] = {u"http://", u"https://"};

// The size of one read from the transfer.
constexpr long ReadPieceSize = 1024;

struct TCurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using TCurlEasy = std::unique_ptr<CURL, TCurlEasyDeleter>;

// libcurl's global state is set up once per process, before the first handle, and never torn
// down while threads may still use it.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasAllowedScheme(const QString &url)
{
    for (const QStringView prefix : AllowedPrefixes)
        if (url.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// The address as sent: blanks, control characters and bytes beyond ASCII percent-encoded, as
// browsers send them; every other character goes unchanged.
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

size_t AppendBody(char *data, size_t size, size_t count, void *target)
{
    // No exception may cross libcurl's C code: a body that does not fit in memory ends the
    // transfer as a write error instead.
    try {
        static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return size * count;
}

// Called by libcurl at least once a second during a transfer; a non-zero answer stops it.
int CheckTerminated(void *worker, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const TWinInetObj *>(worker)->Terminated() ? 1 : 0;
}

} // namespace

TWinInetObj::~TWinInetObj()
{
    WaitFor();
}

void TWinInetObj::Start()
{
    if (FThread.joinable() || DownloadEnded)
        return;
    FThread = std::thread([this] { Execute(); });
}

void TWinInetObj::WaitFor()
{
    if (FThread.joinable())
        FThread.join();
}

void TWinInetObj::Execute()
{
    DownloadEnded = false;
    try {
        if (FUrl.size() < 2)
            throw std::invalid_argument("Invalid url address");
        DoDownload();
    } catch (const std::exception &) {
        // The failure stays inside the worker; the creator sees DownloadCompleated false.
        DownloadCompleated = false;
    }
    DownloadEnded = true;
    if (OnEnded)
        OnEnded();
}

void TWinInetObj::DoDownload()
{
    if (!HasAllowedScheme(FUrl))
        return;
    FData.clear();
    InitCurlOnce();
    TCurlEasy handle(curl_easy_init());
    if (!handle)
        return;
    const QByteArray url = WireAddress(FUrl);
    const QByteArray agent = UserAgent.toUtf8();
    CURL *curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, AllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, AllowedProtocols);
    // Redirects are followed, as a browser's internet client does.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, ReadPieceSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &FData);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckTerminated);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A worker thread must not be interrupted by signals from name lookups.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Nothing is cached by libcurl, so every fetch goes to the server.
    const CURLcode code = curl_easy_perform(curl);
    DownloadCompleated = code == CURLE_OK;
}

bool DownloadToString(const QString &url, QByteArray &result)
{
    result.clear();
    TWinInetObj worker;
    worker.UserAgent = QString::fromLatin1(DownloadUserAgent);
    worker.SetURL(url);

    if (QCoreApplication::instance() == nullptr) {
        worker.Start();
        worker.WaitFor();
    } else {
        QEventLoop loop;
        // The worker posts the wake-up; the loop outlives the thread (joined below), so the
        // posted call never reaches a destroyed loop.
        worker.OnEnded = [&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); };
        worker.Start();
        if (!worker.DownloadEnded)
            loop.exec();
        // The loop only returns before the worker's wake-up when the program is quitting.
        if (!worker.DownloadEnded)
            worker.Terminate();
        worker.WaitFor();
    }

    if (!worker.DownloadCompleated)
        return false;
    result = worker.Data();
    return true;
}

} // namespace quarn
