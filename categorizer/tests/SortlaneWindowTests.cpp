/*
 * Exercises the picture-sorting window end to end. Each test builds a window over a temporary
 * folder of small JPEG pictures and drives it with simulated keys, mouse clicks, drops and control
 * changes. It then checks the files on disk, the window's controls and the two INI files the
 * window writes. The fixture points HOME and XDG_CONFIG_HOME at per-test temporary folders, so the
 * category file data.ini and the settings file Sortlane.ini start absent and can be read back
 * after CloseWindow. Messages and yes/no questions the window raises are read from recorders, and
 * questions can be answered in advance. A few tests without a window check the settings table, the
 * category file writer, the designed window bounds and which shortcuts type text.
 */
#include "WindowChecks.h"
#include "ActionGuard.h"
#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "InternetLabel.h"
#include "MessageRecorder.h"
#include "PictureBox.h"
#include "ProgramFlavour.h"
#include "ProgramShell.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "QuarnIniFile.h"
#include "Questions.h"
#include "ScopedEnvironment.h"
#include "ShellRoutines.h"
#include "SortlaneFixtures.h"
#include "SortlaneSettings.h"
#include "SortlaneWindow.h"
#include "WebAddresses.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <string_view>

using namespace sortlane;
using namespace sortlane::testing;

namespace {

// Suffix the info line carries after "Size: WxH" when a picture is below the width and height
// threshold. The fixture pictures (60x40, 50x30, 40x20) are all below the default 1024x768, so it
// appears until a test lowers the threshold. A picture exactly at the threshold, such as 1024x768,
// gets no suffix.
const QString Warning = QStringLiteral("    THIS IMAGE IS SMALLER THAN THE THRESHOLD DEFINED BY YOU!");

// Per-test state: three pictures in a fresh folder, a private home and config folder, recorders
// for messages and questions, and the window under test, which StartWindow creates on demand.
class SortlaneWindowTest : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE in SetUp ends the test before its body runs, so no test runs against a
    // folder that is missing or a picture that was never written.
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        ASSERT_TRUE(FConfig.isValid());
        ASSERT_TRUE(FPictures.isValid());
        // Canonical form, so comparisons with the folder the window reports still agree when the
        // temporary path runs through a symbolic link. Every expected path in the tests is built
        // from this value.
        Folder = QDir(FPictures.path()).canonicalPath();
        // Names in order a, b, c, so the list opens on a.jpg, and after each filing the next
        // picture is b.jpg, then c.jpg. The distinct sizes let InfoText show which picture is
        // loaded.
        ASSERT_TRUE(WriteJpeg(Picture("a.jpg"), 60, 40));
        ASSERT_TRUE(WriteJpeg(Picture("b.jpg"), 50, 30));
        ASSERT_TRUE(WriteJpeg(Picture("c.jpg"), 40, 20));
    }

    // Absolute path of a name in the picture folder. A name with a slash, such as "Nature/a.jpg",
    // reaches into a category subfolder.
    QString Picture(const QString &name) const { return Folder + u'/' + name; }
    QString Picture(const char *name) const { return Picture(QString::fromUtf8(name)); }
    // The window's data folder under the redirected config home. It holds data.ini for the
    // categories and Sortlane.ini for the settings.
    QString DataFolder() const { return FConfig.path() + QStringLiteral("/Sortlane/"); }
    QString DataIni() const { return DataFolder() + QStringLiteral("data.ini"); }
    QString SettingsIni() const { return DataFolder() + QStringLiteral("Sortlane.ini"); }

    // A later run: the settings file of an earlier one is there.
    void MarkNotFirstRun() const
    {
        // An existing Sortlane.ini, even one holding only an empty Settings section, makes the
        // next start a later run. The tests rely on this: no desktop-shortcut question is asked
        // and the categories come from data.ini.
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        ASSERT_TRUE(WriteBytes(DataFolder() + QStringLiteral("Sortlane.ini"), "[Settings]\n"));
    }

    // Shows the window and waits until it is exposed before Start, so key clicks and geometry
    // checks act on a mapped window. Calling it again replaces the unique_ptr, which destroys the
    // previous window.
    void StartWindow(const TStartTarget &target)
    {
        Window = std::make_unique<TSortlaneWindow>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->Start(target);
    }
    // Default start target: the picture folder with no picture named, so the first listed picture
    // is selected and loaded.
    void StartWindow() { StartWindow({Folder, {}}); }

    // close() runs the window's close handling; the tests expect data.ini and Sortlane.ini to be
    // written at this point. reset then destroys the window, so the next StartWindow begins from
    // the files alone.
    void CloseWindow()
    {
        Window->close();
        Window.reset();
    }

    // Keys go to the main window, where category shortcuts are dispatched. Control is the default
    // modifier because the default shortcuts are Ctrl with a digit or letter.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(Window.get(), key, modifiers);
    }

    // Name of the file list's selected entry. Nearly every test uses it to see which picture
    // filing moved on to.
    QString Selected() const { return Window->FileListBox->SelectedName(); }

    // Keeps only the messages of one kind, in the order they were recorded, so a test can count
    // warnings or errors while ignoring info lines.
    std::vector<quarn::TMessageRecorder::TMessage> MessagesOf(quarn::MessageKind kind) const
    {
        std::vector<quarn::TMessageRecorder::TMessage> found;
        for (const auto &message : Messages.Messages()) {
            if (message.Kind == kind)
                found.push_back(message);
        }
        return found;
    }

    // Each test has its own home (desktop, autostart entries) and settings folder.
    QTemporaryDir FHome;
    // Declared after FHome because its initializer reads FHome.path(), and members are built in
    // declaration order. FEnvironment follows FConfig for the same reason.
    quarn::testing::TScopedEnvironment FHomeEnvironment{"HOME", FHome.path().toLocal8Bit()};
    QTemporaryDir FConfig;
    quarn::testing::TScopedEnvironment FEnvironment{"XDG_CONFIG_HOME", FConfig.path().toLocal8Bit()};
    QTemporaryDir FPictures;
    // Canonical picture folder, set in SetUp.
    QString Folder;
    // Every message the window showed is read from here. Tests clear it when output from the
    // start, or from an earlier loop pass, must not count.
    quarn::TMessageRecorder Messages;
    // Questions the window asked. Answer() sets the reply before the action that asks.
    quarn::TQuestionRecorder Questions;
    // Last member, so it is destroyed first, while the temporary folders it may write into still
    // exist.
    std::unique_ptr<TSortlaneWindow> Window;
};

} // namespace

