/*
 * Exercises the shell routines: version strings, the root check, quoting for desktop-entry Exec
 * lines, autostart and shortcut files, opening targets through the desktop, starting a program
 * with parameters, and clipboard retries. Tests that write files point HOME and the XDG variables
 * at a temporary folder through TScopedEnvironment. That way, entries land there and the variables
 * are put back afterwards. Opening targets is observed by routing URL schemes to a TUrlRecorder
 * with QDesktopServices, so no real program runs. The clipboard retry loop is driven through
 * injected attempt and wait callbacks, so the test needs no clipboard.
 */
#include "ShellRoutines.h"

#include "FileUtilities.h"
#include "ScopedEnvironment.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quarn;
using quarn::testing::TScopedEnvironment;

namespace {

// Receives the addresses the desktop would open, instead of a real program.
class TUrlRecorder : public QObject {
    Q_OBJECT

public:
    // Every URL handed to the desktop while the recorder is installed, in call order.
    QList<QUrl> Urls;

public slots:
    // QDesktopServices calls the handler by its method name, so this has to be a slot named Open.
    void Open(const QUrl &url) { Urls.append(url); }
};

// Routes the schemes ShellOpen uses to a recorder for the scope.
class TScopedUrlRecorder {
public:
    // Installs the recorder for each scheme in Schemes; a URL with any other scheme would still
    // reach the real desktop.
    TScopedUrlRecorder()
    {
        for (const char *scheme : Schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &FRecorder, "Open");
    }
    // Removes the handlers so a later test does not send URLs to a destroyed recorder.
    ~TScopedUrlRecorder()
    {
        for (const char *scheme : Schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    const QList<QUrl> &Urls() const { return FRecorder.Urls; }

private:
    static constexpr const char *Schemes[] = {"file", "http", "https", "mailto"};
    TUrlRecorder FRecorder;
};

// Returns an empty list for a file that cannot be opened, so ASSERT_FALSE(lines.isEmpty()) also
// catches a missing entry. Blank lines and the trailing newline are dropped.
QStringList DesktopEntryLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// False both with no application and with a plain QCoreApplication, since qobject_cast then gives
// null.
bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TEST(AppVersion, ComesFromTheBuild)
{
    // The expected text is the version the build gives this test program.
    EXPECT_EQ(AppVersion(), QStringLiteral("1.7.0.0"));
    EXPECT_EQ(AppVersionString(), QStringLiteral("1.7.0.0"));
    EXPECT_EQ(AppVersionShort(), QStringLiteral("1.7.0"));
}

TEST(AppVersion, ShortFormCutsBeforeTheLastPoint)
{
    const struct {
        QString Version;
        QString Expected;
    } cases[] = {
        {QStringLiteral("1.2.3.4"), QStringLiteral("1.2.3")},
        {QString::fromUtf16(NoVersionText), QString()},
        {QStringLiteral("10.20"), QStringLiteral("10")},
        {QStringLiteral("1."), QStringLiteral("1")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortVersionText(c.Version), c.Expected) << c.Version.toStdString();
}

TEST(IsAdmin, MeansTheEffectiveUserIsRoot)
{
    EXPECT_EQ(IsAdmin(), ::geteuid() == 0);
}

// Each case wraps the argument in double quotes and doubles % as the Exec key requires.
TEST(QuoteDesktopExecArgument, QuotesAndEscapesForTheExecKey)
{
    const struct {
        const char *Argument;
        const char *Expected;
    } cases[] = {
        {"/usr/bin/scalewise", R"("/usr/bin/scalewise")"},
        {"/opt/My Tools/sortlane", R"("/opt/My Tools/sortlane")"},
        // The quoting rule escapes " ` $ and \ with a backslash; the string rule then doubles
        // every backslash, so a literal backslash ends up as four.
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b$c", R"("/a\\`b\\$c")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QuoteDesktopExecArgument(QString::fromUtf8(c.Argument)), QString::fromUtf8(c.Expected))
            << c.Argument;
    }
}

// HOME and XDG_CONFIG_HOME point into a temporary folder, so the entry is written there and
// AutoStartFileName has to follow XDG_CONFIG_HOME.
TEST(SetAutoStart, WritesAndRemovesTheDesktopEntry)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.filePath(QStringLiteral("config"));
    TScopedEnvironment homeVariable("HOME", QFile::encodeName(root.path()));
    TScopedEnvironment configVariable("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString entry = config + QStringLiteral("/autostart/toolkit_core_tests.desktop");
    EXPECT_EQ(AutoStartFileName(), entry);

    // Disabling without an entry changes nothing at all.
    SetAutoStart(false);
    // The whole temporary root stays empty: not even the autostart folder is created.
    EXPECT_TRUE(QDir(root.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    SetAutoStart(true);
    const QStringList lines = DesktopEntryLines(entry);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=toolkit_core_tests")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"") + AppFolder() + QStringLiteral("toolkit_core_tests\"")))
        << lines.join(u'|').toStdString();

    // Enabling again must rewrite the same content and leave exactly one file in the autostart
    // folder.
    SetAutoStart(true);
    EXPECT_EQ(DesktopEntryLines(entry), lines) << "enabling twice keeps one entry";
    EXPECT_EQ(QDir(config + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Disabling removes the file that enabling wrote.
    SetAutoStart(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
}

// Covers both targets. The desktop case puts a stale file in place first, to show it gets
// replaced. The applications case starts with no folder, to show the folder gets created.
TEST(CreateAppShortcut, WritesAnExecutableDesktopEntry)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    TScopedEnvironment homeVariable("HOME", QFile::encodeName(root.path()));
    // XDG_CONFIG_HOME is set too, presumably so a real user-dirs file outside the temporary home
    // cannot move the Desktop folder.
    TScopedEnvironment configVariable("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral(".config"))));
    TScopedEnvironment dataVariable("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));

    const struct {
        bool OnDesktop;
        QString Expected;
    } cases[] = {
        {true, root.filePath(QStringLiteral("Desktop/Scalewise.desktop"))},
        {false, root.filePath(QStringLiteral("data/applications/Scalewise.desktop"))},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AppShortcutFileName(QStringLiteral("Scalewise"), c.OnDesktop), c.Expected);
        // A file of that name is replaced; the missing folder is created.
        if (c.OnDesktop) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(c.Expected).path()));
            QFile old(c.Expected);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("stale");
        }
        CreateAppShortcut(QStringLiteral("Scalewise"), c.OnDesktop);
        const QStringList lines = DesktopEntryLines(c.Expected);
        ASSERT_FALSE(lines.isEmpty()) << c.Expected.toStdString();
        EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Name=Scalewise")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"") + ExecutablePath() + u'"'));
        EXPECT_TRUE(lines.contains(QStringLiteral("Path=") + AppFolder()));
        EXPECT_FALSE(lines.contains(QStringLiteral("stale")));
        // The entry must be executable by owner and others, which some desktops require before
        // they launch a desktop file.
        const QFileDevice::Permissions permissions = QFileInfo(c.Expected).permissions();
        EXPECT_TRUE(permissions & QFileDevice::ExeOwner) << c.Expected.toStdString();
        EXPECT_TRUE(permissions & QFileDevice::ExeOther) << c.Expected.toStdString();
    }
}

// Local paths become file URLs, so a # in a name stays part of the path instead of starting a
// fragment. A bare name starting with www gets http. A relative name resolves against the current
// directory.
TEST(ShellOpen, HandsFilesFoldersAndAddressesToTheDesktop)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("a picture #1.jpg"));
    const struct {
        QString Target;
        QUrl Expected;
    } cases[] = {
        {picture, QUrl::fromLocalFile(picture)},
        {folder.path() + u'/', QUrl::fromLocalFile(folder.path() + u'/')},
        {QStringLiteral("https://example.org/a?b=1"), QUrl(QStringLiteral("https://example.org/a?b=1"))},
        {QStringLiteral("http://example.org/"), QUrl(QStringLiteral("http://example.org/"))},
        {QStringLiteral("mailto:someone@example.org"), QUrl(QStringLiteral("mailto:someone@example.org"))},
        {QStringLiteral("www.example.org"), QUrl(QStringLiteral("http://www.example.org"))},
        {QStringLiteral("relative.jpg"), QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("relative.jpg")))},
    };
    for (const auto &c : cases) {
        // A fresh recorder per case, so each case must produce exactly one URL.
        TScopedUrlRecorder recorder;
        EXPECT_TRUE(ShellOpen(c.Target)) << c.Target.toStdString();
        ASSERT_EQ(recorder.Urls().size(), 1) << c.Target.toStdString();
        EXPECT_EQ(recorder.Urls()[0], c.Expected) << c.Target.toStdString();
    }
    TScopedUrlRecorder recorder;
    // An empty target fails and opens nothing.
    EXPECT_FALSE(ShellOpen(QString()));
    EXPECT_TRUE(recorder.Urls().isEmpty());
}

