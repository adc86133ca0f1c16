// Sortlane's repeated gesture: a category shortcut pressed on the real window until the next
// picture is on screen, for 24-megapixel JPEG photos in a folder of 20,000 pictures; the
// preview of one such photo with each resampler quality; and the "Sort by size" scan of a folder
// of 200 12-megapixel photos, decoding ahead and one by one.
//
// The folder holds one photo under 20,000 names (hard links), so it takes the disk space of one.
// The window runs offscreen with its settings folder in a temporary folder.

#include "BenchSupport.h"
#include "JpegCodec.h"
#include "PictureLoading.h"
#include "PictureBox.h"
#include "PreviewLoader.h"
#include "ProgramFlavour.h"
#include "QuarnFileList.h"
#include "SmallPictures.h"
#include "SortlaneWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using bench::PhotoLikePicture;
using bench::TApplicationScope;

namespace {

constexpr int PhotoWidth = 6000;
constexpr int PhotoHeight = 4000;
constexpr int PhotoCount = 20000;



// The settings folder, the photo folder and its names, made once.
class TPhotoFolder {
public:
    TPhotoFolder()
    {
        qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
        const QByteArray photo = quarn::EncodeJpeg(PhotoLikePicture(PhotoWidth, PhotoHeight), 90).Data;
        FPhotoBytes = photo.size();
        const QString original = FStore.filePath(QStringLiteral("photo.jpg"));
        QFile file(original);
        Failed = photo.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size();
        file.close();
        for (int index = 0; index < PhotoCount && !Failed; ++index)
            Failed = !AddName(index);
    }

    QString Path() const { return FFolder.path(); }
    QString Photo() const { return FStore.filePath(QStringLiteral("photo.jpg")); }
    qint64 PhotoBytes() const { return FPhotoBytes; }

    // Puts the names that earlier runs filed away back into the folder.
    void Refill()
    {
        QDir filed(FFolder.filePath(QStringLiteral("Personal pics")));
        for (const QString &name : filed.entryList(QDir::Files))
            QFile::rename(filed.filePath(name), FFolder.filePath(name));
    }

    bool Failed = false;

private:
    bool AddName(int index) const
    {
        const QString name = FFolder.filePath(QStringLiteral("IMG_%1.jpg").arg(index, 5, 10, QLatin1Char('0')));
        return ::link(QFile::encodeName(Photo()).constData(), QFile::encodeName(name).constData()) == 0;
    }

    QTemporaryDir FConfig;
    QTemporaryDir FStore;
    QTemporaryDir FFolder;
    qint64 FPhotoBytes = 0;
};

TPhotoFolder &Folder()
{
    static TPhotoFolder folder;
    return folder;
}

// The window on the photo folder, laid out at its designed size and painted.
std::unique_ptr<sortlane::TSortlaneWindow> OpenWindow()
{
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    auto window = std::make_unique<sortlane::TSortlaneWindow>();
    window->show();
    QCoreApplication::processEvents();
    window->Start({Folder().Path(), {}});
    QCoreApplication::processEvents();
    return window;
}

bool Ready(benchmark::State &state, const TApplicationScope &application)
{
    if (!application.Usable() || Folder().Failed) {
        state.SkipWithError("cannot make the application or the photo folder");
        return false;
    }
    Folder().Refill();
    return true;
}

// The key press as the window receives it from the keyboard.
void PressControlOne(QWidget &window)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(&window, &release);
}

enum class TPace { Pause, BackToBack, NoPreparing };

// Ctrl+1 files the current photo into "Personal pics"; the time runs until the next photo is
// loaded, fitted and painted. With Pause the person looks at each photo until its successor has
// been prepared; BackToBack presses again as soon as a photo is shown; NoPreparing discards the
// prepared previews, so every photo is decoded and resampled after the key press.
void FileByShortcut(benchmark::State &state, TPace pace)
{
    TApplicationScope application;
    if (!Ready(state, application))
        return;
    auto window = OpenWindow();
    window->radMove->setChecked(true);
    for (auto _ : state) {
        state.PauseTiming();
        if (pace == TPace::Pause)
            window->Prefetcher().Wait();
        else if (pace == TPace::NoPreparing)
            window->Prefetcher().Clear();
        state.ResumeTiming();
        PressControlOne(*window);
        window->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["left"] = window->FileListBox->Count();
    window->close();
}

void BM_FileByShortcut_Pause(benchmark::State &state) { FileByShortcut(state, TPace::Pause); }
void BM_FileByShortcut_BackToBack(benchmark::State &state) { FileByShortcut(state, TPace::BackToBack); }
void BM_FileByShortcut_NoPreparing(benchmark::State &state) { FileByShortcut(state, TPace::NoPreparing); }
BENCHMARK(BM_FileByShortcut_Pause)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FileByShortcut_BackToBack)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FileByShortcut_NoPreparing)->Unit(benchmark::kMillisecond)->Iterations(20);

