/*
 * Tests a cache that runs a preparer on worker threads ahead of need and hands each value out
 * once, for one path and key, while the file is still the one that was read. The fixture gives
 * each test a temporary folder and two preparer kinds that share the atomic start and end
 * counters. The gated kind blocks every worker on one shared future until the test opens it, so a
 * test can hold work under way. The cases cover reuse, staleness, the capacity of kept values, the
 * worker limit, failing preparers and clearing.
 */
#include "PreparedAhead.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>

using namespace quarn;

namespace {

using TAhead = TPreparedAhead<int, QByteArray>;

// The value a preparer makes: the file's bytes followed by the key, so that a value made from
// another file or for another key shows.
QByteArray ContentsWithKey(const QString &path, int key)
{
    // Throws when the file cannot be opened, so the preparer raises rather than making a value
    // from nothing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open the file");
    // Appending '#' and the key gives, for "alpha" and key 7, "alpha#7".
    return file.readAll() + '#' + QByteArray::number(key);
}

// Opens the gate at which gated workers wait, when told to or when it ends at the latest, so
// that a failing test never leaves a worker waiting; declared after the object whose workers
// wait, it ends first. Workers wait a bounded time in any case.
class TGateOpener {
public:
    explicit TGateOpener(std::promise<void> &gate) : FGate(gate) {}
    ~TGateOpener() { Open(); }
    TGateOpener(const TGateOpener &) = delete;
    TGateOpener &operator=(const TGateOpener &) = delete;
    void Open()
    {
        if (!FOpened) {
            FOpened = true;
            // Guarded by FOpened because a promise's value may be set only once; the destructor
            // calls Open again after a test has opened the gate.
            FGate.set_value();
        }
    }

private:
    std::promise<void> &FGate;
    bool FOpened = false;
};

class PreparedAheadTest : public ::testing::Test {
protected:
    // Every test writes its files under FDir, so an unusable temporary folder stops the test
    // before any of them.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QString Path(const char *name) const { return FDir.filePath(QString::fromLatin1(name)); }

    static bool Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A short write counts as failure, as does a failed open; Truncate drops any longer
        // earlier contents.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // A preparer that counts its calls and the calls that ended.
    TAhead::TPreparer CountingPreparer()
    {
        return [this](const QString &path, int key) {
            // Counted before reading, so a preparer that throws still counts as started but never
            // as finished.
            ++FStarted;
            QByteArray value = ContentsWithKey(path, key);
            ++FFinished;
            return value;
        };
    }

    // A preparer held at the gate until the test opens it.
    TAhead::TPreparer GatedPreparer()
    {
        return [this](const QString &path, int key) {
            ++FStarted;
            // The 30 second bound keeps a worker from waiting forever if the gate is never opened.
            FGatePassage.wait_for(std::chrono::seconds(30));
            QByteArray value = ContentsWithKey(path, key);
            ++FFinished;
            return value;
        };
    }

    QTemporaryDir FDir;
    // Atomic because workers update it from their own threads while the test reads it.
    std::atomic<int> FStarted = 0;
    std::atomic<int> FFinished = 0;
    std::promise<void> FGate;
    // Shared so that every gated worker can wait on the same gate, which one call to set_value
    // opens.
    std::shared_future<void> FGatePassage = FGate.get_future().share();
};

TEST_F(PreparedAheadTest, PreparedValueIsWhatPreparingNowGivesAndIsTakenOnce)
{
    ASSERT_TRUE(Write(Path("a"), "alpha"));
    // The second and third arguments are the capacity and the worker limit, as Capacity() and
    // WorkerLimit() report them.
    TAhead ahead(CountingPreparer(), 3, 3);
    EXPECT_EQ(ahead.Prepare(Path("a"), 7), TPrepareOutcome::Started);
    EXPECT_EQ(ahead.Prepare(Path("a"), 7), TPrepareOutcome::AlreadyPrepared);
    // No Wait comes before the take, so the test expects Take to give the value of work still
    // under way.
    EXPECT_EQ(ahead.Take(Path("a"), 7), std::optional<QByteArray>("alpha#7"));
    EXPECT_EQ(FStarted, 1) << "a request for work under way starts no second worker";
    // A taken value is removed, so a second take finds nothing and the count falls to 0.
    EXPECT_EQ(ahead.Take(Path("a"), 7), std::nullopt);
    EXPECT_EQ(ahead.Count(), 0u);
}

TEST_F(PreparedAheadTest, ValueIsHandedOutOnlyForItsPathAndKey)
{
    ASSERT_TRUE(Write(Path("a"), "alpha"));
    ASSERT_TRUE(Write(Path("b"), "beta"));
    const struct {
        const char *Name;
        int Key;
        std::optional<QByteArray> Expected;
    } cases[] = {
        {"a", 1, QByteArray("alpha#1")},
        {"a", 2, std::nullopt},
        {"b", 1, std::nullopt},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(std::string(item.Name) + " " + std::to_string(item.Key));
        // A fresh cache for each case keeps a take in one case from removing the value another
        // case looks for.
        TAhead ahead(CountingPreparer(), 3, 3);
        ASSERT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
        // Only ("a", 1) matches what was prepared; the same file under key 2, or key 1 on file
        // "b", gives nothing.
        EXPECT_EQ(ahead.Take(Path(item.Name), item.Key), item.Expected);
    }
}

// Anything that makes the file another one than was read withholds the value: its bytes, its
// size, its modification time, or another file taking its name with the same bytes.
TEST_F(PreparedAheadTest, ValueOfAChangedFileIsNotHandedOut)
{
    const struct {
        const char *Name;
        std::function<void(const QString &path)> Change;
        bool HandedOut;
    } cases[] = {
        {"unchanged", [](const QString &) {}, true},
        {"rewritten longer", [](const QString &path) { ASSERT_TRUE(Write(path, "alphabet")); }, false},
        {"touched",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
             // Sets the time back 60 seconds while keeping the bytes and size, so only the time
             // differs.
             ASSERT_TRUE(file.setFileTime(modified.addSecs(-60), QFileDevice::FileModificationTime));
         },
         false},
        {"replaced by a file with the same bytes",
         [](const QString &path) {
             const QString other = path + QStringLiteral(".new");
             ASSERT_TRUE(Write(other, "alpha"));
             ASSERT_TRUE(QFile::remove(path));
             // The new file has the same name, bytes and size, yet still counts as another file.
             ASSERT_TRUE(QFile::rename(other, path));
         },
         false},
        {"removed", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); }, false},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        const QString path = Path("p");
        ASSERT_TRUE(Write(path, "alpha"));
        TAhead ahead(CountingPreparer(), 3, 3);
        ASSERT_EQ(ahead.Prepare(path, 1), TPrepareOutcome::Started);
        // Waiting first makes the worker read the original "alpha" before the case changes the
        // file.
        ahead.Wait();
        item.Change(path);
        const std::optional<QByteArray> taken = ahead.Take(path, 1);
        EXPECT_EQ(taken.has_value(), item.HandedOut);
        if (taken) {
            EXPECT_EQ(*taken, "alpha#1");
        }
        // Removing the file makes the next case create it anew rather than rewrite the one this
        // case left.
        QFile::remove(path);
    }
}

