#include "HttpTransfer.h"

#include "CurlHandles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quarn {

namespace {

// A poll never waits longer than this, so the progress function runs at least every 50 ms
// even when curl_multi_perform itself takes a moment.
constexpr int PollMilliseconds = 40;
constexpr auto WaitSlice = std::chrono::milliseconds(PollMilliseconds);
// The wait before a retry when the server names none.
constexpr int DefaultRetryWaitSeconds = 1;
// The temporary name is short so that it fits in a folder whatever the length of the final
// name; the leading dot keeps it out of ordinary file listings.
constexpr char PartFilePattern[] = ".part-XXXXXX";
// Used when the file system does not tell its limit of a name's length.
constexpr long FallbackNameMax = 255;

// The statuses with which a server asks the client to come back later.
constexpr long RetryStatuses[] = {429, 503};

constexpr char16_t BusyText[] = u"A transfer is already running";
constexpr char16_t SchemeText[] = u"Only http and https addresses are fetched";
constexpr char16_t StoppedText[] = u"Stopped";
constexpr char16_t EmptyText[] = u"The answer is empty";
constexpr char16_t ExistsText[] = u"The file exists";

bool IsRetryStatus(long status)
{
    return std::find(std::begin(RetryStatuses), std::end(RetryStatuses), status) != std::end(RetryStatuses);
}

bool IsSuccessStatus(long status)
{
    return status >= 200 && status < 300;
}

QString SystemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The process's file-creation mask, read without changing it (umask() would change it for
// every thread for a moment); 022 when the kernel does not report it.
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    return 022;
}

// The file that holds the body until it is complete, in the destination folder. It is removed
// when the object goes unless it was moved into place.
class TPartFile {
public:
    TPartFile() = default;
    ~TPartFile()
    {
        Close();
        if (!FPath.isEmpty())
            ::unlink(FPath.constData());
    }
    TPartFile(const TPartFile &) = delete;
    TPartFile &operator=(const TPartFile &) = delete;

    // Creates the file in `folder`; an error text, empty on success.
    QString Create(const QString &folder)
    {
        QByteArray pattern = QFile::encodeName(folder);
        if (!pattern.endsWith('/'))
            pattern += '/';
        pattern += PartFilePattern;
        const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0)
            return QStringLiteral("Cannot create a temporary file in ") + folder + QStringLiteral(": ")
                + SystemErrorText(errno);
        FDescriptor = descriptor;
        FPath = pattern;
        return {};
    }

    // Empties the file for a new attempt.
    QString Rewind()
    {
        if (::ftruncate(FDescriptor, 0) != 0 || ::lseek(FDescriptor, 0, SEEK_SET) != 0)
            return WriteErrorText(errno);
        return {};
    }

    QString Write(const char *data, size_t length)
    {
        while (length > 0) {
            const ssize_t written = ::write(FDescriptor, data, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return WriteErrorText(written < 0 ? errno : ENOSPC);
            data += written;
            length -= size_t(written);
        }
        return {};
    }

    // Gives the file the permissions of a newly created file, puts its bytes on the disk (so a
    // crash right after the rename cannot leave an empty picture) and closes it.
    QString Finish()
    {
        if (::fchmod(FDescriptor, 0666 & ~CurrentUmask()) != 0 || ::fdatasync(FDescriptor) != 0)
            return WriteErrorText(errno);
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        if (::close(descriptor) != 0)
            return WriteErrorText(errno);
        return {};
    }

    enum class TPlacement { Placed, Exists, Failed };

    // Moves the file to `target`. Without `overwrite` a file at `target` is never replaced,
    // also when it appeared a moment ago: RENAME_NOREPLACE does that in one step, and where the
    // file system lacks it a hard link fails the same way on an existing name.
    TPlacement MoveTo(const QString &target, bool overwrite, QString &error)
    {
        const QByteArray name = QFile::encodeName(target);
        if (overwrite) {
            if (::rename(FPath.constData(), name.constData()) != 0)
                return PlacementFailed(target, errno, error);
            FPath.clear();
            return TPlacement::Placed;
        }
        if (::renameat2(AT_FDCWD, FPath.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) {
            FPath.clear();
            return TPlacement::Placed;
        }
        if (errno == EEXIST)
            return TPlacement::Exists;
        if (errno != EINVAL && errno != ENOSYS)
            return PlacementFailed(target, errno, error);
        if (::link(FPath.constData(), name.constData()) != 0)
            return errno == EEXIST ? TPlacement::Exists : PlacementFailed(target, errno, error);
        // The picture is in place under both names; the destructor removes the temporary one.
        return TPlacement::Placed;
    }

private:
    static QString WriteErrorText(int code)
    {
        return QStringLiteral("Cannot write the file: ") + SystemErrorText(code);
    }
    static TPlacement PlacementFailed(const QString &target, int code, QString &error)
    {
        error = QStringLiteral("Cannot save ") + target + QStringLiteral(": ") + SystemErrorText(code);
        return TPlacement::Failed;
    }
    void Close()
    {
        if (FDescriptor >= 0)
            ::close(FDescriptor);
        FDescriptor = -1;
    }

    int FDescriptor = -1;
    QByteArray FPath;
};

// The checks on the destination that need no network: an error text, empty when the name can
// be created in its folder.
QString DestinationError(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.fileName().isEmpty())
        return QStringLiteral("No file name given: ") + fileName;
    const QByteArray name = QFile::encodeName(info.fileName());
    long nameMax = ::pathconf(QFile::encodeName(info.path()).constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = FallbackNameMax;
    if (name.size() > nameMax)
        return QStringLiteral("The file name is too long (%1 bytes, the folder allows %2): ")
                   .arg(name.size())
                   .arg(nameMax)
            + fileName;
    return {};
}

} // namespace

