// The loaders over the shared picture corpus (real files from image-library test suites, good
// and damaged), when the corpus is present beside the repository. Every good file must load at
// its size; no file may crash or hang a loader.

#include "PictureLoading.h"

#include "PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace quarn;

namespace {

const QString CorpusFolder = QStringLiteral(QUARN_CORPUS_DIR);

struct TManifestRow {
    QString Path;
    bool Good = false;
    QString Kind;
    QString Format;
    QString Reference; // the reference decoder's verdict: the imagemagick column, reftool for jp2
    QSize Size;
};

std::vector<TManifestRow> ReadManifest()
{
    QFile file(CorpusFolder + QStringLiteral("/MANIFEST.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::map<QByteArray, qsizetype> column;
    const QList<QByteArray> names = lines.value(0).split('\t');
    for (qsizetype i = 0; i < names.size(); ++i)
        column[names[i].trimmed()] = i;
    std::vector<TManifestRow> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() < qsizetype(column.size()))
            continue;
        auto field = [&](const char *name) { return QString::fromUtf8(fields[column.at(name)]); };
        TManifestRow row;
        row.Path = field("path");
        row.Good = field("cls") == QLatin1String("good");
        row.Kind = field("kind");
        row.Format = field("format");
        row.Reference = row.Kind == QLatin1String("jp2") ? field("reftool") : field("imagemagick");
        row.Size = QSize(field("width").toInt(), field("height").toInt());
        rows.push_back(row);
    }
    return rows;
}

// Each corpus folder through its kind's loader, whatever the file's extension (the corpus keeps
// cursors, .cur, beside the icons, and JPEG 2000 files under each other's extensions).
const std::map<QString, TPictureLoader> &LoaderOfKind()
{
    static const std::map<QString, TPictureLoader> loaders = {
        {QStringLiteral("bmp"), LoadBmpFile},   {QStringLiteral("png"), LoadPngFile},
        {QStringLiteral("gif"), LoadGifFile},   {QStringLiteral("ico"), LoadIcoFile},
        {QStringLiteral("jpeg"), LoadJpegFile}, {QStringLiteral("jp2"), LoadJpeg2000File},
    };
    return loaders;
}

// The manifest's width and height are the reference decoder's. Two kinds differ on purpose:
//  - GIF: Qt's reader gives the logical screen, the canvas the frames are drawn on, where the
//    reference decoder gives the first frame's own rectangle; the screen is in the format column.
//  - ICO: the loader takes the largest image (the first of equally large ones), the reference
//    decoder the first; the entries are listed in the format column.
QSize ExpectedSize(const TManifestRow &row)
{
    if (row.Kind == QLatin1String("gif")) {
        const auto match = QRegularExpression(QStringLiteral("screen=(\\d+)x(\\d+)")).match(row.Format);
        if (match.hasMatch())
            return QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    if (row.Kind == QLatin1String("ico")) {
        QSize largest;
        auto entries = QRegularExpression(QStringLiteral("(\\d+)x(\\d+):")).globalMatch(row.Format);
        while (entries.hasNext()) {
            const auto entry = entries.next();
            const QSize size(entry.captured(1).toInt(), entry.captured(2).toInt());
            if (qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
                largest = size;
        }
        if (largest.isValid())
            return largest;
    }
    return row.Size;
}

enum class TOutcome { Error, Picture };

// Where our loaders and the reference tool disagree, and why we keep our result. A row names a
// file, or a fragment of the manifest's format column shared by several files.
struct TAcceptedDifference {
    const char *Match;
    TOutcome Outcome;
    const char *Reason;
};

const TAcceptedDifference AcceptedDifferences[] = {
    {"ico/good/pillow_hopper_unexpected.ico", TOutcome::Error,
     "the directory says 16 x 32 while the bitmap inside is 16 x 16; Qt sizes the image from the "
     "directory and runs out of data"},
    {"bmp/bad/bmpsuite_b_badfilesize.bmp", TOutcome::Picture,
     "only the file-size field is wrong, and Qt's reader does not use it"},
    {"bmp/bad/bmpsuite_b_shortfile.bmp", TOutcome::Picture,
     "the pixel data ends early; Qt keeps the rows it has, as the JPEG loader does"},
    {"bmp/bad/own_bmpsuite_g_pal8-trunc.bmp", TOutcome::Picture, "as bmpsuite_b_shortfile.bmp"},
    {"bmp/bad/own_bmpsuite_g_rgb24-trunc.bmp", TOutcome::Picture, "as bmpsuite_b_shortfile.bmp"},
    {"bmp/bad/pillow_mmap_error.bmp", TOutcome::Picture, "one byte short: as bmpsuite_b_shortfile.bmp"},
    {"bmp/bad/imagers_bad_Bad_unusual_extend_buffer_usage.bmp", TOutcome::Picture,
     "the RLE data ends long before the stated 2554 x 18803 pixels; Qt keeps what it decoded"},
    {"gif/bad/imagegif_crashtest_issue-117-out-of-range.gif", TOutcome::Picture,
     "Qt's GIF reader gives the canvas with whatever the damaged frame data yields"},
    {"gif/bad/imagegif_crashtest_issue-96-small-codesize-2.gif", TOutcome::Picture,
     "as issue-117: an 11390 x 12595 canvas, within the memory limit"},
    {"gif/bad/own_wuffs_hat-trunc.gif", TOutcome::Picture, "truncated: Qt keeps what it decoded"},
    {"gif/bad/wuffs_artificial-gif_pixel-data-none.gif", TOutcome::Picture,
     "a frame without pixel data leaves Qt's canvas blank"},
    {"gif/bad/wuffs_artificial-gif_pixel-data-not-enough.gif", TOutcome::Picture,
     "short pixel data: Qt keeps what it decoded"},
    {"gif/bad/wuffs_artificial-gif_zero-width-frame.gif", TOutcome::Picture,
     "Qt draws nothing for the empty frame and gives the canvas"},
    {"gif/bad/wuffs_hippopotamus.interlaced.truncated.gif", TOutcome::Picture,
     "truncated: Qt keeps what it decoded"},
};

const TAcceptedDifference *AcceptedDifference(const TManifestRow &row)
{
    for (const TAcceptedDifference &difference : AcceptedDifferences) {
        const QString match = QString::fromUtf8(difference.Match);
        if (row.Path == match || row.Format.contains(match))
            return &difference;
    }
    return nullptr;
}

class Corpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        FRows = ReadManifest();
        if (FRows.empty())
            GTEST_SKIP() << "no picture corpus at " << CorpusFolder.toStdString();
    }

    // Loads one corpus file; the error text, or empty text with the picture in `bitmap`.
    static QString Load(const TManifestRow &row, TQuarnBitmap &bitmap)
    {
        const auto loader = LoaderOfKind().find(row.Kind);
        if (loader == LoaderOfKind().end())
            return QStringLiteral("no loader for kind ") + row.Kind;
        return loader->second(CorpusFolder + u'/' + row.Path, bitmap);
    }

    std::vector<TManifestRow> FRows;
};

TEST_F(Corpus, GoodFilesLoadAtTheirSize)
{
    int loaded = 0;
    for (const TManifestRow &row : FRows) {
        if (!row.Good)
            continue;
        const TAcceptedDifference *accepted = AcceptedDifference(row);
        TQuarnBitmap bitmap;
        const QString error = Load(row, bitmap);
        if (accepted != nullptr && accepted->Outcome == TOutcome::Error) {
            EXPECT_FALSE(error.isEmpty()) << row.Path.toStdString() << " now loads; the accepted "
                                          << "difference (" << accepted->Reason << ") is gone";
            continue;
        }
        EXPECT_EQ(error, QString()) << row.Path.toStdString();
        EXPECT_EQ(bitmap.size(), ExpectedSize(row)) << row.Path.toStdString();
        loaded += error.isEmpty();
    }
    EXPECT_GT(loaded, 700);
}

TEST_F(Corpus, BadFilesGiveAnErrorOrAPictureNeverACrash)
{
    int refused = 0;
    for (const TManifestRow &row : FRows) {
        if (row.Good)
            continue;
        TQuarnBitmap bitmap;
        const QString error = Load(row, bitmap);
        if (error.isEmpty()) {
            EXPECT_GT(bitmap.width(), 0) << row.Path.toStdString();
            EXPECT_GT(bitmap.height(), 0) << row.Path.toStdString();
        } else {
            EXPECT_TRUE(bitmap.isNull()) << row.Path.toStdString();
            ++refused;
        }
        // Where the reference tool fails, a picture is a difference that must be accepted.
        if (row.Reference.contains(QLatin1String("fail")) && error.isEmpty()) {
            const TAcceptedDifference *accepted = AcceptedDifference(row);
            EXPECT_TRUE(accepted != nullptr && accepted->Outcome == TOutcome::Picture)
                << row.Path.toStdString() << " loads although the reference tool fails";
        }
    }
    EXPECT_GT(refused, 100);
}

TEST_F(Corpus, EveryAcceptedDifferenceStillNamesACorpusFile)
{
    for (const TAcceptedDifference &difference : AcceptedDifferences) {
        bool found = false;
        for (const TManifestRow &row : FRows)
            found = found || AcceptedDifference(row) == &difference;
        EXPECT_TRUE(found) << difference.Match;
    }
}

} // namespace
