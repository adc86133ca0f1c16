/*
 * Tests for a process-wide pool of large pixel blocks. TakePooledBuffer and NewPooledImage hand
 * out blocks, and a block goes back to the pool as idle when its last owner dies, whether a
 * TPooledBuffer or any image sharing its memory, on any thread. The tests expect a later request
 * to reuse the smallest idle block that fits and is at most twice the request.
 * SetPictureBufferLimits caps the count and bytes of idle blocks, SetPictureBufferReuse turns the
 * pool off, and ReleaseIdlePictureBuffers frees all idle blocks. Allocations and reuses are read
 * from PictureBufferStatistics as differences, because the counters carry over between tests. The
 * JPEG decoder and the resampler are checked to draw on the same pool.
 */
#include "JpegCodec.h"
#include "PictureBuffers.h"
#include "Resampler.h"

#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace quarn;

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

// Large enough to be kept by the pool: 1024 x 512 x 3 bytes, 1.5 MiB.
constexpr int PooledWidth = 1024;
// Each line is 1024 * 3 = 3072 bytes, a multiple of 4, so there is no padding and the block holds
// exactly 1,572,864 bytes of pixels.
constexpr int PooledHeight = 512;

// Every test starts and ends with an empty pool at its default settings; other tests in this
// program decode pictures too.
class TPictureBuffers : public ::testing::Test {
protected:
    void SetUp() override { ResetPool(); }
    void TearDown() override { ResetPool(); }

    // The pool is shared by the whole program, so the idle count and idle bytes start at zero in
    // each test. The allocation and reuse counters are not reset, which is why tests compare them
    // with an earlier reading.
    static void ResetPool()
    {
        SetPictureBufferReuse(true);
        SetPictureBufferLimits(TPictureBufferLimits{});
        ReleaseIdlePictureBuffers();
    }
};

QImage PooledPicture()
{
    return NewPooledImage(PooledWidth, PooledHeight, QImage::Format_BGR888);
}

// Writes a pattern that differs from pixel to pixel and row to row.
void FillPattern(QImage &image, int seed)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        // The whole line is written, padding included. Example: seed 5 gives bytes 5, 12 and 19 at
        // the start of row 0.
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            line[i] = static_cast<uchar>((i * 7 + y * 13 + seed) & 0xFF);
    }
}

bool HasPattern(const QImage &image, int seed)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        // Only 3 * width bytes are checked, so the pattern check assumes three bytes per pixel.
        for (qsizetype i = 0; i < qsizetype(3) * image.width(); ++i)
            if (line[i] != static_cast<uchar>((i * 7 + y * 13 + seed) & 0xFF))
                return false;
    }
    return true;
}

// A photo-like picture with noise, so that JPEG has detail to keep.
QImage NoisyPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int i = 0; i < 3 * width; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The brightness rises with x and y, and the top 4 bits of the seed add noise from 0
            // to 15. The cast keeps the low byte.
            line[i] = static_cast<uchar>((i / 3 + y) / 4 + (seed >> 28));
        }
    }
    return image;
}

} // namespace

TEST_F(TPictureBuffers, ImageMemoryIsReusedAfterTheImageDies)
{
    const TPictureBufferStatistics before = PictureBufferStatistics();
    const uchar *first = nullptr;
    {
        const QImage image = PooledPicture();
        ASSERT_FALSE(image.isNull());
        // The address is kept only for comparison after the image is gone; it is never read
        // through.
        first = image.constBits();
    }
    const TPictureBufferStatistics idle = PictureBufferStatistics();
    EXPECT_EQ(idle.Allocations, before.Allocations + 1);
    EXPECT_EQ(idle.IdleCount, 1);
    // The idle block holds at least the 1,572,864 pixel bytes.
    EXPECT_GE(idle.IdleBytes, qint64(PooledWidth) * PooledHeight * 3);

    const QImage second = PooledPicture();
    const TPictureBufferStatistics after = PictureBufferStatistics();
    // The same address shows that the second image got the block the first one gave back.
    EXPECT_EQ(second.constBits(), first);
    EXPECT_EQ(after.Reuses, before.Reuses + 1);
    EXPECT_EQ(after.Allocations, idle.Allocations);
    EXPECT_EQ(after.IdleCount, 0);
    EXPECT_EQ(after.IdleBytes, 0);
}

