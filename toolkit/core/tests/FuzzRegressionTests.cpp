// Replays the inputs that made the picture-loading fuzz target fail (kept in
// fuzz/regressions/FuzzPictureLoading/) through the loaders, the way the target feeds them: the
// first byte picks the kind (its value modulo the number of kinds, in the order of
// PictureKinds) and, with its top bit set, the registry instead of the extension dispatcher;
// the other bytes are the file, named with the kind's first extension.

#include "PictureLoading.h"

#include "PictureFixtures.h"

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

} // namespace