// First run: six default categories with fixed captions and shortcuts are laid out as a column of
// buttons. data.ini is written only when the window closes.
TEST_F(SortlaneWindowTest, FirstRunMakesTheDefaultSetAndWritesItOnClose)
{
    StartWindow();
    const char *captions[] = {"Personal pics", "My vacation", "Nature", "Animals", "Auto pics", "Recycle Bin"};
    const char *shortCuts[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+P", "Ctrl+K"};
    ASSERT_EQ(Window->CategoryCount(), 6);
    for (int position = 0; position < 6; ++position) {
        EXPECT_EQ(Window->CategoryAction(position)->text(), QString::fromUtf8(captions[position]));
        EXPECT_EQ(Window->CategoryButton(position)->text(), QString::fromUtf8(captions[position]));
        EXPECT_EQ(ShortCutToText(Window->CategoryShortCut(position)), QString::fromUtf8(shortCuts[position]));
        const QRect geometry = Window->CategoryButton(position)->geometry();
        // Buttons stand 16 pixels apart, the default height of 15 plus one. Position 5 has its top
        // at 3 + 16 * 5 = 83.
        EXPECT_EQ(geometry.top(), 3 + 16 * position);
        EXPECT_EQ(geometry.left(), 3);
        EXPECT_EQ(geometry.height(), 15);
        // Three pixels of margin on each side of the panel.
        EXPECT_EQ(geometry.width(), Window->pnlCategories->width() - 6);
    }
    EXPECT_EQ(Window->CategoryButton(0)->toolTip(), QStringLiteral("Shortcut: Ctrl+1"));
    // The panel ends 8 pixels below the last button: top 83 plus height 15 plus 8 gives 106.
    EXPECT_EQ(Window->pnlCategories->height(), 83 + 15 + 8);
    // Nothing is written while the window runs; the defaults reach disk only at close.
    EXPECT_FALSE(QFileInfo::exists(DataIni()));

    CloseWindow();
    const quarn::TQuarnIniFile file(DataIni());
    EXPECT_EQ(file.ReadString(QStringLiteral("General"), QStringLiteral("TotalCategories"), {}), QStringLiteral("6"));
    for (int position = 0; position < 6; ++position) {
        const QString section = QStringLiteral("Category") + QString::number(position);
        EXPECT_EQ(file.ReadString(section, QStringLiteral("Caption"), {}), QString::fromUtf8(captions[position]));
        EXPECT_EQ(file.ReadString(section, QStringLiteral("Shortcut"), {}), QString::fromUtf8(shortCuts[position]));
    }
    // Exactly six sections are written, with no Category6.
    EXPECT_FALSE(file.SectionExists(QStringLiteral("Category6")));
}

// Only as many sections as TotalCategories are read. With a count of 2, the Category2 "Stale"
// section is ignored.
TEST_F(SortlaneWindowTest, LaterRunLoadsTheSavedSet)
{
    MarkNotFirstRun();
    ASSERT_TRUE(WriteBytes(DataIni(), "[General]\nTotalCategories=2\n[Category0]\nCaption=Cats\nShortcut=^q\n"
                                      "[Category1]\nCaption=Dogs\n[Category2]\nCaption=Stale\n"));
    StartWindow();
    ASSERT_EQ(Window->CategoryCount(), 2);
    EXPECT_EQ(Window->CategoryAction(1)->text(), QStringLiteral("Dogs"));
    // Category1 has no Shortcut key, and it comes back as the plain 0 key; its tooltip shows "0".
    EXPECT_EQ(Window->CategoryButton(1)->toolTip(), QStringLiteral("Shortcut: 0"));

    // The stored "^q" is taken as Ctrl+Q. Filing a.jpg moves the selection to b.jpg, which the
    // next press files.
    Press(Qt::Key_Q);
    EXPECT_TRUE(QFileInfo::exists(Picture("Cats/a.jpg")));
    // A section without a shortcut key came back with the plain 0 key.
    Press(Qt::Key_0, Qt::NoModifier);
    EXPECT_TRUE(QFileInfo::exists(Picture("Dogs/b.jpg")));

    // On close each shortcut is written back in text form: "^q" becomes "Ctrl+Q", and the missing
    // one is written as "0".
    CloseWindow();
    const quarn::TQuarnIniFile file(DataIni());
    EXPECT_EQ(file.ReadString(QStringLiteral("Category0"), QStringLiteral("Shortcut"), {}), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Category1"), QStringLiteral("Shortcut"), {}), QStringLiteral("0"));
}

// After a first run closes, an empty start target reopens the folder stored at close. The category
// file written in between is read, because the settings file now marks a later run.
TEST_F(SortlaneWindowTest, SecondRunKeepsTheSetAndTheFolderOfTheFirst)
{
    StartWindow();
    ASSERT_EQ(Window->CategoryCount(), 6);
    CloseWindow();
    // The user's own set, as a later change would leave it in the category file.
    ASSERT_TRUE(WriteBytes(DataIni(), "[General]\nTotalCategories=1\n[Category0]\nCaption=Mine\nShortcut=Ctrl+M\n"));

    // An empty folder in the target makes the window take the folder from the settings file.
    StartWindow({QString(), {}});
    ASSERT_EQ(Window->CategoryCount(), 1) << "the second start is not a first run";
    EXPECT_EQ(Window->CategoryAction(0)->text(), QStringLiteral("Mine"));
    // Compared with a trailing slash, the form in which LastPath is written.
    EXPECT_EQ(quarn::Trail(Window->FileListBox->Directory()), Folder + u'/') << "the folder of the last close";
}

// Filing goes into a category subfolder of the folder currently browsed, created on demand, not of
// the folder the window started in.
TEST_F(SortlaneWindowTest, ShortcutsFileIntoTheFolderBeingBrowsed)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString otherFolder = QDir(other.path()).canonicalPath();
    ASSERT_TRUE(WriteJpeg(otherFolder + QStringLiteral("/x.jpg"), 30, 30));
    StartWindow();
    EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 60x40") + Warning);

    Press(Qt::Key_3);
    EXPECT_TRUE(QFileInfo::exists(Picture("Nature/a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Picture("a.jpg")));
    // The status line names the destination folder with a trailing slash.
    EXPECT_EQ(Window->StatusText(), QStringLiteral("a.jpg moved to ") + Folder + QStringLiteral("/Nature/"));
    EXPECT_EQ(Selected(), QStringLiteral("b.jpg"));
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 50x30") + Warning);
    EXPECT_EQ(Window->Img->Picture().size(), QSize(50, 30));
    // The folder tree is re-read, so the new Nature subfolder is listed, as its last entry.
    EXPECT_GE(Window->Directory->ItemPath(Window->Directory->Count() - 1).indexOf(QStringLiteral("Nature")), 0);

    // The rename box holds the focus; the shortcut still files.
    Window->edtNewName->setFocus();
    // Sent to the focused line edit itself, to show that a Ctrl shortcut is not swallowed by the
    // text field.
    QTest::keyClick(Window->edtNewName, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(Picture("Recycle Bin/b.jpg")));

    // Changing the tree's directory reloads the file list, which selects x.jpg, the only picture
    // there.
    Window->Directory->SetDirectory(otherFolder);
    EXPECT_EQ(Selected(), QStringLiteral("x.jpg"));
    Press(Qt::Key_3);
    EXPECT_TRUE(QFileInfo::exists(otherFolder + QStringLiteral("/Nature/x.jpg")));
    // Moving the only picture leaves an empty list and clears the preview, without any message.
    EXPECT_EQ(Window->FileListBox->Count(), 0);
    EXPECT_TRUE(Window->Img->Picture().isNull());
    EXPECT_TRUE(Messages.Messages().empty());
}

// Four combinations of copy or move, with overwrite on or off, against a file that already exists
// at the destination in Nature.
TEST_F(SortlaneWindowTest, MoveAndCopyWithOverwriteOnAndOff)
{
    struct TCase {
        bool Copy;
        bool Overwrite;
        bool Replaced;
        // After success the next picture, b.jpg, is selected; after a refusal a.jpg stays
        // selected.
        const char *SelectedAfter;
        // Expected start of the single warning, or null when no warning may appear.
        const char *Warning;
    };
    const TCase cases[] = {
        {false, true, true, "b.jpg", nullptr},
        {false, false, false, "a.jpg", "Cannot move file!\r\n"},
        {true, true, true, "b.jpg", nullptr},
        {true, false, false, "a.jpg", "Cannot copy file!\r\n"},
    };
    // Original bytes of a.jpg, written back before each case because a successful move removes it.
    const QByteArray picture = ReadBytes(Picture("a.jpg"));
    for (const TCase &item : cases) {
        SCOPED_TRACE(std::string(item.Copy ? "copy" : "move") + (item.Overwrite ? " overwrite" : ""));
        ASSERT_TRUE(WriteBytes(Picture("a.jpg"), picture));
        ASSERT_TRUE(QDir().mkpath(Picture("Nature")));
        // A different file already at the destination, so the overwrite setting decides whether
        // the move or copy goes ahead.
        ASSERT_TRUE(WriteBytes(Picture("Nature/a.jpg"), "older file"));
        StartWindow();
        // Drops anything recorded by the start or by the cases before, so the warning count covers
        // this case only.
        Messages.Clear();
        (item.Copy ? Window->radCopy : Window->radMove)->setChecked(true);
        Window->chkOverwrite->setChecked(item.Overwrite);
        Press(Qt::Key_3);

        EXPECT_EQ(ReadBytes(Picture("Nature/a.jpg")), item.Replaced ? picture : QByteArray("older file"));
        // The source stays when copying or when the action was refused. It goes only on a
        // successful move.
        EXPECT_EQ(QFileInfo::exists(Picture("a.jpg")), item.Copy || !item.Replaced);
        EXPECT_EQ(Selected(), QString::fromUtf8(item.SelectedAfter));
        const auto warnings = MessagesOf(quarn::MessageKind::Warning);
        if (item.Warning) {
            // On refusal there is exactly one warning, naming the action and the source path.
            ASSERT_EQ(warnings.size(), 1u);
            // The reason follows on a line of its own.
            EXPECT_TRUE(warnings[0].Text.startsWith(QString::fromUtf8(item.Warning) + Picture("a.jpg")))
                << warnings[0].Text.toStdString();
        } else {
            EXPECT_TRUE(warnings.empty());
            EXPECT_EQ(Window->StatusText(), QStringLiteral("a.jpg ") + (item.Copy ? QStringLiteral("copied") : QStringLiteral("moved"))
                                                + QStringLiteral(" to ") + Folder + QStringLiteral("/Nature/"));
        }
        // Each case gets a fresh window, since each case rebuilds the files on disk.
        CloseWindow();
    }
}

// At the end of the list, copying keeps the last picture selected, while moving it selects the
// picture before it. Moving every picture empties the list.
TEST_F(SortlaneWindowTest, TheLastAndTheOnlyPicture)
{
    StartWindow();
    Window->radCopy->setChecked(true);
    // Index 2 is c.jpg, the last of the three.
    Window->FileListBox->SelectAndClick(2);
    Press(Qt::Key_1);
    EXPECT_TRUE(QFileInfo::exists(Picture("Personal pics/c.jpg")));
    // A copy leaves c.jpg in the list, so the selection stays on it.
    EXPECT_EQ(Selected(), QStringLiteral("c.jpg"));

    Window->radMove->setChecked(true);
    Press(Qt::Key_2);
    EXPECT_TRUE(QFileInfo::exists(Picture("My vacation/c.jpg")));
    // With c.jpg moved and nothing after it, the previous picture b.jpg is selected and loaded.
    EXPECT_EQ(Selected(), QStringLiteral("b.jpg"));
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 50x30") + Warning);

    // Two more moves file b.jpg and then a.jpg into My vacation, which empties the list.
    Press(Qt::Key_2);
    Press(Qt::Key_2);
    EXPECT_EQ(Window->FileListBox->Count(), 0);
    EXPECT_TRUE(Window->Img->Picture().isNull());
    EXPECT_TRUE(QFileInfo::exists(Picture("My vacation/a.jpg")));
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(SortlaneWindowTest, NothingSelectedAsksForAPictureAndSelectsTheFirst)
{
    StartWindow();
    Window->FileListBox->DeselectAll();
    // With no selection, a shortcut shows one info message instead of filing. It then selects the
    // first picture and creates no category folder.
    Press(Qt::Key_1);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, quarn::MessageKind::Info);
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Please select the image that you want to copy/move."));
    EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
    EXPECT_FALSE(QFileInfo::exists(Picture("Personal pics")));
}

TEST_F(SortlaneWindowTest, CategoryFolderThatCannotBeCreated)
{
    // A plain file named Nature takes the category folder's path, so the folder cannot be created.
    ASSERT_TRUE(WriteBytes(Picture("Nature"), "a file in the way"));
    StartWindow();
    // Kept so the test can show that a failed filing leaves the status line unchanged.
    const QString status = Window->StatusText();
    Press(Qt::Key_3);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, quarn::MessageKind::Error);
    // The error is a fixed line, then CR LF, then the folder path with its trailing slash.
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Cannot create directory!\r\n") + Folder + QStringLiteral("/Nature/"));
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
    EXPECT_EQ(Window->StatusText(), status);
}

TEST_F(SortlaneWindowTest, DeleteModeRemovesCategoriesUntilCancelled)
{
    MarkNotFirstRun();
    StartWindow();
    // Written after the start to show that deleting a category leaves data.ini untouched until
    // close.
    ASSERT_TRUE(WriteBytes(DataIni(), "[General]\nTotalCategories=6\n"));
    // The Del button is checkable. Clicking it enters delete mode: it is relabelled Cancel, a hint
    // appears in the status line and a cross override cursor is set.
    QTest::mouseClick(Window->btnCatDel, Qt::LeftButton);
    EXPECT_EQ(Window->btnCatDel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(Window->btnCatDel->isChecked());
    EXPECT_EQ(Window->StatusText(), QStringLiteral(" ---- Click the category you want to delete ---- "));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);

    // Geometry of the third button, which the second button's slot should take after the deletion.
    const QRect third = Window->CategoryButton(2)->geometry();
    QTest::mouseClick(Window->CategoryButton(1), Qt::LeftButton);
    // Runs pending deleteLater deletions, so a removed button object is destroyed before the
    // layout is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Window->CategoryCount(), 5);
    EXPECT_EQ(Window->CategoryAction(1)->text(), QStringLiteral("Nature"));
    // The remaining buttons move up: "Nature" now stands where "Nature" stood one slot lower
    // before.
    EXPECT_EQ(Window->CategoryButton(1)->geometry(), third);
    EXPECT_EQ(Window->StatusText(), QStringLiteral(" ---- Category deleted ---- "));
    // The category file is left as it was until the set is written at close.
    EXPECT_EQ(ReadBytes(DataIni()), QByteArray("[General]\nTotalCategories=6\n"));
    // No folder is made for the deleted category, and the picture stays where it was.
    EXPECT_FALSE(QFileInfo::exists(Picture("My vacation")));
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    // Its shortcut is gone at once.
    Press(Qt::Key_2);
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));

    // A second click leaves delete mode: the label is Del again, the button is unchecked, the
    // status is cleared and the override cursor is removed.
    QTest::mouseClick(Window->btnCatDel, Qt::LeftButton);
    EXPECT_EQ(Window->btnCatDel->text(), QStringLiteral("Del"));
    EXPECT_FALSE(Window->btnCatDel->isChecked());
    EXPECT_EQ(Window->StatusText(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Out of the mode a click files the picture.
    QTest::mouseClick(Window->CategoryButton(1), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(Picture("Nature/a.jpg")));

    CloseWindow();
    const quarn::TQuarnIniFile file(DataIni());
    // Five categories are written. The gap has closed, so Category1 is Nature and there is no
    // Category5.
    EXPECT_EQ(file.ReadString(QStringLiteral("General"), QStringLiteral("TotalCategories"), {}), QStringLiteral("5"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Category1"), QStringLiteral("Caption"), {}), QStringLiteral("Nature"));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("Category5")));
}

// Deleting every category makes the close remove data.ini. Without that file, the next start
// builds the six defaults again.
TEST_F(SortlaneWindowTest, DeletingEveryCategoryBringsTheDefaultsBack)
{
    MarkNotFirstRun();
    StartWindow();
    QTest::mouseClick(Window->btnCatDel, Qt::LeftButton);
    // Always clicks the first button, since each deletion moves the rest up.
    while (Window->CategoryCount() > 0)
        QTest::mouseClick(Window->CategoryButton(0), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloseWindow();
    EXPECT_FALSE(QFileInfo::exists(DataIni()));
    StartWindow();
    EXPECT_EQ(Window->CategoryCount(), 6);
}

TEST_F(SortlaneWindowTest, AddMakesACleanedCategoryAtTheEnd)
{
    StartWindow();
    // Add switches to edit mode: the button reads Ok, the name and shortcut boxes appear, Del is
    // hidden, and "New name" is the default caption.
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    EXPECT_EQ(Window->btnCatAdd->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(Window->edtCatName->isVisible());
    EXPECT_TRUE(Window->HotKey->isVisible());
    EXPECT_FALSE(Window->btnCatDel->isVisible());
    EXPECT_EQ(Window->edtCatName->text(), QStringLiteral("New name"));
    // Keys typed into the shortcut box are recorded, not dispatched.
    QTest::keyClick(Window->HotKey, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    Window->HotKey->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Characters such as ':' and '|' become '_' in the caption, giving "a_b_c", which is also the
    // folder filed into.
    Window->edtCatName->setText(QStringLiteral("a:b|c"));
    // Ok commits the category and restores the normal button row.
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    EXPECT_EQ(Window->btnCatAdd->text(), QStringLiteral("Add"));
    EXPECT_FALSE(Window->edtCatName->isVisible());
    EXPECT_TRUE(Window->btnCatDel->isVisible());

    ASSERT_EQ(Window->CategoryCount(), 7);
    EXPECT_EQ(Window->CategoryButton(6)->text(), QStringLiteral("a_b_c"));
    // Added below the six defaults, at 3 + 16 * 6 = 99.
    EXPECT_EQ(Window->CategoryButton(6)->y(), 99);
    Press(Qt::Key_Y);
    EXPECT_TRUE(QFileInfo::exists(Picture("a_b_c/a.jpg")));

    // Empty name and no shortcut.
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    Window->edtCatName->clear();
    Window->HotKey->clear();
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    ASSERT_EQ(Window->CategoryCount(), 8);
    EXPECT_EQ(Window->CategoryAction(7)->text(), QString());
    EXPECT_EQ(Window->CategoryShortCut(7), 0);
    EXPECT_EQ(Window->CategoryButton(7)->toolTip(), QStringLiteral("No shortcut"));
    CloseWindow();
    const quarn::TQuarnIniFile file(DataIni());
    EXPECT_EQ(file.ReadString(QStringLiteral("Category6"), QStringLiteral("Shortcut"), {}), QStringLiteral("Ctrl+Y"));
    // The empty shortcut is written as an empty value, not left out: read with the default "x", it
    // still returns an empty string.
    EXPECT_TRUE(file.ValueExists(QStringLiteral("Category7"), QStringLiteral("Shortcut")));
    EXPECT_EQ(file.ReadString(QStringLiteral("Category7"), QStringLiteral("Shortcut"), QStringLiteral("x")), QString());
}

// Shortcuts of the window's own commands win over categories. Among equal category shortcuts, the
// first one added wins.
TEST_F(SortlaneWindowTest, FirstOfTwoEqualShortcutsAndWindowShortcutsFirst)
{
    StartWindow();
    Window->AddCategory(QStringLiteral("First"), TextToShortCut(QStringLiteral("Ctrl+Y")));
    Window->AddCategory(QStringLiteral("Second"), TextToShortCut(QStringLiteral("Ctrl+Y")));
    Window->AddCategory(QStringLiteral("Refresh"), TextToShortCut(QStringLiteral("F5")));
    // First and Second both have Ctrl+Y; only First's folder appears.
    Press(Qt::Key_Y);
    EXPECT_TRUE(QFileInfo::exists(Picture("First/a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Picture("Second")));
    // F5 is Refresh's key, so the category also bound to F5 is never filed into.
    Press(Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(QFileInfo::exists(Picture("Refresh")));
}

TEST_F(SortlaneWindowTest, RenameSelectsTheRenamedFile)
{
    // A fourth picture. The list orders names without regard to case, so IMG_1.jpg follows c.jpg
    // at index 3.
    ASSERT_TRUE(WriteJpeg(Picture("IMG_1.jpg"), 20, 20));
    StartWindow();
    Window->FileListBox->SelectAndClick(3);
    // Selecting splits the name into the base-name box and the extension box.
    EXPECT_EQ(Window->edtNewName->text(), QStringLiteral("IMG_1"));
    EXPECT_EQ(Window->edtNewExt->text(), QStringLiteral(".jpg"));
    Window->edtNewName->setText(QStringLiteral("Beach"));
    QTest::mouseClick(Window->btnRename, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(Picture("Beach.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Picture("IMG_1.jpg")));
    EXPECT_EQ(Selected(), QStringLiteral("Beach.jpg"));
    // Beach.jpg sorts between b.jpg and c.jpg, at index 2, and stays selected with its new name in
    // the box.
    EXPECT_EQ(Window->FileListBox->ItemIndex(), 2);
    EXPECT_EQ(Window->edtNewName->text(), QStringLiteral("Beach"));
    EXPECT_TRUE(Messages.Messages().empty());

    // An existing file of the new name is never replaced.
    const QByteArray before = ReadBytes(Picture("b.jpg"));
    // Renaming a.jpg to b while b.jpg exists gives one error and leaves both files as they were.
    Window->FileListBox->SelectAndClick(0);
    Window->edtNewName->setText(QStringLiteral("b"));
    QTest::mouseClick(Window->btnRename, Qt::LeftButton);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, quarn::MessageKind::Error);
    // The error names the folder and the new base name.
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Cannot rename file!\r\n") + Folder + QStringLiteral("/b"));
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    EXPECT_EQ(ReadBytes(Picture("b.jpg")), before);
    EXPECT_EQ(Selected(), QStringLiteral("b.jpg"));

    // Without an extension the picture masks no longer list the file.
    Window->FileListBox->SelectAndClick(0);
    Window->edtNewName->setText(QStringLiteral("plain"));
    Window->edtNewExt->clear();
    // "plain" has no extension, so the list no longer shows it: nothing is selected and the name
    // box is emptied.
    QTest::mouseClick(Window->btnRename, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(Picture("plain")));
    EXPECT_EQ(Window->FileListBox->ItemIndex(), -1);
    EXPECT_EQ(Window->edtNewName->text(), QString());
}

TEST_F(SortlaneWindowTest, NextPrevAndTheThreshold)
{
    // 1024x768 is exactly the default threshold, and its info line carries no warning.
    ASSERT_TRUE(WriteJpeg(Picture("d.jpg"), 1024, 768));
    StartWindow();
    Window->actNext->trigger();
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 50x30") + Warning);
    Window->actNext->trigger();
    Window->actNext->trigger();
    EXPECT_EQ(Selected(), QStringLiteral("d.jpg"));
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 1024x768"));
    // With the preview cleared, Next on the last picture stays on d.jpg but loads it again.
    Window->Img->Clear();
    Window->actNext->trigger();
    EXPECT_EQ(Selected(), QStringLiteral("d.jpg"));
    EXPECT_FALSE(Window->Img->Picture().isNull());
    // The preview is fitted into the box as it is measured at load time.
    const QSize box = Window->Img->size();
    const QSize shown = Window->Img->Picture().size();
    EXPECT_TRUE(shown.width() <= box.width() && shown.height() <= box.height());
    // Either one side meets the box, as fitting leaves it, or the picture is shown at its own
    // size.
    EXPECT_TRUE(shown.width() == box.width() || shown.height() == box.height() || shown == QSize(1024, 768));

    Window->actPrev->trigger();
    EXPECT_EQ(Selected(), QStringLiteral("c.jpg"));
    // With nothing selected, Prev selects nothing and leaves the info line as it was.
    Window->FileListBox->DeselectAll();
    const QString info = Window->InfoText();
    Window->actPrev->trigger();
    EXPECT_EQ(Window->FileListBox->ItemIndex(), -1);
    EXPECT_EQ(Window->InfoText(), info);

    // Threshold lowered to c.jpg's own 40x20. Selecting it again reloads it, and the equal size
    // carries no warning.
    Window->spnWidth->setValue(40);
    Window->spnHeight->setValue(20);
    Window->FileListBox->SelectAndClick(2);
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 40x20"));
}

TEST_F(SortlaneWindowTest, LoadFailureGoesToTheGeneralErrorReport)
{
    QTemporaryDir only;
    ASSERT_TRUE(only.isValid());
    // JPEG data under a .jfif name. The list shows the file, and the test expects loading it to
    // fail.
    ASSERT_TRUE(WriteJpeg(only.filePath(QStringLiteral("photo.jfif")), 8, 8));
    StartWindow({QDir(only.path()).canonicalPath(), {}});
    EXPECT_EQ(Selected(), QStringLiteral("photo.jfif"));
    // Exactly one error message, with some text, is recorded for the failed load.
    const auto errors = MessagesOf(quarn::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].Text.isEmpty());
    // The info line names the picture that failed, so no earlier picture seems to be on show.
    EXPECT_TRUE(Window->InfoText().contains(QStringLiteral("photo.jfif"))) << Window->InfoText().toStdString();
    EXPECT_TRUE(Window->Img->Picture().isNull());
}

TEST_F(SortlaneWindowTest, CommandLinePictureIsSelected)
{
    // A target with a folder and a file name: that picture is selected and loaded, and both the
    // path box and the status line show the folder.
    StartWindow({Folder, QStringLiteral("b.jpg")});
    EXPECT_EQ(Window->Directory->Directory(), Folder);
    EXPECT_EQ(Selected(), QStringLiteral("b.jpg"));
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 50x30") + Warning);
    EXPECT_EQ(Window->edtPath->text(), Folder);
    EXPECT_EQ(Window->StatusText(), Folder);

    // A picture the list does not show leaves the first picture selected and on show.
    StartWindow({Folder, QStringLiteral("notes.txt")});
    // The second StartWindow replaces the first window, and the unlisted name falls back to a.jpg.
    EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(Window->InfoText().startsWith(QStringLiteral("Size: ")));
}

TEST_F(SortlaneWindowTest, PathBoxGoesToExistingFoldersOnly)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString otherFolder = QDir(other.path()).canonicalPath();
    StartWindow();
    // With a trailing space the text names a path that does not exist, so the browsed folder
    // stays.
    Window->edtPath->setText(otherFolder + u' ');
    EXPECT_EQ(Window->Directory->Directory(), Folder);
    // With a trailing slash the existing folder is taken. It holds no pictures, so the list is
    // empty.
    Window->edtPath->setText(otherFolder + u'/');
    EXPECT_EQ(Window->Directory->Directory(), otherFolder);
    EXPECT_EQ(Window->FileListBox->Count(), 0);
    // Another path that does not exist keeps the folder already browsed.
    Window->edtPath->setText(Folder + QStringLiteral("/no such"));
    EXPECT_EQ(Window->Directory->Directory(), otherFolder);
}

TEST_F(SortlaneWindowTest, DoubleClickInTheFolderTreeOpensTheFolder)
{
    // sub holds one picture and empty holds none; both appear in the folder tree.
    ASSERT_TRUE(QDir(Folder).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QDir(Folder).mkdir(QStringLiteral("empty")));
    ASSERT_TRUE(WriteJpeg(Picture("sub/z.jpg"), 33, 22));
    StartWindow();
    // Finds the tree row with the given text and double-clicks the centre of its rectangle in the
    // viewport. It returns false when no row matches, so the ASSERT stops the test instead of
    // checking a window that never changed.
    const auto open = [this](const QString &name) {
        for (int row = 0; row < Window->Directory->Count(); ++row) {
            if (Window->Directory->ItemText(row) == name) {
                const QRect rect = Window->Directory->visualRect(Window->Directory->model()->index(row, 0));
                QTest::mouseDClick(Window->Directory->viewport(), Qt::LeftButton, {}, rect.center());
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(open(QStringLiteral("empty")));
    EXPECT_EQ(Window->Directory->Directory(), Folder + QStringLiteral("/empty"));
    // An empty folder loads no picture: the info line says so and the preview is empty, while the
    // path box and status show the folder.
    EXPECT_EQ(Window->InfoText(), QStringLiteral("No picture loaded."));
    EXPECT_TRUE(Window->Img->Picture().isNull());
    EXPECT_EQ(Window->edtPath->text(), Folder + QStringLiteral("/empty"));
    EXPECT_EQ(Window->StatusText(), Folder + QStringLiteral("/empty"));

    // Back to the picture folder, so the tree lists sub again.
    Window->Directory->SetDirectory(Folder);
    ASSERT_TRUE(open(QStringLiteral("sub")));
    EXPECT_EQ(Selected(), QStringLiteral("z.jpg"));
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 33x22") + Warning);
}

TEST_F(SortlaneWindowTest, JumpButtonsGoToTheDesktopAndDocumentsFolders)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString homeFolder = QDir(home.path()).canonicalPath();
    // Overrides HOME for this test only, on top of the fixture's own override, so both jump
    // targets lie under a folder the test controls.
    quarn::testing::TScopedEnvironment homeEnvironment("HOME", homeFolder.toLocal8Bit());
    ASSERT_TRUE(QDir(homeFolder).mkdir(QStringLiteral("Desktop")));
    StartWindow();
    QTest::mouseClick(Window->btnDesktop, Qt::LeftButton);
    EXPECT_EQ(Window->Directory->Directory(), homeFolder + QStringLiteral("/Desktop"));
    // No documents folder: nothing changes.
    QTest::mouseClick(Window->btnMyDocs, Qt::LeftButton);
    EXPECT_EQ(Window->Directory->Directory(), homeFolder + QStringLiteral("/Desktop"));
    // Once Documents exists, the same button goes there.
    ASSERT_TRUE(QDir(homeFolder).mkdir(QStringLiteral("Documents")));
    QTest::mouseClick(Window->btnMyDocs, Qt::LeftButton);
    EXPECT_EQ(Window->Directory->Directory(), homeFolder + QStringLiteral("/Documents"));
}

TEST_F(SortlaneWindowTest, FileTypeBoxAndRefresh)
{
    // Two more picture extensions, one in capitals, and a text file. "All images" lists both
    // pictures but not the text file, so extension matching ignores case.
    ASSERT_TRUE(WriteBytes(Picture("d.png"), "png"));
    ASSERT_TRUE(WriteBytes(Picture("e.JPC"), "jpc"));
    ASSERT_TRUE(WriteBytes(Picture("notes.txt"), "text"));
    StartWindow();
    EXPECT_EQ(Window->FilterCombo->currentText(), QStringLiteral("All images"));
    EXPECT_EQ(Window->FileListBox->Items(),
              QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                           QStringLiteral("d.png"), QStringLiteral("e.JPC")}));
    // Entry 4 of the file-type box lists only PNG files.
    Window->FilterCombo->setCurrentIndex(4);
    EXPECT_EQ(Window->FileListBox->Items(), QStringList({QStringLiteral("d.png")}));
    Window->FilterCombo->setCurrentIndex(0);

    // A picture written after the start is not listed until Refresh.
    ASSERT_TRUE(WriteJpeg(Picture("b2.jpg"), 10, 10));
    Window->FileListBox->SelectAndClick(0);
    const QString info = Window->InfoText();
    // Refresh re-reads the folder and now lists 6 files. a.jpg stays selected, so the info line is
    // unchanged.
    Window->actRefresh->trigger();
    EXPECT_EQ(Window->FileListBox->Count(), 6);
    EXPECT_EQ(Window->InfoText(), info);
}

TEST_F(SortlaneWindowTest, DoubleClickOnThePreviewStartsTheViewerWithTheQuotedPath)
{
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString script = tools.filePath(QStringLiteral("viewer.sh"));
    const QString output = tools.filePath(QStringLiteral("opened.txt"));
    // The script writes its argument count and its first argument, joined by '|', into opened.txt.
    ASSERT_TRUE(WriteBytes(script, QByteArray("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"") + output.toLocal8Bit() + "\"\n"));
    // Read, write and execute for the owner only, so the script can be started as a program.
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(WriteJpeg(Picture("with blank.jpg"), 12, 12));
    StartWindow();
    Window->edtViewer->setText(script);
    // Index 3, after a, b and c.
    Window->FileListBox->SelectAndClick(3);
    ASSERT_EQ(Selected(), QStringLiteral("with blank.jpg"));
    QTest::mouseDClick(Window->Img, Qt::LeftButton);
    // The viewer runs on its own; the test waits for what it wrote.
    for (int attempt = 0; attempt < 200 && ReadBytes(output).isEmpty(); ++attempt)
        QTest::qWait(50);
    // "1|" and then the full path: the path with a blank arrives as a single argument.
    EXPECT_EQ(QString::fromLocal8Bit(ReadBytes(output)), QStringLiteral("1|") + Picture("with blank.jpg"));
}

TEST_F(SortlaneWindowTest, ShortcutRecordedInTheBoxFilesWhenTypedAgain)
{
    StartWindow();
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    Window->edtCatName->setText(QStringLiteral("Bang"));
    // Shift+1 on a US layout: the symbol arrives with Shift held.
    QTest::sendKeyEvent(QTest::Press, Window->HotKey, Qt::Key_Exclam, QStringLiteral("!"), Qt::ShiftModifier);
    QTest::sendKeyEvent(QTest::Release, Window->HotKey, Qt::Key_Exclam, QStringLiteral("!"), Qt::ShiftModifier);
    ASSERT_FALSE(Window->HotKey->keySequence().isEmpty());
    // Ok adds the category with the recorded shortcut.
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    ASSERT_EQ(Window->CategoryCount(), 7);
    // A single press to the window is enough to file a.jpg into Bang.
    QTest::sendKeyEvent(QTest::Press, Window.get(), Qt::Key_Exclam, QStringLiteral("!"), Qt::ShiftModifier);
    EXPECT_TRUE(QFileInfo::exists(Picture("Bang/a.jpg")));
}

// A press as the desktop delivers it: the layout's symbol, the modifiers and the key's place.
void SendKeyPress(QWidget *target, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers, quint32 place)
{
    // The native scan code is set to place, and the native virtual key and native modifiers to
    // zero. sendEvent delivers each event before it returns, so both are handled when the function
    // ends.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, place, 0, 0, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, place, 0, 0, text);
    QApplication::sendEvent(target, &release);
}

TEST_F(SortlaneWindowTest, ShiftedDigitShortcutsWorkOnEveryLayout)
{
    // "Shift+1" as the category file keeps it fires on the US "!" and the German "!" alike,
    // and Shift+3 typed into the box on a German layout ("§") is recorded as "Shift+3".
    MarkNotFirstRun();
    ASSERT_TRUE(WriteBytes(DataIni(), "[General]\nTotalCategories=1\n[Category0]\nCaption=One\nShortcut=Shift+1\n"));
    StartWindow();
    ASSERT_EQ(Window->CategoryCount(), 1);
    // Sent with place 10 and the symbol "!"; the stored "Shift+1" must match it.
    SendKeyPress(Window.get(), Qt::Key_Exclam, QStringLiteral("!"), Qt::ShiftModifier, 10);
    EXPECT_TRUE(QFileInfo::exists(Picture("One/a.jpg")));

    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    Window->edtCatName->setText(QStringLiteral("Three"));
    Window->HotKey->setFocus();
    // The symbol "§" with place 12. The box must record Shift+3, not the symbol.
    SendKeyPress(Window->HotKey, Qt::Key_section, QStringLiteral("\u00a7"), Qt::ShiftModifier, 12);
    EXPECT_EQ(ShortCutToText(Window->HotKey->keySequence()[0].toCombined()), QStringLiteral("Shift+3"));
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    ASSERT_EQ(Window->CategoryCount(), 2);
    // The same place 12 now arrives with a different symbol, "#", and still matches Shift+3. a.jpg
    // was filed earlier, so b.jpg goes.
    SendKeyPress(Window.get(), Qt::Key_NumberSign, QStringLiteral("#"), Qt::ShiftModifier, 12);
    EXPECT_TRUE(QFileInfo::exists(Picture("Three/b.jpg")));
}

TEST_F(SortlaneWindowTest, DeleteKeyAsksBeforeDeleting)
{
    MarkNotFirstRun();
    StartWindow();
    // Delete is handled by the file list, which needs the focus.
    Window->FileListBox->setFocus();
    // The reply is set before each press. No keeps a.jpg.
    Questions.Answer(false);
    QTest::keyClick(Window->FileListBox, Qt::Key_Delete);
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    // Selects a.jpg again, so the second Delete applies to it.
    Window->FileListBox->SelectItem(0);
    Questions.Answer(true);
    QTest::keyClick(Window->FileListBox, Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(Picture("a.jpg")));
    // Both presses asked a question; the second one is the confirmation prompt.
    ASSERT_EQ(Questions.Questions().size(), 2u);
    EXPECT_EQ(Questions.Questions()[1].Text, QStringLiteral("Are you sure you want to delete this file?"));
}

TEST_F(SortlaneWindowTest, ShortcutArrivingDuringAFilingWaitsForIt)
{
    StartWindow();
    // The filing processes window events after re-reading the list; a second key press
    // waiting there is filed after the first one has selected the next picture.
    QCoreApplication::postEvent(Window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, QStringLiteral("2")));
    QTest::sendKeyEvent(QTest::Press, Window.get(), Qt::Key_1, QStringLiteral("1"), Qt::ControlModifier);
    // Delivers whatever is still queued. Each key filed a different picture, a.jpg and then b.jpg,
    // and c.jpg is left selected.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(Picture("Personal pics/a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Picture("My vacation/b.jpg")));
    EXPECT_EQ(Selected(), QStringLiteral("c.jpg"));
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(SortlaneWindowTest, SettingControlsStartWithTheirDefaults)
{
    StartWindow();
    // Resampler quality runs from 1 to 7 and starts at 7. The threshold starts at 1024x768 and the
    // button height at 15.
    EXPECT_EQ(Window->spnRsmplQlty->value(), 7);
    EXPECT_EQ(Window->spnRsmplQlty->minimum(), 1);
    EXPECT_EQ(Window->spnRsmplQlty->maximum(), 7);
    EXPECT_FALSE(Window->edtViewer->text().isEmpty());
    EXPECT_EQ(Window->spnWidth->value(), 1024);
    EXPECT_EQ(Window->spnHeight->value(), 768);
    EXPECT_EQ(Window->spnCatBtnHeight->value(), 15);
    EXPECT_TRUE(Window->chkOverwrite->isChecked());
    EXPECT_FALSE(Window->chkSounds->isChecked());
    EXPECT_TRUE(Window->radMove->isChecked());
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Sortlane"));
    EXPECT_TRUE(Window->FileListBox->ShowGlyphs());
    EXPECT_EQ(Window->FileListBox->ItemHeight(), 16);
    // The info line lies over the preview's top left; the preview fills its panel.
    EXPECT_EQ(Window->lblInfo->parentWidget(), Window->Img);
    EXPECT_EQ(Window->lblInfo->pos(), QPoint(0, 0));
    EXPECT_EQ(Window->Img->size(), Window->Img->parentWidget()->size());

    // New buttons take the height set at the moment they are made.
    Window->spnCatBtnHeight->setValue(30);
    Window->AddCategory(QStringLiteral("Tall"), 0);
    EXPECT_EQ(Window->CategoryButton(6)->height(), 30);
    // Its top is still 99 = 3 + 16 * 6, spaced by the 15 the column was built with.
    EXPECT_EQ(Window->CategoryButton(6)->y(), 99);
    Window->AddCategory(QStringLiteral("Next"), 0);
    // The column's bottom is the lowest top plus the first button's height.
    EXPECT_EQ(Window->CategoryButton(7)->y(), 99 + 15 + 1);
}

TEST_F(SortlaneWindowTest, PanelTogglesShowAndHideTheirPanels)
{
    StartWindow();
    struct TCase {
        QAction *Toggle;
        QWidget *Panel;
    };
    // Each panel is found as an ancestor of a named control: the explorer panel is the tree's
    // parent, the categories panel the third ancestor of pnlCategories, and the bottom panel the
    // grandparent of Add.
    const TCase cases[] = {
        {Window->actRename, Window->grpChangeName},
        {Window->mnuViewExplorer, Window->Directory->parentWidget()},
        {Window->mnuViewCateg, Window->pnlCategories->parentWidget()->parentWidget()->parentWidget()},
        {Window->mnuShowBtnPnl, Window->btnCatAdd->parentWidget()->parentWidget()},
    };
    for (const TCase &item : cases) {
        // Every toggle starts checked with its panel shown. Two triggers hide the panel and show
        // it again.
        EXPECT_TRUE(item.Toggle->isChecked());
        EXPECT_TRUE(item.Panel->isVisible());
        item.Toggle->trigger();
        EXPECT_FALSE(item.Panel->isVisible()) << item.Toggle->text().toStdString();
        item.Toggle->trigger();
        EXPECT_TRUE(item.Panel->isVisible());
    }
}

// ---- The settings table and the rules the window starts from ----

TEST(SortlaneSettings, TheShellsRowsAgreeWithTheTable)
{
    // The shell reads and writes its controls and the placement with its own rows; the table
    // holds them too, with the same kind, default and range.
    for (const auto rows : {quarn::TProgramShell::SettingRows(quarn::TShellProgram::Sortlane),
                            quarn::TProgramShell::PlacementRows(quarn::TShellProgram::Sortlane)}) {
        // For each shell row, the table must hold a row with the same section and key, and that
        // row must agree in kind, default, minimum and maximum.
        for (const quarn::TSettingKey &shellRow : rows) {
            SCOPED_TRACE(shellRow.Key);
            const quarn::TSettingKey *row = FindSortlaneSetting(shellRow.Section, shellRow.Key);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->Kind, shellRow.Kind);
            EXPECT_EQ(row->Default, shellRow.Default);
            EXPECT_EQ(row->Minimum, shellRow.Minimum);
            EXPECT_EQ(row->Maximum, shellRow.Maximum);
        }
    }
    // Every row is read once.
    for (const quarn::TSettingKey &row : SortlaneSettingKeys) {
        // Counts the load rows whose section and key match by string value, since both are C
        // strings and pointer equality would not do.
        const auto count = std::count_if(SortlaneLoadRows.begin(), SortlaneLoadRows.end(), [&](const quarn::TSettingKey &read) {
            return std::string_view(read.Section) == row.Section && std::string_view(read.Key) == row.Key;
        });
        EXPECT_EQ(count, 1) << row.Key;
    }
}

TEST(CategoryFile, SectionsOfDeletedCategoriesAreRemoved)
{
    struct TCase {
        const char *Name;
        int FormerCount;
        std::vector<const char *> Remaining; // Category sections left after writing two
    };
    // FormerCount tells the writer how many Category sections the file held. Sections from the new
    // count, 2, up to FormerCount - 1 are removed. With 0 none go, so Category2 and Category3
    // remain; with 3 only Category2 goes; with 4 both go.
    const TCase cases[] = {
        {"nothing deleted", 0, {"Category0", "Category1", "Category2", "Category3"}},
        {"one deleted of three", 3, {"Category0", "Category1", "Category3"}},
        {"two deleted of four", 4, {"Category0", "Category1"}},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString fileName = folder.filePath(QStringLiteral("data.ini"));
        ASSERT_TRUE(WriteBytes(fileName, "[General]\nTotalCategories=4\n[Category0]\nCaption=A\n[Category1]\nCaption=B\n"
                                         "[Category2]\nCaption=C\n[Category3]\nCaption=D\n[Extra]\nx=y\n"));
        const std::vector<TCategoryRecord> two = {{QStringLiteral("A"), 0}, {QStringLiteral("C"), 0}};
        // An empty return means the write succeeded.
        ASSERT_TRUE(WriteCategoryFile(fileName, two, item.FormerCount).isEmpty());
        // Reading back gives exactly the two records written.
        EXPECT_EQ(ReadCategoryFile(fileName), two);
        const quarn::TQuarnIniFile file(fileName);
        QStringList remaining;
        for (const QString &section : file.ReadSections()) {
            if (section.startsWith(QStringLiteral("Category")))
                remaining << section;
        }
        QStringList expected;
        for (const char *section : item.Remaining)
            expected << QString::fromUtf8(section);
        EXPECT_EQ(remaining, expected);
        // Sections that are not Category sections, such as Extra, are kept.
        EXPECT_TRUE(file.SectionExists(QStringLiteral("Extra")));
    }
}

TEST(SortlaneSettings, DesignedBoundsFitTheScreen)
{
    struct TCase {
        const char *Name;
        QRect Available;
        QRect Expected;
    };
    // The designed rectangle is 1011x764 at 624,181, as the cases without a screen and with a
    // large screen show. On 1280x800 it is moved to 1280 - 1011 = 269 and 800 - 764 = 36. On a
    // screen starting at x 1920 it moves right to 1920. Under a 30-pixel panel it lands at 1100 -
    // 1011 = 89 and 800 - 764 = 36. A screen smaller than the rectangle gets the whole screen.
    const TCase cases[] = {
        {"a large screen", QRect(0, 0, 1920, 1040), QRect(624, 181, 1011, 764)},
        {"a small screen", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)},
        {"moved to stay on the screen", QRect(0, 0, 1280, 800), QRect(269, 36, 1011, 764)},
        {"a screen right of the first", QRect(1920, 0, 1280, 1024), QRect(1920, 181, 1011, 764)},
        {"a panel on top", QRect(0, 30, 1100, 770), QRect(89, 36, 1011, 764)},
        {"no screen", QRect(), QRect(624, 181, 1011, 764)},
    };
    for (const TCase &item : cases)
        EXPECT_EQ(DesignedWindowBounds(item.Available), item.Expected) << item.Name;
}

TEST(SortlaneSettings, WhichShortcutsTypeText)
{
    struct TCase {
        const char *Text;
        bool TypesText;
    };
    // Plain keys, Shift with a letter, Del and Space count as typing text. Ctrl or Alt with any
    // key, function keys with or without Shift, and the empty shortcut do not.
    const TCase cases[] = {
        {"K", true}, {"7", true}, {"Shift+K", true}, {"Del", true}, {"Space", true},
        {"Ctrl+K", false}, {"Alt+1", false}, {"Shift+Ctrl+K", false}, {"F2", false}, {"Shift+F2", false},
        {"", false},
    };
    for (const TCase &item : cases)
        EXPECT_EQ(ShortCutTypesText(TextToShortCut(QString::fromUtf8(item.Text))), item.TypesText) << item.Text;
}

// ---- The settings file ----

TEST_F(SortlaneWindowTest, EverySettingRoundTrips)
{
    // A value other than the default for every key of the table.
    const std::map<std::string, QString> stored = {
        {"Left", QStringLiteral("30")}, {"Top", QStringLiteral("40")}, {"Width", QStringLiteral("420")},
        {"Height", QStringLiteral("330")}, {"chkTrayIcon", QStringLiteral("0")}, {"Maximized", QStringLiteral("0")},
        {"Last_used_tab", QStringLiteral("2")}, {"spnHideHint", QStringLiteral("5000")},
        {"spnOpacity", QStringLiteral("120")}, {"pnlCategoriesLeft", QStringLiteral("90")},
        {"spnRsmplQlty", QStringLiteral("3")}, {"spnCatBtnHeight", QStringLiteral("22")},
        {"chkSkins", QStringLiteral("0")}, {"chkSounds", QStringLiteral("1")}, {"radHintsOff", QStringLiteral("0")},
        {"radHintsTooltips", QStringLiteral("0")}, {"radHintsStatBar", QStringLiteral("1")},
        {"chkAutoStartUp", QStringLiteral("1")}, {"chkDelConfirm", QStringLiteral("0")},
        {"chkOverwrite", QStringLiteral("0")}, {"edtViewer", QStringLiteral("/opt/viewer/bin/view")},
        {"LastPath", Folder + u'/'}, {"spnWidth", QStringLiteral("640")}, {"spnHeight", QStringLiteral("480")},
        {"mnuViewCateg", QStringLiteral("0")}, {"mnuViewExplorer", QStringLiteral("0")},
        {"mnuShowBtnPnl", QStringLiteral("0")}, {"actRename", QStringLiteral("0")},
    };
    // Builds Sortlane.ini section by section in table order, giving each key its non-default value
    // from stored.
    QString text;
    for (const char *section : {"WindowState", "Settings"}) {
        text += u'[' + QString::fromLatin1(section) + QStringLiteral("]\n");
        for (const quarn::TSettingKey &row : SortlaneSettingKeys) {
            if (std::string_view(row.Section) != section)
                continue;
            // A table row without a value in stored fails here, so any new key must be added to
            // the map too.
            ASSERT_TRUE(stored.count(row.Key)) << "no stored value for " << row.Key;
            text += QString::fromLatin1(row.Key) + u'=' + stored.at(row.Key) + u'\n';
        }
    }
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    // An unrelated Other section, which must survive the save.
    ASSERT_TRUE(WriteBytes(SettingsIni(), text.toUtf8() + "[Other]\nkept=yes\n"));
    // Empty start target, so the folder comes from LastPath.
    StartWindow({QString(), {}});

    // The controls hold the values and their reactions have run.
    EXPECT_EQ(Window->tabPages->currentIndex(), 2);
    EXPECT_EQ(Window->pos(), QPoint(30, 40));
    EXPECT_EQ(Window->size(), QSize(420, 330));
    EXPECT_EQ(Window->spnRsmplQlty->value(), 3);
    EXPECT_EQ(Window->spnCatBtnHeight->value(), 22);
    EXPECT_EQ(Window->spnWidth->value(), 640);
    EXPECT_EQ(Window->spnHeight->value(), 480);
    EXPECT_EQ(Window->edtViewer->text(), QStringLiteral("/opt/viewer/bin/view"));
    EXPECT_FALSE(Window->chkOverwrite->isChecked());
    EXPECT_TRUE(Window->chkSounds->isChecked());
    EXPECT_FALSE(Window->chkDelConfirm->isChecked());
    EXPECT_FALSE(Window->FileListBox->DelShowConfirm());
    EXPECT_TRUE(Window->Shell->radHintsStatBar->isChecked());
    EXPECT_FALSE(Window->Shell->SkinsActive());
    // spnOpacity maps 0 to 255 onto window opacity: 120 gives about 0.47.
    EXPECT_NEAR(Window->windowOpacity(), 120 / 255.0, 0.01);
    // chkAutoStartUp=1 has made the window create its autostart entry.
    EXPECT_TRUE(QFileInfo::exists(quarn::AutoStartFileName()));
    for (QAction *toggle : {Window->mnuViewCateg, Window->mnuViewExplorer, Window->mnuShowBtnPnl, Window->actRename})
        EXPECT_FALSE(toggle->isChecked()) << toggle->text().toStdString();
    // isVisibleTo the window checks that each panel is hidden within the window itself.
    for (QWidget *panel : {Window->CategoriesPanel(), Window->ExplorerPanel(), Window->BottomPanel(),
                           static_cast<QWidget *>(Window->grpChangeName)})
        EXPECT_FALSE(panel->isVisibleTo(Window.get()));
    EXPECT_EQ(Window->Directory->Directory(), Folder);

    // On close every key is written back exactly as it was read, and the Other section is kept.
    CloseWindow();
    const quarn::TQuarnIniFile file(SettingsIni());
    for (const quarn::TSettingKey &row : SortlaneSettingKeys)
        EXPECT_EQ(file.ReadString(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key), QStringLiteral("missing")),
                  stored.at(row.Key))
            << row.Key;
    EXPECT_EQ(file.ReadString(QStringLiteral("Other"), QStringLiteral("kept"), {}), QStringLiteral("yes"));
}

TEST_F(SortlaneWindowTest, TheFileHoldsEveryKeyInTheTablesOrder)
{
    // A first run closed at once. Both sections must list every table key in table order, checked
    // on the raw text so that order matters.
    StartWindow();
    CloseWindow();
    const QString text = QString::fromUtf8(ReadBytes(SettingsIni()));
    for (const char *section : {"WindowState", "Settings"}) {
        QStringList expected;
        for (const quarn::TSettingKey &row : SortlaneSettingKeys) {
            if (std::string_view(row.Section) == section)
                expected << QString::fromLatin1(row.Key);
        }
        EXPECT_EQ(SectionKeys(text, QString::fromLatin1(section)), expected) << section << "\n" << text.toStdString();
    }
    const quarn::TQuarnIniFile file(SettingsIni());
    // First-run values: tab 0, LastPath with a trailing slash, and full opacity 255.
    EXPECT_EQ(file.ReadString(QStringLiteral("WindowState"), QStringLiteral("Last_used_tab"), {}), QStringLiteral("0"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Settings"), QStringLiteral("LastPath"), {}), Folder + u'/');
    EXPECT_EQ(file.ReadString(QStringLiteral("Settings"), QStringLiteral("spnOpacity"), {}), QStringLiteral("255"));
}

TEST_F(SortlaneWindowTest, FirstStartAsksForTheDesktopShortcut)
{
    // Path of the desktop shortcut the window creates when the answer is yes.
    const QString shortcut = quarn::AppShortcutFileName(QStringLiteral("Sortlane"), true);
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Removing the settings file and the shortcut makes each pass a first start again.
        QFile::remove(SettingsIni());
        QFile::remove(shortcut);
        Questions.Clear();
        // The reply to the single question this start asks.
        Questions.Answer(yes);
        StartWindow();
        ASSERT_EQ(Questions.Questions().size(), 1u);
        EXPECT_EQ(Questions.Questions()[0].Text, QStringLiteral("Do you want to create a shortcut on your desktop?"));
        EXPECT_EQ(Window->tabPages->currentIndex(), 0);
        EXPECT_EQ(Window->CategoryCount(), 6);
        // The shortcut exists only when the answer was yes.
        EXPECT_EQ(QFileInfo::exists(shortcut), yes);
        // Without a stored position the window opens at its designed place.
        const QRect designed = DesignedWindowBounds(Window->screen()->availableGeometry());
        EXPECT_EQ(Window->pos(), designed.topLeft());
        EXPECT_EQ(Window->size(), designed.size());
        CloseWindow();

        // A later start asks nothing.
        StartWindow();
        // Still one question: the second start finds a settings file and asks nothing.
        EXPECT_EQ(Questions.Questions().size(), 1u);
        CloseWindow();
    }
}

TEST_F(SortlaneWindowTest, ARemovedLastPathOpensTheProgramFolder)
{
    QString removed;
    {
        // The temporary folder is removed when this scope ends, so the stored path no longer
        // exists.
        QTemporaryDir gone;
        ASSERT_TRUE(gone.isValid());
        removed = gone.path() + u'/';
    }
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    ASSERT_TRUE(WriteBytes(SettingsIni(), "[Settings]\nLastPath=" + removed.toUtf8() + "\n"));
    // With an empty target the folder comes from a LastPath that is gone. The window opens the
    // program folder without any message.
    StartWindow({QString(), {}});
    EXPECT_EQ(quarn::Trail(Window->Directory->Directory()), quarn::AppFolder());
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(SortlaneWindowTest, TerminationSignalClosesAndSavesOnce)
{
    MarkNotFirstRun();
    // Makes SIGTERM close the open windows, by the same path as a normal close.
    quarn::CloseWindowsOnTerminationSignals();
    StartWindow();
    // A changed value that only a save can put into the file.
    Window->spnRsmplQlty->setValue(4);
    ::raise(SIGTERM);
    // Waits until the close started by the signal has hidden the window.
    EXPECT_TRUE(RunEventsUntil([&] { return !Window->isVisible(); }));
    const QByteArray saved = ReadBytes(SettingsIni());
    EXPECT_TRUE(saved.contains("spnRsmplQlty=4\n")) << saved.toStdString();
    // The destruction that follows writes nothing more.
    Window->spnRsmplQlty->setValue(2);
    // Destroying the window after the signal's close must not save again. The value 2 set in
    // between would show up if it did.
    Window.reset();
    EXPECT_EQ(ReadBytes(SettingsIni()), saved);
}

// ---- The category file ----

TEST_F(SortlaneWindowTest, DeletedCategoriesSurviveACrash)
{
    MarkNotFirstRun();
    // Three categories. Deleting Two must leave this file untouched until close.
    const QByteArray three = "[General]\nTotalCategories=3\n[Category0]\nCaption=One\nShortcut=Ctrl+1\n"
                             "[Category1]\nCaption=Two\nShortcut=Ctrl+2\n[Category2]\nCaption=Three\nShortcut=Ctrl+3\n";
    ASSERT_TRUE(WriteBytes(DataIni(), three));
    StartWindow();
    ASSERT_EQ(Window->CategoryCount(), 3);
    QTest::mouseClick(Window->btnCatDel, Qt::LeftButton);
    QTest::mouseClick(Window->CategoryButton(1), Qt::LeftButton);
    // Leaves delete mode before the checks.
    QTest::mouseClick(Window->btnCatDel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Window->CategoryCount(), 2);
    EXPECT_EQ(ReadBytes(DataIni()), three);

    // The program ends without saving, as a crash ends it: the next start finds every category.
    {
        // A second window, never shown, reads the same data.ini and sees all three categories,
        // because nothing has been written yet.
        TSortlaneWindow next;
        next.Start({Folder, {}});
        const std::vector<TCategoryRecord> expected = {{QStringLiteral("One"), TextToShortCut(QStringLiteral("Ctrl+1"))},
                                                       {QStringLiteral("Two"), TextToShortCut(QStringLiteral("Ctrl+2"))},
                                                       {QStringLiteral("Three"), TextToShortCut(QStringLiteral("Ctrl+3"))}};
        EXPECT_EQ(next.CategoryRecords(), expected);
    }

    // A normal close writes the remaining set, without a stale section of the deleted one.
    CloseWindow();
    const quarn::TQuarnIniFile file(DataIni());
    // Close writes two categories: Three moves to Category1 and Category2 is removed.
    EXPECT_EQ(file.ReadString(QStringLiteral("General"), QStringLiteral("TotalCategories"), {}), QStringLiteral("2"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Category1"), QStringLiteral("Caption"), {}), QStringLiteral("Three"));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("Category2")));

    // Deleting every category and closing removes the file; the next start makes the defaults.
    StartWindow();
    QTest::mouseClick(Window->btnCatDel, Qt::LeftButton);
    while (Window->CategoryCount() > 0)
        QTest::mouseClick(Window->CategoryButton(0), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The file is still there until close, even with no category left.
    EXPECT_TRUE(QFileInfo::exists(DataIni()));
    CloseWindow();
    EXPECT_FALSE(QFileInfo::exists(DataIni()));
    StartWindow();
    EXPECT_EQ(Window->CategoryCount(), 6);
}

TEST_F(SortlaneWindowTest, ACategoryFileIsLoadedWithoutTheSettingsFile)
{
    struct TCase {
        const char *Name;
        QByteArray File;
        QStringList Captions;
    };
    // Without a settings file the start is a first start, yet data.ini is used when it holds
    // categories. TotalCategories=0 counts as none, so the six defaults are made.
    const TCase cases[] = {
        {"the user's set", "[General]\nTotalCategories=2\n[Category0]\nCaption=Cats\n[Category1]\nCaption=Dogs\n",
         {QStringLiteral("Cats"), QStringLiteral("Dogs")}},
        {"a file without categories",
         "[General]\nTotalCategories=0\n",
         {QStringLiteral("Personal pics"), QStringLiteral("My vacation"), QStringLiteral("Nature"),
          QStringLiteral("Animals"), QStringLiteral("Auto pics"), QStringLiteral("Recycle Bin")}},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        // Removed on each pass, so every pass is a first start.
        QFile::remove(SettingsIni());
        ASSERT_TRUE(WriteBytes(DataIni(), item.File));
        Questions.Clear();
        StartWindow();
        // Still a first start: the question is asked.
        EXPECT_EQ(Questions.Questions().size(), 1u);
        QStringList captions;
        for (const TCategoryRecord &record : Window->CategoryRecords())
            captions << record.Caption;
        EXPECT_EQ(captions, item.Captions);
        CloseWindow();
        QStringList written;
        for (const TCategoryRecord &record : ReadCategoryFile(DataIni()))
            written << record.Caption;
        // Close writes the same captions back.
        EXPECT_EQ(written, item.Captions);
    }
}

// ---- Keys ----

TEST_F(SortlaneWindowTest, PlainShortcutsTypeIntoTextFieldsAndHeldOnesFileEverywhere)
{
    MarkNotFirstRun();
    // Three kinds of shortcut: a plain letter, Ctrl with a letter and a function key.
    ASSERT_TRUE(WriteBytes(DataIni(), "[General]\nTotalCategories=3\n[Category0]\nCaption=Plain\nShortcut=K\n"
                                      "[Category1]\nCaption=Held\nShortcut=Ctrl+K\n[Category2]\nCaption=Function\nShortcut=F2\n"));
    StartWindow();
    ASSERT_EQ(Window->CategoryCount(), 3);
    struct TCase {
        QLineEdit *Field;
        const char *Filed;
    };
    // Each field's Ctrl+K files the picture selected at that moment: a.jpg from the rename box,
    // then b.jpg from the path box.
    const TCase cases[] = {{Window->edtNewName, "a.jpg"}, {Window->edtPath, "b.jpg"}};
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Filed);
        item.Field->setFocus();
        item.Field->clear();
        // The k in the text is typed into the focused field and files nothing.
        QTest::keyClicks(item.Field, QStringLiteral("_kitten"));
        EXPECT_EQ(item.Field->text(), QStringLiteral("_kitten"));
        EXPECT_FALSE(QFileInfo::exists(Picture("Plain")));
        EXPECT_TRUE(QFileInfo::exists(Picture(item.Filed)));
        // Ctrl+K sent to the focused field still files.
        QTest::keyClick(item.Field, Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(QFileInfo::exists(Picture("Held/") + QString::fromUtf8(item.Filed)));
    }
    // A function key types nothing and files from a text field too.
    Window->edtNewName->setFocus();
    // F2 types nothing, so it files c.jpg even with the rename box focused.
    QTest::keyClick(Window->edtNewName, Qt::Key_F2, Qt::NoModifier);
    EXPECT_TRUE(QFileInfo::exists(Picture("Function/c.jpg")));
    EXPECT_TRUE(Messages.Messages().empty());

    // Outside a text field the plain key files.
    ASSERT_TRUE(WriteJpeg(Picture("d.jpg"), 20, 20));
    // a, b and c have been filed, so after Refresh d.jpg is the only picture.
    Window->actRefresh->trigger();
    Window->FileListBox->SelectAndClick(0);
    ASSERT_EQ(Selected(), QStringLiteral("d.jpg"));
    Window->FileListBox->setFocus();
    // With the list focused and no text field involved, the plain K files.
    QTest::keyClick(Window->FileListBox, Qt::Key_K, Qt::NoModifier);
    EXPECT_TRUE(QFileInfo::exists(Picture("Plain/d.jpg")));
}

TEST_F(SortlaneWindowTest, TheShortcutBoxHoldsOneCombination)
{
    StartWindow();
    QTest::mouseClick(Window->btnCatAdd, Qt::LeftButton);
    Window->HotKey->setFocus();
    QTest::keyClick(Window->HotKey, Qt::Key_A, Qt::ControlModifier);
    // The second combination replaces the first instead of forming a two-key sequence.
    QTest::keyClick(Window->HotKey, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Window->HotKey->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_B));
    // The editor's inner line edit shows no comma, so no sequence of keys is displayed.
    const auto *shown = Window->HotKey->findChild<QLineEdit *>();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->text().contains(u',')) << shown->text().toStdString();
    // A sequence of several keys set from outside is cut to its first key when editing ends.
    Window->HotKey->setKeySequence(QKeySequence(QStringLiteral("Ctrl+X, Ctrl+Y")));
    // Emitted by hand to run the handler that cuts the sequence down.
    emit Window->HotKey->editingFinished();
    EXPECT_EQ(Window->HotKey->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_X));
}

TEST_F(SortlaneWindowTest, DeleteConfirmationFollowsTheSetting)
{
    MarkNotFirstRun();
    StartWindow();
    // With confirmation off, Delete removes a.jpg and asks nothing.
    Window->chkDelConfirm->setChecked(false);
    Window->FileListBox->setFocus();
    QTest::keyClick(Window->FileListBox, Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(Picture("a.jpg")));
    EXPECT_TRUE(Questions.Questions().empty());
    Window->chkDelConfirm->setChecked(true);
    // b.jpg is now first. With confirmation on, one question is asked and b.jpg is kept.
    Window->FileListBox->SelectItem(0);
    QTest::keyClick(Window->FileListBox, Qt::Key_Delete);
    EXPECT_TRUE(QFileInfo::exists(Picture("b.jpg")));
    EXPECT_EQ(Questions.Questions().size(), 1u);
}

// ---- Panels, menus, the window ----

TEST_F(SortlaneWindowTest, PanelTogglesPersistAndKeepThePanelsInOrder)
{
    MarkNotFirstRun();
    StartWindow();
    // A later start without a stored page opens "Sort by size"; the panels are on the first.
    EXPECT_EQ(Window->tabPages->currentIndex(), 1);
    // The panels sit on page 0, so that page is shown before their visibility is checked.
    Window->tabPages->setCurrentIndex(0);
    QWidget *explorer = Window->ExplorerPanel();
    QWidget *categories = Window->CategoriesPanel();
    struct TCase {
        Qt::Key Key;
        QAction *Toggle;
        QWidget *Panel;
        const char *Stored;
    };
    const TCase cases[] = {
        {Qt::Key_F9, Window->actRename, Window->grpChangeName, "actRename"},
        {Qt::Key_F10, Window->mnuViewExplorer, explorer, "mnuViewExplorer"},
        {Qt::Key_F11, Window->mnuViewCateg, categories, "mnuViewCateg"},
        {Qt::Key_F12, Window->mnuShowBtnPnl, Window->BottomPanel(), "mnuShowBtnPnl"},
    };
    for (const TCase &item : cases) {
        // F9 to F12 each switch their panel off and uncheck its toggle.
        QTest::keyClick(Window.get(), item.Key, Qt::NoModifier);
        EXPECT_FALSE(item.Toggle->isChecked()) << item.Stored;
        EXPECT_FALSE(item.Panel->isVisible()) << item.Stored;
    }
    CloseWindow();
    const quarn::TQuarnIniFile file(SettingsIni());
    // Each hidden panel is stored as 0 under Settings.
    for (const TCase &item : cases)
        EXPECT_EQ(file.ReadString(QStringLiteral("Settings"), QString::fromLatin1(item.Stored), {}), QStringLiteral("0"));

    StartWindow();
    // The stored page, 0, is opened this time.
    EXPECT_EQ(Window->tabPages->currentIndex(), 0);
    EXPECT_FALSE(Window->ExplorerPanel()->isVisible());
    EXPECT_FALSE(Window->CategoriesPanel()->isVisible());
    EXPECT_FALSE(Window->mnuViewExplorer->isChecked());
    // Shown again in either order, the panels stand explorer, categories, preview.
    QTest::keyClick(Window.get(), Qt::Key_F11, Qt::NoModifier);
    QTest::keyClick(Window.get(), Qt::Key_F10, Qt::NoModifier);
    EXPECT_TRUE(Window->mnuViewExplorer->isChecked());
    EXPECT_TRUE(Window->mnuViewCateg->isChecked());
    EXPECT_TRUE(Window->ExplorerPanel()->isVisible());
    QSplitter *splitter = Window->PageSplitter();
    ASSERT_EQ(splitter->indexOf(Window->ExplorerPanel()), 0);
    ASSERT_EQ(splitter->indexOf(Window->CategoriesPanel()), 1);
    // Lets the splitter lay out before the x positions are compared.
    QCoreApplication::processEvents();
    EXPECT_LT(Window->ExplorerPanel()->x(), Window->CategoriesPanel()->x());
    EXPECT_LT(Window->CategoriesPanel()->x(), Window->Img->mapTo(splitter, QPoint(0, 0)).x());

    // The rename panel's X unchecks its command.
    QTest::keyClick(Window.get(), Qt::Key_F9, Qt::NoModifier);
    EXPECT_TRUE(Window->actRename->isChecked());
    EXPECT_TRUE(Window->grpChangeName->isVisible());
    // btnX hides the rename panel and unchecks actRename along with it.
    QTest::mouseClick(Window->btnX, Qt::LeftButton);
    EXPECT_FALSE(Window->grpChangeName->isVisible());
    EXPECT_FALSE(Window->actRename->isChecked());

    // Neither side panel gets narrower than 20 pixels.
    splitter->setSizes({0, 0, 5000});
    // Zero width was asked for both side panels; after layout each is still at least 20.
    QCoreApplication::processEvents();
    EXPECT_GE(Window->ExplorerPanel()->width(), 20);
    EXPECT_GE(Window->CategoriesPanel()->width(), 20);
}

TEST_F(SortlaneWindowTest, MenusAndLinks)
{
    StartWindow();
    struct TMenuCase {
        QAction *Item;
        QKeySequence Key;
        bool Checkable;
    };
    // Each command's key and whether it is a toggle. Toggles start checked and plain commands
    // unchecked.
    const TMenuCase items[] = {
        {Window->actPrev, QKeySequence(Qt::Key_PageUp), false},
        {Window->actNext, QKeySequence(Qt::Key_PageDown), false},
        {Window->actRefresh, QKeySequence(Qt::Key_F5), false},
        {Window->actExit, QKeySequence(Qt::CTRL | Qt::Key_F4), false},
        {Window->actRename, QKeySequence(Qt::Key_F9), true},
        {Window->mnuViewExplorer, QKeySequence(Qt::Key_F10), true},
        {Window->mnuViewCateg, QKeySequence(Qt::Key_F11), true},
        {Window->mnuShowBtnPnl, QKeySequence(Qt::Key_F12), true},
    };
    for (const TMenuCase &item : items) {
        EXPECT_EQ(item.Item->shortcut(), item.Key) << item.Item->text().toStdString();
        EXPECT_EQ(item.Item->isCheckable(), item.Checkable);
        EXPECT_EQ(item.Item->isChecked(), item.Checkable);
    }
    // The menu bar's top-level menus, in order.
    QStringList menus;
    for (QAction *menu : Window->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({QStringLiteral("&Files"), QStringLiteral("&View"), QStringLiteral("&Help")}));

    // This build has no web addresses: the links say so instead of doing nothing.
    struct TLinkCase {
        quarn::TInternetLabel *Label;
        const char *Caption;
        quarn::TWebItem Item;
    };
    const TLinkCase links[] = {
        {Window->lblHome, "HOME", quarn::TWebItem::ProductPage},
        {Window->lblSupport, "SUPPORT", quarn::TWebItem::SupportForum},
        {Window->lblMoreTools, "GET MORE FREE TOOLS", quarn::TWebItem::MakerSite},
    };
    for (const TLinkCase &link : links) {
        EXPECT_EQ(link.Label->text(), QString::fromUtf8(link.Caption));
        // Each link's target is whatever WebAddress returns for its item.
        EXPECT_EQ(link.Label->Link(), quarn::WebAddress(link.Item, QStringLiteral("Sortlane")));
    }
    // Checked only when no maker address exists: the command then shows an info message naming the
    // program.
    if (quarn::WebAddress(quarn::TWebItem::MakerSite, QStringLiteral("Sortlane")).isEmpty()) {
        Messages.Clear();
        Window->actCompanyPage->trigger();
        ASSERT_EQ(Messages.Messages().size(), 1u);
        EXPECT_EQ(Messages.Messages()[0].Kind, quarn::MessageKind::Info);
        EXPECT_TRUE(Messages.Messages()[0].Text.contains(QStringLiteral("Sortlane")));
    }
}

TEST_F(SortlaneWindowTest, TheWindowFitsTheScreenAndScrolls)
{
    struct TCase {
        const char *Name;
        const char *Placement;
        bool Designed;
    };
    // A stored size larger than the screen is cut down to fit. A stored position on no screen
    // moves the window to the designed place and keeps the stored 400x300.
    const TCase cases[] = {
        {"larger than the screen", "Left=0\nTop=0\nWidth=9000\nHeight=9000\n", false},
        {"a position on no screen", "Left=-50000\nTop=-50000\nWidth=400\nHeight=300\n", true},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        // Only WindowState is written, so the placement comes from these lines alone.
        ASSERT_TRUE(WriteBytes(SettingsIni(), QByteArray("[WindowState]\n") + item.Placement));
        StartWindow();
        const QRect available = Window->screen()->availableGeometry();
        EXPECT_LE(Window->width(), available.width());
        EXPECT_LE(Window->height(), available.height());
        if (item.Designed) {
            EXPECT_EQ(Window->pos(), DesignedWindowBounds(available).topLeft());
            EXPECT_EQ(Window->size(), QSize(400, 300));
        }
        CloseWindow();
    }
    StartWindow();
    // The pages sit in a resizable scroll area that is the central widget.
    auto *scroller = qobject_cast<QScrollArea *>(Window->centralWidget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->widgetResizable());
    EXPECT_EQ(scroller->widget(), Window->tabPages);
    // Small, the window keeps its pages' controls reachable by scrolling.
    Window->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_LE(Window->width(), 400);
    EXPECT_GE(Window->tabPages->height(), Window->tabPages->minimumSizeHint().height());
    // The title over the category buttons wraps rather than being cut.
    const auto titles = Window->CategoriesPanel()->findChildren<QLabel *>();
    // Finds the title among the categories panel's labels by its text.
    const auto title = std::find_if(titles.begin(), titles.end(), [](const QLabel *label) {
        return label->text() == QStringLiteral("Move current image to");
    });
    ASSERT_NE(title, titles.end());
    EXPECT_TRUE((*title)->wordWrap());
}

TEST_F(SortlaneWindowTest, ARunningActionDisablesTheCommandsAndHoldsTheClose)
{
    MarkNotFirstRun();
    StartWindow();
    // Removed, so that its return after the close shows the deferred close saved.
    QFile::remove(SettingsIni());
    {
        // While this object lives the window counts as busy, and its commands and the Rename
        // button are disabled.
        const quarn::TRunningAction action(Window->Actions());
        EXPECT_TRUE(Window->IsBusy());
        for (QAction *command : {Window->actNext, Window->actPrev, Window->actRefresh, Window->CategoryAction(0)})
            EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
        EXPECT_FALSE(Window->btnRename->isEnabled());
        // A category key does nothing while the action runs.
        QTest::keyClick(Window.get(), Qt::Key_1, Qt::ControlModifier);
        EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
        // Close is asked for, but the window stays visible and saves nothing yet.
        Window->close();
        EXPECT_TRUE(Window->isVisible());
        EXPECT_FALSE(QFileInfo::exists(SettingsIni()));
    }
    // The close waited for the action, and happens once it has ended.
    EXPECT_TRUE(RunEventsUntil([&] { return !Window->isVisible(); }));
    // The deferred close has run and saved, and the commands are enabled again.
    EXPECT_TRUE(QFileInfo::exists(SettingsIni()));
    EXPECT_TRUE(Window->actNext->isEnabled());
    EXPECT_TRUE(Window->CategoryAction(0)->isEnabled());
}

using quarn::testing::DropOn;
using quarn::testing::GivenName;
using quarn::testing::SpokenName;
using quarn::testing::TabOrderAfter;
using quarn::testing::UnnamedControlsOf;

TEST_F(SortlaneWindowTest, EveryControlHasAnAccessibleName)
{
    StartWindow();
    // Lists the controls that have no accessible name, joined one per line for the failure text.
    const QStringList unnamed = UnnamedControlsOf(Window.get());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral("\n")).toStdString();

    const struct {
        QWidget *Control;
        const char *Name;
    } cases[] = {
        {Window->edtNewName, "New name"},
        {Window->edtNewExt, "Extension"},
        {Window->FilterCombo, "Select file type"},
        {Window->edtPath, "Current path"},
        {Window->spnRsmplQlty, "Resampler quality for Preview Image"},
        {Window->spnCatBtnHeight, "Height of category buttons"},
        {Window->btnX, "X"},
    };
    // Exact names expected for some controls; btnX also carries a description.
    for (const auto &row : cases)
        EXPECT_EQ(GivenName(row.Control), QString::fromUtf8(row.Name)) << row.Name;
    EXPECT_EQ(Window->btnX->accessibleDescription(), QStringLiteral("Close this panel"));
}

TEST_F(SortlaneWindowTest, ADroppedFolderOrPictureIsBrowsed)
{
    QTemporaryDir otherDir;
    ASSERT_TRUE(otherDir.isValid());
    const QString other = QDir(otherDir.path()).canonicalPath();
    ASSERT_TRUE(WriteJpeg(other + QStringLiteral("/d.jpg"), 70, 50));
    ASSERT_TRUE(WriteJpeg(other + QStringLiteral("/e.jpg"), 30, 20));
    StartWindow();

    // Rows run in sequence. A folder opens and selects its first picture. A picture opens its
    // folder and selects it. A path that does not exist is refused and leaves the previous row's
    // folder and c.jpg.
    const struct {
        const char *What;
        QString Dropped;
        bool Taken;
        QString Folder;
        QString Selected;
        QString Size;
    } cases[] = {
        {"a folder", other, true, other, QStringLiteral("d.jpg"), QStringLiteral("Size: 70x50")},
        {"a picture", other + QStringLiteral("/e.jpg"), true, other, QStringLiteral("e.jpg"), QStringLiteral("Size: 30x20")},
        {"a picture of another folder", Picture("c.jpg"), true, Folder, QStringLiteral("c.jpg"), QStringLiteral("Size: 40x20")},
        {"a path that does not exist", other + QStringLiteral("/gone.jpg"), false, Folder, QStringLiteral("c.jpg"),
         QStringLiteral("Size: 40x20")},
        {"a picture of the folder browsed", Picture("b.jpg"), true, Folder, QStringLiteral("b.jpg"), QStringLiteral("Size: 50x30")},
    };
    // Each drop starts from where the one before left the window.
    for (const auto &row : cases) {
        // DropOn returns whether the window accepted the drop.
        EXPECT_EQ(DropOn(Window.get(), row.Dropped), row.Taken) << row.What;
        EXPECT_EQ(Window->Directory->Directory(), row.Folder) << row.What;
        EXPECT_EQ(Window->edtPath->text(), row.Folder) << row.What;
        EXPECT_EQ(Selected(), row.Selected) << row.What;
        // The selected picture is the one on show.
        EXPECT_TRUE(Window->InfoText().startsWith(row.Size)) << row.What << ": " << Window->InfoText().toStdString();
        EXPECT_FALSE(Window->Img->Picture().isNull()) << row.What;
    }
}

TEST_F(SortlaneWindowTest, TabOnTheSettingsPageFollowsItsLayout)
{
    StartWindow();
    // Page 2 is the settings page, the one holding the viewer box.
    QWidget *page = Window->tabPages->widget(2);
    ASSERT_TRUE(page->isAncestorOf(Window->edtViewer));
    Window->tabPages->setCurrentWidget(page);
    // The tab order from the tab bar onward.
    const QList<QWidget *> order = TabOrderAfter(Window->tabPages->tabBar());
    // The page's controls come right after the tabs, as one run.
    qsizetype run = 0;
    // Counts the leading run of the page's controls. When it equals their total, none of them
    // appear later in the order.
    while (run < order.size() && page->isAncestorOf(order[run]))
        ++run;
    EXPECT_GT(run, 0);
    EXPECT_EQ(run, std::count_if(order.begin(), order.end(), [page](QWidget *w) { return page->isAncestorOf(w); }));
    // They are read as the page is laid out: the System, Interface and Help groups, then the
    // program's own settings.
    const QWidget *sequence[] = {Window->Shell->chkAutoStartUp, Window->Shell->chkSounds, Window->Shell->radHintsOff,
                                 Window->edtViewer, Window->spnRsmplQlty, Window->spnCatBtnHeight};
    qsizetype before = -1;
    // Each listed control must come after the one before it in the tab order.
    for (const QWidget *control : sequence) {
        const qsizetype at = order.indexOf(control);
        EXPECT_GT(at, before) << control->accessibleName().toStdString();
        before = at;
    }
    // The run ends with the button-height box.
    EXPECT_EQ(order.value(run - 1), Window->spnCatBtnHeight);
}

int main(int argc, char **argv)
{
    // Set first, before the QApplication and any window exist.
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    // QApplication removes the Qt options it recognises from argc and argv before GoogleTest reads
    // the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
