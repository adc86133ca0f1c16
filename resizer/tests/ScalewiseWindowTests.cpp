/*
 * Drives the main window through keys, clicks, drops, a termination signal and a fake update page,
 * and checks what reaches the file list, the log, the status text, the output pictures and the
 * settings file. The fixture gives each test its own HOME and configuration folder, three 60x40
 * pictures and a shown window, while messages and questions go to recorders instead of dialogs.
 * Destroying the window writes the settings file, so tests reset Window before reading that file,
 * and a new window reads whatever the last one wrote.
 */
#include "WindowChecks.h"
#include "JobFixtures.h"
#include "ScalewiseWindow.h"

#include "FileUtilities.h"
#include "MessageRecorder.h"
#include "FakeUpdatePage.h"
#include "ProgramShell.h"
#include "PictureBox.h"
#include "QuarnFileList.h"
#include "ScalewiseSettings.h"
#include "ShellRoutines.h"
#include "WebAddresses.h"
#include "Questions.h"
#include "ScopedEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace scalewise;
using namespace scalewise::testing;
using quarn::testing::TScopedEnvironment;
using quarn::testing::TScopedFlavour;

namespace {

// A window with its own settings: the test's HOME and configuration folder, and no settings
// file left from another test (Scalewise keeps it beside the program when it may).
class ScalewiseWindowTest : public ::testing::Test {
protected:
    // The environment variables are set before the window is made, so the window and SettingsFile
    // resolve the same folder. The old settings file is removed so each test starts as a first
    // start, and the folder is set only once all three pictures exist.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(FHome.isValid());
        FHomeVariable.emplace("HOME", FHome.path().toUtf8());
        FConfigVariable.emplace("XDG_CONFIG_HOME", (FHome.path() + QStringLiteral("/config")).toUtf8());
        QFile::remove(SettingsFile());
        for (const char *name : {"one.jpg", "two.jpg", "three.jpg"})
            ASSERT_TRUE(WriteJpeg(FDir.filePath(QString::fromUtf8(name)), 60, 40));
        Window = std::make_unique<TScalewiseWindow>();
        Window->SetFolderText(FDir.path());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    // The window goes first because destroying it writes the settings file; removing the file
    // afterwards leaves nothing behind for the next test.
    void TearDown() override
    {
        Window.reset();
        QFile::remove(SettingsFile());
    }

    // The same path is used to remove, write and read the settings file in every test.
    static QString SettingsFile() { return quarn::UserDataFolder(QStringLiteral("Scalewise")) + QStringLiteral("Scalewise.INI"); }

    QString OutputOf(const char *name) const
    {
        return FDir.path() + QStringLiteral("/Output/") + QString::fromUtf8(name);
    }

    // Declared first, so the flavour is in place before any other member is made and is the last
    // one removed.
    TScopedFlavour FFlavour{quarn::TProgramFlavour::Scalewise};
    QTemporaryDir FDir;
    QTemporaryDir FHome;
    std::optional<TScopedEnvironment> FHomeVariable;
    std::optional<TScopedEnvironment> FConfigVariable;
    // The recorders collect the messages and questions the window raises, so no dialog blocks and
    // tests can count and answer them.
    quarn::TMessageRecorder Messages;
    quarn::TQuestionRecorder Questions;
    std::unique_ptr<TScalewiseWindow> Window;
};

} // namespace

TEST_F(ScalewiseWindowTest, ListsTheFolderAndShowsTheWelcomeText)
{
    // The list holds one.jpg, three.jpg, two.jpg in that order, so row 1 is three.jpg and row 2 is
    // two.jpg in the tests below.
    ASSERT_EQ(Window->lstFiles->Count(), 3);
    EXPECT_EQ(Window->lstFiles->Item(0), QStringLiteral("one.jpg"));
    EXPECT_EQ(Window->LogText(), WelcomeText().join(u'\n'));
    EXPECT_TRUE(Window->actResize->isEnabled());
    EXPECT_FALSE(Window->actAbort->isEnabled());
}

