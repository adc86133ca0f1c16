// Sortlane's repeated gesture: a category shortcut pressed on the real window until the next
// picture is on screen, for 24-megapixel JPEG photos in a folder of 20,000 pictures; and the
// preview of one such photo with each resampler quality.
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