TEST_F(TPictureBuffers, MemoryIsNotReusedWhileACopyLives)
{
    QImage image = PooledPicture();
    const QImage copy = image;
    const uchar *pixels = image.constBits();
    // Dropping one of two images sharing the block does not return it, so the pool still has
    // nothing idle.
    image = QImage();
    EXPECT_EQ(PictureBufferStatistics().IdleCount, 0);

    const TPictureBufferStatistics before = PictureBufferStatistics();
    const QImage other = PooledPicture();
    // With the only block still held by the copy, the pool must allocate a new one.
    EXPECT_NE(other.constBits(), pixels);
    EXPECT_EQ(copy.constBits(), pixels);
    EXPECT_EQ(PictureBufferStatistics().Reuses, before.Reuses);
    EXPECT_EQ(PictureBufferStatistics().Allocations, before.Allocations + 1);
}

TEST_F(TPictureBuffers, CopiesReleasedOnOtherThreadsReturnTheMemory)
{
    QImage image = PooledPicture();
    FillPattern(image, 5);
    const uchar *pixels = image.constBits();
    std::vector<int> intact(4, 0);
    {
        std::vector<std::jthread> readers;
        for (std::size_t t = 0; t < intact.size(); ++t)
            readers.emplace_back([copy = image, &result = intact[t]]() mutable {
                result = HasPattern(copy, 5) ? 1 : 0;
                copy = QImage();
            });
        // The last copy may well die on one of the threads.
        image = QImage();
    }
    EXPECT_EQ(intact, std::vector<int>(4, 1));
    // Once the last copy is gone the block is idle, and the next request gets it back.
    EXPECT_EQ(PictureBufferStatistics().IdleCount, 1);
    EXPECT_EQ(PooledPicture().constBits(), pixels);
}

TEST_F(TPictureBuffers, ImagesMadeAndDroppedOnManyThreadsAllComeBack)
{
    const TPictureBufferStatistics before = PictureBufferStatistics();
    {
        std::vector<std::jthread> workers;
        // Four threads each make and drop twenty images, eighty requests in all. At most four
        // blocks are alive at once.
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([t] {
                for (int round = 0; round < 20; ++round) {
                    QImage image = PooledPicture();
                    FillPattern(image, t + round);
                    EXPECT_TRUE(HasPattern(image, t + round));
                }
            });
    }
    const TPictureBufferStatistics after = PictureBufferStatistics();
    // Every block is idle again or was freed beyond the limit; none more than the threads hold.
    EXPECT_LE(after.Allocations - before.Allocations, 80);
    // Every request counts as either a new allocation or a reuse, never both and never neither.
    EXPECT_EQ(after.Allocations - before.Allocations + after.Reuses - before.Reuses, 80);
    EXPECT_GE(after.IdleCount, 1);
    // No more blocks can be idle than the threads ever held at once.
    EXPECT_LE(after.IdleCount, 4);
}

struct TLimitCase {
    const char *Name;
    TPictureBufferLimits Limits;
    std::vector<std::size_t> Returned; // buffers held at once, then all destroyed
    int ExpectedIdle;
    qint64 ExpectedIdleBytes;
};

class TPictureBufferLimitCases : public TPictureBuffers,
                                 public ::testing::WithParamInterface<TLimitCase> {};

TEST_P(TPictureBufferLimitCases, KeepsIdleBlocksWithinTheLimits)
{
    const TLimitCase &c = GetParam();
    SetPictureBufferLimits(c.Limits);
    {
        // All the buffers are alive together, so none of them can reuse another. All of them
        // return idle when the vector dies.
        std::vector<TPooledBuffer> held;
        for (const std::size_t bytes : c.Returned) {
            held.push_back(TakePooledBuffer(bytes));
            ASSERT_FALSE(held.back().empty());
        }
    }
    const TPictureBufferStatistics statistics = PictureBufferStatistics();
    EXPECT_EQ(statistics.IdleCount, c.ExpectedIdle);
    EXPECT_EQ(statistics.IdleBytes, c.ExpectedIdleBytes);
}

