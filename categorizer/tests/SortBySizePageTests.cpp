/*
 * Tests the sort-by-size page, first on its own with a real file list linked through its
 * callbacks, then inside the main window. The page fixture builds a TQuarnFileList over a
 * temporary folder of generated PNGs, so Start scans real files and really moves them. The window
 * fixture points the XDG config home at a temporary directory and starts the window on a picture
 * folder. Tests that must look at the page during a scan queue a zero-delay step before clicking
 * Start. Folder dialogs are answered by a polling timer that finds the modal form.
 */
#include "ActionGuard.h"
#include "BasicRoutines.h"
#include "MessageRecorder.h"
#include "ProgramFlavour.h"
#include "QuarnFileList.h"
#include "Questions.h"
#include "RichLog.h"
#include "ScopedEnvironment.h"
#include "SelectFolderDialog.h"
#include "SortBySizePage.h"
#include "SortlaneFixtures.h"
#include "SortlaneWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sortlane;
using namespace sortlane::testing;

namespace {

// Writes a solid-colour PNG; only its pixel size matters, because the page compares width × height
// with the threshold area. It returns false when saving fails, so every caller wraps it in
// ASSERT_TRUE.
bool MakePng(const QString &path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 10));
    return picture.save(path, "PNG");
}

// Runs `step` from the event loop of whatever runs next: here, the scan's event handling.
void WhenEventsRun(std::function<void()> step)
{
    // With a zero delay and qApp as context, the step waits for the next event loop pass, which is
    // inside the click handler's scan.
    QTimer::singleShot(0, qApp, std::move(step));
}

// Answers the next folder dialog from inside its own event loop: moves it to `folder` and
// presses OK or Cancel. Gives up after about five seconds without a dialog.
void AnswerFolderDialog(const QString &folder, bool accept, bool &answered)
{
    // The timer is parented to qApp so it outlives this call, and it deletes itself once finished.
    // The counter is shared so every run of the lambda sees one count: 500 polls at 10 ms each.
    auto *timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    // `answered` is captured by reference, so the caller's bool must live until the dialog is
    // handled; the tests meet this because click() stays inside the dialog's modal loop.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, folder, accept, &answered] {
        auto *dialog = qobject_cast<quarn::TSelectDirForm *>(QApplication::activeModalWidget());
        if (dialog == nullptr && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        // If the count runs out, `answered` stays false and the test's EXPECT_TRUE reports the
        // missing dialog.
        if (dialog == nullptr)
            return;
        answered = true;
        dialog->SetDirectory(folder);
        (accept ? dialog->OKButton : dialog->CancelButton)->click();
    });
    timer->start(10);
}

// Two temporary folders: the scanned pictures, and an unrelated one that shows whether edits made
// during a scan leak into it. Both paths are canonical with a trailing slash, so expected log and
// target strings match the resolved paths.
class SortBySizePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FPictures.isValid());
        ASSERT_TRUE(FOther.isValid());
        Folder = QDir(FPictures.path()).canonicalPath() + u'/';
        Elsewhere = QDir(FOther.path()).canonicalPath() + u'/';
    }

    // Links the page to a real file list of Folder, counting its re-reads.
    void LinkToFileList()
    {
        List.SetMask(QString::fromUtf16(FileTypeEntries[0].Mask));
        List.SetDirectory(Folder);
        TSortBySizeLinks links;
        // Each re-read refreshes the list and returns its trail and items. Rereads counts the
        // calls: 2 for a scan that moved files (start and end), 1 for an empty folder.
        links.RereadEntries = [this] {
            ++Rereads;
            List.Reread();
            return TFolderEntries{quarn::Trail(List.Directory()), List.Items()};
        };
        links.Sounds = [] { return false; };
        links.SetStatus = [this](const QString &text) { Statuses << text; };
        // The page gets the fixture's own guard, so tests can ask Guard.IsRunning() while a scan
        // is under way.
        links.Actions = &Guard;
        Page.SetLinks(std::move(links));
        // Links come first; setting the source folder also offers the target "Small pictures
        // [WxH]" inside Folder.
        Page.SetSourceFolder(Folder);
    }

    QStringList LogLines() const { return Page.LogText().split(u'\n'); }

    QTemporaryDir FPictures;
    QTemporaryDir FOther;
    QString Folder;
    QString Elsewhere;
    quarn::TMessageRecorder Messages;
    quarn::TActionGuard Guard;
    quarn::TQuarnFileList List;
    // Page is declared after Guard and List, so it is destroyed before the objects its links point
    // to.
    TSortBySizePage Page;
    QStringList Statuses;
    int Rereads = 0;
};

