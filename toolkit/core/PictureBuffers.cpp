#include "PictureBuffers.h"

#include <QPixelFormat>
#include <QtNumeric>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>

namespace quarn {

namespace detail {

// The header in front of every block; the block's usable bytes follow it, 64-byte aligned.
struct alignas(64) TPictureBlock {
    std::size_t Capacity;
};

} // namespace detail

namespace {

using detail::TPictureBlock;

constexpr std::align_val_t BlockAlignment{alignof(TPictureBlock)};
constexpr int MaximumIdleSlots = 64;

// ---- Blocks -----------------------------------------------------------------------------------

TPictureBlock *AllocateBlock(std::size_t capacity)
{
    if (capacity > SIZE_MAX - sizeof(TPictureBlock))
        return nullptr;
    void *memory = ::operator new(sizeof(TPictureBlock) + capacity, BlockAlignment, std::nothrow);
    if (memory == nullptr)
        return nullptr;
    return ::new (memory) TPictureBlock{capacity};
}

void FreeBlock(TPictureBlock *block)
{
    ::operator delete(static_cast<void *>(block), BlockAlignment);
}

std::uint8_t *BlockBytes(TPictureBlock *block)
{
    return reinterpret_cast<std::uint8_t *>(block + 1);
}

// ---- The pool ---------------------------------------------------------------------------------

// Everything in the pool is trivially destructible, so it lives to the very end of the process:
// an image that the destructor of some static object releases still finds it. Idle blocks left
// at the end go back to the system with the process.
struct TPool {
    std::mutex Lock;
    std::array<TPictureBlock *, MaximumIdleSlots> Idle{};
    int IdleCount = 0;
    std::size_t IdleBytes = 0;
    int IdleCountLimit = TPictureBufferLimits{}.IdleCount;
    std::size_t IdleByteLimit = static_cast<std::size_t>(TPictureBufferLimits{}.IdleBytes);
    bool Reuse = true;
    qint64 Allocations = 0;
    qint64 Reuses = 0;
};
static_assert(std::is_trivially_destructible_v<TPool>);

constinit TPool Pool;

// Blocks taken out of the pool, freed once the lock is released.
struct TBlocksToFree {
    std::array<TPictureBlock *, MaximumIdleSlots> Blocks{};
    int Count = 0;

