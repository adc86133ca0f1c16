// Listing a folder of 50,000 pictures (and 5,000 side files the mask leaves out) in the file
// list: the folder read on its own, the same done through QDir and QDirIterator for comparison,
// the sort on its own, and the list control showing the folder and re-reading it after one
// picture has gone, each with the view laid out and painted.

#include "BenchSupport.h"
#include "QuarnFileList.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using bench::TApplicationScope;

namespace {

using namespace quarn;

constexpr int PictureCount = 50000;
constexpr int SideFileCount = 5000;
const QString PictureMask = QStringLiteral("*.jp;*.jpeg;*.jpg;*.gif;*.bmp;*.png");

// The picture extensions in the mixed letter case cameras and people leave behind.
constexpr const char *Extensions[] = {".JPG", ".jpg", ".png", ".jpeg"};


// The folder, made once for all benchmarks of this file.
class TBenchFolder {
public:
    TBenchFolder()
    {
        for (int index = 0; index < PictureCount; ++index)
            Add(QStringLiteral("IMG_%1%2").arg(index, 5, 10, QLatin1Char('0')).arg(QLatin1String(Extensions[index % 4])));
        for (int index = 0; index < SideFileCount; ++index)
            Add(QStringLiteral("IMG_%1.xmp").arg(index * 10, 5, 10, QLatin1Char('0')));
    }

    QString Path() const { return FFolder.path(); }
    QString FilePath(const QString &name) const { return FFolder.filePath(name); }

    void Add(const QString &name) const
    {
        QFile file(FilePath(name));
        if (!file.open(QIODevice::WriteOnly))
            Failed = true;
    }

    mutable bool Failed = false;

private:
    QTemporaryDir FFolder;
};

const TBenchFolder &Folder()
{
    static const TBenchFolder folder;
    return folder;
}

bool CheckFolder(benchmark::State &state)
{
    if (Folder().Failed || !QDir(Folder().Path()).exists()) {
        state.SkipWithError("cannot make the folder of pictures");
        return false;
    }
    return true;
}

void BM_ReadFileNames(benchmark::State &state)
{
    if (!CheckFolder(state))
        return;
    const TFileMask mask(PictureMask);
    qsizetype listed = 0;
    for (auto _ : state) {
        const QStringList names = ReadFileNames(Folder().Path(), mask, TFileAttribute::Normal | TFileAttribute::Hidden);
        listed = names.size();
        benchmark::DoNotOptimize(names.constData());
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_ReadFileNames)->Unit(benchmark::kMillisecond);

// The same listing through QDir: name filters, no case, sorted by name without regard to case.
void BM_QDirEntryList(benchmark::State &state)
{
    if (!CheckFolder(state))
        return;
    QDir directory(Folder().Path());
    directory.setNameFilters(PictureMask.split(u';'));
    directory.setFilter(QDir::Files | QDir::Hidden);
    directory.setSorting(QDir::Name | QDir::IgnoreCase);
    qsizetype listed = 0;
    for (auto _ : state) {
        directory.refresh();
        const QStringList names = directory.entryList();
        listed = names.size();
        benchmark::DoNotOptimize(names.constData());
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_QDirEntryList)->Unit(benchmark::kMillisecond);

// The scan through QDirIterator, with the mask and the order of the list.
void BM_QDirIteratorScan(benchmark::State &state)
{
    if (!CheckFolder(state))
        return;
    const TFileMask mask(PictureMask);
    qsizetype listed = 0;
    for (auto _ : state) {
        QStringList names;
        QDirIterator iterator(Folder().Path(), QDir::Files | QDir::Hidden);
        while (iterator.hasNext()) {
            iterator.next();
            const QString name = iterator.fileName();
            if (mask.Matches(name))
                names.push_back(name);
        }
        SortFileNames(names);
        listed = names.size();
        benchmark::DoNotOptimize(names.constData());
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_QDirIteratorScan)->Unit(benchmark::kMillisecond);

void BM_SortFileNames(benchmark::State &state)
{
    if (!CheckFolder(state))
        return;
    const QStringList listed = ReadFileNames(Folder().Path(), TFileMask(PictureMask), TFileAttribute::Normal);
    QStringList shuffled;
    for (qsizetype index = 0; index < listed.size(); ++index)
        shuffled.push_back(listed[(index * 7919) % listed.size()]);
    for (auto _ : state) {
        QStringList names = shuffled;
        SortFileNames(names);
        benchmark::DoNotOptimize(names.constData());
    }
}
BENCHMARK(BM_SortFileNames)->Unit(benchmark::kMillisecond);

// A shown list as the programs set it up: glyphs on, hidden files listed, several selectable.
struct TShownList {
    TShownList()
    {
        List.SetMultiSelect(true);
        List.SetShowGlyphs(true);
        List.SetAttributes(TFileAttribute::Normal | TFileAttribute::Hidden);
        List.SetMask(PictureMask);
        List.resize(260, 700);
        List.show();
    }

    // Lays the view out and paints it, as the next pass of the event loop would.
    void Show()
    {
        QCoreApplication::processEvents();
        List.viewport()->repaint();
    }

    TQuarnFileList List;
};

void BM_FileListShowFolder(benchmark::State &state)
{
    TApplicationScope application;
    if (!application.Usable()) {
        state.SkipWithError("another benchmark made an application without widgets");
        return;
    }
    if (!CheckFolder(state))
        return;
    TShownList shown;
    shown.List.SetDirectory(Folder().Path());
    for (auto _ : state) {
        shown.List.Reread();
        shown.List.SelectItem(0);
        shown.Show();
    }
    state.counters["listed"] = shown.List.Count();
}
BENCHMARK(BM_FileListShowFolder)->Unit(benchmark::kMillisecond);

// A picture moved away from the middle of the list, then the list read again and the picture
// that followed it selected, as the categorizer does after filing a picture.
void BM_FileListRereadAfterOneIsGone(benchmark::State &state)
{
    TApplicationScope application;
    if (!application.Usable()) {
        state.SkipWithError("another benchmark made an application without widgets");
        return;
    }
    if (!CheckFolder(state))
        return;
    TShownList shown;
    shown.List.SetDirectory(Folder().Path());
    constexpr int Position = PictureCount / 2;
    for (auto _ : state) {
        state.PauseTiming();
        shown.List.Reread();
        shown.List.SelectItem(Position);
        shown.Show();
        const QString gone = shown.List.FileName();
        QFile::remove(gone);
        state.ResumeTiming();

        shown.List.Reread();
        shown.List.SelectItem(Position);
        shown.Show();

        state.PauseTiming();
        Folder().Add(QFileInfo(gone).fileName());
        state.ResumeTiming();
    }
    state.counters["listed"] = shown.List.Count();
}
BENCHMARK(BM_FileListRereadAfterOneIsGone)->Unit(benchmark::kMillisecond);

} // namespace
