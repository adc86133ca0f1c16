// A long sorting session on the real window: 5,000 small photos filed one after the other by
// category shortcut, every other one moved (Ctrl+1, "Moved") and the rest copied (Ctrl+2,
// "Copied"). Every file's SHA-256 is taken before and checked after: no picture may be lost,
// changed or doubled. The program's resident memory (VmRSS) is read after the first 100 filings
// and after the last, with the window at rest; an end reading more than 10 % above the first
// fails the run as a leak.

#include "JpegCodec.h"
#include "BenchSupport.h"
#include "MessageRecorder.h"
#include "ProgramFlavour.h"
#include "QuarnFileList.h"
#include "SortlaneWindow.h"
#include "TestPictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

using bench::PhotoLikePicture;
using bench::TApplicationScope;
using quarn::testing::Sha256Of;

namespace {

constexpr int SoakPictureCount = 5000;
constexpr int SoakWidth = 640;
constexpr int SoakHeight = 480;
constexpr int EarlyReadingAfter = 100;
constexpr double AllowedGrowth = 0.10;

// The resident memory of this process in kilobytes, from /proc/self/status; 0 when unknown.
qint64 ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A JPEG made distinct by a comment segment right after its start marker, so that every picture
// of the session has a checksum of its own while a few encodings serve them all.
QByteArray WithComment(const QByteArray &jpeg, const QByteArray &comment)
{
    const int length = static_cast<int>(comment.size()) + 2;
    QByteArray segment("\xFF\xFE", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(comment);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The session's folders: settings with the two categories, and the picture folder.
class TSoakFolder {
public:
    TSoakFolder()
    {
        const QString data = FConfig.path() + QStringLiteral("/Sortlane/");
        Failed = !QDir().mkpath(data) || !Write(data + QStringLiteral("Sortlane.ini"), "[Settings]\n")
            || !Write(data + QStringLiteral("data.ini"),
                      "[General]\nTotalCategories=2\n[Category0]\nCaption=Moved\nShortcut=Ctrl+1\n"
                      "[Category1]\nCaption=Copied\nShortcut=Ctrl+2\n");
        std::vector<QByteArray> encodings;
        for (unsigned seed = 0; seed < 4 && !Failed; ++seed) {
            encodings.push_back(quarn::EncodeJpeg(PhotoLikePicture(SoakWidth, SoakHeight, 500u + seed), 85).Data);
            Failed = encodings.back().isEmpty();
        }
        for (int index = 0; index < SoakPictureCount && !Failed; ++index) {
            const QString name = QStringLiteral("P%1.jpg").arg(index, 5, 10, QLatin1Char('0'));
            const QByteArray bytes = WithComment(encodings[size_t(index) % encodings.size()],
                                                 "picture " + QByteArray::number(index));
            Failed = !Write(Folder() + name, bytes);
            Names << name;
            Before.insert(name, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        }
    }

    QString Config() const { return FConfig.path(); }
    QString Folder() const { return FFolder.path() + u'/'; }
    QString Moved() const { return Folder() + QStringLiteral("Moved/"); }
    QString Copied() const { return Folder() + QStringLiteral("Copied/"); }

    // Every moved picture (even positions) only in "Moved", every copied one both in its place
    // and in "Copied", each with its checksum of before, and not one file more anywhere.
    QString CheckFiles() const
    {
        const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System;
        const int half = SoakPictureCount / 2;
        if (QDir(Folder()).entryList(files).size() != half || QDir(Moved()).entryList(files).size() != half
            || QDir(Copied()).entryList(files).size() != half)
            return QStringLiteral("a folder holds a file too many or too few");
        for (int index = 0; index < SoakPictureCount; ++index) {
            const QString &name = Names[index];
            const bool moved = index % 2 == 0;
            const QByteArray expected = Before.value(name);
            const QString kept = moved ? Moved() + name : Copied() + name;
            if (Sha256Of(kept) != expected)
                return name + QStringLiteral(" is missing or changed in its category");
            if (moved ? QFile::exists(Folder() + name) : Sha256Of(Folder() + name) != expected)
                return name + (moved ? QStringLiteral(" is still in its folder") : QStringLiteral(" left its folder or changed"));
            if (QFile::exists((moved ? Copied() : Moved()) + name))
                return name + QStringLiteral(" is in the other category too");
        }
        return {};
    }

    QStringList Names;
    QHash<QString, QByteArray> Before;
    bool Failed = false;

private:
    static bool Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QTemporaryDir FConfig;
    QTemporaryDir FFolder;
};

void PressControl(QWidget &window, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, text);
    QCoreApplication::sendEvent(&window, &release);
}

// Two readings of the resident memory in kilobytes: as the system sees it, and after the
// allocator handed its free pages back, which is what the program still holds.
struct TMemoryReading {
    qint64 Raw = 0;
    qint64 Held = 0;
};

// The memory with the window at rest; not timed. The raw figure is taken once the previews
// prepared ahead are done. The held figure leaves out what comes and goes by design: the
// prepared previews (up to three bitmaps of about a megabyte, a bounded cache whose filling
// depends on the moment) are dropped, and the allocator hands back the pages that preview
// bitmaps freed on the preparing threads left in its per-thread pools. Between them these move
// the raw figure by several megabytes from one reading to the next; a leak raises the held one.
TMemoryReading SettledMemory(benchmark::State &state, sortlane::TSortlaneWindow &window)
{
    state.PauseTiming();
    window.Prefetcher().Wait();
    QCoreApplication::processEvents();
    TMemoryReading reading;
    reading.Raw = ResidentKilobytes();
    window.Prefetcher().Clear();
    window.Prefetcher().Wait();
    ::malloc_trim(0);
    reading.Held = ResidentKilobytes();
    state.ResumeTiming();
    return reading;
}

// The settings folder of the session for as long as it runs.
class TConfigHome {
public:
    explicit TConfigHome(const QString &folder) : FOld(qgetenv("XDG_CONFIG_HOME")), FHad(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
    }
    ~TConfigHome()
    {
        if (FHad)
            qputenv("XDG_CONFIG_HOME", FOld);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    TConfigHome(const TConfigHome &) = delete;
    TConfigHome &operator=(const TConfigHome &) = delete;

private:
    QByteArray FOld;
    bool FHad;
};

void BM_SoakFiling(benchmark::State &state)
{
    TApplicationScope application;
    TSoakFolder folder;
    if (!application.Usable() || folder.Failed) {
        state.SkipWithError("cannot make the application or the picture folder");
        return;
    }
    const TConfigHome config(folder.Config());
    // A message box would wait for a click that never comes; every message is counted instead.
    quarn::TMessageRecorder messages;
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    auto window = std::make_unique<sortlane::TSortlaneWindow>();
    window->show();
    QCoreApplication::processEvents();
    window->Start({folder.Folder(), {}});
    QCoreApplication::processEvents();

    TMemoryReading early;
    TMemoryReading late;
    int pressed = 0;
    for (auto _ : state) {
        for (int index = 0; index < SoakPictureCount; ++index) {
            const bool move = index % 2 == 0;
            (move ? window->radMove : window->radCopy)->setChecked(true);
            PressControl(*window, move ? Qt::Key_1 : Qt::Key_2, move ? QStringLiteral("1") : QStringLiteral("2"));
            QCoreApplication::processEvents();
            ++pressed;
            if (pressed == EarlyReadingAfter)
                early = SettledMemory(state, *window);
        }
        late = SettledMemory(state, *window);
    }
    window->Prefetcher().Wait();
    window->close();
    window.reset();

    const QString fault = folder.CheckFiles();
    // The pictures that arrived in a category, whatever the checks below find.
    const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System;
    state.counters["filed"] = double(QDir(folder.Moved()).entryList(files).size() + QDir(folder.Copied()).entryList(files).size());
    state.counters["pressed"] = pressed;
    state.counters["per_filing"] = benchmark::Counter(
        double(SoakPictureCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rss_after_100_MB"] = double(early.Held) / 1024.0;
    state.counters["rss_at_end_MB"] = double(late.Held) / 1024.0;
    state.counters["raw_rss_after_100_MB"] = double(early.Raw) / 1024.0;
    state.counters["raw_rss_at_end_MB"] = double(late.Raw) / 1024.0;
    state.counters["checksums_ok"] = fault.isEmpty() ? 1 : 0;
    state.counters["messages"] = double(messages.Messages().size());
    if (!fault.isEmpty()) {
        state.SkipWithError(("checksum check failed: " + fault).toStdString().c_str());
    } else if (!messages.Messages().empty()) {
        state.SkipWithError(("the window reported: " + messages.Messages().front().Text).toStdString().c_str());
    } else if (early.Held <= 0 || double(late.Held) > double(early.Held) * (1.0 + AllowedGrowth)) {
        const QString text = QStringLiteral("resident memory grew more than 10 %: %1 MB after %2 filings, %3 MB after %4")
                                 .arg(double(early.Held) / 1024.0, 0, 'f', 1).arg(EarlyReadingAfter)
                                 .arg(double(late.Held) / 1024.0, 0, 'f', 1).arg(SoakPictureCount);
        state.SkipWithError(text.toStdString().c_str());
    }
}
BENCHMARK(BM_SoakFiling)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