// Showing the selected photo afresh (decode, fit, paint) with quality 1 ... 7.
void BM_ShowPhoto(benchmark::State &state)
{
    TApplicationScope application;
    if (!Ready(state, application))
        return;
    auto window = OpenWindow();
    window->spnRsmplQlty->setValue(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        window->Prefetcher().Clear();
        state.ResumeTiming();
        window->FileListBox->ClickSelected();
        window->repaint();
    }
    window->Prefetcher().Clear();
    state.SetLabel(QStringLiteral("box %1x%2").arg(window->Img->width()).arg(window->Img->height()).toStdString());
    window->close();
}
BENCHMARK(BM_ShowPhoto)->DenseRange(1, 7)->Unit(benchmark::kMillisecond)->Iterations(8);

// The parts: the decode alone, and the preview (decode and fit) without a window.
void BM_DecodePhoto(benchmark::State &state)
{
    if (Folder().Failed) {
        state.SkipWithError("cannot make the photo folder");
        return;
    }
    for (auto _ : state) {
        quarn::TQuarnBitmap bitmap;
        benchmark::DoNotOptimize(quarn::LoadGraphicRegistered(Folder().Photo(), bitmap));
    }
    state.counters["bytes"] = static_cast<double>(Folder().PhotoBytes());
}
BENCHMARK(BM_DecodePhoto)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

namespace {

constexpr int ScanPhotoWidth = 4000;
constexpr int ScanPhotoHeight = 3000;
constexpr int ScanPhotoCount = 200;
// Every fiftieth photo is one column narrower, so the threshold moves a few and the scan is
// decode-bound like a folder of photos with the odd small picture.
constexpr int SmallEvery = 50;

// 200 full copies (not links) of a few distinct photo-like JPEGs at quality 90, made once.
class TScanFolder {
public:
    TScanFolder()
    {
        constexpr unsigned variants = 4;
        std::vector<QByteArray> large;
        for (unsigned seed = 0; seed < variants && !Failed; ++seed) {
            large.push_back(Encoded(ScanPhotoWidth, 7000u + seed));
            Failed = large.back().isEmpty();
        }
        const QByteArray small = Failed ? QByteArray() : Encoded(ScanPhotoWidth - 1, 7100u);
        Failed = Failed || small.isEmpty();
        for (int index = 0; index < ScanPhotoCount && !Failed; ++index) {
            const QString name = QStringLiteral("DSC_%1.jpg").arg(index, 4, 10, QLatin1Char('0'));
            const bool isSmall = index % SmallEvery == SmallEvery - 1;
            const QByteArray &photo = isSmall ? small : large[size_t(index) % large.size()];
            QFile file(FFolder.filePath(name));
            Failed = !file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size();
            Names << name;
        }
    }

    QString Folder() const { return FFolder.path() + u'/'; }
    QString Target() const { return FTarget.path(); }

    // Puts the photos that a scan moved back into the folder.
    void Restore() const
    {
        QDir moved(FTarget.path());
        for (const QString &name : moved.entryList(QDir::Files))
            QFile::rename(moved.filePath(name), FFolder.filePath(name));
    }

    QStringList Names;
    bool Failed = false;

private:
    // A photo-like picture `width` pixels wide, as a JPEG of quality 90.
    static QByteArray Encoded(int width, unsigned seed)
    {
        return quarn::EncodeJpeg(PhotoLikePicture(width, ScanPhotoHeight, seed), 90).Data;
    }

    QTemporaryDir FFolder;
    QTemporaryDir FTarget;
};

TScanFolder &ScanFolder()
{
    static TScanFolder folder;
    return folder;
}

// A window that only counts what the scan tells it.
class TQuietHost final : public sortlane::TSmallPictureHost {
public:
    void AddLogLine(const QString &, const QColor &) override { ++Lines; }
    void SetStatus(const QString &) override {}
    void ProcessEvents() override {}
    void RereadFileList() override {}
    void Beep() override {}
    int Lines = 0;
};

// The whole scan of the folder; argument 1 decodes ahead on every core, 0 one picture at a time.
void BM_SizeScan(benchmark::State &state)
{
    const TScanFolder &folder = ScanFolder();
    if (folder.Failed) {
        state.SkipWithError("cannot make the photo folder");
        return;
    }
    sortlane::TSmallPictureJob job;
    job.SourceFolder = folder.Folder();
    job.Names = folder.Names;
    job.TargetFolder = folder.Target();
    job.Threshold = {ScanPhotoWidth, ScanPhotoHeight};
    job.DecodeAhead = state.range(0) != 0;
    int moved = 0;
    for (auto _ : state) {
        TQuietHost host;
        const std::vector<sortlane::TSmallPictureResult> results = sortlane::TSmallPictureScan(host).Run(job);
        state.PauseTiming();
        moved = static_cast<int>(std::count_if(results.begin(), results.end(), [](const auto &result) {
            return result.Outcome == sortlane::TSmallPictureOutcome::Moved;
        }));
        folder.Restore();
        state.ResumeTiming();
    }
    state.counters["moved"] = moved;
    // Seconds per picture, shown in the time unit's place.
    state.counters["per_picture"] = benchmark::Counter(
        double(ScanPhotoCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(job.DecodeAhead ? "decoding ahead" : "one by one");
}
BENCHMARK(BM_SizeScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
