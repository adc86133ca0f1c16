#include "PreviewLoader.h"

#include "PictureLoading.h"
#include "SortlaneRules.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace sortlane {

TPreview LoadPreview(const QString &path, QSize box, int quality)
{
    TPreview preview;
    const QString error = quarn::LoadGraphicRegistered(path, preview.Bitmap);
    if (!error.isEmpty())
        throw quarn::EInvalidGraphic(error);
    preview.PictureSize = preview.Bitmap.size();
    // A picture that fits is shown at its own size, never enlarged.
    if (preview.PictureSize.width() > box.width() || preview.PictureSize.height() > box.height())
        quarn::ResizeBitmapToFit(preview.Bitmap, box.width(), box.height(), PreviewFilterIndex(quality));
    return preview;
}

TPreviewPrefetcher::~TPreviewPrefetcher()
{
    Clear();
}

void TPreviewPrefetcher::Prepare(const QString &path, QSize box, int quality)
{
    const std::optional<TFileStamp> stamp = FileStampOf(path);
    if (!stamp)
        return;
    for (const TEntry &entry : FEntries) {
        if (entry.Path == path && entry.Box == box && entry.Quality == quality && entry.Stamp == *stamp)
            return;
    }
    PruneRetired();
    if (FEntries.size() >= Capacity) {
        FRetired.push_back(FEntries.front().Result);
        FEntries.erase(FEntries.begin());
    }
    if (RunningCount() >= WorkerLimit)
        return;
    // The worker gets its own copies; nothing it touches belongs to the window.
    std::shared_future<TPreview> result =
        std::async(std::launch::async, [path, box, quality] { return LoadPreview(path, box, quality); })
            .share();
    FEntries.push_back({path, box, quality, *stamp, std::move(result)});
}

std::optional<TPreview> TPreviewPrefetcher::Take(const QString &path, QSize box, int quality)
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry &entry) {
        return entry.Path == path && entry.Box == box && entry.Quality == quality;
    });
    if (found == FEntries.end())
        return std::nullopt;
    const TEntry entry = *found;
    FEntries.erase(found);
    // The stamp is compared after the preview is complete, so a file changed while it was read
    // is never taken for the one on disk now.
    entry.Result.wait();
    if (FileStampOf(path) != entry.Stamp)
        return std::nullopt;
    try {
        return entry.Result.get();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

bool IsReady(const std::shared_future<TPreview> &result)
{
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

void TPreviewPrefetcher::PruneRetired()
{
    std::erase_if(FRetired, IsReady);
}

size_t TPreviewPrefetcher::RunningCount() const
{
    const auto running = std::count_if(FEntries.begin(), FEntries.end(),
                                       [](const TEntry &entry) { return !IsReady(entry.Result); });
    return static_cast<size_t>(running) + FRetired.size();
}

void TPreviewPrefetcher::Wait() const
{
    for (const TEntry &entry : FEntries)
        entry.Result.wait();
    for (const std::shared_future<TPreview> &result : FRetired)
        result.wait();
}

void TPreviewPrefetcher::Clear()
{
    Wait();
    FEntries.clear();
    FRetired.clear();
}

} // namespace sortlane