// Looks a child up by object name and returns null when none has it, which is why tests ASSERT_NE
// before using the result.
template <typename TControl> TControl *Control(QWidget &root, const char *name)
{
    return root.findChild<TControl *>(QString::fromLatin1(name));
}

} // namespace

TEST_F(SortBySizePageTest, ControlsCarryTheirNamesTextsAndHints)
{
    struct TNamedHint {
        const char *Name;
        const char *Hint;
    };
    const TNamedHint hints[] = {
        {"grpThreshold", "All images with area SMALLER than this will be moved"},
        {"lblArea", "Threshold area (in pixels)"},
        {"edtToFolder", "Folder where small images will be moved"},
        {"btnChooseFolder", "Choose a folder"},
    };
    for (const TNamedHint &row : hints) {
        const QWidget *control = Control<QWidget>(Page, row.Name);
        ASSERT_NE(control, nullptr) << row.Name;
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(row.Hint)) << row.Name;
    }
    struct TBox {
        const char *Name;
        int Value;
    };
    for (const TBox &row : {TBox{"spnWidth", 1024}, TBox{"spnHeight", 768}}) {
        const QSpinBox *box = Control<QSpinBox>(Page, row.Name);
        ASSERT_NE(box, nullptr) << row.Name;
        EXPECT_EQ(box->minimum(), 1);
        EXPECT_EQ(box->maximum(), 100000);
        EXPECT_EQ(box->singleStep(), 10);
        EXPECT_EQ(box->value(), row.Value);
    }
    EXPECT_EQ(Control<QGroupBox>(Page, "grpThreshold")->title(), QStringLiteral("Threshold area"));
    // The default area is 1024 × 768 = 786432.
    EXPECT_EQ(Control<QLabel>(Page, "lblArea")->text(), QStringLiteral("786432"));
    EXPECT_EQ(Control<QPushButton>(Page, "btnMoveSmall")->text(), QStringLiteral("Start"));
    EXPECT_EQ(Control<QPushButton>(Page, "btnChooseFolder")->text(), QStringLiteral("..."));
    ASSERT_NE(Control<quarn::TQuarnLog>(Page, "Log"), nullptr);
    // Before any scan the log holds only "Log"; a scan clears it.
    EXPECT_EQ(Page.LogText(), QStringLiteral("Log"));
    ASSERT_NE(Control<QLabel>(Page, "lblFromDir"), nullptr);

    QStringList captions;
    for (const QLabel *label : Page.findChildren<QLabel *>())
        captions << label->text();
    for (const char *caption :
         {"Move all images from", "to", "if their area is smaller than",
          "This tool will help you to separate small images from large images by moving small images to a "
          "different folder.",
          "In the 'Threshold area' box you can define how small an image must be in order to be moved."})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
}