// In each case the first limit is a count and the second is bytes. With the defaults, six returned
// 2 MiB blocks leave four idle, 8 MiB. A count of 2 keeps 5 MiB, which is the 2 and 3 MiB blocks.
// A byte limit of 5 MiB keeps two 2 MiB blocks, since a third would make 6. That limit also
// refuses a single 6 MiB block, and a count of 0 keeps nothing. Blocks under MinimumPooledBytes
// are never kept.
INSTANTIATE_TEST_SUITE_P(
    PictureBuffers, TPictureBufferLimitCases,
    ::testing::Values(
        TLimitCase{"DefaultKeepsFour", {}, {2 * MiB, 2 * MiB, 2 * MiB, 2 * MiB, 2 * MiB, 2 * MiB}, 4, qint64(8 * MiB)},
        TLimitCase{"CountLimit", {2, qint64(512 * MiB)}, {2 * MiB, 3 * MiB, 4 * MiB}, 2, qint64(5 * MiB)},
        TLimitCase{"ByteLimit", {4, qint64(5 * MiB)}, {2 * MiB, 2 * MiB, 2 * MiB, 2 * MiB}, 2, qint64(4 * MiB)},
        TLimitCase{"ByteLimitRefusesOneLargeBlock", {4, qint64(5 * MiB)}, {6 * MiB}, 0, 0},
        TLimitCase{"NothingKeptWithCountZero", {0, qint64(512 * MiB)}, {2 * MiB}, 0, 0},
        TLimitCase{"SmallBlocksAreNotKept", {}, {MinimumPooledBytes - 1, 4096}, 0, 0}),
    [](const ::testing::TestParamInfo<TLimitCase> &info) { return std::string(info.param.Name); });

struct TChoiceCase {
    const char *Name;
    std::size_t Request;
    int ExpectedIdleIndex; // position in IdleSizes of the block reused; -1 for a new block
};

// Idle blocks of 2, 3 and 8 MiB.
const std::vector<std::size_t> IdleSizes = {2 * MiB, 3 * MiB, 8 * MiB};

class TPictureBufferChoiceCases : public TPictureBuffers,
                                  public ::testing::WithParamInterface<TChoiceCase> {};

TEST_P(TPictureBufferChoiceCases, TakesTheSmallestIdleBlockThatFits)
{
    const TChoiceCase &c = GetParam();
    std::vector<const std::uint8_t *> idle;
    {
        // The three blocks are all alive at the same time, so each is a separate block. They all
        // become idle when the vector dies.
        std::vector<TPooledBuffer> held;
        for (const std::size_t bytes : IdleSizes) {
            held.push_back(TakePooledBuffer(bytes));
            idle.push_back(held.back().data());
        }
    }
    ASSERT_EQ(PictureBufferStatistics().IdleCount, 3);
    const TPictureBufferStatistics before = PictureBufferStatistics();
    const TPooledBuffer taken = TakePooledBuffer(c.Request);
    ASSERT_FALSE(taken.empty());
    // The buffer reports the size that was asked for, even when it sits in a larger idle block.
    EXPECT_EQ(taken.size(), c.Request);
    const TPictureBufferStatistics after = PictureBufferStatistics();
    if (c.ExpectedIdleIndex < 0) {
        for (const std::uint8_t *pixels : idle)
            EXPECT_NE(taken.data(), pixels);
        EXPECT_EQ(after.Allocations, before.Allocations + 1);
        EXPECT_EQ(after.IdleCount, 3);
    } else {
        EXPECT_EQ(taken.data(), idle[c.ExpectedIdleIndex]);
        EXPECT_EQ(after.Reuses, before.Reuses + 1);
        EXPECT_EQ(after.IdleCount, 2);
    }
}

