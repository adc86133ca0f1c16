#include "MessageBoxes.h"
#include "PixhaulWindow.h"
#include "ProgramFlavour.h"
#include "ProgramOptions.h"
#include "ProgramShell.h"
#include "Questions.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

quarn::TProgramUsage ProgramUsage()
{
    quarn::TProgramUsage usage;
    usage.Name = QStringLiteral("pixhaul");
    usage.Operands = QStringLiteral("[WORDS]...");
    usage.Summary = QStringLiteral("Searches a photo service for pictures and downloads them; searches for WORDS at start.");
    usage.MoreHelp = QStringLiteral("Words that start with '-' follow a \"--\" argument, as in: pixhaul -- -x\n");
    return usage;
}

} // namespace

// pixhaul [WORDS...]: the words of the command line are searched for once the window is up.
int main(int argc, char *argv[])
{
    try {
        quarn::SetProgramFlavour(quarn::TProgramFlavour::Pixhaul);
        // --help, --version and unknown options are answered before the application object
        // exists, so they need no display and open no window. Qt's own options (-style,
        // -platform, ...) are passed over here and taken out by QApplication below; the
        // remaining arguments are the search words, with "--" left out.
        const quarn::TProgramUsage usage = ProgramUsage();
        const quarn::TProgramArguments options = quarn::ParseProgramArguments(quarn::ArgumentsOf(argc, argv));
        if (const std::optional<int> exitStatus = quarn::AnswerProgramArguments(options, usage))
            return *exitStatus;
        // Qt WebEngine shares its drawing contexts with the widgets.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Pixhaul"));
        QApplication::setApplicationDisplayName(QStringLiteral("Pixhaul"));
        QApplication::setApplicationVersion(QStringLiteral(QUARN_VERSION_STRING));
        // The installed icon of the program, for its windows and the tray.
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.lumora.Pixhaul")));
        quarn::InstallMessageBoxHandler();
        quarn::InstallQuestionBoxHandler();
        // A session that ends by a signal closes the window normally, so the settings are saved.
        quarn::CloseWindowsOnTerminationSignals();
        pixhaul::TfrmFlickr window;
        window.show();
        window.SearchOnStart(options.Operands);
        return QApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "pixhaul: %s\n", error.what());
        return 1;
    }
}
