#pragma once

// Work done ahead of time on files: a value made from the file at a path (a decoded picture, a
// preview) is prepared on a worker thread before it is asked for, and handed out only when it is
// exactly what preparing it at the moment of asking would give: the same path, the same settings
// (the key) and the same file, by its stamp, as when the work began.

#include "FileStamp.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace quarn {

// What Prepare did with a request.
enum class TPrepareOutcome {
    Started,         // a worker now prepares the value
    AlreadyPrepared, // the same path, key and file are prepared or being prepared already
    NoFile,          // there is no regular file at the path: nothing to prepare
    WorkersBusy,     // every worker is in use, or no thread could be had: nothing started
};

// Values prepared ahead on worker threads, each for a path and a key (the settings the value
// depends on; TKey needs ==). The preparer runs on a worker with its own copies of the path and
// the key, so it must touch nothing that belongs to the caller's thread. A preparer that raises
// prepares nothing: the error stays on the worker, and the caller, finding nothing prepared,
// does the work itself and meets the error there.
//
// One thread owns the object: Prepare, Take, Wait and Clear are called from that thread only.
template <typename TKey, typename TValue> class TPreparedAhead {
public:
    using TPreparer = std::function<TValue(const QString &path, const TKey &key)>;

    // At most `capacity` values are kept, the oldest giving way to a new one; at most
    // `workerLimit` workers run at once, those of values that gave way included, so that quick
    // requests never pile up work. Both are at least one.
    TPreparedAhead(TPreparer preparer, size_t capacity, size_t workerLimit)
        : FPreparer(std::move(preparer)), FCapacity(std::max<size_t>(capacity, 1)),
          FWorkerLimit(std::max<size_t>(workerLimit, 1))
    {
    }
    // Waits for the work still under way, which uses the preparer's resources.
    ~TPreparedAhead() { Clear(); }
    TPreparedAhead(const TPreparedAhead &) = delete;
    TPreparedAhead &operator=(const TPreparedAhead &) = delete;

    // Starts preparing the value of `path` for `key`, unless it is prepared or being prepared
    // already for the file as it is now. A value prepared from an earlier state of the file gives
    // way to the new one.
    TPrepareOutcome Prepare(const QString &path, const TKey &key)
    {
        const std::optional<TFileStamp> stamp = FileStampOf(path);
        if (!stamp)
            return TPrepareOutcome::NoFile;
        const auto same = Find(path, key);
        if (same != FEntries.end()) {
            if (same->Stamp == *stamp)
                return TPrepareOutcome::AlreadyPrepared;
            Retire(same);
        }
        std::erase_if(FRetired, IsReady);
        if (FEntries.size() >= FCapacity)
            Retire(FEntries.begin());
        if (RunningCount() >= FWorkerLimit)
            return TPrepareOutcome::WorkersBusy;
        std::future<std::optional<TValue>> result;
        try {
            result = std::async(std::launch::async, [preparer = FPreparer, path, key] {
                return PrepareGuarded(preparer, path, key);
            });
        } catch (const std::system_error &) {
            // No thread to be had: the caller does the work itself when it needs the value.
            return TPrepareOutcome::WorkersBusy;
        }
        FEntries.push_back({path, key, *stamp, std::move(result)});
        return TPrepareOutcome::Started;
    }

    // The value prepared for `path` and `key`, waiting for it while it is still being prepared,
    // and given out once. Nothing when none was prepared, the file changed since the work began,
    // or the preparer raised.
    std::optional<TValue> Take(const QString &path, const TKey &key)
    {
        const auto found = Find(path, key);
        if (found == FEntries.end())
            return std::nullopt;
        TEntry entry = std::move(*found);
        FEntries.erase(found);
        // The stamp is compared once the work is complete, so a file changed while it was read is
        // never taken for the file on disk now.
        std::optional<TValue> value = entry.Result.get();
        if (FileStampOf(path) != entry.Stamp)
            return std::nullopt;
        return value;
    }

    // Waits until every worker, of kept values and of those that gave way, is done.
    void Wait() const
    {
        for (const TEntry &entry : FEntries)
            entry.Result.wait();
        for (const std::future<std::optional<TValue>> &result : FRetired)
            result.wait();
    }

    // Waits for every worker and forgets every value.
    void Clear()
    {
        Wait();
        FEntries.clear();
        FRetired.clear();
    }

    // How many values are kept, prepared or under way.
    size_t Count() const { return FEntries.size(); }
    // How many workers are still running, those of values that gave way included.
    size_t RunningCount() const
    {
        const auto running = std::count_if(FEntries.begin(), FEntries.end(),
                                           [](const TEntry &entry) { return !IsReady(entry.Result); });
        const auto retired = std::count_if(FRetired.begin(), FRetired.end(),
                                           [](const auto &result) { return !IsReady(result); });
        return static_cast<size_t>(running + retired);
    }
    size_t Capacity() const { return FCapacity; }
    size_t WorkerLimit() const { return FWorkerLimit; }

private:
    struct TEntry {
        QString Path;
        TKey Key;
        TFileStamp Stamp; // the file as it was when the work began
        std::future<std::optional<TValue>> Result;
    };
    using TEntryIterator = typename std::vector<TEntry>::iterator;

    // Runs on the worker: whatever the preparer raises ends here as an empty result.
    static std::optional<TValue> PrepareGuarded(const TPreparer &preparer, const QString &path, const TKey &key)
    {
        try {
            return preparer(path, key);
        } catch (...) {
            return std::nullopt;
        }
    }

    static bool IsReady(const std::future<std::optional<TValue>> &result)
    {
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    TEntryIterator Find(const QString &path, const TKey &key)
    {
        return std::find_if(FEntries.begin(), FEntries.end(),
                            [&](const TEntry &entry) { return entry.Path == path && entry.Key == key; });
    }

    // The value gives way. Work still under way is kept until it ends: the last handle of a
    // running task waits for it when dropped, and giving way must never wait.
    void Retire(TEntryIterator entry)
    {
        if (!IsReady(entry->Result))
            FRetired.push_back(std::move(entry->Result));
        FEntries.erase(entry);
    }

    TPreparer FPreparer;
    size_t FCapacity;
    size_t FWorkerLimit;
    std::vector<TEntry> FEntries; // oldest first
    std::vector<std::future<std::optional<TValue>>> FRetired;
};

} // namespace quarn