// A request of 3 MiB takes the 3 MiB block, and 2 MiB - 1 takes the 2 MiB block, the smallest that
// fits. A request of 2 MiB + 1 takes the 3 MiB block. A request of 4 MiB may take the 8 MiB block,
// which is exactly twice the request, but 4 MiB - 1 may not. A request of 512 KiB is under a
// quarter of the smallest block, so it gets a new block, as does 9 MiB, which no block fits.
INSTANTIATE_TEST_SUITE_P(
    PictureBuffers, TPictureBufferChoiceCases,
    ::testing::Values(TChoiceCase{"ExactSize", 3 * MiB, 1},
                      TChoiceCase{"SmallestOfTwoThatFit", 2 * MiB - 1, 0},
                      TChoiceCase{"NextLargerBlock", 2 * MiB + 1, 1},
                      TChoiceCase{"TwiceTheRequestIsStillUsed", 4 * MiB, 2},
                      TChoiceCase{"MoreThanTwiceIsNotUsed", 4 * MiB - 1, -1},
                      TChoiceCase{"SmallRequestLeavesLargeBlocks", 512 * 1024, -1},
                      TChoiceCase{"LargerThanEveryBlock", 9 * MiB, -1}),
    [](const ::testing::TestParamInfo<TChoiceCase> &info) { return std::string(info.param.Name); });

TEST_F(TPictureBuffers, LoweringTheLimitsFreesIdleBlocks)
{
    {
        std::vector<TPooledBuffer> held;
        for (int i = 0; i < 4; ++i)
            held.push_back(TakePooledBuffer(2 * MiB));
    }
    ASSERT_EQ(PictureBufferStatistics().IdleCount, 4);
    // Lowering the limits frees blocks at once. Four 2 MiB blocks under a 5 MiB byte limit keep
    // two, and a count limit of 1 then keeps one.
    SetPictureBufferLimits({4, qint64(5 * MiB)});
    EXPECT_EQ(PictureBufferStatistics().IdleCount, 2);
    SetPictureBufferLimits({1, qint64(512 * MiB)});
    EXPECT_EQ(PictureBufferStatistics().IdleCount, 1);
    EXPECT_EQ(PictureBufferStatistics().IdleBytes, qint64(2 * MiB));
}

TEST_F(TPictureBuffers, ReleaseIdleFreesEveryIdleBlock)
{
    {
        std::vector<TPooledBuffer> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(TakePooledBuffer(2 * MiB));
    }
    ASSERT_EQ(PictureBufferStatistics().IdleCount, 3);
    ReleaseIdlePictureBuffers();
    const TPictureBufferStatistics released = PictureBufferStatistics();
    EXPECT_EQ(released.IdleCount, 0);
    EXPECT_EQ(released.IdleBytes, 0);

    // After a release, the same request must allocate again.
    const TPooledBuffer fresh = TakePooledBuffer(2 * MiB);
    EXPECT_EQ(PictureBufferStatistics().Reuses, released.Reuses);
    EXPECT_EQ(PictureBufferStatistics().Allocations, released.Allocations + 1);
}

TEST_F(TPictureBuffers, WithReuseOffNothingIsKeptOrReused)
{
    { const TPooledBuffer kept = TakePooledBuffer(2 * MiB); }
    ASSERT_EQ(PictureBufferStatistics().IdleCount, 1);
    // Turning reuse off empties the pool at once. The three images that follow each allocate and
    // return nothing.
    SetPictureBufferReuse(false);
    EXPECT_FALSE(PictureBufferReuse());
    EXPECT_EQ(PictureBufferStatistics().IdleCount, 0);

    const TPictureBufferStatistics before = PictureBufferStatistics();
    for (int round = 0; round < 3; ++round) {
        const QImage image = PooledPicture();
        ASSERT_FALSE(image.isNull());
    }
    const TPictureBufferStatistics after = PictureBufferStatistics();
    EXPECT_EQ(after.Allocations, before.Allocations + 3);
    EXPECT_EQ(after.Reuses, before.Reuses);
    EXPECT_EQ(after.IdleCount, 0);
}

