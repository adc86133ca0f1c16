#pragma once

// Scalewise without a window: `scalewise --resize FOLDER [FILE ...] [options]` runs the batch
// job with the log on standard output and messages on standard error.

#include "ProgramOptions.h"
#include "ResizeSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace scalewise {

struct TCommandLineJob {
    QString Folder;
    QStringList Files; // entries of Folder in the order given; empty means every listed picture
    TResizeSettings Settings;
};

struct TCommandLineParse {
    std::optional<TCommandLineJob> Job; // set when the arguments are valid
    bool HelpRequested = false;
    QString Error; // what is wrong with the arguments
};

// `arguments` excludes the program name and starts with "--resize".
TCommandLineParse ParseCommandLine(const QStringList &arguments);

QString CommandLineUsage();

// What `scalewise --help` tells: the window form, `scalewise [FOLDER]`, and the command-line
// form with its options.
quarn::TProgramUsage ProgramUsage();

// Whether the arguments ask for the command-line mode.
bool IsCommandLineMode(const QStringList &arguments);

// The pictures of `folder` that Scalewise lists (the mask of every picture type, hidden files
// too), sorted by name without regard to case.
QStringList ListPictures(const QString &folder);

// Runs the job; returns the process exit code: 0 when the job reached its end, 1 when it did
// not start, 2 on a usage error.
int RunCommandLine(const QStringList &arguments);

} // namespace scalewise
