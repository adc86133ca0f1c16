#include "MessageBoxes.h"
#include "PixhaulWindow.h"
#include "ProgramFlavour.h"
#include "ProgramShell.h"
#include "Questions.h"

#include <QApplication>

#include <cstdio>
#include <exception>

// pixhaul [WORDS...]: the words of the command line are searched for once the window is up.
int main(int argc, char *argv[])
{
    try {
        quarn::SetProgramFlavour(quarn::TProgramFlavour::Pixhaul);
        // Qt WebEngine shares its drawing contexts with the widgets.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Pixhaul"));
        QApplication::setApplicationDisplayName(QStringLiteral("Pixhaul"));
        QApplication::setApplicationVersion(QStringLiteral(QUARN_VERSION_STRING));
        // Qt has taken out the options it understands (-style, -platform, ...); the rest are words.
        const QStringList words = QApplication::arguments().mid(1);
        quarn::InstallMessageBoxHandler();
        quarn::InstallQuestionBoxHandler();
        // A session that ends by a signal closes the window normally, so the settings are saved.
        quarn::CloseWindowsOnTerminationSignals();
        pixhaul::TfrmFlickr window;
        window.show();
        window.SearchOnStart(words);
        return QApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "pixhaul: %s\n", error.what());
        return 1;
    }
}