TEST_F(TPictureBuffers, MovedBufferReturnsItsMemoryOnce)
{
    TPooledBuffer first = TakePooledBuffer(2 * MiB);
    const std::uint8_t *memory = first.data();
    TPooledBuffer second = std::move(first);
    // A moved-from buffer is left empty, with a null pointer and size 0, so it cannot return the
    // memory a second time.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(second.data(), memory);
    EXPECT_EQ(second.size(), 2 * MiB);

    // Assigning over a buffer returns the memory it held.
    TPooledBuffer third = TakePooledBuffer(3 * MiB);
    // Assigning over the buffer gives back the 3 MiB block it held.
    third = std::move(second);
    EXPECT_EQ(PictureBufferStatistics().IdleCount, 1);
    EXPECT_EQ(third.data(), memory);
    // The 2 MiB block returns as well, so 2 + 3 = 5 MiB are idle.
    third = TPooledBuffer();
    EXPECT_EQ(PictureBufferStatistics().IdleCount, 2);
    EXPECT_EQ(PictureBufferStatistics().IdleBytes, qint64(5 * MiB));
}

TEST_F(TPictureBuffers, ZeroBytesGiveAnEmptyBuffer)
{
    const TPooledBuffer buffer = TakePooledBuffer(0);
    EXPECT_TRUE(buffer.empty());
    // The explicit conversion to bool is false for an empty buffer.
    EXPECT_FALSE(buffer);
    EXPECT_EQ(buffer.data(), nullptr);
}

TEST_F(TPictureBuffers, WritingThroughBitsChangesThePooledMemoryInPlace)
{
    QImage image = PooledPicture();
    const uchar *pooled = image.constBits();
    // The image is not shared, so bits() does not detach it, and the writes go into the pooled
    // block.
    uchar *written = image.bits();
    EXPECT_EQ(written, pooled);
    FillPattern(image, 9);
    EXPECT_EQ(image.constBits(), pooled);
    EXPECT_TRUE(HasPattern(image, 9));

    // A shared image detaches on writing, and the copy written to gets memory of its own.
    QImage copy = image;
    // Writing through the copy detaches it onto other memory. The original keeps the pooled block
    // and its pattern.
    copy.bits()[0] = static_cast<uchar>(copy.constBits()[0] + 1);
    EXPECT_NE(copy.constBits(), pooled);
    EXPECT_EQ(image.constBits(), pooled);
    EXPECT_TRUE(HasPattern(image, 9));
}

struct TShapeCase {
    int Width;
    int Height;
    QImage::Format Format;
};

class TPooledImageShapes : public TPictureBuffers, public ::testing::WithParamInterface<TShapeCase> {};

// The pooled image must lay out its lines the same way as a QImage made directly. Example: 333
// pixels of 3 bytes are 999 bytes, which a QImage pads to 1000. Mono at 70 pixels needs 9 bytes
// per line, padded to 12. The start of the pixels must also be 4-byte aligned.
TEST_P(TPooledImageShapes, LinesAreLaidOutAsInAnImageOfItsOwn)
{
    const TShapeCase &c = GetParam();
    const QImage pooled = NewPooledImage(c.Width, c.Height, c.Format);
    const QImage own(c.Width, c.Height, c.Format);
    ASSERT_FALSE(pooled.isNull());
    EXPECT_EQ(pooled.size(), own.size());
    EXPECT_EQ(pooled.format(), own.format());
    EXPECT_EQ(pooled.bytesPerLine(), own.bytesPerLine());
    EXPECT_EQ(pooled.sizeInBytes(), own.sizeInBytes());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pooled.constBits()) % 4, 0u);
}

INSTANTIATE_TEST_SUITE_P(PictureBuffers, TPooledImageShapes,
                         ::testing::Values(TShapeCase{1, 1, QImage::Format_BGR888},
                                           TShapeCase{333, 7, QImage::Format_BGR888},
                                           TShapeCase{1001, 600, QImage::Format_BGR888},
                                           TShapeCase{17, 5, QImage::Format_RGB32},
                                           TShapeCase{5, 3, QImage::Format_Grayscale8},
                                           TShapeCase{13, 2, QImage::Format_RGBA64},
                                           TShapeCase{70, 4, QImage::Format_Mono}),
                         [](const ::testing::TestParamInfo<TShapeCase> &info) {
                             return "Shape" + std::to_string(info.index);
                         });

struct TInvalidShapeCase {
    int Width;
    int Height;
    QImage::Format Format;
};

class TInvalidPooledImages : public TPictureBuffers,
                             public ::testing::WithParamInterface<TInvalidShapeCase> {};