TEST(ShellOpenParams, StartsAProgramWithItsCommandLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A program that writes its arguments, one per line, beside itself.
    const QString program = folder.filePath(QStringLiteral("viewer"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner));
    // The quoted part keeps its space and stays one argument, so the script receives two
    // arguments.
    EXPECT_TRUE(ShellOpenParams(program, QStringLiteral("\"/photos/a b.jpg\" --second")));

    QFile arguments(program + QStringLiteral(".args"));
    QDeadlineTimer deadline(std::chrono::seconds(30));
    // The program runs on its own, so the test polls for its output for up to 30 seconds.
    while (!arguments.exists() && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly)) << "the program did not start";
    EXPECT_EQ(arguments.readAll(), QByteArray("/photos/a b.jpg\n--second\n"));

    // A document opens with its associated program, which gets no parameters.
    const QString document = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A file that is not executable goes to the desktop as a file URL, and the parameters are
    // dropped.
    TScopedUrlRecorder recorder;
    EXPECT_TRUE(ShellOpenParams(document, QStringLiteral("--ignored")));
    EXPECT_TRUE(ShellOpenParams(document, QString()));
    EXPECT_EQ(recorder.Urls(), (QList<QUrl>{QUrl::fromLocalFile(document), QUrl::fromLocalFile(document)}));
}

