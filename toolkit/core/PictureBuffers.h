#pragma once

// A process-wide pool of large pixel buffers. glibc maps every large block with mmap and unmaps
// it again on free, so a fresh block for each decoded picture is page-faulted in anew: a batch
// spends a noticeable share of its time doing that. The pool keeps a few blocks that came back
// and hands them out again instead.
//
// A request takes the smallest idle block that is large enough but not more than twice the size
// asked for (so one huge picture does not pin its block for thumbnails); otherwise a new block
// is made. A block that comes back is kept idle while the idle blocks stay within the limits;
// beyond them it is freed. Blocks below MinimumPooledBytes are never kept: the heap reuses
// those without page faults anyway. Every routine here is thread-safe.

#include <QImage>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace quarn {

namespace detail {
struct TPictureBlock;
} // namespace detail

// Blocks smaller than this are freed as soon as they come back.
inline constexpr std::size_t MinimumPooledBytes = std::size_t(1) << 20;

// A work buffer from the pool; its memory goes back to the pool when the buffer is destroyed.
// Empty (data() null, size() 0) when it was taken with 0 bytes or memory ran out.
class TPooledBuffer {
public:
    TPooledBuffer() = default;
    TPooledBuffer(TPooledBuffer &&other) noexcept;
    TPooledBuffer &operator=(TPooledBuffer &&other) noexcept;
    TPooledBuffer(const TPooledBuffer &) = delete;
    TPooledBuffer &operator=(const TPooledBuffer &) = delete;
    ~TPooledBuffer();

    // Uninitialised memory (or what the previous user left in it), aligned to 64 bytes.
    std::uint8_t *data() const;
    std::size_t size() const { return FSize; }
    bool empty() const { return FBlock == nullptr; }
    explicit operator bool() const { return !empty(); }

private:
    friend TPooledBuffer TakePooledBuffer(std::size_t bytes);
    friend QImage NewPooledImage(int width, int height, QImage::Format format);

    TPooledBuffer(detail::TPictureBlock *block, std::size_t size);
    // Gives up ownership of the block without returning it to the pool.
    detail::TPictureBlock *Release();

    detail::TPictureBlock *FBlock = nullptr;
    std::size_t FSize = 0;
};

// A buffer of at least `bytes` bytes (size() is `bytes`); empty for 0 bytes or when memory runs
// out.
TPooledBuffer TakePooledBuffer(std::size_t bytes);

// An image of that size and format whose pixels live in pooled memory, with the bytesPerLine a
// QImage of its own would have (lines 32-bit aligned). The memory goes back to the pool when the
// last copy of the image is destroyed, on whatever thread. Writing through bits() on an image
// that is not shared writes in place, as with any QImage. The pixels are uninitialised, and a
// format with a colour table gets none. A null image when the size or format is invalid or
// memory runs out.
QImage NewPooledImage(int width, int height, QImage::Format format);

// Frees every idle block, e.g. when a batch ends.
void ReleaseIdlePictureBuffers();

// Turns reuse on (the default) or off. Off, every request makes a new block and every block that
// comes back is freed, as plain allocation would; the idle blocks are freed at once.
void SetPictureBufferReuse(bool reuse);
bool PictureBufferReuse();

struct TPictureBufferLimits {
    int IdleCount = 4;                              // at most 64
    qint64 IdleBytes = qint64(512) * 1024 * 1024;
};

// Sets how many idle blocks, and how many bytes in all, the pool keeps; idle blocks beyond the
// new limits are freed.
void SetPictureBufferLimits(const TPictureBufferLimits &limits);
TPictureBufferLimits PictureBufferLimits();

struct TPictureBufferStatistics {
    int IdleCount = 0;     // idle blocks kept now
    qint64 IdleBytes = 0;  // their bytes
    qint64 Allocations = 0; // blocks made since the process started
    qint64 Reuses = 0;      // requests served with an idle block since the process started
};

TPictureBufferStatistics PictureBufferStatistics();

} // namespace quarn
