#pragma once

// The stand-in photo service on 127.0.0.1: the search method of the REST interface under
// "/services/rest/" and the pictures under "/farm<N>/", with switches that make it fail on
// purpose.

#include "FakePhotoSet.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace httplib {
class Server;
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

private:
    void Route();

    TFakeServiceOptions FOptions;
    std::vector<TFakePhoto> FPhotos;
    std::unique_ptr<httplib::Server> FServer;
    int FPort = -1;
};

} // namespace pixhaul::fake