// The label shows width × height after every change. The first row, 100000 × 100000 = 10000000000,
// is larger than a 32-bit int can hold.
TEST_F(SortBySizePageTest, TheAreaLabelFollowsBothBoxes)
{
    struct TCase {
        int Width;
        int Height;
        const char *Area;
    };
    const TCase cases[] = {
        {100000, 100000, "10000000000"},
        {800, 600, "480000"},
        {1, 1, "1"},
        {1024, 768, "786432"},
    };
    for (const TCase &row : cases) {
        Page.spnWidth->setValue(row.Width);
        Page.spnHeight->setValue(row.Height);
        EXPECT_EQ(Page.lblArea->text(), QString::fromUtf8(row.Area));
    }
}

// The target name is built only when the folder changes. Width 800 updates the area to 800 × 768 =
// 614400 but keeps the old target, and the next folder change picks up 800x768.
TEST_F(SortBySizePageTest, TheTargetIsOfferedAtAFolderChangeAndKeptWhenTheThresholdChanges)
{
    Page.SetSourceFolder(QStringLiteral("/pics/"));
    EXPECT_EQ(Page.lblFromDir->text(), QStringLiteral("/pics/"));
    EXPECT_EQ(Page.edtToFolder->text(), QStringLiteral("/pics/Small pictures [1024x768]"));

    Page.spnWidth->setValue(800);
    EXPECT_EQ(Page.lblArea->text(), QStringLiteral("614400"));
    EXPECT_EQ(Page.edtToFolder->text(), QStringLiteral("/pics/Small pictures [1024x768]"));

    Page.SetSourceFolder(QStringLiteral("/other/"));
    EXPECT_EQ(Page.lblFromDir->text(), QStringLiteral("/other/"));
    EXPECT_EQ(Page.edtToFolder->text(), QStringLiteral("/other/Small pictures [800x768]"));
}

// 100×100 and 10×10 are below the 786432 threshold and move; 1200×900 = 1080000 is above it and
// stays. The status shows "i of 3" before each entry and "Done." at the end.
TEST_F(SortBySizePageTest, StartScansTheFolderReadOnceAsTheOneRunningAction)
{
    ASSERT_TRUE(MakePng(Folder + QStringLiteral("small.png"), 100, 100));
    ASSERT_TRUE(MakePng(Folder + QStringLiteral("large.png"), 1200, 900));
    ASSERT_TRUE(MakePng(Folder + QStringLiteral("tiny.png"), 10, 10));
    LinkToFileList();
    const QString target = Page.edtToFolder->text();

    // While the scan runs: Start is off, a second click starts nothing, and edits of the target
    // and of the threshold do not reach the scan under way.
    bool ran = false;
    bool busy = false;
    bool startEnabled = true;
    bool chooserEnabled = true;
    // This step runs mid-scan. It records the guard and button states, clicks Start again, and
    // changes the target and threshold, which the later checks show had no effect on this scan.
    WhenEventsRun([&] {
        ran = true;
        busy = Guard.IsRunning();
        startEnabled = Page.btnMoveSmall->isEnabled();
        chooserEnabled = Page.btnChooseFolder->isEnabled();
        Page.btnMoveSmallClick();
        Page.edtToFolder->setText(Elsewhere + QStringLiteral("changed"));
        Page.spnWidth->setValue(1);
        Page.spnHeight->setValue(1);
    });
    Page.btnMoveSmall->click();

    EXPECT_TRUE(ran);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(chooserEnabled);
    EXPECT_FALSE(Guard.IsRunning());
    EXPECT_TRUE(Page.btnMoveSmall->isEnabled());
    EXPECT_TRUE(Page.btnChooseFolder->isEnabled());
    EXPECT_EQ(Rereads, 2); // once at the start, once after the moves
    EXPECT_EQ(Statuses, (QStringList{QStringLiteral("0 of 3"), QStringLiteral("1 of 3"), QStringLiteral("2 of 3"),
                                     QStringLiteral("Done.")}));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/small.png")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/tiny.png")));
    EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("large.png")));
    // The target edited during the scan was never created, so the scan kept the target it started
    // with.
    EXPECT_FALSE(QFileInfo::exists(Elsewhere + QStringLiteral("changed")));
    // The second re-read sees only the picture that stayed.
    EXPECT_EQ(List.Items(), QStringList{QStringLiteral("large.png")});
    // The log starts afresh: its "Log" line is gone and each entry begins with an empty line.
    EXPECT_EQ(LogLines().mid(0, 5), (QStringList{QString(), QStringLiteral("> ") + Folder + QStringLiteral("large.png"),
                                                 QStringLiteral("   Size: 1200x900"),
                                                 QStringLiteral("   Image is larger than your threshold. Not moved."),
                                                 QString()}));
    EXPECT_TRUE(Messages.Messages().empty());
}

