#include "MessageBoxes.h"
#include "ProgramFlavour.h"
#include "GuardedReaction.h"
#include "ProgramOptions.h"
#include "ProgramShell.h"
#include "Questions.h"
#include "SortlaneRules.h"
#include "SortlaneWindow.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

quarn::TProgramUsage ProgramUsage()
{
    quarn::TProgramUsage usage;
    usage.Name = QStringLiteral("sortlane");
    usage.Operands = QStringLiteral("[FOLDER | PICTURE]");
    usage.Summary = QStringLiteral("Sorts pictures into category folders; opens on FOLDER, or on PICTURE's folder with PICTURE chosen.");
    usage.MaximumOperands = 1;
    return usage;
}

} // namespace

int main(int argc, char *argv[])
{
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    try {
        // --help, --version and unknown options are answered before the application object
        // exists, so they need no display and open no window; Qt's own options are passed over
        // here and taken out by QApplication below.
        const quarn::TProgramUsage usage = ProgramUsage();
        const quarn::TProgramArguments options =
            quarn::ParseProgramArguments(quarn::ArgumentsOf(argc, argv), usage.MaximumOperands);
        if (const std::optional<int> exitStatus = quarn::AnswerProgramArguments(options, usage))
            return *exitStatus;

        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Sortlane"));
        QApplication::setApplicationDisplayName(QStringLiteral("Sortlane"));
        QApplication::setApplicationVersion(QStringLiteral(QUARN_VERSION_STRING));
        // The installed icon of the program, for its windows and the tray.
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.lumora.Sortlane")));
        quarn::InstallMessageBoxHandler();
        quarn::InstallQuestionBoxHandler();
        // A session that ends by a signal closes the window normally, so the settings are saved.
        quarn::CloseWindowsOnTerminationSignals();

        const QStringList &arguments = options.Operands;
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