TEST_F(PreparedAheadTest, PreparingAChangedFileAgainReplacesTheOldValue)
{
    ASSERT_TRUE(Write(Path("a"), "alpha"));
    TAhead ahead(CountingPreparer(), 3, 3);
    ASSERT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
    ahead.Wait();
    ASSERT_TRUE(Write(Path("a"), "altered"));
    // The stored value is stale, so preparing again starts fresh work instead of reporting
    // AlreadyPrepared, and the count stays at 1.
    EXPECT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
    EXPECT_EQ(ahead.Count(), 1u);
    EXPECT_EQ(ahead.Take(Path("a"), 1), std::optional<QByteArray>("altered#1"));
}

TEST_F(PreparedAheadTest, NothingIsPreparedWithoutARegularFile)
{
    TAhead ahead(CountingPreparer(), 3, 3);
    EXPECT_EQ(ahead.Prepare(Path("missing"), 1), TPrepareOutcome::NoFile);
    // A folder is not a regular file either, so neither call starts a worker.
    EXPECT_EQ(ahead.Prepare(FDir.path(), 1), TPrepareOutcome::NoFile);
    EXPECT_EQ(ahead.Count(), 0u);
    EXPECT_EQ(FStarted, 0);
    EXPECT_EQ(ahead.Take(Path("missing"), 1), std::nullopt);
}

TEST_F(PreparedAheadTest, OldestValueGivesWayBeyondTheCapacity)
{
    const char *names[] = {"p0", "p1", "p2", "p3"};
    for (const char *name : names)
        ASSERT_TRUE(Write(Path(name), name));
    // Capacity 2 and limit 4; waiting after each prepare makes the values complete in order p0 to
    // p3.
    TAhead ahead(CountingPreparer(), 2, 4);
    for (const char *name : names) {
        ASSERT_EQ(ahead.Prepare(Path(name), 5), TPrepareOutcome::Started);
        ahead.Wait();
    }
    // The four values exceed the capacity of 2, so p0 and then p1 gave way, leaving p2 and p3.
    EXPECT_EQ(ahead.Count(), 2u);
    EXPECT_EQ(ahead.Take(Path("p0"), 5), std::nullopt);
    EXPECT_EQ(ahead.Take(Path("p1"), 5), std::nullopt);
    EXPECT_EQ(ahead.Take(Path("p2"), 5), std::optional<QByteArray>("p2#5"));
    EXPECT_EQ(ahead.Take(Path("p3"), 5), std::optional<QByteArray>("p3#5"));
}

