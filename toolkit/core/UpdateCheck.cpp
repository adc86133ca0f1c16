#include "UpdateCheck.h"

#include "CurlHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace quarn {

struct TUpdateFindings {
    TUpdateResult Result;
    // A check only: the address of the new version's file, the page that named it, and the
    // name the page asks to save it under (not yet checked for safety).
    QString DownloadAddress, DownloadPage, DownloadName;
};

namespace {

// ---- The page's tags ----

struct TTagField {
    const char16_t *Name;
    QString TVersionTags::*Field;
};

constexpr TTagField TagFields[] = {
    {u"QuarnAuthor", &TVersionTags::Author},
    {u"QuarnEmail", &TVersionTags::Email},
    {u"QuarnClientSideName", &TVersionTags::ClientSideName},
    {u"QuarnDownload", &TVersionTags::Download},
    {u"QuarnProduct", &TVersionTags::Product},
    {u"QuarnRedirection", &TVersionTags::Redirection},
    {u"QuarnRunParameters", &TVersionTags::RunParameters},
    {u"QuarnVersion", &TVersionTags::Version},
};

struct TEntity {
    QStringView Text;
    QChar Character;
};

constexpr TEntity NamedEntities[] = {
    {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''},
};

// The longest numeric character reference decoded, "&#x10FFFF;" or "&#1114111;".
constexpr qsizetype LongestNumericEntity = 10;

bool IsAsciiDigit(QChar c, bool hexadecimal)
{
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9')
        return true;
    return hexadecimal && ((code >= u'a' && code <= u'f') || (code >= u'A' && code <= u'F'));
}

// `text` with the named entities of XML and numeric character references decoded; anything
// else that starts with '&' stays as it is.
QString DecodeEntities(QStringView text)
{
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] != u'&') {
            decoded += text[at++];
            continue;
        }
        const QStringView rest = text.mid(at);
        const auto named = std::find_if(std::begin(NamedEntities), std::end(NamedEntities),
                                        [rest](const TEntity &entity) { return rest.startsWith(entity.Text); });
        if (named != std::end(NamedEntities)) {
            decoded += named->Character;
            at += named->Text.size();
            continue;
        }
        // Only the first few characters are looked at, so a value full of '&' stays linear.
        const qsizetype end = rest.left(LongestNumericEntity + 1).indexOf(u';');
        if (rest.startsWith(u"&#") && end > 2 && end <= LongestNumericEntity) {
            const bool hexadecimal = rest[2] == u'x' || rest[2] == u'X';
            const QStringView digits = rest.mid(hexadecimal ? 3 : 2, end - (hexadecimal ? 3 : 2));
            bool ok = false;
            const uint code = digits.toUInt(&ok, hexadecimal ? 16 : 10);
            // Digits only: toUInt alone would also take a sign or blanks.
            const bool plain = std::all_of(digits.begin(), digits.end(),
                                           [hexadecimal](QChar c) { return IsAsciiDigit(c, hexadecimal); });
            if (ok && plain && code != 0 && code <= 0x10FFFF && !QChar::isSurrogate(code)) {
                const char32_t character = code;
                decoded += QString::fromUcs4(&character, 1);
                at += end + 1;
                continue;
            }
        }
        decoded += text[at++];
    }
    return decoded;
}

// ---- Versions ----

// One field of a version: a number (its digits without leading zeros), or text.
struct TVersionField {
    bool Numeric = true;
    QStringView Text;
};

TVersionField VersionField(const QList<QStringView> &fields, qsizetype index)
{
    if (index >= fields.size())
        return {};
    const QStringView field = fields[index].trimmed();
    const bool numeric = std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!numeric)
        return {false, field};
    qsizetype firstSignificant = 0;
    while (firstSignificant < field.size() && field[firstSignificant] == u'0')
        ++firstSignificant;
    return {true, field.mid(firstSignificant)};
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Numbers of any length compare by their count of digits first, then digit by digit.
int CompareFields(const TVersionField &a, const TVersionField &b)
{
    if (a.Numeric != b.Numeric)
        return a.Numeric ? -1 : 1;
    if (a.Numeric && a.Text.size() != b.Text.size())
        return a.Text.size() < b.Text.size() ? -1 : 1;
    return Sign(a.Text.compare(b.Text));
}

