// Pixhaul saving one result page: 100 pictures of about 200 KB from the stand-in photo service
// on 127.0.0.1, saved with Overwrite on through the same download run the window uses, against
// the curl program fetching the same 100 addresses one after another over one connection. Both
// run in every iteration, so the ratio compares them under the same load.

#include "FakePhotoServer.h"
#include "PhotoSearch.h"
#include "PictureDownload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

constexpr int PagePhotos = 100;
constexpr int PictureKib = 200;
constexpr char16_t SampleKey[] = u"5c1e7a90b3d24f68a0e9c7b21d3f4a56";

// A download host that saves with Overwrite on and the filter off, and reports nowhere.
class TQuietHost : public pixhaul::TDownloadHost {
public:
    pixhaul::TResolutionFilter CurrentFilter() override { return {}; }
    bool OverwriteExisting() override { return true; }
    QString ApiKey() override { return QString::fromUtf16(SampleKey); }
    void SetStatus(const QString &) override {}
    void SetProgressMaximum(int) override {}
    void SetProgressPosition(int) override {}
    void SetProgressVisible(bool) override {}
    void WriteLog(quarn::TLogKind, const QString &) override {}
    void LogSeparator() override {}
    void ProcessEvents() override {}
};

// The stand-in service on its own thread for the benchmark's lifetime.
class TServiceThread {
public:
    explicit TServiceThread(const pixhaul::fake::TFakeServiceOptions &options) : FServer(options)
    {
        Failed = FServer.Bind() < 0;
        if (Failed)
            return;
        FThread = std::thread([this] { FServer.Serve(); });
        while (!FServer.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        qputenv(pixhaul::RestUrlVariable, FServer.RestUrl().toUtf8());
        qputenv(pixhaul::StaticUrlVariable, FServer.StaticUrl().toUtf8());
    }
    ~TServiceThread()
    {
        if (FThread.joinable()) {
            FServer.Stop();
            FThread.join();
        }
    }

    bool Failed = false;

private:
    pixhaul::fake::TFakePhotoServer FServer;
    std::thread FThread;
};

// A curl configuration that fetches every picture of the page into `folder`.
bool WriteCurlConfig(const QString &path, const QString &folder)
{
    const std::optional<pixhaul::TResultList> page =
        pixhaul::GetResultPage(QStringLiteral("wallpaper"), QString::fromUtf16(SampleKey), 1);
    if (!page)
        return false;
    QByteArray config = "fail\nsilent\n";
    int index = 0;
    for (const pugi::xml_node &photo : page->Photos.children("photo")) {
        const pixhaul::TPhotoDetail detail = pixhaul::ReadPhotoDetail(photo);
        config += "url = \"" + detail.URL.toUtf8() + "\"\n";
        config += "output = \"" + (folder + QStringLiteral("/curl-%1.jpg").arg(index++)).toUtf8() + "\"\n";
    }
    QFile file(path);
    return index == PagePhotos && file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
}

double SecondsOf(const std::function<bool()> &work, bool &ok)
{
    QElapsedTimer timer;
    timer.start();
    ok = work() && ok;
    return double(timer.nsecsElapsed()) / 1e9;
}

void PixhaulSavePageAgainstCurl(benchmark::State &state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("the curl program is not installed");
        return;
    }
    pixhaul::fake::TFakeServiceOptions options;
    options.Photos = PagePhotos;
    options.PictureKib = PictureKib;
    const TServiceThread service(options);
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("curl.config"));
    if (service.Failed || !folder.isValid() || !WriteCurlConfig(config, folder.path())) {
        state.SkipWithError("the stand-in service did not answer");
        return;
    }
    TQuietHost host;
    const QString output = folder.path() + QStringLiteral("/pixhaul/");
    const auto pixhaulRun = [&] {
        pixhaul::TPictureDownloader downloader(host);
        return downloader.DownloadPages(QStringLiteral("wallpaper"), 1, false, output) == pixhaul::TRunOutcome::Done
            && downloader.Tally().Saved == PagePhotos;
    };
    const auto curlRun = [&] { return QProcess::execute(curl, {QStringLiteral("-K"), config}) == 0; };
    // Every picture is encoded by the service on its first request; the timed runs meet
    // pictures that are ready, as a real service's are.
    bool ok = true;
    (void)SecondsOf(pixhaulRun, ok);

    double pixhaulSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        const double pixhaul = SecondsOf(pixhaulRun, ok);
        curlSeconds += SecondsOf(curlRun, ok);
        pixhaulSeconds += pixhaul;
        state.SetIterationTime(pixhaul);
    }
    if (!ok) {
        state.SkipWithError("a run did not save every picture");
        return;
    }
    const double runs = double(state.iterations());
    state.counters["pixhaul_ms_per_picture"] = pixhaulSeconds / runs / PagePhotos * 1000;
    state.counters["curl_ms_per_picture"] = curlSeconds / runs / PagePhotos * 1000;
    state.counters["pixhaul_to_curl"] = pixhaulSeconds / curlSeconds;
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(output).entryInfoList(QDir::Files))
        bytes += file.size();
    state.counters["picture_kib"] = double(bytes) / PagePhotos / 1024;
}

} // namespace

BENCHMARK(PixhaulSavePageAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
