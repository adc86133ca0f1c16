// Replays the inputs that made the picture-loading fuzz target fail (kept in
// fuzz/regressions/FuzzPictureLoading/) through the loaders, the way the target feeds them: the
// first byte picks the kind (its value modulo the number of kinds, in the order of
// PictureKinds) and, with its top bit set, the registry instead of the extension dispatcher;
// the other bytes are the file, named with the kind's first extension.
//
// The inputs kept for the update-page and RTF targets (fuzz/regressions/FuzzUpdatePage/ and
// fuzz/regressions/FuzzRtfRoundTrip/) are replayed through the page reader and through the RTF
// writer and the test reader, checking what those targets check.

#include "PictureLoading.h"
#include "RtfWriter.h"
#include "UpdateCheck.h"

#include "FuzzRegressionInputs.h"
#include "PictureFixtures.h"
#include "RtfTestReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace quarn;

namespace {

// The fuzz target's memory limit, so that an input is replayed under the conditions it was
// found in.
constexpr qint64 FuzzPictureMemoryLimit = qint64(256) << 20;

TEST(FuzzRegressions, PictureInputsGiveAnErrorOrAPicture)
{
    const QDir folder(QStringLiteral(QUARN_FUZZ_REGRESSIONS_DIR) + QStringLiteral("/FuzzPictureLoading"));
    const QFileInfoList inputs = folder.entryInfoList(QDir::Files, QDir::Name);
    if (inputs.isEmpty())
        GTEST_SKIP() << "no regression inputs in " << folder.path().toStdString();
    const fixtures::TGuiApplicationScope gui;
    const fixtures::TPictureMemoryLimitScope limit(FuzzPictureMemoryLimit);
    QTemporaryDir scratch;
    for (const QFileInfo &input : inputs) {
        QFile file(input.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.fileName().toStdString();
        const QByteArray data = file.readAll();
        if (data.isEmpty())
            continue;
        const auto selector = static_cast<unsigned char>(data[0]);
        const TPictureKindRow &kind = PictureKinds[selector % PictureKinds.size()];
        const bool registered = (selector & 0x80) != 0;
        const QString path = fixtures::WriteFile(
            scratch.path(), QStringLiteral("input") + QString::fromLatin1(kind.Extensions[0].data(), qsizetype(kind.Extensions[0].size())),
            data.mid(1));

        TQuarnBitmap bitmap;
        QString error;
        try {
            error = registered ? LoadGraphicRegistered(path, bitmap) : LoadGraphicByExt(path, bitmap);
        } catch (const EInvalidGraphic &raised) {
            error = raised.Message();
        }
        if (error.isEmpty() && !bitmap.isNull()) {
            // Every row of the picture is there to be read.
            EXPECT_GT(bitmap.width(), 0) << input.fileName().toStdString();
            const uchar *last = bitmap.constScanLine(bitmap.height() - 1);
            EXPECT_NE(last, nullptr) << input.fileName().toStdString();
        } else if (!error.isEmpty()) {
            EXPECT_TRUE(bitmap.isNull()) << input.fileName().toStdString();
        }
    }
}

TEST(FuzzRegressions, UpdatePagesGiveTrimmedTagsAndAnOrderedVersion)
{
    const auto inputs = quarn::testing::FuzzRegressionInputs(QStringLiteral("FuzzUpdatePage"));
    if (inputs.empty())
        GTEST_SKIP() << "no update-page regression inputs";
    for (const auto &[name, page] : inputs) {
        const TVersionTags tags = ReadVersionTags(page);
        EXPECT_EQ(tags.Version, tags.Version.trimmed()) << name.toStdString();
        EXPECT_EQ(CompareVersions(tags.Version, tags.Version), 0) << name.toStdString();
        EXPECT_EQ(CompareVersions(tags.Version + QStringLiteral(".0"), tags.Version), 0) << name.toStdString();
        const QString safe = SafeUpdateFileName(tags.ClientSideName);
        EXPECT_TRUE(safe.isEmpty() || safe == tags.ClientSideName) << name.toStdString();
    }
}

// The text of an RTF input the way the target reads it: two bytes a UTF-16 code unit.
QString RtfInputText(const QByteArray &input)
{
    return QString(reinterpret_cast<const QChar *>(input.constData()), input.size() / 2);
}

TEST(FuzzRegressions, RtfTextsReadBackAsWritten)
{
    const auto inputs = quarn::testing::FuzzRegressionInputs(QStringLiteral("FuzzRtfRoundTrip"));
    if (inputs.empty())
        GTEST_SKIP() << "no RTF regression inputs";
    for (const auto &[name, input] : inputs) {
        // One paragraph a line, as a log is written.
        const QStringList lines = RtfInputText(input).split(u'\n');
        std::vector<TRtfParagraph> paragraphs;
        for (const QString &line : lines)
            paragraphs.push_back({TRtfRun{line, QColor(200, 0, 0), true}});
        const quarn::testing::TReadRtfDocument read = quarn::testing::TRtfTestReader::Read(RtfDocument(paragraphs, {lines.first(), 9}));
        EXPECT_TRUE(read.Error.isEmpty()) << name.toStdString() << ": " << read.Error.toStdString();
        ASSERT_EQ(read.Paragraphs.size(), paragraphs.size()) << name.toStdString();
        for (std::size_t index = 0; index < paragraphs.size(); ++index)
            EXPECT_EQ(read.Paragraphs[index].Text(), lines[qsizetype(index)]) << name.toStdString();
    }
}

} // namespace