TEST_F(ScalewiseWindowTest, F9ResizesTheSelectedPictures)
{
    // Rows 0 and 2 are one.jpg and two.jpg. The default factor 2.0 halves the 60x40 pictures to
    // 30x20, and the job ends inside the key press, so the checks can follow at once.
    Window->lstFiles->DeselectAll();
    Window->lstFiles->SetSelected(0, true);
    Window->lstFiles->SetSelected(2, true);
    QTest::keyClick(Window.get(), Qt::Key_F9);

    EXPECT_TRUE(QFileInfo::exists(OutputOf("one.jpg")));
    EXPECT_TRUE(QFileInfo::exists(OutputOf("two.jpg")));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("three.jpg")));
    const QStringList log = Window->LogText().split(u'\n');
    // The welcome text is gone from the log once a job has run.
    EXPECT_FALSE(log.contains(WelcomeText().first()));
    EXPECT_TRUE(log.contains(QStringLiteral("File resized and saved as: ") + OutputOf("one.jpg")));
    EXPECT_TRUE(Window->StatusText().startsWith(QStringLiteral("Batch job done in ")));
    EXPECT_TRUE(Window->actResize->isEnabled());
    EXPECT_FALSE(Window->actAbort->isEnabled());
    EXPECT_EQ(QImage(OutputOf("one.jpg")).size(), QSize(30, 20));
}

TEST_F(ScalewiseWindowTest, F11DuringTheBatchAbortsBeforeTheNextPicture)
{
    // The single-shot timer fires only when the job processes events, so Abort is seen enabled and
    // F11 arrives before the first picture is written; the log then ends with the abort line and a
    // summary of 0 pictures saved.
    Window->lstFiles->selectAll();
    // The key reaches the window when the job processes events before its first picture.
    QTimer::singleShot(0, Window.get(), [this] {
        EXPECT_TRUE(Window->actAbort->isEnabled());
        QTest::keyClick(Window.get(), Qt::Key_F11);
    });
    QTest::keyClick(Window.get(), Qt::Key_F9);

    const QStringList log = Window->LogText().split(u'\n');
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("Process aborted."));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Pictures saved: 0"))) << log.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(OutputOf("one.jpg")));
    EXPECT_TRUE(Window->StatusText().startsWith(QStringLiteral("Batch job done in ")));
    EXPECT_TRUE(Window->actResize->isEnabled());
}

TEST_F(ScalewiseWindowTest, FactorOneShowsTheErrorOnce)
{
    Window->lstFiles->selectAll();
    // Whole part 1 with tenths 0 is the refused factor 1.0; with three pictures selected, exactly
    // one error is recorded and no picture is written.
    Window->spnRound->setValue(1);
    QTest::keyClick(Window.get(), Qt::Key_F9);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, quarn::MessageKind::Error);
    EXPECT_FALSE(QFileInfo::exists(OutputOf("one.jpg")));
}