// ---- Addresses ----

struct TCurlUrlDeleter {
    void operator()(CURLU *handle) const { curl_url_cleanup(handle); }
};
struct TCurlTextDeleter {
    void operator()(char *text) const { curl_free(text); }
};
using TCurlText = std::unique_ptr<char, TCurlTextDeleter>;

struct TAddressParts {
    QString Scheme, Host;
};

// The scheme (lower case) and host of `url` as libcurl reads the address it is given.
std::optional<TAddressParts> AddressParts(const QString &url)
{
    const std::unique_ptr<CURLU, TCurlUrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, WireAddress(url).constData(), 0) != CURLUE_OK)
        return std::nullopt;
    char *scheme = nullptr;
    char *host = nullptr;
    const bool haveScheme = curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    const TCurlText schemeOwner(scheme);
    const bool haveHost = curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const TCurlText hostOwner(host);
    if (!haveScheme || !haveHost)
        return std::nullopt;
    return TAddressParts{QString::fromUtf8(scheme).toLower(), QString::fromUtf8(host)};
}

constexpr QStringView SecureScheme = u"https";
constexpr QStringView PlainScheme = u"http";
// The hosts plain http may reach: this machine, where a test serves its stand-in page.
constexpr QStringView PlainHttpHosts[] = {u"127.0.0.1", u"localhost"};

bool IsSecureAddress(const QString &url)
{
    const std::optional<TAddressParts> parts = AddressParts(url);
    return parts && parts->Scheme == SecureScheme;
}

// Why `url` may not be fetched after `previous` (empty for the first address), or empty text
// when it may: it must be allowed in itself, and an https address leads only to https ones.
QString AddressRefusal(const QString &url, const QString &previous)
{
    if (!IsAllowedUpdateAddress(url))
        return QStringLiteral("The address is not allowed: ") + url;
    if (!previous.isEmpty() && IsSecureAddress(previous) && !IsSecureAddress(url))
        return QStringLiteral("The address leaves https: ") + url;
    return {};
}

// `reference` (absolute, or relative to `base`) as an absolute address.
QString ResolveAddress(const QString &base, const QString &reference)
{
    return QUrl(base).resolved(QUrl(reference)).toString(QUrl::FullyEncoded);
}