TEST_P(TInvalidPooledImages, AreNull)
{
    const TInvalidShapeCase &c = GetParam();
    const TPictureBufferStatistics before = PictureBufferStatistics();
    EXPECT_TRUE(NewPooledImage(c.Width, c.Height, c.Format).isNull());
    // A size of zero, negative size, Format_Invalid or an overflowing size gives a null image from
    // QImage too. The pooled path must agree with it and count no allocation.
    EXPECT_EQ(QImage(c.Width, c.Height, c.Format).isNull(), true);
    EXPECT_EQ(PictureBufferStatistics().Allocations, before.Allocations);
}

INSTANTIATE_TEST_SUITE_P(PictureBuffers, TInvalidPooledImages,
                         ::testing::Values(TInvalidShapeCase{0, 10, QImage::Format_BGR888},
                                           TInvalidShapeCase{10, 0, QImage::Format_BGR888},
                                           TInvalidShapeCase{-3, 5, QImage::Format_BGR888},
                                           TInvalidShapeCase{10, 10, QImage::Format_Invalid},
                                           TInvalidShapeCase{INT_MAX, 2, QImage::Format_BGR888},
                                           TInvalidShapeCase{INT_MAX / 4, INT_MAX / 4,
                                                             QImage::Format_RGB32}),
                         [](const ::testing::TestParamInfo<TInvalidShapeCase> &info) {
                             return "Shape" + std::to_string(info.index);
                         });

TEST_F(TPictureBuffers, DecodedJpegMatchesOneDecodedWithReuseOff)
{
    const QImage picture = NoisyPicture(PooledWidth, PooledHeight);
    const TJpegEncodeResult encoded = EncodeJpeg(picture, 90);
    ASSERT_TRUE(encoded.ErrorText.isEmpty()) << encoded.ErrorText.toStdString();

    // A decode with reuse off gives the reference picture, made without any pooled block.
    SetPictureBufferReuse(false);
    const TJpegDecodeResult plain = DecodeJpeg(encoded.Data);
    ASSERT_TRUE(plain.ErrorText.isEmpty()) << plain.ErrorText.toStdString();
    SetPictureBufferReuse(true);

    // A block that held other pixels comes back to the decoder.
    {
        // The block has the decoded picture's size, and it is filled with 0xA5 before it goes
        // idle, so the next decode gets memory that still holds other bytes.
        QImage leftover = PooledPicture();
        std::memset(leftover.bits(), 0xA5, static_cast<std::size_t>(leftover.sizeInBytes()));
    }
    const TPictureBufferStatistics before = PictureBufferStatistics();
    const TJpegDecodeResult pooled = DecodeJpeg(encoded.Data);
    ASSERT_TRUE(pooled.ErrorText.isEmpty()) << pooled.ErrorText.toStdString();
    // One reuse shows that the decoder took the dirty block. Equality with the reference then
    // shows that every byte of the picture was written.
    EXPECT_EQ(PictureBufferStatistics().Reuses, before.Reuses + 1);
    EXPECT_EQ(pooled.Image.format(), QImage::Format_BGR888);
    EXPECT_EQ(pooled.Image.bytesPerLine(), plain.Image.bytesPerLine());
    EXPECT_TRUE(pooled.Image == plain.Image);
}

TEST_F(TPictureBuffers, ResamplerReturnsItsWorkBuffer)
{
    // The work picture is 512 x 1024 x 3 bytes, 1.5 MiB.
    QImage source = NoisyPicture(1024, 1024);
    QImage destination(512, 512, QImage::Format_BGR888);
    const TPictureBufferStatistics before = PictureBufferStatistics();
    // The Mitchell kernel is used with support 2.0 to halve the picture in both directions.
    ResampleBitmap(source, destination, MitchellKernel, 2.0f);
    const TPictureBufferStatistics after = PictureBufferStatistics();
    // Exactly one block is taken from the pool, either new or reused. The plain QImage source and
    // destination take none.
    EXPECT_EQ(after.Allocations + after.Reuses, before.Allocations + before.Reuses + 1);
    EXPECT_EQ(after.IdleCount, 1);
    // That block is back idle afterwards, at 512 * 3 * 1024 = 1,572,864 bytes.
    EXPECT_EQ(after.IdleBytes, qint64(512) * 3 * 1024);
}