TEST_F(ScalewiseWindowTest, DoubleClickRunsTheSingleJob)
{
    // Row 1 is three.jpg. A single click only selects it and names it in the status, while the
    // double click resizes that picture alone and logs it as a single-image job.
    const QRect rect = Window->lstFiles->visualRect(Window->lstFiles->model()->index(1, 0));
    QTest::mouseClick(Window->lstFiles->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(Window->StatusText(), QStringLiteral("Current image: ") + FDir.path() + QStringLiteral("/three.jpg"));
    QTest::mouseDClick(Window->lstFiles->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(QFileInfo::exists(OutputOf("three.jpg")));
    EXPECT_FALSE(QFileInfo::exists(OutputOf("two.jpg")));
    EXPECT_TRUE(Window->LogText().contains(QStringLiteral(" RESIZING SINGLE IMAGE")));
    EXPECT_TRUE(Window->StatusText().startsWith(QStringLiteral("Job done in ")));
}

namespace {

// The settings file's text.
QString FileText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteFileText(const QString &path, const QString &text)
{
    QFile file(path);
    // Truncate drops any earlier settings text, so only the given lines are read.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace

TEST_F(ScalewiseWindowTest, FirstStartDefaultsAndTheFileWrittenAtClose)
{
    // A first start shows the table's defaults: quality 74 puts the size indicator at 204, and
    // filter index 6 shows as B-Spline.
    EXPECT_TRUE(Window->radModes[0]->isChecked());
    EXPECT_EQ(Window->spnRound->value(), 2);
    EXPECT_EQ(Window->spnZecimal->value(), 0);
    EXPECT_EQ(Window->trkQuality->value(), 74);
    EXPECT_EQ(Window->lblQuality->text(), QStringLiteral("74"));
    EXPECT_EQ(Window->prgFileSize->value(), 204);
    EXPECT_EQ(Window->cmbResampleQ->currentText(), QStringLiteral("B-Spline"));
    EXPECT_TRUE(Window->chkProtect->isChecked());
    EXPECT_TRUE(Window->chkOverwrite->isChecked());
    EXPECT_TRUE(Window->chkKeepMetadata->isChecked());
    EXPECT_TRUE(Window->chkPreview->isChecked());
    EXPECT_EQ(Window->spnAutoUpdate->value(), 4);
    EXPECT_EQ(Window->tabPages->currentIndex(), int(ResizerPage));
    EXPECT_FALSE(Window->tabPages->isTabVisible(ThumbnailPage));
    EXPECT_FALSE(Window->tabPages->isTabVisible(HiddenPage));
    // The first start puts a launcher on the desktop without asking.
    EXPECT_TRUE(QFileInfo::exists(quarn::AppShortcutFileName(QStringLiteral("Scalewise"), true)));
    EXPECT_TRUE(Questions.Questions().empty());

    // Destroying the window writes the settings file read by the rest of the test.
    Window.reset();
    const QString text = FileText(SettingsFile());
    // Every key is written, each section's keys in the order of the table.
    for (const quarn::TSettingKey &row : ScalewiseSettingKeys) {
        if (QString::fromLatin1(row.Key) == QStringLiteral("LastCheck"))
            continue; // no check has been made
        const QString section = u'[' + QString::fromLatin1(row.Section) + u']';
        // A section's lines run from its header to the next '[' or to the end of the text. Putting
        // a line break before the key means it must start a line, so a key that merely ends
        // another key's name does not match.
        const qsizetype start = text.indexOf(section);
        ASSERT_GE(start, 0) << row.Section;
        const qsizetype end = text.indexOf(u'[', start + 1);
        const QString lines = text.mid(start, end < 0 ? -1 : end - start);
        ASSERT_TRUE(lines.contains(u'\n' + QString::fromLatin1(row.Key) + u'=')) << row.Key << "\n" << text.toStdString();
    }
    // Within each section the written keys must follow table order, with LastCheck left out of
    // both lists.
    for (const char *section : {"WindowState", "Resize", "Updates", "Settings"}) {
        QStringList expected;
        for (const quarn::TSettingKey &row : ScalewiseSettingKeys)
            if (QString::fromLatin1(row.Section) == QString::fromLatin1(section) && QString::fromLatin1(row.Key) != QStringLiteral("LastCheck"))
                expected << QString::fromLatin1(row.Key);
        const qsizetype start = text.indexOf(u'[' + QString::fromLatin1(section) + u']');
        const qsizetype end = text.indexOf(u'[', start + 1);
        QStringList written;
        for (const QString &line : text.mid(start, end < 0 ? -1 : end - start).split(u'\n'))
            if (line.contains(u'='))
                written << line.section(u'=', 0, 0);
        EXPECT_EQ(written, expected) << section;
    }
    // The folder is stored with a trailing separator.
    EXPECT_TRUE(text.contains(QStringLiteral("LastPath=") + FDir.path() + u'/')) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("trkQuality=74")));
    EXPECT_TRUE(text.contains(QStringLiteral("radXDecrease=1")));
}

TEST_F(ScalewiseWindowTest, StoredValuesAreReadAndBroughtIntoRange)
{
    // Unlike ReadResizeSettings, which leaves no mode when none is on, the window falls back to
    // Decrease. The filter box takes DefaultFilterIndex for an index past the list or below zero,
    // quality 200 is held at 95 with the indicator at 296, and a stored tab that is hidden opens
    // the resizer page.
    const struct {
        const char *Name;
        const char *File;
        std::function<void(TScalewiseWindow &)> Check;
    } cases[] = {
        {"the last mode that is on wins", "[Resize]\nradXIncrease=1\nradSameSize=1\n",
         [](TScalewiseWindow &w) {
             // Index 2 is the SameSize button: it shows the size group and the distortion warning
             // and hides the factor and side inputs.
             EXPECT_TRUE(w.radModes[2]->isChecked());
             EXPECT_TRUE(w.grpImgSize->isVisibleTo(&w));
             EXPECT_TRUE(w.lblDistorted->isVisibleTo(&w));
             EXPECT_FALSE(w.grpX->isVisibleTo(&w));
             EXPECT_FALSE(w.spnWH->isVisibleTo(&w));
         }},
        {"no mode on gives Decrease", "[Resize]\nradXDecrease=0\nradXIncrease=0\nradSameHeight=0\nradSameWidth=0\nradSameSize=0\n",
         [](TScalewiseWindow &w) { EXPECT_TRUE(w.radModes[0]->isChecked()); }},
        {"a filter index outside the list gives B-Spline", "[Settings]\ncmbResampleQ=9\n",
         [](TScalewiseWindow &w) { EXPECT_EQ(w.cmbResampleQ->currentIndex(), DefaultFilterIndex); }},
        {"a negative filter index gives B-Spline", "[Settings]\ncmbResampleQ=-2\n",
         [](TScalewiseWindow &w) { EXPECT_EQ(w.cmbResampleQ->currentIndex(), DefaultFilterIndex); }},
        {"quality and hint time held in range", "[Settings]\ntrkQuality=200\nspnHideHint=50000\nspnWidth=4000\n",
         [](TScalewiseWindow &w) {
             EXPECT_EQ(w.trkQuality->value(), 95);
             EXPECT_EQ(w.prgFileSize->value(), 296);
             EXPECT_EQ(w.findChild<QSpinBox *>(QStringLiteral("spnHideHint"))->value(), 20000);
             EXPECT_EQ(w.spnWidth->value(), 4000);
         }},
        {"a hidden page opens the resizer page", "[WindowState]\nLast_used_tab=3\n",
         [](TScalewiseWindow &w) { EXPECT_EQ(w.tabPages->currentIndex(), int(ResizerPage)); }},
        {"the log page", "[WindowState]\nLast_used_tab=4\n",
         [](TScalewiseWindow &w) { EXPECT_EQ(w.tabPages->currentIndex(), int(LogPage)); }},
        {"metadata switched off", "[Settings]\nchkKeepMetadata=0\n",
         [](TScalewiseWindow &w) { EXPECT_FALSE(w.chkKeepMetadata->isChecked()); }},
        {"factor 3.5 and the same-width side", "[Resize]\nradXDecrease=0\nradSameWidth=1\n[Settings]\nspnRound=3\nspnZecimal=5\nspnWH=1024\n",
         [](TScalewiseWindow &w) {
             EXPECT_EQ(w.spnRound->value(), 3);
             EXPECT_EQ(w.spnZecimal->value(), 5);
             EXPECT_EQ(w.spnWH->value(), 1024);
             // Index 3 is the SameWidth button, which shows the side box instead of the factor
             // group.
             EXPECT_TRUE(w.radModes[3]->isChecked());
             EXPECT_TRUE(w.spnWH->isVisibleTo(&w));
             EXPECT_FALSE(w.grpX->isVisibleTo(&w));
         }},
    };
    // Each case destroys the current window, which writes its settings, then overwrites that file
    // with the case's text plus a foreign [Other] section. Removing the launcher first lets the
    // check below show that a start which finds a settings file creates none.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        Window.reset();
        QFile::remove(quarn::AppShortcutFileName(QStringLiteral("Scalewise"), true));
        WriteFileText(SettingsFile(), QString::fromUtf8(item.File) + QStringLiteral("[Other]\nkept=yes\n"));
        Window = std::make_unique<TScalewiseWindow>();
        item.Check(*Window);
        // No launcher on a start that is not the first.
        EXPECT_FALSE(QFileInfo::exists(quarn::AppShortcutFileName(QStringLiteral("Scalewise"), true)));
        Window.reset();
        const QString text = FileText(SettingsFile());
        // Values are written back in range, and sections of others are kept.
        EXPECT_TRUE(text.contains(QStringLiteral("[Other]\nkept=yes"))) << text.toStdString();
        // The out-of-range values read in were written back corrected, so neither stored text
        // survives the round trip.
        EXPECT_FALSE(text.contains(QStringLiteral("cmbResampleQ=9")));
        EXPECT_FALSE(text.contains(QStringLiteral("trkQuality=200")));
    }
}

TEST_F(ScalewiseWindowTest, ControlReactions)
{
    // The tenths box rolls over into the whole part, one step at a time.
    const struct {
        int Round, Zecimal;
        bool Up;
        int ExpectedRound, ExpectedZecimal;
    } steps[] = {
        {1, 0, false, 1, 0}, {2, 0, false, 1, 9}, {1, 9, true, 2, 0}, {10, 9, true, 10, 0}, {3, 4, true, 3, 5},
    };
    // Worked steps: 2.0 down gives 1.9 and 1.9 up gives 2.0; 1.0 down stays at 1.0, the lowest
    // factor; at the whole part's top of 10, 10.9 up wraps the tenths to 0 and leaves the whole
    // part at 10; 3.4 up is a plain step to 3.5.
    for (const auto &step : steps) {
        Window->spnRound->setValue(step.Round);
        Window->spnZecimal->setValue(step.Zecimal);
        if (step.Up)
            Window->spnZecimal->stepUp();
        else
            Window->spnZecimal->stepDown();
        EXPECT_EQ(Window->spnRound->value(), step.ExpectedRound) << step.Round << "." << step.Zecimal;
        EXPECT_EQ(Window->spnZecimal->value(), step.ExpectedZecimal) << step.Round << "." << step.Zecimal;
    }

    // "Set 4/3" from the width, kept in the height box's range.
    Window->radModes[2]->click();
    // The height is three quarters of the width, raised to the height box's minimum of 10: 200 ->
    // 150, 1366 -> 1024.5 shown as 1024, 11 -> 8.25 -> 10, 10 -> 7.5 -> 10.
    for (const auto &[width, height] : {std::pair{200, 150}, {1366, 1024}, {11, 10}, {10, 10}}) {
        Window->spnWidth->setValue(width);
        Window->btnFourThirds->click();
        EXPECT_EQ(Window->spnHeight->value(), height) << width;
    }

    // The quality bar moves the size indicator and its number.
    for (const auto &[quality, indicator] : {std::pair{5, 26}, {50, 120}, {74, 204}, {95, 296}}) {
        Window->trkQuality->setValue(quality);
        EXPECT_EQ(Window->prgFileSize->value(), indicator) << quality;
        EXPECT_EQ(Window->lblQuality->text(), QString::number(quality));
        EXPECT_EQ(Window->StatusText(), QString::number(quality));
    }

    // Each mode shows its inputs.
    const struct {
        int Mode;
        bool Factor, Size, Warning, Side;
    } modes[] = {
        {0, true, false, false, false}, {1, true, false, false, false}, {2, false, true, true, false},
        {3, false, false, false, true}, {4, false, false, false, true},
    };
    // Clicking a mode button changes which inputs show: the factor group for 0 and 1, the size
    // group and warning for 2, the side box for 3 and 4. isVisibleTo judges visibility relative to
    // the window, not whether it is on screen.
    for (const auto &mode : modes) {
        Window->radModes[size_t(mode.Mode)]->click();
        EXPECT_EQ(Window->grpX->isVisibleTo(Window.get()), mode.Factor) << mode.Mode;
        EXPECT_EQ(Window->grpImgSize->isVisibleTo(Window.get()), mode.Size) << mode.Mode;
        EXPECT_EQ(Window->lblDistorted->isVisibleTo(Window.get()), mode.Warning) << mode.Mode;
        EXPECT_EQ(Window->spnWH->isVisibleTo(Window.get()), mode.Side) << mode.Mode;
    }
}

TEST_F(ScalewiseWindowTest, NoJobStartsInsideAJobAndACloseWaitsForTheAbort)
{
    Window->lstFiles->selectAll();
    bool heldDuringJob = false;
    bool keptOpen = false;
    // Runs inside the job once it first processes events. F11 asks for an abort, and the quality
    // change and list click that follow must leave Resize disabled and the window busy; close()
    // during the job is refused, so the window stays visible.
    QTimer::singleShot(0, Window.get(), [this, &heldDuringJob, &keptOpen] {
        QTest::keyClick(Window.get(), Qt::Key_F11);
        // Moving the quality bar or clicking the list does not clear the Abort nor re-enable
        // the start.
        Window->trkQuality->setValue(80);
        const QRect rect = Window->lstFiles->visualRect(Window->lstFiles->model()->index(0, 0));
        QTest::mouseClick(Window->lstFiles->viewport(), Qt::LeftButton, {}, rect.center());
        heldDuringJob = !Window->actResize->isEnabled() && Window->IsBusy();
        Window->close();
        keptOpen = Window->isVisible();
    });
    QTest::keyClick(Window.get(), Qt::Key_F9);
    EXPECT_TRUE(heldDuringJob);
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(Window->LogText().contains(QStringLiteral("\nProcess aborted.\n"))) << Window->LogText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(OutputOf("one.jpg")));
    // The close waited for the job, then went through and saved.
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(FileText(SettingsFile()).contains(QStringLiteral("trkQuality=80")));
}