// The last part of the path of `url`, percent-decoded; an encoded '/' stays inside the part,
// so that SafeUpdateFileName can refuse it.
QString LastPathPart(const QString &url)
{
    const QString path = QUrl(url).path(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(path.section(u'/', -1).toUtf8());
}

// ---- Fetching ----

// A poll never waits longer than this, so a stop request is seen within this time.
constexpr int PollMilliseconds = 50;

// The loopback addresses are reached directly, never through a proxy of the environment.
constexpr char DirectHosts[] = "127.0.0.1,localhost";

constexpr char16_t StoppedText[] = u"Stopped";

bool IsSuccessStatus(long status)
{
    return status >= 200 && status < 300;
}

bool IsRedirectStatus(long status)
{
    return status >= 300 && status < 400;
}

QString SystemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Where a body goes: into memory (a page) or into a file (an update), and what happened on the
// way. The write callback reaches it through its user pointer.
struct TBodySink {
    CURL *Handle = nullptr;
    const THttpLimits *Limits = nullptr;
    QByteArray *Memory = nullptr;
    QFile *File = nullptr;
    qint64 Received = 0;
    bool OverCap = false;
    QString WriteError;
};

size_t WriteBody(char *data, size_t size, size_t count, void *target)
{
    // No exception may cross libcurl's C code; a short count makes libcurl end the transfer.
    try {
        auto &sink = *static_cast<TBodySink *>(target);
        const size_t length = size * count;
        long status = 0;
        curl_easy_getinfo(sink.Handle, CURLINFO_RESPONSE_CODE, &status);
        // The body of a redirect is of no use; the next address is followed instead.
        if (IsRedirectStatus(status))
            return length;
        // The body of a refusal is not wanted; the status says everything.
        if (!IsSuccessStatus(status))
            return 0;
        if (!WithinBodyCap(sink.Received + qint64(length), *sink.Limits)) {
            sink.OverCap = true;
            return 0;
        }
        if (sink.Memory != nullptr) {
            sink.Memory->append(data, qsizetype(length));
        } else if (sink.File->write(data, qint64(length)) != qint64(length)) {
            sink.WriteError = QStringLiteral("Cannot write the file: ") + sink.File->errorString();
            return 0;
        }
        sink.Received += qint64(length);
        return length;
    } catch (...) {
        return 0;
    }
}

enum class TTransferEnd { Finished, Stopped, Broken };

// Runs the transfer of `easy` until it ends or `stop` is set. `code` is libcurl's result of a
// finished transfer.
TTransferEnd RunTransfer(CURLM *multi, CURL *easy, const std::atomic<bool> &stop, CURLcode &code)
{
    const TCurlMultiAttachment attachment(multi, easy);
    if (!attachment.Attached())
        return TTransferEnd::Broken;
    for (;;) {
        if (stop)
            return TTransferEnd::Stopped;
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            return TTransferEnd::Broken;
        int queued = 0;
        while (const CURLMsg *message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                code = message->data.result;
                return TTransferEnd::Finished;
            }
        if (running == 0)
            return TTransferEnd::Broken;
        curl_multi_poll(multi, nullptr, 0, PollMilliseconds, nullptr);
    }
}

// What the fetches of one job of the checker share.
struct TJobRules {
    TUpdateLimits Limits;
    // A PEM file of trusted authorities instead of the system's; empty for the system's.
    QByteArray CertificateAuthorities;
    // Set when the checker goes; a fetch then ends within PollMilliseconds.
    const std::atomic<bool> *Stop = nullptr;
};

TJobRules JobRules(const TUpdateLimits &limits, const QString &certificateAuthorities, const std::atomic<bool> &stop)
{
    return {limits, QFile::encodeName(certificateAuthorities), &stop};
}

// Fetches `url` into `sink` within `limits` (and, when `totalSeconds` is above 0, within that
// time), following redirects by hand so that every address on the way passes AddressRefusal
// against the one before it (`previous` for the first). `finalUrl` receives the address that
// gave the body. Returns an error text, empty on success; an empty body is not an error here.
QString FetchAddress(const QString &url, const QString &previous, const THttpLimits &limits, long totalSeconds,
                     const TJobRules &rules, TBodySink &sink, QString &finalUrl)
{
    InitCurlOnce();
    const TCurlEasy easyHandle(curl_easy_init());
    const TCurlMulti multiHandle(curl_multi_init());
    if (!easyHandle || !multiHandle)
        return QStringLiteral("The HTTP client could not be set up");
    CURL *easy = easyHandle.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    sink.Handle = easy;
    sink.Limits = &limits;
    ApplyHttpLimits(easy, limits);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!rules.CertificateAuthorities.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, rules.CertificateAuthorities.constData());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, std::max(totalSeconds, 0L));
    curl_easy_setopt(easy, CURLOPT_NOPROXY, DirectHosts);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, DownloadUserAgent);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);

    QString address = url;
    QString before = previous;
    for (long redirects = 0;; ++redirects) {
        if (const QString refusal = AddressRefusal(address, before); !refusal.isEmpty())
            return refusal;
        const QByteArray wire = WireAddress(address);
        curl_easy_setopt(easy, CURLOPT_URL, wire.constData());
        errorBuffer[0] = '\0';
        CURLcode code = CURLE_OK;
        switch (RunTransfer(multiHandle.get(), easy, *rules.Stop, code)) {
        case TTransferEnd::Stopped:
            return QString::fromUtf16(StoppedText);
        case TTransferEnd::Broken:
            return QStringLiteral("The transfer ended without a result");
        case TTransferEnd::Finished:
            break;
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (code == CURLE_OK && IsRedirectStatus(status)) {
            char *location = nullptr;
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
            if (location == nullptr)
                return QStringLiteral("HTTP status %1").arg(status);
            if (redirects >= MaxHttpRedirects)
                return QStringLiteral("More than %1 redirects").arg(MaxHttpRedirects);
            before = address;
            address = QString::fromUtf8(location);
            continue;
        }
        if (status != 0 && !IsSuccessStatus(status))
            return QStringLiteral("HTTP status %1").arg(status);
        if (sink.OverCap || code == CURLE_FILESIZE_EXCEEDED)
            return QStringLiteral("The answer is larger than %1 bytes").arg(limits.MaxBodyBytes);
        if (!sink.WriteError.isEmpty())
            return sink.WriteError;
        if (code != CURLE_OK)
            return errorBuffer[0] != '\0' ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        finalUrl = address;
        return {};
    }
}