// The libcurl handles, kept for the object's lifetime, and the state of the running attempt,
// which the write callback reaches through its user pointer.
class THttpFileTransfer::TSession {
public:
    explicit TSession(const THttpLimits &limits) : FLimits(limits)
    {
        InitCurlOnce();
        FEasy.reset(curl_easy_init());
        FMulti.reset(curl_multi_init());
        if (!FEasy)
            return;
        CURL *easy = FEasy.get();
        ApplyHttpLimits(easy, FLimits);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TSession::WriteBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, FErrorBuffer);
    }

    TTransferResult Fetch(const QString &url, const QString &fileName, bool overwrite);

    TTransferProgress FProgress;
    QByteArray FUserAgent;

private:
    enum class TAttemptEnd { Finished, Stopped, Broken };
    struct TAttempt {
        TAttemptEnd End = TAttemptEnd::Broken;
        CURLcode Code = CURLE_OK;
        long Status = 0;
        curl_off_t RetryAfter = 0;
        QString Error;
    };

    static size_t WriteBody(char *data, size_t size, size_t count, void *session);
    TAttempt RunAttempt(const QByteArray &address, const TTransferProgress &progress);
    bool WaitBeforeRetry(curl_off_t retryAfter, const TTransferProgress &progress);
    QString AttemptError(const TAttempt &attempt) const;

    THttpLimits FLimits;
    TCurlEasy FEasy;
    TCurlMulti FMulti;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
    bool FRunning = false;
    // The attempt under way.
    TPartFile *FPart = nullptr;
    qint64 FReceived = 0;
    bool FOverCap = false;
    bool FRefusedStatus = false;
    QString FWriteError;
};

