#include "ShellRoutines.h"

#include "AtomicFile.h"
#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "TextRoutines.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <array>
#include <unistd.h>

namespace quarn {

namespace {

// A target is a web address when it names a scheme of two letters or more ("https:",
// "mailto:"); paths here never carry a drive letter, so no scheme is mistaken for one.
QUrl TargetUrl(const QString &target)
{
    if (!target.startsWith(PathDelimiter)) {
        const QUrl url(target, QUrl::StrictMode);
        if (url.isValid() && url.scheme().size() > 1)
            return url;
        if (target.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
            return QUrl::fromUserInput(target);
    }
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

// The program `file` names: an executable file, or a bare name found on the search path.
QString ProgramPath(const QString &file)
{
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    if (!file.contains(PathDelimiter))
        return QStandardPaths::findExecutable(file);
    return {};
}

// A string value of a desktop entry: backslash, line breaks and tabs escaped, a leading blank
// written as \s so that readers do not drop it.
QString EscapeDesktopValue(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value[index];
        switch (character.unicode()) {
        case u'\\': result += QStringLiteral("\\\\"); break;
        case u'\n': result += QStringLiteral("\\n"); break;
        case u'\r': result += QStringLiteral("\\r"); break;
        case u'\t': result += QStringLiteral("\\t"); break;
        case u' ': result += index == 0 ? QStringLiteral("\\s") : QStringLiteral(" "); break;
        default: result += character;
        }
    }
    return result;
}

struct TDesktopEntryKey {
    const char16_t *Key;
    QString Value; // already escaped
};

// Writes a desktop entry with the keys in the order given.
bool WriteDesktopEntry(const QString &fileName, std::initializer_list<TDesktopEntryKey> keys)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    for (const TDesktopEntryKey &key : keys)
        text += QString::fromUtf16(key.Key) + u'=' + key.Value + u'\n';
    return WriteFileAtomically(fileName, text.toUtf8()).isEmpty();
}

QString ApplicationsFolder()
{
    return Trail(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

bool TrySetClipboardText(const QString &text)
{
    if (!HasGuiApplication())
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // The platform does not report a refused clipboard; reading the text back does.
    return clipboard->text() == text;
}

} // namespace

bool ShellOpen(const QString &target)
{
    if (target.isEmpty())
        return false;
    return QDesktopServices::openUrl(TargetUrl(target));
}

bool ShellOpenParams(const QString &file, const QString &params)
{
    if (params.trimmed().isEmpty())
        return ShellOpen(file);
    const QString program = ProgramPath(file);
    if (!program.isEmpty() && QProcess::startDetached(program, QProcess::splitCommand(params)))
        return true;
    // Not a program, or one the system cannot start (an executable bit on a document, as on a
    // FAT volume): the desktop opens it instead.
    return ShellOpen(file);
}

QString QuoteDesktopExecArgument(const QString &argument)
{
    // The quoting rule reserves these four characters inside double quotes.
    static constexpr QStringView Reserved = u"\"`$\\";
    QString quoted = QStringLiteral("\"");
    for (const QChar character : argument) {
        if (Reserved.contains(character))
            quoted += u'\\';
        else if (character == u'%')
            quoted += u'%';
        quoted += character;
    }
    quoted += u'"';
    return EscapeDesktopValue(quoted);
}

QString AutoStartFileName()
{
    const QString executable = ExecutablePath();
    if (executable.isEmpty())
        return {};
    // An executable name here has no extension: the whole file name names the entry.
    return SpecialFolder(SpecialFolderAppData) + QStringLiteral("autostart/")
        + QFileInfo(executable).fileName() + QStringLiteral(".desktop");
}

void SetAutoStart(bool enable)
{
    const QString fileName = AutoStartFileName();
    if (fileName.isEmpty())
        return;
    if (!enable) {
        if (QFileInfo::exists(fileName))
            QFile::remove(fileName);
        return;
    }
    const QString executable = ExecutablePath();
    if (!ForceFolder(QFileInfo(fileName).path()))
        return;
    WriteDesktopEntry(fileName,
                      {{u"Type", QStringLiteral("Application")},
                       {u"Name", EscapeDesktopValue(QFileInfo(executable).fileName())},
                       {u"Exec", QuoteDesktopExecArgument(executable)}});
}

QString AppShortcutFileName(const QString &name, bool onDesktop)
{
    const QString folder = onDesktop ? SpecialFolder(SpecialFolderDesktop) : ApplicationsFolder();
    if (folder.isEmpty())
        return {};
    return folder + name + QStringLiteral(".desktop");
}

void CreateAppShortcut(const QString &name, bool onDesktop)
{
    const QString fileName = AppShortcutFileName(name, onDesktop);
    const QString executable = ExecutablePath();
    if (fileName.isEmpty() || executable.isEmpty())
        return;
    // A desktop folder is missing on some systems; the user asked for the shortcut there, so the
    // folder is made rather than the shortcut silently lost.
    if (!ForceFolder(QFileInfo(fileName).path()))
        return;
    const bool written = WriteDesktopEntry(
        fileName, {{u"Type", QStringLiteral("Application")},
                   {u"Name", EscapeDesktopValue(name)},
                   {u"Exec", QuoteDesktopExecArgument(executable)},
                   {u"Path", EscapeDesktopValue(AppFolder())},
                   {u"Terminal", QStringLiteral("false")}});
    // File managers start a desktop entry from the desktop only when it is executable.
    if (written) {
        QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::ExeOwner
                                            | QFileDevice::ExeUser | QFileDevice::ExeGroup
                                            | QFileDevice::ExeOther);
    }
}

QString AppVersion()
{
#ifdef QUARN_VERSION_STRING
    // The version is four 16-bit numbers; parts left out count as 0.
    const QStringList parts = QString::fromLatin1(QUARN_VERSION_STRING).split(u'.');
    if (parts.size() > 4)
        return QString::fromUtf16(NoVersionText);
    std::array<uint, 4> numbers{};
    for (qsizetype index = 0; index < parts.size(); ++index) {
        bool valid = false;
        numbers[index] = parts[index].toUInt(&valid);
        if (!valid || numbers[index] > 0xFFFF)
            return QString::fromUtf16(NoVersionText);
    }
    return QStringLiteral("%1.%2.%3.%4")
        .arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
#else
    return QString::fromUtf16(NoVersionText);
#endif
}

QString ShortVersionText(const QString &version)
{
    const qsizetype point = LastPos(QStringLiteral("."), version);
    if (point == 0)
        return {};
    return CopyTo(version, 1, point - 1);
}

QString AppVersionShort()
{
    return ShortVersionText(AppVersion());
}

QString AppVersionString()
{
#ifdef QUARN_VERSION_STRING
    return QString::fromLatin1(QUARN_VERSION_STRING);
#else
    return {};
#endif
}

bool IsAdmin()
{
    return ::geteuid() == 0;
}

void CursorBusy()
{
    if (!HasGuiApplication())
        return;
    // One application-wide setting, not a stack: a second call changes nothing.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CursorNotBusy()
{
    if (!HasGuiApplication())
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

TClipboardError::TClipboardError() : std::runtime_error("Cannot set clipboard") {}

void StringToClipboard(const QString &text)
{
    detail::SetClipboardTextRetrying(text, TrySetClipboardText,
                                     [] { QThread::msleep(static_cast<unsigned long>(detail::ClipboardRetryWait.count())); });
}

namespace detail {

void SetClipboardTextRetrying(const QString &text,
                              const std::function<bool(const QString &)> &attempt,
                              const std::function<void()> &wait)
{
    for (int number = 1; number <= ClipboardAttempts; ++number) {
        if (attempt(text))
            return;
        if (number < ClipboardAttempts)
            wait();
    }
    throw TClipboardError();
}

} // namespace detail

} // namespace quarn