TEST_F(PreparedAheadTest, NoMoreWorkersRunThanTheLimit)
{
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(Write(Path(name), name));
    // Capacity 3 and a limit of 2 workers, with every worker held at the gate.
    TAhead ahead(GatedPreparer(), 3, 2);
    TGateOpener gate(FGate);
    EXPECT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
    EXPECT_EQ(ahead.Prepare(Path("b"), 1), TPrepareOutcome::Started);
    // Two gated workers fill the limit, so the third request is refused rather than queued, and no
    // entry is kept for it.
    EXPECT_EQ(ahead.Prepare(Path("c"), 1), TPrepareOutcome::WorkersBusy);
    EXPECT_EQ(ahead.RunningCount(), 2u);
    // Entries whose work is still running already count, so a and b make 2.
    EXPECT_EQ(ahead.Count(), 2u);
    gate.Open();
    ahead.Wait();
    EXPECT_EQ(ahead.RunningCount(), 0u);
    EXPECT_EQ(ahead.Prepare(Path("c"), 1), TPrepareOutcome::Started);
    // Capacity 3 keeps a, b and c together, so a is still there after c is added.
    EXPECT_EQ(ahead.Take(Path("c"), 1), std::optional<QByteArray>("c#1"));
    EXPECT_EQ(ahead.Take(Path("a"), 1), std::optional<QByteArray>("a#1"));
}

// A value that gives way while its worker still runs does not wait for that worker, and the
// worker still counts against the limit until it ends.
TEST_F(PreparedAheadTest, WorkOfAValueThatGaveWayCountsUntilItEnds)
{
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(Write(Path(name), name));
    // Capacity 1 and limit 2: preparing b makes a give way while a's worker is still held at the
    // gate.
    TAhead ahead(GatedPreparer(), 1, 2);
    TGateOpener gate(FGate);
    EXPECT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
    EXPECT_EQ(ahead.Prepare(Path("b"), 1), TPrepareOutcome::Started);
    EXPECT_EQ(FFinished, 0) << "giving way waited for the worker";
    EXPECT_EQ(ahead.Count(), 1u);
    // Only b is kept, but a's unfinished worker and b's fill the limit of 2, so c is refused.
    EXPECT_EQ(ahead.Prepare(Path("c"), 1), TPrepareOutcome::WorkersBusy);
    EXPECT_EQ(ahead.RunningCount(), 2u);
    gate.Open();
    ahead.Wait();
    EXPECT_EQ(FFinished, 2);
    EXPECT_EQ(ahead.Take(Path("a"), 1), std::nullopt);
    // With both workers ended, c can start; it replaces b, since the capacity is 1.
    EXPECT_EQ(ahead.Prepare(Path("c"), 1), TPrepareOutcome::Started);
    EXPECT_EQ(ahead.Take(Path("c"), 1), std::optional<QByteArray>("c#1"));
}

TEST_F(PreparedAheadTest, PreparerThatRaisesHandsOutNothing)
{
    ASSERT_TRUE(Write(Path("a"), "alpha"));
    ASSERT_TRUE(Write(Path("good"), "good"));
    const struct {
        const char *Name;
        std::function<void()> Raise;
    } cases[] = {
        {"standard error", [] { throw std::runtime_error("damaged"); }},
        {"memory", [] { throw std::bad_alloc(); }},
        {"not a standard error", [] { throw 42; }},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        TAhead ahead(
            [&item](const QString &path, int key) {
                if (path.endsWith(QStringLiteral("/a")))
                    item.Raise();
                return ContentsWithKey(path, key);
            },
            3, 3);
        ASSERT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
        // Each kind of exception, including an int, is expected to make Take give nothing instead
        // of raising it.
        EXPECT_EQ(ahead.Take(Path("a"), 1), std::nullopt);
        // The failure is forgotten with its value; other work goes on.
        ASSERT_EQ(ahead.Prepare(Path("good"), 1), TPrepareOutcome::Started);
        EXPECT_EQ(ahead.Take(Path("good"), 1), std::optional<QByteArray>("good#1"));
    }
}

TEST_F(PreparedAheadTest, ClearWaitsForEveryWorkerAndForgetsEveryValue)
{
    for (const char *name : {"a", "b"})
        ASSERT_TRUE(Write(Path(name), name));
    // Capacity 1 and limit 2: a gives way to b, yet its worker may still be running when Clear is
    // called.
    TAhead ahead(CountingPreparer(), 1, 2);
    ASSERT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
    ASSERT_EQ(ahead.Prepare(Path("b"), 1), TPrepareOutcome::Started);
    ahead.Clear();
    // Both counted ends show that Clear waited for the worker of the value that gave way as well
    // as for b's.
    EXPECT_EQ(FFinished, 2);
    EXPECT_EQ(ahead.RunningCount(), 0u);
    EXPECT_EQ(ahead.Count(), 0u);
    EXPECT_EQ(ahead.Take(Path("b"), 1), std::nullopt);
}

TEST_F(PreparedAheadTest, LimitsAreAtLeastOne)
{
    ASSERT_TRUE(Write(Path("a"), "alpha"));
    // Zero for both limits is raised to 1, so the cache still prepares one value at a time.
    TAhead ahead(CountingPreparer(), 0, 0);
    EXPECT_EQ(ahead.Capacity(), 1u);
    EXPECT_EQ(ahead.WorkerLimit(), 1u);
    ASSERT_EQ(ahead.Prepare(Path("a"), 1), TPrepareOutcome::Started);
    EXPECT_EQ(ahead.Take(Path("a"), 1), std::optional<QByteArray>("alpha#1"));
}

} // namespace
