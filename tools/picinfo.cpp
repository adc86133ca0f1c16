// picinfo [--registered] FILE...
//
// Loads each file as the picture loaders do (by extension, or with --registered through the
// picture format registry) and prints one line per file:
//   path<TAB>width<TAB>height<TAB>bits per pixel
//   path<TAB>ERROR<TAB>error text
// Exit status: 0 all loaded, 1 any failed, 2 bad arguments.
//
// Metafiles are painted with Qt, which needs a graphical application object; when no display
// platform is chosen (QT_QPA_PLATFORM unset) the tool picks "offscreen", so it runs without a
// display. Qt's own diagnostics are kept off the output unless PICINFO_QT_MESSAGES is set.

#include "PictureLoading.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

enum ExitStatus { ExitAllLoaded = 0, ExitSomeFailed = 1, ExitUsage = 2 };

void DropQtMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

int Usage(const char *problem)
{
    std::fprintf(stderr, "picinfo: %s\n", problem);
    std::fprintf(stderr, "usage: picinfo [--registered] FILE...\n");
    return ExitUsage;
}

// The error text of one file, or the empty text when it loaded into `bitmap`.
QString Load(const QString &path, bool registered, quarn::TQuarnBitmap &bitmap)
{
    try {
        return registered ? quarn::LoadGraphicRegistered(path, bitmap)
                          : quarn::LoadGraphicByExt(path, bitmap);
    } catch (const quarn::EInvalidGraphic &error) {
        return error.Message();
    }
}

void PrintLine(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PICINFO_QT_MESSAGES"))
        qInstallMessageHandler(DropQtMessage);
    QGuiApplication application(argc, argv);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    bool registered = false;
    QStringList files;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--"))
            optionsEnded = true;
        else if (!optionsEnded && argument == QLatin1String("--registered"))
            registered = true;
        else if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1)
            return Usage(qPrintable(QStringLiteral("unknown option %1").arg(argument)));
        else
            files << argument;
    }
    if (files.isEmpty())
        return Usage("no file given");

    int status = ExitAllLoaded;
    for (const QString &path : files) {
        // A new bitmap per file, so one file's picture never stands in for the next one's.
        quarn::TQuarnBitmap bitmap;
        const QString error = Load(path, registered, bitmap);
        if (error.isEmpty()) {
            PrintLine(QStringLiteral("%1\t%2\t%3\t%4")
                          .arg(path)
                          .arg(bitmap.width())
                          .arg(bitmap.height())
                          .arg(bitmap.depth()));
        } else {
            PrintLine(QStringLiteral("%1\tERROR\t%2").arg(path, error));
            status = ExitSomeFailed;
        }
    }
    return status;
}