// Fetches a page into `page`; see FetchAddress.
QString FetchPage(const QString &url, const QString &previous, const TJobRules &rules, QByteArray &page,
                  QString &finalUrl)
{
    page.clear();
    TBodySink sink;
    sink.Memory = &page;
    return FetchAddress(url, previous, rules.Limits.Page, rules.Limits.PageSeconds, rules, sink, finalUrl);
}

} // namespace

// ---- Free routines ----

TVersionTags ReadVersionTags(const QByteArray &page)
{
    const QString text = QString::fromUtf8(page);
    TVersionTags tags;
    for (const TTagField &tag : TagFields) {
        const QString name = QString::fromUtf16(tag.Name);
        const QString opening = u'<' + name + u'>';
        const QString closing = QStringLiteral("</") + name + u'>';
        const qsizetype start = text.indexOf(opening);
        if (start < 0)
            continue;
        const qsizetype valueStart = start + opening.size();
        const qsizetype end = text.indexOf(closing, valueStart);
        if (end < 0)
            continue;
        tags.*tag.Field = DecodeEntities(QStringView(text).mid(valueStart, end - valueStart)).trimmed();
    }
    return tags;
}

int CompareVersions(const QString &a, const QString &b)
{
    const QList<QStringView> fieldsA = QStringView(a).split(u'.');
    const QList<QStringView> fieldsB = QStringView(b).split(u'.');
    const qsizetype count = std::max(fieldsA.size(), fieldsB.size());
    for (qsizetype index = 0; index < count; ++index)
        if (const int order = CompareFields(VersionField(fieldsA, index), VersionField(fieldsB, index)); order != 0)
            return order;
    return 0;
}

// The longest file name, in bytes, that Linux file systems take.
constexpr qsizetype MaxFileNameBytes = 255;

QString SafeUpdateFileName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u".." || !QStringView(name).isValidUtf16())
        return {};
    for (const QChar character : name) {
        const QChar::Category category = character.category();
        if (character == u'/' || character == u'\\' || category == QChar::Other_Control
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return {};
    }
    if (name.toUtf8().size() > MaxFileNameBytes)
        return {};
    return name;
}

bool IsAllowedUpdateAddress(const QString &url)
{
    // Blanks, control characters and backslashes are read differently by different parsers;
    // an address holding one is refused rather than guessed at.
    const bool plain = std::all_of(url.begin(), url.end(), [](QChar c) { return c > u' ' && c != u'\\' && c != QChar(0x7F); });
    if (url.isEmpty() || !plain)
        return false;
    const std::optional<TAddressParts> parts = AddressParts(url);
    if (!parts || parts->Host.isEmpty())
        return false;
    if (parts->Scheme == SecureScheme)
        return true;
    return parts->Scheme == PlainScheme
        && std::any_of(std::begin(PlainHttpHosts), std::end(PlainHttpHosts), [&parts](QStringView host) {
               return parts->Host.compare(host, Qt::CaseInsensitive) == 0;
           });
}