TEST(StringToClipboard, RetriesFiveTimesThenRaises)
{
    // With failures set to N, the attempt callback fails N times and then succeeds. For example, N
    // = 2 gives 3 attempts and 2 waits. The last round, where N equals ClipboardAttempts, fails
    // every attempt and must throw.
    for (int failures = 0; failures <= detail::ClipboardAttempts; ++failures) {
        int attempts = 0;
        int waits = 0;
        const auto attempt = [&](const QString &text) {
            EXPECT_EQ(text, QStringLiteral("copied"));
            // Succeeds once the attempt count exceeds the number of planned failures.
            return ++attempts > failures;
        };
        const auto wait = [&] { ++waits; };
        if (failures < detail::ClipboardAttempts) {
            EXPECT_NO_THROW(detail::SetClipboardTextRetrying(QStringLiteral("copied"), attempt, wait))
                << failures;
            EXPECT_EQ(attempts, failures + 1);
            EXPECT_EQ(waits, failures);
            continue;
        }
        try {
            detail::SetClipboardTextRetrying(QStringLiteral("copied"), attempt, wait);
            ADD_FAILURE() << "no error raised";
        } catch (const TClipboardError &error) {
            EXPECT_STREQ(error.what(), "Cannot set clipboard");
        }
        // All five attempts were made before the error.
        EXPECT_EQ(attempts, 5);
        EXPECT_EQ(waits, 4) << "no wait after the last attempt";
    }
}

// Without a QGuiApplication there is no clipboard, so the call must throw instead of failing
// silently.
TEST(StringToClipboard, RaisesWithoutAGuiApplication)
{
    if (HasGuiApplication())
        GTEST_SKIP() << "a QGuiApplication exists in this test program";
    EXPECT_THROW(StringToClipboard(QStringLiteral("text")), TClipboardError);
}

#include "ShellRoutinesTests.moc"
