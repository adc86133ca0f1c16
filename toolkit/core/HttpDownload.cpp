#include "HttpDownload.h"

#include "CurlHandles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>

#include <new>
#include <stdexcept>

namespace quarn {

namespace {

// The size of one read from the transfer.
constexpr long ReadPieceSize = 1024;

constexpr qint64 MiB = qint64(1) << 20;
constexpr THttpLimits RestLimitValues{30, 60, 32 * MiB};
constexpr THttpLimits PictureLimitValues{30, 60, 1024 * MiB};

// What the write callback needs: the body, the handle whose status it reads, and the cap.
struct TBodyTarget {
    QByteArray *Body = nullptr;
    CURL *Handle = nullptr;
    const THttpLimits *Limits = nullptr;
};

size_t AppendBody(char *data, size_t size, size_t count, void *target)
{
    // No exception may cross libcurl's C code: a body that does not fit in memory ends the
    // transfer as a write error instead. A short count tells libcurl to stop.
    try {
        const auto &body = *static_cast<TBodyTarget *>(target);
        long status = 0;
        curl_easy_getinfo(body.Handle, CURLINFO_RESPONSE_CODE, &status);
        // An error page is not wanted, so its body is not read at all.
        if (IsErrorStatus(status))
            return 0;
        const qint64 length = qint64(size * count);
        if (!WithinBodyCap(body.Body->size() + length, *body.Limits))
            return 0;
        body.Body->append(data, qsizetype(length));
    } catch (...) {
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

THttpLimits RestLimits()
{
    return RestLimitValues;
}

THttpLimits PictureLimits()
{
    return PictureLimitValues;
}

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
    if (!HasHttpScheme(FUrl))
        return;
    FData.clear();
    InitCurlOnce();
    TCurlEasy handle(curl_easy_init());
    if (!handle)
        return;
    const QByteArray url = WireAddress(FUrl);
    const QByteArray agent = UserAgent.toUtf8();
    CURL *curl = handle.get();
    TBodyTarget target{&FData, curl, &Limits};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    ApplyHttpLimits(curl, Limits);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, ReadPieceSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckTerminated);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Nothing is cached by libcurl, so every fetch goes to the server.
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    DownloadCompleated = code == CURLE_OK && !IsErrorStatus(status);
}

bool DownloadToString(const QString &url, QByteArray &result, const THttpLimits &limits)
{
    result.clear();
    TWinInetObj worker;
    worker.UserAgent = QString::fromLatin1(DownloadUserAgent);
    worker.Limits = limits;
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
