#pragma once

// Thin wrappers over the desktop: opening documents, folders and web pages, the autostart
// entry and the desktop shortcut (XDG desktop entries), the version compiled into the program,
// the administrator test, the clipboard and the busy cursor. The routines that need widgets
// (beeps, double buffering) are in the widgets library.

#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace quarn {

// Opens `target` (a file, a folder or a web address) with the program the desktop associates
// with it. True when the desktop accepted the request; callers that do not need the answer
// ignore it. A relative path is taken from the current folder.
bool ShellOpen(const QString &target);

// As ShellOpen for a program `file` started with `params` as its command line (split into
// arguments as a shell would, quotes grouping). A file that is not a program opens with its
// associated program, which then gets no parameters.
bool ShellOpenParams(const QString &file, const QString &params);

// Adds (`enable`) or removes the entry that starts the program when the user logs in:
// $XDG_CONFIG_HOME/autostart/<executable's file name>.desktop. Failures are not reported.
void SetAutoStart(bool enable);

// The file of the autostart entry (whether it exists or not).
QString AutoStartFileName();

// Writes an executable desktop entry `name`.desktop that starts the running program in its
// own folder: on the desktop when `onDesktop`, else in the user's applications menu. The folder
// is created when missing; an existing entry of that name is replaced. Failures are not
// reported.
void CreateAppShortcut(const QString &name, bool onDesktop);

// The file CreateAppShortcut writes for `name`.
QString AppShortcutFileName(const QString &name, bool onDesktop);

// `argument` quoted for the Exec key of a desktop entry: in double quotes, with the characters
// the quoting rule reserves escaped, '%' doubled, and the escapes of a string value applied.
QString QuoteDesktopExecArgument(const QString &argument);

// The text shown instead of a version when the program carries none.
inline constexpr char16_t NoVersionText[] = u"Cannot obtain version info!";

// The four version numbers compiled into the program (major, minor, release, build) joined by
// points, or NoVersionText.
QString AppVersion();

// AppVersion cut before its last point ("1.2.3.4" gives "1.2.3"); empty when it has no point.
QString AppVersionShort();

// `version` cut before its last point; empty when it has no point.
QString ShortVersionText(const QString &version);

// The version text compiled into the program, unchanged; empty when there is none.
QString AppVersionString();

// Whether the program runs with the administrator's rights: the effective user is root.
bool IsAdmin();

// Sets the application-wide cursor to the busy cursor / back to the default one. Nothing
// happens without a QGuiApplication.
void CursorBusy();
void CursorNotBusy();

// Raised by StringToClipboard; what() is "Cannot set clipboard".
class TClipboardError : public std::runtime_error {
public:
    TClipboardError();
};

// Puts `text` on the clipboard as plain text. Up to five attempts 15 ms apart; raises
// TClipboardError when the fifth fails (always so without a QGuiApplication).
void StringToClipboard(const QString &text);

namespace detail {

inline constexpr int ClipboardAttempts = 5;
inline constexpr std::chrono::milliseconds ClipboardRetryWait{15};

// The retry rule of StringToClipboard with the attempt and the wait supplied by the caller.
void SetClipboardTextRetrying(const QString &text,
                              const std::function<bool(const QString &)> &attempt,
                              const std::function<void()> &wait);

} // namespace detail

} // namespace quarn