size_t THttpFileTransfer::TSession::WriteBody(char *data, size_t size, size_t count, void *session)
{
    // No exception may cross libcurl's C code; a short count makes libcurl end the transfer.
    try {
        auto &self = *static_cast<TSession *>(session);
        const size_t length = size * count;
        long status = 0;
        curl_easy_getinfo(self.FEasy.get(), CURLINFO_RESPONSE_CODE, &status);
        // The body of a refusal is not wanted; the status says everything.
        if (!IsSuccessStatus(status)) {
            self.FRefusedStatus = true;
            return 0;
        }
        if (!WithinBodyCap(self.FReceived + qint64(length), self.FLimits)) {
            self.FOverCap = true;
            return 0;
        }
        self.FWriteError = self.FPart->Write(data, length);
        if (!self.FWriteError.isEmpty())
            return 0;
        self.FReceived += qint64(length);
        return length;
    } catch (...) {
        return 0;
    }
}

THttpFileTransfer::TSession::TAttempt THttpFileTransfer::TSession::RunAttempt(const QByteArray &address,
                                                                          const TTransferProgress &progress)
{
    TAttempt attempt;
    FReceived = 0;
    FOverCap = false;
    FRefusedStatus = false;
    FWriteError.clear();
    FErrorBuffer[0] = '\0';
    attempt.Error = FPart->Rewind();
    if (!attempt.Error.isEmpty())
        return attempt;
    CURL *easy = FEasy.get();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, FUserAgent.isEmpty() ? nullptr : FUserAgent.constData());
    TCurlMultiAttachment attachment(FMulti.get(), easy);
    if (!attachment.Attached()) {
        attempt.Error = QStringLiteral("Cannot start the transfer");
        return attempt;
    }
    for (;;) {
        int running = 0;
        const CURLMcode performed = curl_multi_perform(FMulti.get(), &running);
        if (performed != CURLM_OK) {
            attempt.Error = QString::fromUtf8(curl_multi_strerror(performed));
            return attempt;
        }
        int queued = 0;
        while (const CURLMsg *message = curl_multi_info_read(FMulti.get(), &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                attempt.End = TAttemptEnd::Finished;
                attempt.Code = message->data.result;
            }
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &attempt.Status);
        if (attempt.End == TAttemptEnd::Finished) {
            curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &attempt.RetryAfter);
            return attempt;
        }
        if (running == 0) {
            attempt.Error = QStringLiteral("The transfer ended without a result");
            return attempt;
        }
        curl_off_t expected = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        if (progress && !progress(FReceived, expected)) {
            attempt.End = TAttemptEnd::Stopped;
            return attempt;
        }
        curl_multi_poll(FMulti.get(), nullptr, 0, PollMilliseconds, nullptr);
    }
}

bool THttpFileTransfer::TSession::WaitBeforeRetry(curl_off_t retryAfter, const TTransferProgress &progress)
{
    const auto seconds = retryAfter > 0 ? std::min<curl_off_t>(retryAfter, MaxRetryWaitSeconds)
                                        : curl_off_t(DefaultRetryWaitSeconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        if (progress && !progress(0, -1))
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(WaitSlice, deadline - now));
    }
    return true;
}

QString THttpFileTransfer::TSession::AttemptError(const TAttempt &attempt) const
{
    if (!attempt.Error.isEmpty())
        return attempt.Error;
    if (FOverCap || attempt.Code == CURLE_FILESIZE_EXCEEDED)
        return QStringLiteral("The answer is larger than %1 bytes").arg(FLimits.MaxBodyBytes);
    if (!FWriteError.isEmpty())
        return FWriteError;
    // A refused connection reads best as the system's own word for it.
    long systemError = 0;
    curl_easy_getinfo(FEasy.get(), CURLINFO_OS_ERRNO, &systemError);
    if (attempt.Code == CURLE_COULDNT_CONNECT && systemError != 0)
        return SystemErrorText(int(systemError));
    if (FErrorBuffer[0] != '\0')
        return QString::fromUtf8(FErrorBuffer);
    return QString::fromUtf8(curl_easy_strerror(attempt.Code));
}