// The name holds HTML-like tags, a newline, a carriage return and U+2028. The log shows the tags
// as written and turns each line break into a space, so the entry takes one line: empty, name,
// size, result, 4 in all.
TEST_F(SortBySizePageTest, FileNamesAreLoggedAsPlainTextOnOneLine)
{
    const QString name = QStringLiteral("<b>bold<br>\nsecond\rline\u2028.png");
    ASSERT_TRUE(MakePng(Folder + name, 10, 10));
    LinkToFileList();
    Page.btnMoveSmallClick();
    const QString shown = QStringLiteral("> ") + Folder + QStringLiteral("<b>bold<br> second line .png");
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], shown);
    EXPECT_EQ(lines[3], QStringLiteral("   File moved!"));
    EXPECT_TRUE(QFileInfo::exists(Page.edtToFolder->text() + u'/' + name));
}

// For an empty folder the log becomes one message, no status is set, there is one re-read, and the
// target folder is not created.
TEST_F(SortBySizePageTest, AnEmptyFolderLogsOnlyThatAndLeavesTheStatusAlone)
{
    LinkToFileList();
    Page.btnMoveSmallClick();
    EXPECT_EQ(Page.LogText(), QStringLiteral("The specified folder is empty!"));
    EXPECT_TRUE(Statuses.isEmpty());
    EXPECT_EQ(Rereads, 1);
    EXPECT_FALSE(QFileInfo::exists(Page.edtToFolder->text()));
}

// Cancel runs first and leaves the offered target; OK then writes the chosen folder with a
// trailing slash. click() blocks in the dialog's modal loop, where the polling timer answers it.
TEST_F(SortBySizePageTest, TheFolderChooserPutsTheChosenFolderIntoTheTarget)
{
    ASSERT_TRUE(QDir().mkpath(Elsewhere + QStringLiteral("chosen")));
    Page.SetSourceFolder(Folder);
    const QString offered = Page.edtToFolder->text();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        bool answered = false;
        AnswerFolderDialog(Elsewhere + QStringLiteral("chosen"), accept, answered);
        Page.btnChooseFolder->click();
        EXPECT_TRUE(answered);
        EXPECT_EQ(Page.edtToFolder->text(), accept ? Elsewhere + QStringLiteral("chosen/") : offered);
    }
}

namespace {

// Window fixture: 640×480 = 307200 is below the threshold; 1024×768 equals it and is not
// "smaller", so it stays; broken.jpg holds text, not an image.
class SortBySizeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        ASSERT_TRUE(FPictures.isValid());
        // Unlike the page fixture, Folder has no trailing slash here, so the tests append "/"
        // themselves.
        Folder = QDir(FPictures.path()).canonicalPath();
        ASSERT_TRUE(MakePng(Folder + QStringLiteral("/small.png"), 640, 480));
        ASSERT_TRUE(MakePng(Folder + QStringLiteral("/equal.png"), 1024, 768));
        ASSERT_TRUE(WriteBytes(Folder + QStringLiteral("/broken.jpg"), "not a picture"));
        Window = std::make_unique<TSortlaneWindow>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->Start({Folder, {}});
        Page = Window->findChild<TSortBySizePage *>();
        ASSERT_NE(Page, nullptr);
        // The first picture, broken.jpg, has already told that it cannot be shown.
        Messages.Clear();
    }

    QTemporaryDir FConfig;
    // Declared after FConfig, so it is built from FConfig's path and restored before that
    // directory is removed.
    quarn::testing::TScopedEnvironment FEnvironment{"XDG_CONFIG_HOME", FConfig.path().toLocal8Bit()};
    QTemporaryDir FPictures;
    QString Folder;
    quarn::TMessageRecorder Messages;
    quarn::TQuestionRecorder Questions;
    // Window is destroyed before the recorders declared above it.
    std::unique_ptr<TSortlaneWindow> Window;
    TSortBySizePage *Page = nullptr;
};

} // namespace

