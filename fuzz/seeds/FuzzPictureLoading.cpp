// FuzzPictureLoadingSeeds OUTPUT [CORPUS]
//
// Writes the starting inputs of FuzzPictureLoading into OUTPUT: small generated pictures of every
// kind, and, when CORPUS (the shared picture corpus) is given, its good and damaged files up to
// 64 KB. Each input is the kind's selector byte (see FuzzPictureLoading.cpp) followed by the file.

#include "JpegCodec.h"
#include "PictureFixtures.h"
#include "PictureLoading.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <map>

namespace {

// Corpus files above this size are skipped; the size is checked before the file is opened, so a
// large file is never read.
constexpr qint64 LargestCorpusFile = 64 * 1024;

// Gives the row index of the kind in PictureKinds, with the top bit 0x80 set when the seed is for
// the LoadGraphicRegistered path; a kind not in the table gives 0.
char Selector(quarn::TPictureKind kind, bool registered)
{
    for (size_t i = 0; i < quarn::PictureKinds.size(); ++i)
        if (quarn::PictureKinds[i].Kind == kind)
            return char(i | (registered ? 0x80 : 0));
    return 0;
}

// Counts every seed file written by all WriteSeed calls; main prints it at the end.
int Written = 0;

void WriteSeed(const QString &folder, quarn::TPictureKind kind, const QByteArray &file)
{
    // Each picture becomes two inputs, one for each loading path, differing only in the selector's
    // top bit.
    for (const bool registered : {false, true}) {
        const QByteArray input = Selector(kind, registered) + file;
        // The file is named by the SHA-1 hex of the whole input, so identical inputs share one
        // name and the later write replaces the earlier file.
        const QString name = QString::fromLatin1(
            QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
        QFile output(folder + u'/' + name);
        // A seed counts only when its file opens and every byte of the input is written.
        if (output.open(QIODevice::WriteOnly) && output.write(input) == input.size())
            ++Written;
    }
}

void WriteGeneratedSeeds(const QString &folder)
{
    using quarn::TPictureKind;
    // One 12 by 8 pattern picture is the base for most seeds; the conversions below give
    // grayscale, indexed and ARGB variants, so the loaders meet different pixel layouts.
    const QImage picture = fixtures::PatternPicture(12, 8);
    WriteSeed(folder, TPictureKind::Jpeg, quarn::EncodeJpeg(picture, 75).Data);
    WriteSeed(folder, TPictureKind::Jpeg, quarn::EncodeJpeg(picture.convertToFormat(QImage::Format_Grayscale8), 75).Data);
    WriteSeed(folder, TPictureKind::Bmp, fixtures::EncodeWithQt(picture, "bmp"));
    WriteSeed(folder, TPictureKind::Bmp,
              fixtures::EncodeWithQt(picture.convertToFormat(QImage::Format_Indexed8), "bmp"));
    WriteSeed(folder, TPictureKind::Png, fixtures::EncodeWithQt(picture, "png"));
    WriteSeed(folder, TPictureKind::Png,
              fixtures::EncodeWithQt(picture.convertToFormat(QImage::Format_ARGB32), "png"));
    WriteSeed(folder, TPictureKind::Ico, fixtures::IcoFile({picture, fixtures::PatternPicture(16, 16)}));
    WriteSeed(folder, TPictureKind::Ico, fixtures::EncodeWithQt(fixtures::PatternPicture(16, 16), "ico"));
    WriteSeed(folder, TPictureKind::Gif,
              fixtures::GifFile({{0, 1, 2, 3, 3, 2, 1, 0}, {1, 1, 1, 1, 2, 2, 2, 2}}, QSize(4, 2),
                                {Qt::red, Qt::green, Qt::blue, Qt::white}));
    WriteSeed(folder, TPictureKind::Emf, fixtures::EmfFile(QSize(40, 20), QRect(5, 5, 10, 8), Qt::red));
    // Each pass writes a three-component picture and then a one-component picture; layout is
    // declared inside the loop, so nothing carries over from one pass to the next.
    for (const bool jp2 : {true, false}) {
        fixtures::TJpeg2000Layout layout;
        layout.Jp2 = jp2;
        layout.Width = 9;
        layout.Height = 7;
        layout.ColourSpace = jp2 ? OPJ_CLRSPC_SYCC : OPJ_CLRSPC_SRGB;
        layout.Components = {{}, {2, 2, 8, false}, {2, 2, 8, false}};
        // For component c at (x, y) the sample is (c*50 + x*20 + y*9) % 256, for example c=1, x=2,
        // y=1 gives 99.
        layout.Sample = [](int c, int x, int y) { return (c * 50 + x * 20 + y * 9) % 256; };
        WriteSeed(folder, TPictureKind::Jpeg2000, fixtures::EncodeJpeg2000(layout));
        layout.Components = {{1, 1, 12, true}};
        layout.ColourSpace = OPJ_CLRSPC_GRAY;
        // This sample can be negative, for example x=1, y=2 gives -100.
        layout.Sample = [](int, int x, int y) { return x * 300 - y * 200; };
        WriteSeed(folder, TPictureKind::Jpeg2000, fixtures::EncodeJpeg2000(layout));
    }
    // A palette picture: the JP2 header boxes are read before decoding.
    fixtures::TJpeg2000Layout indices;
    indices.Jp2 = false;
    indices.Width = 9;
    indices.Height = 7;
    indices.ColourSpace = OPJ_CLRSPC_GRAY;
    indices.Components = {{1, 1, 2, false}};
    // Each sample is (x + y) % 4, so it stays in 0 to 3.
    indices.Sample = [](int, int x, int y) { return (x + y) % 4; };
    WriteSeed(folder, TPictureKind::Jpeg2000, fixtures::PaletteJp2(fixtures::EncodeJpeg2000(indices), 9, 7, 3));
}

void WriteCorpusSeeds(const QString &folder, const QString &corpus)
{
    using quarn::TPictureKind;
    // The keys name the corpus subfolders; EMF has no entry, so only the generated EMF seed covers
    // it.
    const std::map<QString, TPictureKind> kinds = {
        {QStringLiteral("jpeg"), TPictureKind::Jpeg}, {QStringLiteral("jp2"), TPictureKind::Jpeg2000},
        {QStringLiteral("bmp"), TPictureKind::Bmp},   {QStringLiteral("gif"), TPictureKind::Gif},
        {QStringLiteral("png"), TPictureKind::Png},   {QStringLiteral("ico"), TPictureKind::Ico},
    };
    for (const auto &[name, kind] : kinds)
        for (const char *part : {"good", "bad"}) {
            // Lists only the files directly in <corpus>/<name>/good or bad; a missing folder
            // yields nothing.
            QDirIterator files(corpus + u'/' + name + u'/' + QLatin1String(part), QDir::Files);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.size() <= LargestCorpusFile && file.open(QIODevice::ReadOnly))
                    WriteSeed(folder, kind, file.readAll());
            }
        }
}

} // namespace

int main(int argc, char *argv[])
{
    // Picks the offscreen platform when none is set, so the tool runs without a display; this has
    // to happen before the application object exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program name: OUTPUT is required and CORPUS is optional.
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: FuzzPictureLoadingSeeds OUTPUT [CORPUS]\n");
        return 2;
    }
    if (!QDir().mkpath(arguments[1])) {
        std::fprintf(stderr, "FuzzPictureLoadingSeeds: cannot create %s\n", qPrintable(arguments[1]));
        return 1;
    }
    WriteGeneratedSeeds(arguments[1]);
    if (arguments.size() == 3)
        WriteCorpusSeeds(arguments[1], arguments[2]);
    std::printf("%d seed inputs in %s\n", Written, qPrintable(arguments[1]));
    // Exits with 0 even when some seeds could not be written; only the printed count shows this.
    return 0;
}
