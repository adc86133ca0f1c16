#pragma once

// The stand-in photo service on 127.0.0.1: the search method of the REST interface under
// "/services/rest/" and the pictures under "/farm<N>/", with switches that make it fail, stall
// or redirect on purpose. A full-size picture is anything that is not a thumbnail ("_m.jpg").

#include "FakePhotoSet.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace pixhaul::fake {

struct TFakeServiceOptions {
    int Port = 0; // 0: any free port
    unsigned Seed = 1;
    int Photos = 250;
    QString FailStat;     // not empty: every search answers with this stat
    bool Garbage = false; // searches answer with text that is not XML
    int SlowMilliseconds = 0;
    bool DropConnection = false; // searches break off in the middle of the answer
    int PictureStatus = 0;       // not 0: pictures (not thumbnails) answer with this status
    int SlowPictureMilliseconds = 0; // not 0: full-size pictures come in 1 KiB pieces, each followed by this pause
    bool ThrottleOnce = false;       // the first request for each full-size picture answers 429
    bool RedirectPictures = false;   // picture addresses lead through "/moved", which redirects
    bool DropPictures = false;       // full-size pictures break off after half their length
    int PictureKib = 0;              // not 0: full-size pictures padded to about this many KiB
    int SearchStatus = 0;            // not 0: searches answer with this status and an error page
    int FailFromPage = 0;            // not 0: only searches for this result page and later fail so
    int HugeAnswerMib = 0;           // not 0: searches answer with XML of this many MiB
    bool HugeAnswerUnannounced = false; // the huge answer comes without its length
    bool SilentPictures = false;     // full-size picture requests are read and never answered
};

// Reads the switches of the command line (without the program name). An unknown switch or a
// bad value gives none and an error text.
std::optional<TFakeServiceOptions> ParseServiceOptions(const QStringList &arguments, QString &error);
// The usage text listing the switches.
QString ServiceUsage();

class TFakePhotoServer {
public:
    explicit TFakePhotoServer(const TFakeServiceOptions &options);
    ~TFakePhotoServer();
    TFakePhotoServer(const TFakePhotoServer &) = delete;
    TFakePhotoServer &operator=(const TFakePhotoServer &) = delete;

    // Binds to 127.0.0.1; the port, or -1 when binding failed.
    int Bind();
    // Serves until Stop; blocks.
    void Serve();
    void Stop();
    bool IsRunning() const;

    QString BaseUrl() const;
    QString RestUrl() const { return BaseUrl() + QStringLiteral("/services/rest/"); }
    QString StaticUrl() const { return BaseUrl() + QStringLiteral("/farm{farm}"); }
    const std::vector<TFakePhoto> &Photos() const { return FPhotos; }
    // How many pictures were encoded so far; each is encoded once and then served from memory.
    int EncodedPictures() const;
    // How many bytes of huge answers the clients took so far.
    qint64 HugeAnswerBytesSent() const { return FHugeBytesSent; }

private:
    void Route();
    // The bytes of the picture at `path`, encoded (and padded) on the first request.
    QByteArray PictureBytes(const QString &path, const TPictureRequest &picture, bool thumbnail);
    // Answers a search with the status of --search-status when it applies to its page.
    bool AnswerSearchWithStatus(const httplib::Request &request, httplib::Response &response);
    // Answers a search with the huge answer of --huge-answer or --huge-unannounced.
    bool AnswerHugeSearch(httplib::Response &response);
    // Holds a request without an answer until the service stops.
    void HoldUntilStopping();
    // Whether this request for `path` is the first one, under --throttle-once.
    bool FirstRequest(const QString &path);

    TFakeServiceOptions FOptions;
    std::vector<TFakePhoto> FPhotos;
    std::unique_ptr<httplib::Server> FServer;
    int FPort = -1;
    // A picture's bytes, made by the first request that needs them.
    struct TCachedPicture {
        std::once_flag Encoded;
        QByteArray Bytes;
    };
    // The server's threads share the picture cache and the throttle's record.
    std::mutex FMutex;
    std::map<QString, std::shared_ptr<TCachedPicture>> FPictures;
    std::set<QString> FRequested;
    std::atomic<int> FEncodings{0};
    std::atomic<qint64> FHugeBytesSent{0};
    // Set by Stop, so that requests held without an answer end and the server can stop.
    std::atomic<bool> FStopping{false};
};

} // namespace pixhaul::fake