// ---- The checker's jobs ----

namespace {

TUpdateFindings CheckPage(const QString &productPage, const QString &currentVersion,
                                    const QString &product, const TJobRules &rules)
{
    TUpdateFindings findings;
    TUpdateResult &result = findings.Result;
    result.CurrentVersion = currentVersion;
    const auto failed = [&findings](const QString &error) {
        findings.Result.Outcome = TUpdateOutcome::Error;
        findings.Result.Error = error;
        return findings;
    };
    if (productPage.isEmpty())
        return failed(QStringLiteral("No product page address"));
    QByteArray page;
    QString pageAddress;
    if (const QString error = FetchPage(productPage, {}, rules, page, pageAddress); !error.isEmpty())
        return failed(error);
    TVersionTags tags = ReadVersionTags(page);
    if (!tags.Redirection.isEmpty()) {
        const QString next = ResolveAddress(pageAddress, tags.Redirection);
        if (const QString error = FetchPage(next, pageAddress, rules, page, pageAddress); !error.isEmpty())
            return failed(error);
        tags = ReadVersionTags(page);
    }
    if (!tags.Product.isEmpty() && tags.Product != product)
        return failed(QStringLiteral("The page is for another product: ") + tags.Product);
    if (tags.Version.isEmpty())
        return failed(QStringLiteral("The page holds no version"));
    result.NewVersion = tags.Version;
    result.Outcome = CompareVersions(tags.Version, currentVersion) > 0 ? TUpdateOutcome::UpdateAvailable
                                                                       : TUpdateOutcome::NoUpdate;
    if (!tags.Download.isEmpty()) {
        findings.DownloadAddress = ResolveAddress(pageAddress, tags.Download);
        findings.DownloadPage = pageAddress;
        findings.DownloadName =
            tags.ClientSideName.isEmpty() ? LastPathPart(findings.DownloadAddress) : tags.ClientSideName;
    }
    return findings;
}


TUpdateFindings DownloadUpdate(const TUpdateFindings &job, const QString &updatesFolder, bool updateFound,
                               const TJobRules &rules)
{
    TUpdateFindings findings;
    TUpdateResult &result = findings.Result;
    result.CurrentVersion = job.Result.CurrentVersion;
    result.NewVersion = job.Result.NewVersion;
    result.Outcome = TUpdateOutcome::Error;
    const auto failed = [&findings](const QString &error) {
        findings.Result.Error = error;
        return findings;
    };
    // Everything that needs no network or disk is settled first.
    if (!updateFound)
        return failed(QStringLiteral("No update was found to download"));
    if (job.DownloadAddress.isEmpty())
        return failed(QStringLiteral("The page names no file to download"));
    const QString name = SafeUpdateFileName(job.DownloadName);
    if (name.isEmpty())
        return failed(QStringLiteral("The update's file name is not safe"));
    if (const QString refusal = AddressRefusal(job.DownloadAddress, job.DownloadPage); !refusal.isEmpty())
        return failed(refusal);
    if (updatesFolder.isEmpty())
        return failed(QStringLiteral("No folder for updates"));
    if (!QFileInfo(updatesFolder).isDir() && !QDir().mkdir(updatesFolder))
        return failed(QStringLiteral("Cannot create the folder ") + updatesFolder);

    const QDir folder(updatesFolder);
    const QString target = folder.absoluteFilePath(name);
    // The short temporary name fits whatever the length of the final one; the leading dot keeps
    // it out of ordinary listings. It is removed on every way out unless renamed into place.
    QTemporaryFile part(folder.absoluteFilePath(QStringLiteral(".update-XXXXXX")));
    if (!part.open())
        return failed(QStringLiteral("Cannot create a temporary file in ") + updatesFolder + QStringLiteral(": ")
                      + part.errorString());
    // A downloaded file is for the user to look at, never to be run from here.
    if (!part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(QStringLiteral("Cannot set the permissions of the file: ") + part.errorString());
    TBodySink sink;
    sink.File = &part;
    QString finalUrl;
    if (const QString error = FetchAddress(job.DownloadAddress, job.DownloadPage, rules.Limits.File, 0, rules, sink, finalUrl);
        !error.isEmpty())
        return failed(error);
    if (sink.Received == 0)
        return failed(QStringLiteral("The answer is empty"));
    // The bytes reach the disk before the rename, so a crash right after it cannot leave an
    // empty file under the final name.
    if (!part.flush() || ::fdatasync(part.handle()) != 0)
        return failed(QStringLiteral("Cannot write the file: ") + SystemErrorText(errno));
    if (::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return failed(QStringLiteral("Cannot save ") + target + QStringLiteral(": ") + SystemErrorText(errno));
    part.setAutoRemove(false);
    result.Outcome = TUpdateOutcome::Downloaded;
    result.FilePath = target;
    return findings;
}

} // namespace

// ---- The checker ----

TUpdateChecker::TUpdateChecker(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<quarn::TUpdateResult>();
}

TUpdateChecker::~TUpdateChecker()
{
    FStop = true;
    if (FWorker.joinable())
        FWorker.join();
}

void TUpdateChecker::Start(TJob job, std::function<TUpdateFindings()> work)
{
    FRunning = true;
    if (FWorker.joinable())
        FWorker.join();
    // The worker's last act is to post its findings to this object. The destructor joins the
    // worker before QObject's destructor drops the posted events, so a report never reaches a
    // destroyed checker.
    try {
        FWorker = std::thread([this, job, work = std::move(work)] {
            TUpdateFindings findings;
            try {
                findings = work();
            } catch (const std::exception &error) {
                findings.Result.Outcome = TUpdateOutcome::Error;
                findings.Result.Error = QString::fromLocal8Bit(error.what());
            } catch (...) {
                findings.Result.Outcome = TUpdateOutcome::Error;
                findings.Result.Error = QStringLiteral("The update check failed");
            }
            QMetaObject::invokeMethod(
                this, [this, job, findings] { Report(job, findings); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error &error) {
        // No thread could be started: the failure is reported the same way, queued.
        TUpdateFindings findings;
        findings.Result.Error = QString::fromLocal8Bit(error.what());
        QMetaObject::invokeMethod(
            this, [this, job, findings] { Report(job, findings); }, Qt::QueuedConnection);
    }
}

void TUpdateChecker::Report(TJob job, const TUpdateFindings &findings)
{
    if (FWorker.joinable())
        FWorker.join();
    FRunning = false;
    if (job == TJob::Check) {
        FLastCheck = findings.Result;
        FDownloadAddress = findings.DownloadAddress;
        FDownloadPage = findings.DownloadPage;
        FDownloadName = findings.DownloadName;
        emit Checked(findings.Result);
    } else {
        emit Downloaded(findings.Result);
    }
}

void TUpdateChecker::Check(const QString &productPage, const QString &currentVersion)
{
    if (FRunning)
        return;
    Start(TJob::Check, [productPage, currentVersion, product = FProduct, rules = JobRules(FLimits, FCertificateAuthorities, FStop)] {
        return CheckPage(productPage, currentVersion, product, rules);
    });
}

void TUpdateChecker::Download(const QString &updatesFolder)
{
    if (FRunning)
        return;
    TUpdateFindings job;
    job.Result = FLastCheck;
    job.DownloadAddress = FDownloadAddress;
    job.DownloadPage = FDownloadPage;
    job.DownloadName = FDownloadName;
    const bool updateFound = FLastCheck.Outcome == TUpdateOutcome::UpdateAvailable;
    Start(TJob::Download, [job, updatesFolder, updateFound, rules = JobRules(FLimits, FCertificateAuthorities, FStop)] {
        return DownloadUpdate(job, updatesFolder, updateFound, rules);
    });
}

} // namespace quarn
