#include "MessageBoxes.h"
#include "ProgramFlavour.h"
#include "GuardedReaction.h"
#include "ProgramShell.h"
#include "Questions.h"
#include "SortlaneRules.h"
#include "SortlaneWindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    try {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Sortlane"));
        QApplication::setApplicationDisplayName(QStringLiteral("Sortlane"));
        QApplication::setApplicationVersion(QStringLiteral(QUARN_VERSION_STRING));
        quarn::InstallMessageBoxHandler();
        quarn::InstallQuestionBoxHandler();
        // A session that ends by a signal closes the window normally, so the settings are saved.
        quarn::CloseWindowsOnTerminationSignals();

        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        const sortlane::TStartTarget target = sortlane::StartTargetFromArguments(arguments);
        if (!arguments.isEmpty() && target.Folder.isEmpty())
            std::fprintf(stderr, "sortlane: no folder or file at %s\n", qPrintable(arguments.first()));
        sortlane::TSortlaneWindow window;
        window.show();
        // The start runs as the event loop's first event: a termination signal that arrives
        // while the first start's question is open can then end the program.
        QTimer::singleShot(0, &window, [&window, &target] { quarn::Guarded([&] { window.Start(target); }); });
        return QApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sortlane: %s\n", error.what());
        return 1;
    }
}