namespace {

// Runs the event loop until `done` holds or `milliseconds` have passed.
template <typename Predicate>
bool RunEventsUntil(Predicate done, int milliseconds = 20000)
{
    // Each pass waits up to 20 ms for events, so the loop sleeps instead of spinning; done is
    // checked once more after the deadline, so a condition met on the last pass still counts.
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

} // namespace

TEST_F(ScalewiseWindowTest, UpdateCheckAgainstTheProductPage)
{
    // The fake site serves whatever SetPage and SetFile give it and counts the requests it
    // receives; the environment variable points the window's update check at it.
    quarn::testing::TFakeUpdatePage site;
    const TScopedEnvironment page(quarn::ScalewiseUpdateUrlVariable, site.Url("/product").toUtf8());
    const QString updates = quarn::UserDataFolder(QStringLiteral("Scalewise")) + QStringLiteral("Updates/");
    // The download folder is emptied so that the saved file found later can only come from this
    // test.
    QDir(updates).removeRecursively();
    const QString current = quarn::AppVersionString();
    const QString newer = QStringLiteral("99.0.0.0");
    const QString noUpdate = QStringLiteral("Updating: no updates available at this time.");
    const QString failed = QStringLiteral("Updating: error contacting the web site. Please manually check for updates.");

    const struct {
        const char *Name;
        std::string Page;
        const char *Path; // the product page's path
        QString Status;
    } cases[] = {
        {"same version", quarn::testing::UpdatePageHtml(current), "/product", noUpdate},
        {"an error page", "", "/missing", failed},
        {"no tags", "<html>nothing here</html>", "/product", failed},
    };
    // Removing the settings file before each new window leaves no LastCheck, so a check starts as
    // soon as the window is made and the status says so before any event is processed. Both
    // failure and no-update still record today's date as the last check.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        site.SetPage(item.Page);
        const TScopedEnvironment address(quarn::ScalewiseUpdateUrlVariable, site.Url(item.Path).toUtf8());
        Window.reset();
        // No LastCheck: a check is due at start-up.
        QFile::remove(SettingsFile());
        Window = std::make_unique<TScalewiseWindow>();
        EXPECT_EQ(Window->StatusText(), QStringLiteral("Checking for updates..."));
        EXPECT_TRUE(RunEventsUntil([&] { return Window->StatusText() == item.Status; })) << Window->StatusText().toStdString();
        Window.reset();
        EXPECT_TRUE(FileText(SettingsFile()).contains(QStringLiteral("LastCheck=") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    // A newer version: the status names both versions, a Yes downloads it into "Updates", and
    // the question after the download offers the folder.
    site.SetPage(quarn::testing::UpdatePageHtml(newer, site.Url("/files/Scalewise-99.tar.gz")));
    site.SetFile("new version");
    // The two answers go to the two questions in order: yes to the download, no to opening the
    // folder.
    Questions.Answer(true);
    Questions.Answer(false);
    Window.reset();
    QFile::remove(SettingsFile());
    Window = std::make_unique<TScalewiseWindow>();
    EXPECT_TRUE(RunEventsUntil([&] { return Questions.Questions().size() >= 2; }));
    ASSERT_EQ(Questions.Questions().size(), 2u);
    EXPECT_TRUE(Questions.Questions()[1].Text.startsWith(QStringLiteral("Update has been downloaded to \r\n     ") + updates))
        << Questions.Questions()[1].Text.toStdString();
    EXPECT_EQ(Window->StatusText(), QStringLiteral("A new version was found: ") + newer
                                        + QStringLiteral("   |    Your current version is: ") + current);
    // The archive is saved in the Updates folder under the file name taken from its link.
    QFile saved(updates + QStringLiteral("Scalewise-99.tar.gz"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("new version"));
    // Nothing downloaded is made executable.
    EXPECT_FALSE(saved.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther));

    // Checked today: no automatic check at the next start, but "Check for updates" asks.
    Window.reset();
    Questions.Clear();
    // With today's date stored, a new window sends no request, as the unchanged request count
    // shows, while the manual action still checks.
    const int requests = site.Requests();
    Window = std::make_unique<TScalewiseWindow>();
    EXPECT_NE(Window->StatusText(), QStringLiteral("Checking for updates..."));
    EXPECT_EQ(site.Requests(), requests);
    site.SetPage(quarn::testing::UpdatePageHtml(current));
    Window->actCheckUpdates->trigger();
    EXPECT_TRUE(RunEventsUntil([&] { return Window->StatusText() == noUpdate; }));
    QDir(updates).removeRecursively();
}

TEST_F(ScalewiseWindowTest, WithoutAProductPageNoCheckIsEverDue)
{
    // With an empty address the manual action fails at once with the error status, without the
    // event loop being run.
    const TScopedEnvironment noPage(quarn::ScalewiseUpdateUrlVariable, QByteArray());
    EXPECT_NE(Window->StatusText(), QStringLiteral("Checking for updates..."));
    Window->actCheckUpdates->trigger();
    EXPECT_EQ(Window->StatusText(),
              QStringLiteral("Updating: error contacting the web site. Please manually check for updates."));
}

TEST_F(ScalewiseWindowTest, TerminationSignalClosesAndSaves)
{
    // SIGTERM is turned into closing the windows, which needs the event loop to run; the check
    // waits for the window to hide, by which time the quality of 66 has been saved.
    quarn::CloseWindowsOnTerminationSignals();
    Window->trkQuality->setValue(66);
    ASSERT_TRUE(Window->isVisible());
    ::raise(SIGTERM);
    EXPECT_TRUE(RunEventsUntil([&] { return !Window->isVisible(); }));
    EXPECT_TRUE(FileText(SettingsFile()).contains(QStringLiteral("trkQuality=66")));
}

TEST_F(ScalewiseWindowTest, FolderBoxPreviewAndProgress)
{
    // Typing leaves the text as typed; the separator comes when editing ends.
    Window->edtPath->setFocus();
    Window->edtPath->clear();
    QTest::keyClicks(Window->edtPath, FDir.path());
    EXPECT_EQ(Window->edtPath->text(), FDir.path());
    EXPECT_EQ(Window->lstFiles->Count(), 3);
    Window->edtPath->clearFocus();
    QTest::keyClick(Window->edtPath, Qt::Key_Return);
    EXPECT_EQ(Window->edtPath->text(), FDir.path() + u'/');
    // The box's base colour tells a missing folder (255, 120, 0) from an existing one (165, 193,
    // 159).
    Window->edtPath->setText(FDir.path() + QStringLiteral("/nowhere"));
    EXPECT_EQ(Window->edtPath->palette().color(QPalette::Base), QColor(255, 120, 0));
    Window->SetFolderText(FDir.path());
    EXPECT_EQ(Window->edtPath->palette().color(QPalette::Base), QColor(165, 193, 159));

    // A picture that cannot be shown clears the preview; it never keeps the last picture.
    {
        // The zz- name sorts after the three pictures, so the broken file is row 3 once the list
        // is reread.
        QFile broken(FDir.filePath(QStringLiteral("zz-broken.jpg")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    Window->lstFiles->Reread();
    const auto click = [this](int row) {
        const QRect rect = Window->lstFiles->visualRect(Window->lstFiles->model()->index(row, 0));
        QTest::mouseClick(Window->lstFiles->viewport(), Qt::LeftButton, {}, rect.center());
    };
    click(0);
    EXPECT_FALSE(Window->imgPreview->Picture().isNull());
    click(3);
    EXPECT_TRUE(Window->imgPreview->Picture().isNull());
    EXPECT_EQ(Window->StatusText(), QStringLiteral("Cannot load image: ") + FDir.path() + QStringLiteral("/zz-broken.jpg"));

    // The job shows how far it is beside the status text.
    Window->lstFiles->selectAll();
    QString progress;
    // The timer fires while the job runs, before the label is hidden again at the end; four files
    // are selected, the broken one included, so the count ends in " of 4".
    QTimer::singleShot(0, Window.get(), [this, &progress] {
        if (Window->lblProgress->isVisible())
            progress = Window->lblProgress->text();
    });
    QTest::keyClick(Window.get(), Qt::Key_F9);
    EXPECT_TRUE(progress.endsWith(QStringLiteral(" of 4"))) << progress.toStdString();
    EXPECT_FALSE(Window->lblProgress->isVisible());
}

TEST_F(ScalewiseWindowTest, TheWindowFitsTheScreen)
{
    // A stored size larger than the screen is cut to its available area.
    Window.reset();
    // A stored 9000x9000 window at the origin is larger than the screen and must be cut down to
    // its available area.
    WriteFileText(SettingsFile(), QStringLiteral("[WindowState]\nLeft=0\nTop=0\nWidth=9000\nHeight=9000\n"));
    Window = std::make_unique<TScalewiseWindow>();
    Window->show();
    const QRect available = Window->screen()->availableGeometry();
    EXPECT_LE(Window->width(), available.width());
    EXPECT_LE(Window->height(), available.height());
    // At a small size the controls scroll instead of falling off the window.
    Window->resize(500, 300);
    auto *scroller = qobject_cast<QScrollArea *>(Window->centralWidget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->widgetResizable());
}

using quarn::testing::DropOn;
using quarn::testing::GivenName;
using quarn::testing::SpokenName;
using quarn::testing::TabOrderAfter;
using quarn::testing::UnnamedControlsOf;

TEST_F(ScalewiseWindowTest, EveryControlHasAnAccessibleName)
{
    // The failure message lists every control that has no accessible name.
    const QStringList unnamed = UnnamedControlsOf(Window.get());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral("\n")).toStdString();

    // Names come from the label before a control, from its hint, or are given by the window
    // where the control stands beside a sign.
    const struct {
        QWidget *Control;
        const char *Name;
    } cases[] = {
        {Window->edtPath, "Process images in this folder"},
        {Window->lstFiles, "Files to be resized"},
        {Window->trkQuality, "Quality for the output images"},
        {Window->cmbResampleQ, "Resampling quality"},
        {Window->cmbFileType, "Select which type of pictures you want to process"},
        {Window->spnRound, "Times, whole part"},
        {Window->spnHeight, "Output height"},
        {Window->memLog, "Log"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(GivenName(row.Control), QString::fromUtf8(row.Name)) << row.Name;
    // The edit field inside a spin box is named after its box, and a hint becomes the description.
    auto *inner = Window->spnWidth->findChild<QLineEdit *>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(SpokenName(inner), QStringLiteral("Output width"));
    EXPECT_EQ(Window->cmbResampleQ->accessibleDescription(), Window->cmbResampleQ->toolTip());
}

TEST_F(ScalewiseWindowTest, ADroppedFolderOrPictureIsOpened)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    for (const char *name : {"four.jpg", "five.jpg"})
        ASSERT_TRUE(WriteJpeg(other.filePath(QString::fromUtf8(name)), 50, 30));
    WriteFileText(other.filePath(QStringLiteral("notes.txt")), QStringLiteral("not a picture"));
    const QString first = FDir.path() + u'/';
    const QString second = other.path() + u'/';

    // Each case starts from the test folder with nothing selected. A folder opens; a picture opens
    // its folder, then selects and previews it; a file the list leaves out still opens its folder
    // but selects nothing; a path that does not exist is refused and the folder stays.
    const struct {
        const char *What;
        QString Dropped;
        bool Taken;
        QString Folder;
        QStringList Selected;
    } cases[] = {
        {"a folder", other.path(), true, second, {}},
        {"a picture", other.filePath(QStringLiteral("five.jpg")), true, second, {QStringLiteral("five.jpg")}},
        {"a picture of the folder shown", FDir.filePath(QStringLiteral("two.jpg")), true, first, {QStringLiteral("two.jpg")}},
        {"a file the list does not show", other.filePath(QStringLiteral("notes.txt")), true, second, {}},
        {"a path that does not exist", other.filePath(QStringLiteral("gone.jpg")), false, first, {}},
    };
    for (const auto &row : cases) {
        Window->SetFolderText(FDir.path());
        Window->lstFiles->DeselectAll();
        EXPECT_EQ(DropOn(Window.get(), row.Dropped), row.Taken) << row.What;
        EXPECT_EQ(Window->edtPath->text(), row.Folder) << row.What;
        EXPECT_EQ(Window->lstFiles->SelectedItems(), row.Selected) << row.What;
        // A dropped picture is on show in the preview as if it had been clicked.
        EXPECT_EQ(!Window->imgPreview->Picture().isNull(), !row.Selected.isEmpty()) << row.What;
    }
}

TEST_F(ScalewiseWindowTest, TabOnTheSettingsPageFollowsItsLayout)
{
    Window->tabPages->setCurrentIndex(SettingsPage);
    QWidget *page = Window->tabPages->widget(SettingsPage);
    // The tab order is read from the tab bar onwards.
    const QList<QWidget *> order = TabOrderAfter(Window->tabPages->tabBar());
    // The page's controls come right after the tabs, as one run.
    qsizetype run = 0;
    // Counting the page's controls that follow the tab bar without a break, then comparing that
    // with all of the page's controls in the order, shows they form one unbroken run.
    while (run < order.size() && page->isAncestorOf(order[run]))
        ++run;
    EXPECT_GT(run, 0);
    EXPECT_EQ(run, std::count_if(order.begin(), order.end(), [page](QWidget *w) { return page->isAncestorOf(w); }));
    // They are read as the page is laid out: the System group with the update box, the Help
    // group, the Interface group, the Image group, then the overwrite box and the metadata box
    // last.
    const QWidget *sequence[] = {Window->Shell->chkAutoStartUp, Window->spnAutoUpdate, Window->Shell->radHintsOff,
                                 Window->Shell->chkSounds,      Window->chkProtect,    Window->cmbResampleQ,
                                 Window->chkOverwrite,          Window->chkKeepMetadata};
    qsizetype before = -1;
    // Each control must come later in the order than the one before it.
    for (const QWidget *control : sequence) {
        const qsizetype at = order.indexOf(control);
        EXPECT_GT(at, before) << control->accessibleName().toStdString();
        before = at;
    }
    // chkKeepMetadata ends the run; the EXPECT_GT above makes run - 1 a valid position.
    EXPECT_EQ(order.value(run - 1), Window->chkKeepMetadata);
}

int main(int argc, char **argv)
{
    // QApplication must exist before any widget is made, and it takes the Qt options out of argc
    // and argv, so Google Test parses only what is left.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