TTransferResult THttpFileTransfer::TSession::Fetch(const QString &url, const QString &fileName, bool overwrite)
{
    TTransferResult result;
    const auto failed = [&result](const QString &error) {
        result.Outcome = TTransferOutcome::Failed;
        result.Error = error;
        return result;
    };
    // A progress function that runs a nested event loop may land here again; libcurl must not
    // be entered twice with the same handles.
    if (FRunning)
        return failed(QString::fromUtf16(BusyText));
    if (!HasHttpScheme(url))
        return failed(QString::fromUtf16(SchemeText));
    if (!FEasy || !FMulti)
        return failed(QStringLiteral("The HTTP client could not be set up"));
    if (const QString error = DestinationError(fileName); !error.isEmpty())
        return failed(error);
    struct stat existing {};
    if (!overwrite && ::lstat(QFile::encodeName(fileName).constData(), &existing) == 0) {
        result.Outcome = TTransferOutcome::Exists;
        result.Error = QString::fromUtf16(ExistsText);
        return result;
    }
    TPartFile part;
    if (const QString error = part.Create(QFileInfo(fileName).path()); !error.isEmpty())
        return failed(error);

    FRunning = true;
    FPart = &part;
    struct TRunningReset {
        TSession &Session;
        ~TRunningReset()
        {
            Session.FRunning = false;
            Session.FPart = nullptr;
        }
    } reset{*this};
    // A copy, so that the progress function may replace itself while it runs.
    const TTransferProgress progress = FProgress;
    const QByteArray address = WireAddress(url);

    try {
        for (;;) {
            const TAttempt attempt = RunAttempt(address, progress);
            result.Status = attempt.Status;
            if (attempt.End == TAttemptEnd::Stopped) {
                result.Outcome = TTransferOutcome::Stopped;
                result.Error = QString::fromUtf16(StoppedText);
                return result;
            }
            const bool statusAnswer = attempt.End == TAttemptEnd::Finished && attempt.Status != 0
                && !IsSuccessStatus(attempt.Status) && (attempt.Code == CURLE_OK || FRefusedStatus);
            if (statusAnswer && IsRetryStatus(attempt.Status) && result.Retries < MaxTransferRetries) {
                if (!WaitBeforeRetry(attempt.RetryAfter, progress)) {
                    result.Outcome = TTransferOutcome::Stopped;
                    result.Error = QString::fromUtf16(StoppedText);
                    return result;
                }
                ++result.Retries;
                continue;
            }
            if (statusAnswer)
                return failed(QStringLiteral("HTTP status %1").arg(attempt.Status));
            if (attempt.End != TAttemptEnd::Finished || attempt.Code != CURLE_OK)
                return failed(AttemptError(attempt));
            if (FReceived == 0)
                return failed(QString::fromUtf16(EmptyText));
            break;
        }
    } catch (const std::exception &error) {
        return failed(QStringLiteral("The transfer broke off: ") + QString::fromLocal8Bit(error.what()));
    }

    if (const QString error = part.Finish(); !error.isEmpty())
        return failed(error);
    QString error;
    switch (part.MoveTo(fileName, overwrite, error)) {
    case TPartFile::TPlacement::Placed:
        result.Outcome = TTransferOutcome::Saved;
        break;
    case TPartFile::TPlacement::Exists:
        result.Outcome = TTransferOutcome::Exists;
        result.Error = QString::fromUtf16(ExistsText);
        break;
    case TPartFile::TPlacement::Failed:
        return failed(error);
    }
    return result;
}

THttpFileTransfer::THttpFileTransfer(const THttpLimits &limits) : FSession(std::make_unique<TSession>(limits)) {}

THttpFileTransfer::~THttpFileTransfer() = default;

void THttpFileTransfer::SetProgress(TTransferProgress progress)
{
    FSession->FProgress = std::move(progress);
}

void THttpFileTransfer::SetUserAgent(const QString &agent)
{
    FSession->FUserAgent = agent.toUtf8();
}

TTransferResult THttpFileTransfer::Fetch(const QString &url, const QString &fileName, bool overwrite)
{
    return FSession->Fetch(url, fileName, overwrite);
}

} // namespace quarn
