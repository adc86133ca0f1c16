#pragma once

// Runs a built program with --help, --version and an unknown option and checks the GNU form of
// each answer. The program runs offscreen with a private HOME and must end by itself, within a
// time limit, without opening a window.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quarn::testing {

struct TProgramRun {
    bool Finished = false;
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// Runs `program` on the Qt platform `platform`; "xcb" with no display named stands for a
// session without a display, where making the application object would fail.
inline TProgramRun RunProgram(const QString &program, const QStringList &arguments,
                              const QString &platform = QStringLiteral("offscreen"))
{
    TProgramRun run;
    QTemporaryDir home;
    if (!home.isValid())
        return run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The answers come before any window; a program that waits on a window runs into the limit.
    run.Finished = process.waitForFinished(30000);
    if (!run.Finished) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.Errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// What a program answers to --help, --version and unknown options.
struct TOptionAnswers {
    const char *Program;      // the executable
    const char *Name;         // its command name
    const char *UsageLine;    // the first line of --help
    const char *HelpContains; // a further piece of the help
};

inline void CheckOptionAnswers(const TOptionAnswers &answers)
{
    const QString program = QString::fromUtf8(answers.Program);
    const QString name = QString::fromUtf8(answers.Name);
    const QString versionLine = name + QStringLiteral(" (Lumora picture tools) ") + QLatin1String(QUARN_VERSION_STRING);

    const QString offscreen = QStringLiteral("offscreen");
    const QString noDisplay = QStringLiteral("xcb");
    const struct {
        QString Platform;
        QStringList Arguments;
        int ExitCode;
        QString FirstOutputLine; // empty: no output expected
        QString ErrorsStart;     // empty: no errors expected
    } cases[] = {
        {offscreen, {"--help"}, 0, QString::fromUtf8(answers.UsageLine), {}},
        {offscreen, {"-h"}, 0, QString::fromUtf8(answers.UsageLine), {}},
        {offscreen, {"--version"}, 0, versionLine, {}},
        // Qt's own options stay accepted beside ours.
        {offscreen, {"-platform", "offscreen", "-style", "fusion", "--version"}, 0, versionLine, {}},
        {offscreen, {"--bogus"}, 2, {}, name + QStringLiteral(": unknown option '--bogus'\nUsage: ")},
        {offscreen, {"-x", "--help"}, 2, {}, name + QStringLiteral(": unknown option '-x'\nUsage: ")},
        // None of the answers needs a display.
        {noDisplay, {"--help"}, 0, QString::fromUtf8(answers.UsageLine), {}},
        {noDisplay, {"--version"}, 0, versionLine, {}},
        {noDisplay, {"--bogus"}, 2, {}, name + QStringLiteral(": unknown option '--bogus'\nUsage: ")},
    };
    for (const auto &c : cases) {
        const std::string label = c.Platform.toStdString() + ": " + answers.Name + " " + c.Arguments.join(u' ').toStdString();
        const TProgramRun run = RunProgram(program, c.Arguments, c.Platform);
        ASSERT_TRUE(run.Finished) << label << " did not end by itself";
        EXPECT_EQ(run.ExitCode, c.ExitCode) << label << "\n" << run.Errors.toStdString();
        if (c.FirstOutputLine.isEmpty())
            EXPECT_TRUE(run.Output.isEmpty()) << label << "\n" << run.Output.toStdString();
        else
            EXPECT_EQ(run.Output.section(u'\n', 0, 0), c.FirstOutputLine) << label;
        if (c.ErrorsStart.isEmpty())
            EXPECT_TRUE(run.Errors.isEmpty()) << label << "\n" << run.Errors.toStdString();
        else
            EXPECT_TRUE(run.Errors.startsWith(c.ErrorsStart)) << label << "\n" << run.Errors.toStdString();
    }

    const TProgramRun help = RunProgram(program, {QStringLiteral("--help")});
    EXPECT_TRUE(help.Output.contains(QString::fromUtf8(answers.HelpContains))) << help.Output.toStdString();
    EXPECT_TRUE(help.Output.contains(QStringLiteral("--version"))) << help.Output.toStdString();
}

} // namespace quarn::testing
