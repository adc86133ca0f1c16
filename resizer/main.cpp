#include "CommandLine.h"
#include "MessageBoxes.h"
#include "ProgramFlavour.h"
#include "ProgramShell.h"
#include "Questions.h"
#include "ScalewiseWindow.h"

#include <QApplication>
#include <QCoreApplication>

#include <exception>
#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int at = 1; at < argc; ++at)
        arguments << QString::fromLocal8Bit(argv[at]);

    quarn::SetProgramFlavour(quarn::TProgramFlavour::Scalewise);
    try {
        if (scalewise::IsCommandLineMode(arguments)) {
            // No display is needed for the command-line mode.
            QCoreApplication application(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Scalewise"));
            return scalewise::RunCommandLine(arguments);
        }

        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Scalewise"));
        QApplication::setApplicationDisplayName(QStringLiteral("Scalewise"));
        QApplication::setApplicationVersion(QStringLiteral(QUARN_VERSION_STRING));
        quarn::InstallMessageBoxHandler();
        quarn::InstallQuestionBoxHandler();
        // A session that ends by a signal closes the window normally, so the settings are saved.
        quarn::CloseWindowsOnTerminationSignals();
        scalewise::TScalewiseWindow window;
        if (!arguments.isEmpty())
            window.SetFolderText(arguments.first());
        window.show();
        return QApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "scalewise: %s\n", error.what());
        return 1;
    }
}
