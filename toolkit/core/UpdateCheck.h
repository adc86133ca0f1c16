#pragma once

// The update check: reads the version tags of a product page, compares the version found with
// the running one, and downloads the new version's file into an updates folder. The network
// work runs on a worker thread; results arrive as queued signals on the checker's thread.
//
// The product page is an HTML or text page that holds, anywhere in its text, tags such as
//
//     <QuarnVersion>1.8.0.0</QuarnVersion>
//     <QuarnDownload>files/Scalewise-1.8.0.0.tar.gz</QuarnDownload>
//
// Tag names are case-sensitive; the value is the text between the opening and the closing tag,
// with the entities &amp; &lt; &gt; &quot; &apos; and &#N; / &#xN; decoded and blanks trimmed
// at both ends; the first complete pair of each name counts. The tags:
//
//   QuarnVersion         the newest version, fields separated by '.' (see CompareVersions)
//   QuarnDownload        the address of the new version's file, absolute or relative to the page
//   QuarnClientSideName  the file name to save under; without it, the last part of the path of
//                        the download address (percent-decoded)
//   QuarnProduct         when present, must name the product the checker was set up for
//   QuarnRedirection     when present, the address of another page whose tags are used
//                        instead; it is followed once (a redirection on that page is ignored)
//   QuarnAuthor, QuarnEmail, QuarnRunParameters
//                        read and kept, nothing more: a downloaded file is never run
//
// Every address used (the page, its HTTP redirects, QuarnRedirection, QuarnDownload) must pass
// IsAllowedUpdateAddress, and an address reached from an https address must be https as well.
// Certificates are checked. The downloaded file is written under a temporary name in the
// updates folder, readable and writable by the user alone, and renamed into place when it is
// complete; it is never made executable.

#include "HttpDownload.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace quarn {

struct TVersionTags {
    QString Author, Email, ClientSideName, Download, Product, Redirection, RunParameters, Version;
};

// The tags of a product page as described above; a tag that is absent is empty.
TVersionTags ReadVersionTags(const QByteArray &page);

// <0, 0, >0 as `a` is older than, the same as or newer than `b`. Versions are split at '.'; a
// field of digits compares as a number ("1.10" > "1.9", "1.07" == "1.7"), a missing or empty
// field counts as 0 ("1.7.0.0" == "1.7"), and a field that is not a number sorts after every
// number, two such fields comparing as text. Blanks around a field are ignored.
int CompareVersions(const QString &a, const QString &b);

// The base name a downloaded update is saved under: `name` itself, or empty when it is unsafe
// ("", ".", "..", holds "/" or "\\", a control character, a line or paragraph separator or a
// broken surrogate pair, or is longer than 255 bytes in UTF-8).
QString SafeUpdateFileName(const QString &name);

// Whether an address may be used by the update check: https to any host, or plain http to
// 127.0.0.1 or localhost only. The address is read by libcurl's own parser, so the check sees
// the host that a fetch would reach.
bool IsAllowedUpdateAddress(const QString &url);

// The product name the checker expects in QuarnProduct unless told otherwise.
inline constexpr char16_t DefaultUpdateProduct[] = u"Scalewise";

// The limits of the update check's fetches. A whole page fetch is bounded in time as well, so a
// server that drips bytes cannot keep a check running; a file fetch only by its stall limit and
// its cap, since a large update over a slow line may take long.
struct TUpdateLimits {
    THttpLimits Page{20, 30, qint64(4) << 20};
    THttpLimits File{30, 60, qint64(1) << 30};
    long PageSeconds = 120;
};

enum class TUpdateOutcome { UpdateAvailable, NoUpdate, Error, Downloaded };

struct TUpdateResult {
    TUpdateOutcome Outcome = TUpdateOutcome::Error;
    QString CurrentVersion, NewVersion;
    QString FilePath;   // Downloaded: the saved file
    QString Error;      // a short reason, for tests and logs
};

// What a job of the checker's worker found; defined with the checker's code.
struct TUpdateFindings;

// Runs the check on a worker thread and reports on the checker's own thread (queued), also for
// a failure found before any network use. One check or download at a time: a call made while
// one runs is ignored, and its result is the one reported.
class TUpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit TUpdateChecker(QObject *parent = nullptr);
    ~TUpdateChecker() override; // stops a running check and waits for the worker
    TUpdateChecker(const TUpdateChecker &) = delete;
    TUpdateChecker &operator=(const TUpdateChecker &) = delete;

    // Reads `productPage`, compares its QuarnVersion with `currentVersion`; emits Checked with
    // UpdateAvailable (QuarnVersion is newer) / NoUpdate / Error. An empty productPage is an
    // Error at once (no network).
    void Check(const QString &productPage, const QString &currentVersion);
    // Downloads the new version's file named by the last Check into `updatesFolder` (created,
    // one level), under SafeUpdateFileName(...) via a temporary name and a rename; an existing
    // file there is replaced. Emits Downloaded with Outcome Downloaded, or Error (also when the
    // last Check found no update). An unsafe name is refused before any network use.
    void Download(const QString &updatesFolder);
    bool IsRunning() const { return FRunning; }

    // The product QuarnProduct must name when present; DefaultUpdateProduct unless set.
    void SetProductName(const QString &product) { FProduct = product; }
    // The limits of the following checks and downloads.
    void SetLimits(const TUpdateLimits &limits) { FLimits = limits; }
    // A PEM file of the certificate authorities trusted instead of the system's (a test's own
    // server); empty, as by default: the system's.
    void SetCertificateAuthorities(const QString &pemFile) { FCertificateAuthorities = pemFile; }

signals:
    void Checked(const quarn::TUpdateResult &result);
    void Downloaded(const quarn::TUpdateResult &result);

private:
    enum class TJob { Check, Download };
    // Runs `work` on the worker thread; its findings are reported on this object's thread.
    void Start(TJob job, std::function<TUpdateFindings()> work);
    void Report(TJob job, const TUpdateFindings &findings);

    QString FProduct = QString::fromUtf16(DefaultUpdateProduct);
    TUpdateLimits FLimits;
    QString FCertificateAuthorities;
    bool FRunning = false;
    // What the last check found, for Download; touched on this object's thread only.
    TUpdateResult FLastCheck;
    QString FDownloadAddress, FDownloadPage, FDownloadName;
    // Set by the destructor; the worker's fetches end soon after.
    std::atomic<bool> FStop{false};
    std::thread FWorker;
};

} // namespace quarn

Q_DECLARE_METATYPE(quarn::TUpdateResult)
