#include "CommandLine.h"
#include "MessageBoxes.h"
#include "ProgramFlavour.h"
#include "ProgramOptions.h"
#include "ProgramShell.h"
#include "Questions.h"
#include "ScalewiseWindow.h"

#include <QApplication>
#include <QIcon>
#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <optional>

int main(int argc, char *argv[])
{
    const QStringList arguments = quarn::ArgumentsOf(argc, argv);

    quarn::SetProgramFlavour(quarn::TProgramFlavour::Scalewise);
    try {
        if (scalewise::IsCommandLineMode(arguments)) {
            // No display is needed for the command-line mode.
            QCoreApplication application(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Scalewise"));
            return scalewise::RunCommandLine(arguments);
        }
        // --help, --version and unknown options are answered before the application object
        // exists, so they need no display; Qt's own options are passed over here and taken out
        // by QApplication below.
        const quarn::TProgramUsage usage = scalewise::ProgramUsage();
        const quarn::TProgramArguments options = quarn::ParseProgramArguments(arguments, usage.MaximumOperands);
        if (const std::optional<int> exitStatus = quarn::AnswerProgramArguments(options, usage))
            return *exitStatus;

        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Scalewise"));
        QApplication::setApplicationDisplayName(QStringLiteral("Scalewise"));
        QApplication::setApplicationVersion(QStringLiteral(QUARN_VERSION_STRING));
        // The installed icon of the program, for its windows and the tray.
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.lumora.Scalewise")));
        quarn::InstallMessageBoxHandler();
        quarn::InstallQuestionBoxHandler();
        // A session that ends by a signal closes the window normally, so the settings are saved.
        quarn::CloseWindowsOnTerminationSignals();
        scalewise::TScalewiseWindow window;
        if (!options.Operands.isEmpty())
            window.SetFolderText(options.Operands.first());
        window.show();
        return QApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "scalewise: %s\n", error.what());
        return 1;
    }
}