    ~TBlocksToFree()
    {
        for (int i = 0; i < Count; ++i)
            FreeBlock(Blocks[i]);
    }
};

// Removes idle block `index` (the caller holds the lock).
TPictureBlock *RemoveIdle(int index)
{
    TPictureBlock *block = Pool.Idle[index];
    Pool.Idle[index] = Pool.Idle[Pool.IdleCount - 1];
    Pool.Idle[--Pool.IdleCount] = nullptr;
    Pool.IdleBytes -= block->Capacity;
    return block;
}

// Whether an idle block of `capacity` bytes may serve a request for `bytes`: large enough, and
// not more than twice as large.
bool Serves(std::size_t capacity, std::size_t bytes)
{
    return capacity >= bytes && capacity - bytes <= bytes;
}

// Position of the smallest idle block that serves `bytes`, or -1 (the caller holds the lock).
int FindIdle(std::size_t bytes)
{
    int best = -1;
    for (int i = 0; i < Pool.IdleCount; ++i) {
        const std::size_t capacity = Pool.Idle[i]->Capacity;
        if (Serves(capacity, bytes) && (best < 0 || capacity < Pool.Idle[best]->Capacity))
            best = i;
    }
    return best;
}

TPictureBlock *TakeIdleBlock(std::size_t bytes)
{
    const std::lock_guard lock(Pool.Lock);
    if (!Pool.Reuse)
        return nullptr;
    const int index = FindIdle(bytes);
    if (index < 0)
        return nullptr;
    ++Pool.Reuses;
    return RemoveIdle(index);
}

TPictureBlock *ObtainBlock(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (TPictureBlock *block = TakeIdleBlock(bytes))
        return block;
    TPictureBlock *block = AllocateBlock(bytes);
    if (block != nullptr) {
        const std::lock_guard lock(Pool.Lock);
        ++Pool.Allocations;
    }
    return block;
}

// Keeps `block` idle when reuse is on and it fits the limits (the caller holds the lock).
bool KeepIdle(TPictureBlock *block)
{
    const bool fits = Pool.Reuse && block->Capacity >= MinimumPooledBytes
                      && Pool.IdleCount < Pool.IdleCountLimit
                      && block->Capacity <= Pool.IdleByteLimit - Pool.IdleBytes;
    if (!fits)
        return false;
    Pool.Idle[Pool.IdleCount++] = block;
    Pool.IdleBytes += block->Capacity;
    return true;
}

void ReturnBlock(TPictureBlock *block)
{
    if (block == nullptr)
        return;
    bool kept = false;
    {
        const std::lock_guard lock(Pool.Lock);
        kept = KeepIdle(block);
    }
    if (!kept)
        FreeBlock(block);
}

// Takes idle blocks out, the latest first, until what stays is within the limits (all of them
// with reuse off); the caller holds the lock and frees them after releasing it.
void TrimIdle(TBlocksToFree &removed)
{
    while (Pool.IdleCount > 0
           && (!Pool.Reuse || Pool.IdleCount > Pool.IdleCountLimit
               || Pool.IdleBytes > Pool.IdleByteLimit))
        removed.Blocks[removed.Count++] = RemoveIdle(Pool.IdleCount - 1);
}

// The cleanup function of pooled images; `info` is the image's block.
void ReturnImageMemory(void *info)
{
    ReturnBlock(static_cast<TPictureBlock *>(info));
}

// The bytes per line of a QImage of its own for that width and format (lines padded to 32
// bits), or none when QImage would refuse the size.
std::optional<qsizetype> ImageBytesPerLine(int width, QImage::Format format)
{
    if (format == QImage::Format_Invalid || width <= 0)
        return std::nullopt;
    const int depth = static_cast<int>(QImage::toPixelFormat(format).bitsPerPixel());
    if (depth <= 0 || width > (INT_MAX - 31) / depth)
        return std::nullopt;
    qsizetype bits = 0;
    if (qMulOverflow(qsizetype(width), qsizetype(depth), &bits) || qAddOverflow(bits, qsizetype(31), &bits))
        return std::nullopt;
    return (bits >> 5) << 2;
}

// The bytes of a whole image, or none when QImage would refuse the size.
std::optional<qsizetype> ImageBytes(int width, int height, QImage::Format format)
{
    const std::optional<qsizetype> bytesPerLine = ImageBytesPerLine(width, format);
    qsizetype total = 0;
    qsizetype linePointers = 0;
    if (!bytesPerLine || height <= 0 || qMulOverflow(qsizetype(height), *bytesPerLine, &total)
        || qMulOverflow(qsizetype(height), qsizetype(sizeof(uchar *)), &linePointers))
        return std::nullopt;
    return total;
}

} // namespace

// ---- TPooledBuffer ----------------------------------------------------------------------------

TPooledBuffer::TPooledBuffer(detail::TPictureBlock *block, std::size_t size)
    : FBlock(block), FSize(block != nullptr ? size : 0)
{
}

TPooledBuffer::TPooledBuffer(TPooledBuffer &&other) noexcept
    : FBlock(other.FBlock), FSize(other.FSize)
{
    other.FBlock = nullptr;
    other.FSize = 0;
}

TPooledBuffer &TPooledBuffer::operator=(TPooledBuffer &&other) noexcept
{
    if (this != &other) {
        ReturnBlock(FBlock);
        FBlock = other.FBlock;
        FSize = other.FSize;
        other.FBlock = nullptr;
        other.FSize = 0;
    }
    return *this;
}

TPooledBuffer::~TPooledBuffer()
{
    ReturnBlock(FBlock);
}

std::uint8_t *TPooledBuffer::data() const
{
    return FBlock != nullptr ? BlockBytes(FBlock) : nullptr;
}

detail::TPictureBlock *TPooledBuffer::Release()
{
    detail::TPictureBlock *block = FBlock;
    FBlock = nullptr;
    FSize = 0;
    return block;
}

// ---- Entry points -----------------------------------------------------------------------------

TPooledBuffer TakePooledBuffer(std::size_t bytes)
{
    return TPooledBuffer(ObtainBlock(bytes), bytes);
}

QImage NewPooledImage(int width, int height, QImage::Format format)
{
    const std::optional<qsizetype> bytes = ImageBytes(width, height, format);
    if (!bytes)
        return QImage();
    TPooledBuffer buffer = TakePooledBuffer(static_cast<std::size_t>(*bytes));
    if (buffer.empty())
        return QImage();
    QImage image(buffer.data(), width, height, *ImageBytesPerLine(width, format), format,
                 ReturnImageMemory, buffer.FBlock);
    // From here the image owns the block and returns it through ReturnImageMemory; a null image
    // never calls it, and the buffer returns the block instead.
    if (!image.isNull())
        buffer.Release();
    return image;
}

void ReleaseIdlePictureBuffers()
{
    TBlocksToFree removed;
    const std::lock_guard lock(Pool.Lock);
    while (Pool.IdleCount > 0)
        removed.Blocks[removed.Count++] = RemoveIdle(Pool.IdleCount - 1);
}

void SetPictureBufferReuse(bool reuse)
{
    TBlocksToFree removed;
    const std::lock_guard lock(Pool.Lock);
    Pool.Reuse = reuse;
    TrimIdle(removed);
}

bool PictureBufferReuse()
{
    const std::lock_guard lock(Pool.Lock);
    return Pool.Reuse;
}

void SetPictureBufferLimits(const TPictureBufferLimits &limits)
{
    TBlocksToFree removed;
    const std::lock_guard lock(Pool.Lock);
    Pool.IdleCountLimit = std::clamp(limits.IdleCount, 0, MaximumIdleSlots);
    Pool.IdleByteLimit = static_cast<std::size_t>(std::max<qint64>(0, limits.IdleBytes));
    TrimIdle(removed);
}

TPictureBufferLimits PictureBufferLimits()
{
    const std::lock_guard lock(Pool.Lock);
    return {Pool.IdleCountLimit, static_cast<qint64>(Pool.IdleByteLimit)};
}

TPictureBufferStatistics PictureBufferStatistics()
{
    const std::lock_guard lock(Pool.Lock);
    return {Pool.IdleCount, static_cast<qint64>(Pool.IdleBytes), Pool.Allocations, Pool.Reuses};
}

} // namespace quarn
