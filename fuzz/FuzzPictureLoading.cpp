// libFuzzer target for the picture loaders. The first byte of an input picks the kind: its value
// modulo the number of kinds indexes PictureKinds (JPEG, JPEG 2000, BMP, GIF, PNG, ICO, EMF), and
// with its top bit set the file goes through LoadGraphicRegistered instead of LoadGraphicByExt.
// The other bytes are written to a file named with the kind's first extension. Loaders may
// return an error text or raise EInvalidGraphic; anything else (a crash, a sanitizer report,
// another exception, a hang) is a finding.

#include "PictureLoading.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Pictures above this are refused, so a header claiming a huge size costs no time or memory.
constexpr qint64 FuzzPictureMemoryLimit = qint64(256) << 20;

void DropQtMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The application object metafiles are painted with, and the folder the inputs are written to;
// both live until the process ends.
QGuiApplication &Application()
{
    static int argumentCount = 1;
    static char name[] = "FuzzPictureLoading";
    static char *arguments[] = {name, nullptr};
    static QGuiApplication application(argumentCount, arguments);
    return application;
}

const QTemporaryDir &Scratch()
{
    static const QTemporaryDir folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(DropQtMessage);
    Application();
    quarn::SetPictureMemoryLimit(FuzzPictureMemoryLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quarn::TPictureKindRow &kind = quarn::PictureKinds[data[0] % quarn::PictureKinds.size()];
    const bool registered = (data[0] & 0x80) != 0;
    const std::string_view extension = kind.Extensions[0];
    const QString path = Scratch().path() + QStringLiteral("/input") +
                         QString::fromLatin1(extension.data(), qsizetype(extension.size()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    quarn::TQuarnBitmap bitmap;
    try {
        if (registered)
            quarn::LoadGraphicRegistered(path, bitmap);
        else
            quarn::LoadGraphicByExt(path, bitmap);
    } catch (const quarn::EInvalidGraphic &) {
    }
    return 0;
}