// The window and the page use the very same spin box objects, so a threshold set in one is the
// threshold of the other.
TEST_F(SortBySizeWindowTest, ThePageFollowsTheBrowsedFolderAndSharesItsThresholdBoxes)
{
    EXPECT_EQ(Window->spnWidth, Page->spnWidth);
    EXPECT_EQ(Window->spnHeight, Page->spnHeight);
    EXPECT_EQ(Page->lblFromDir->text(), Folder + u'/');
    EXPECT_EQ(Page->edtToFolder->text(), Folder + QStringLiteral("/Small pictures [1024x768]"));
}

// The window reports busy only while the scan runs. The list re-read afterwards no longer holds
// the moved file, and the picture that cannot be loaded is logged as not movable.
TEST_F(SortBySizeWindowTest, AScanInTheWindowMovesTheSmallPicturesAndRereadsTheList)
{
    bool busy = false;
    WhenEventsRun([&] { busy = Window->IsBusy(); });
    Page->btnMoveSmall->click();

    EXPECT_TRUE(busy);
    EXPECT_FALSE(Window->IsBusy());
    EXPECT_EQ(Window->StatusText(), QStringLiteral("Done."));
    const QString target = Folder + QStringLiteral("/Small pictures [1024x768]/");
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("small.png")));
    EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("/equal.png")));
    EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("/broken.jpg")));
    EXPECT_FALSE(Window->FileListBox->Items().contains(QStringLiteral("small.png")));
    const QString broken = Folder + QStringLiteral("/broken.jpg");
    EXPECT_TRUE(Page->LogText().contains(QStringLiteral("   Cannot move file: ") + broken));
}

// A relative target cannot be created. The error is shown once, not once per picture; nothing
// moves, yet the status still ends with "Done.".
TEST_F(SortBySizeWindowTest, AScanThatCannotMakeItsTargetSaysSoOnce)
{
    Page->edtToFolder->setText(QStringLiteral("relative folder"));
    Page->btnMoveSmall->click();
    std::vector<QString> errors;
    for (const auto &message : Messages.Messages())
        if (message.Kind == quarn::MessageKind::Error)
            errors.push_back(message.Text);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("Cannot create directory!\r\nrelative folder")});
    EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("/small.png")));
    EXPECT_EQ(Window->StatusText(), QStringLiteral("Done."));
}

// close() during a scan returns with the window still shown. The scan finishes every entry, and
// the window goes away afterwards, within the 5000 ms wait.
TEST_F(SortBySizeWindowTest, ACloseDuringTheScanWaitsForItsEnd)
{
    bool shownAfterClose = false;
    WhenEventsRun([&] {
        Window->close();
        shownAfterClose = Window->isVisible();
    });
    Page->btnMoveSmall->click();
    EXPECT_TRUE(shownAfterClose);
    // The scan ran to its end: every entry was handled before the window went.
    EXPECT_EQ(Window->StatusText(), QStringLiteral("Done."));
    EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("/Small pictures [1024x768]/small.png")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Window->isVisible(); }, 5000));
}

int main(int argc, char **argv)
{
    // The flavour is set before the QApplication exists. QApplication takes its own arguments from
    // argc/argv before googletest parses the rest.
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
