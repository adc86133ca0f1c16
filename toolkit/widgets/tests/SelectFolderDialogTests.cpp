/*
 * Tests the two folder dialogs, TQuarnSelectDir and TSelectDirDlg, through their shared
 * TSelectDirForm base, together with SelectAFolder, which builds one of them for the current
 * program flavour and runs it modally. Builds pairs each dialog with its flavour and a factory, so
 * most tests run the same steps on both and list where their texts, layout and behaviour differ.
 * Folders and files are made in temporary directories; TMessageRecorder and TQuestionRecorder
 * capture reported messages and answer questions, and TScopedFlavour and TScopedEnvironment change
 * the flavour or environment for one scope. Because SelectAFolder blocks in its own modal loop,
 * WhenDialogOpens queues the steps that drive the dialog before the call is made.
 */
#include "Questions.h"
#include "SelectFolderDialog.h"

#include "BasicRoutines.h"
#include "MessageRecorder.h"
#include "ProgramFlavour.h"
#include "QuarnDirListBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

using namespace quarn;

// Failure messages show texts as texts.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using quarn::testing::TScopedEnvironment;
using quarn::testing::TScopedFlavour;

void MakeFolders(const QString &base, const QStringList &names)
{
    // mkpath makes each missing level, so "sub/deep" creates both folders; a failing ASSERT here
    // returns only from this helper, not from the test.
    for (const QString &name : names)
        ASSERT_TRUE(QDir().mkpath(base + u'/' + name)) << name.toStdString();
}

void MakeFolder(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

void MakeFile(const QString &path)
{
    // Writes one byte so the file exists and is not empty.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// The two builds, each with the program it belongs to.
struct TBuild {
    // Shown in SCOPED_TRACE output and also used in folder and file names.
    const char *Name;
    TProgramFlavour Flavour;
    // Returns a new, unshown dialog owned by the caller.
    std::function<std::unique_ptr<TSelectDirForm>()> Create;
};

// Index 0 must be the Pixhaul build and index 1 the Scalewise build, as the two references below
// rely on it.
const TBuild Builds[] = {
    {"TQuarnSelectDir", TProgramFlavour::Pixhaul,
     [] { return std::unique_ptr<TSelectDirForm>(new TQuarnSelectDir); }},
    {"TSelectDirDlg", TProgramFlavour::Scalewise,
     [] { return std::unique_ptr<TSelectDirForm>(new TSelectDirDlg); }},
};

const TBuild &PixhaulBuild = Builds[0];
const TBuild &ScalewiseBuild = Builds[1];

QString ControlText(const QWidget *control)
{
    // Labels, buttons and line edits give their text; any other widget gives a null string, which
    // the caption test never compares.
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return {};
}

// Runs `action` on the modal folder dialog once it is open.
void WhenDialogOpens(std::function<void(TSelectDirForm *)> action, int triesLeft = 100)
{
    // A zero timer fires only once the event loop runs, which happens inside the dialog's modal
    // loop. Until a modal TSelectDirForm is active it queues itself again, up to 100 more rounds,
    // then records a failure rather than waiting forever; mutable lets the action be moved on into
    // the next round.
    QTimer::singleShot(0, [action = std::move(action), triesLeft]() mutable {
        auto *dialog = qobject_cast<TSelectDirForm *>(QApplication::activeModalWidget());
        if (dialog)
            action(dialog);
        else if (triesLeft > 0)
            WhenDialogOpens(std::move(action), triesLeft - 1);
        else
            ADD_FAILURE() << "the folder dialog did not open";
    });
}

} // namespace

// Each control is looked up by object name; its caption is checked only when one is given, while
// its tooltip is always compared, so an empty Hint means the control must have no tooltip.
TEST(SelectFolderDialog, EachBuildHasItsControlsCaptionsAndHints)
{
    struct TControl {
        const char *Name;
        QString Text;
        QString Hint;
    };
    const QString pixhaulPathHint = QStringLiteral("You can enter a full path to navigate there.");
    const QString scalewisePathHint = QStringLiteral(
        "Enter a full path to navigate there. If the path does not exist, it will be created.");
    const struct {
        const TBuild &Build;
        std::vector<TControl> Controls;
        bool AllowCreate;
        bool ListsHidden;
        int SplitterWidth;
        // A function because the expected buddy is a widget of the form under test: none for
        // Pixhaul's drive label, the drive box for Scalewise's.
        QWidget *(*DriveLabelBuddy)(TSelectDirForm &);
    } cases[] = {
        {PixhaulBuild,
         {
             {"DriveList", {}, QStringLiteral("Available drives")},
             {"Label1", QStringLiteral("Quick jump:"), {}},
             {"BitBtn1", QStringLiteral("Desktop"), QStringLiteral("Navigate to 'DESKTOP' folder")},
             {"BitBtn2", QStringLiteral("My Documents"),
              QStringLiteral("Navigate to 'MY DOCUMENTS' folder")},
             {"lblCurFolder", QStringLiteral("Cu&rrent path:"), {}},
             {"edtDirectory", {}, pixhaulPathHint},
             {"OKButton", QStringLiteral("OK"), QStringLiteral("Use selected folder")},
             {"CancelButton", QStringLiteral("Cancel"), {}},
             {"btnNetwork", QStringLiteral("Network"), {}},
             {"btnCreate", QStringLiteral("Create folder:"), QStringLiteral("Create new folder")},
             {"edtNewFolder", QStringLiteral("My new folder"),
              QStringLiteral("Name for the new folder to be created")},
         },
         false, true, 3, [](TSelectDirForm &) -> QWidget * { return nullptr; }},
        {ScalewiseBuild,
         {
             {"DriveList", {}, QStringLiteral("Available drives")},
             {"Label1", QStringLiteral("&Drives:"), {}},
             {"BitBtn1", QStringLiteral("Desktop"), QStringLiteral("Navigate to 'DESKTOP' folder")},
             {"BitBtn2", QStringLiteral("My Docs"), QStringLiteral("Navigate to 'MY DOCUMENTS' folder")},
             {"lblCurFolder", QStringLiteral("Cu&rrent path:"), {}},
             {"edtDirectory", {}, scalewisePathHint},
             {"OKButton", QStringLiteral("OK"), {}},
             {"CancelButton", QStringLiteral("Cancel"), {}},
             {"btnNetwork", QStringLiteral("Network"), {}},
             {"btnCreate", QStringLiteral("Create folder"), QStringLiteral("Create new folder")},
             {"edtNewFolder", QStringLiteral("New folder"), {}},
         },
         true, false, 4,
         [](TSelectDirForm &form) -> QWidget * { return form.DriveList; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Build.Name);
        const std::unique_ptr<TSelectDirForm> form = c.Build.Create();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Select folder"));
        for (const TControl &control : c.Controls) {
            SCOPED_TRACE(control.Name);
            const auto *widget = form->findChild<QWidget *>(QString::fromLatin1(control.Name));
            ASSERT_NE(widget, nullptr);
            // isNull rather than isEmpty: an entry written as {} skips the text check, while an
            // empty literal would still be compared.
            if (!control.Text.isNull()) {
                EXPECT_EQ(ControlText(widget), control.Text);
            }
            EXPECT_EQ(widget->toolTip(), control.Hint);
        }
        EXPECT_TRUE(form->OKButton->isDefault());
        // The network button exists on both builds but must stay hidden.
        EXPECT_TRUE(form->btnNetwork->isHidden()) << "no connect-network-drive dialog here";
        EXPECT_EQ(form->AllowCreate(), c.AllowCreate);
        EXPECT_FALSE(form->Prompt());
        EXPECT_EQ(form->lblCurFolder->buddy(), form->edtDirectory);
        EXPECT_EQ(form->Label1->buddy(), c.DriveLabelBuddy(*form));
        EXPECT_EQ(form->DirList->ShowHidden(), c.ListsHidden);
        EXPECT_EQ(form->Splitter->handleWidth(), c.SplitterWidth);
        EXPECT_EQ(form->Splitter->widget(0), form->DirList);
        EXPECT_EQ(form->Splitter->widget(1), form->FileList);
        // The current-path box shows the list's folder, all of it selected.
        EXPECT_EQ(form->edtDirectory->text(), form->DirList->DirectoryTrail());
        EXPECT_EQ(form->edtDirectory->selectedText(), form->edtDirectory->text());
        EXPECT_EQ(form->Directory(), Trail(QDir::currentPath())) << "opens on the process's folder";
    }
}

// Path and create rows are turned on first so they take part in the layout; tops are mapped into
// form coordinates so controls in different containers compare.
TEST(SelectFolderDialog, PixhaulHasThePathRowBelowTheListsAndScalewiseOnTop)
{
    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        form->SetAllowCreate(true);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const auto top = [&](const QWidget *widget) { return widget->mapTo(form.get(), QPoint()).y(); };
        const bool pathOnTop = build.Flavour == TProgramFlavour::Scalewise;
        EXPECT_EQ(top(form->edtDirectory) < top(form->DriveList), pathOnTop);
        EXPECT_EQ(top(form->edtDirectory) < top(form->DirList), pathOnTop);
        EXPECT_LT(top(form->DirList), top(form->btnCreate));
        EXPECT_LT(top(form->btnCreate), top(form->OKButton));
        // The folder list takes the room the file list leaves.
        EXPECT_GT(form->DirList->width(), form->FileList->width());
    }
}

TEST(SelectFolderDialog, AllowCreateShowsOrHidesThePathAndCreateRows)
{
    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        // Switching on, off and on again checks that showing works after hiding, not only from the
        // start.
        for (const bool allow : {true, false, true}) {
            form->SetAllowCreate(allow);
            EXPECT_EQ(form->AllowCreate(), allow);
            for (QWidget *control : {static_cast<QWidget *>(form->edtDirectory),
                                     static_cast<QWidget *>(form->lblCurFolder),
                                     static_cast<QWidget *>(form->btnCreate),
                                     static_cast<QWidget *>(form->edtNewFolder)}) {
                // isVisibleTo asks about visibility relative to the form, so the test needs no
                // shown window.
                EXPECT_EQ(control->isVisibleTo(form.get()), allow) << control->objectName().toStdString();
            }
            EXPECT_TRUE(form->OKButton->isVisibleTo(form.get()));
            EXPECT_TRUE(form->DirList->isVisibleTo(form.get()));
        }
    }
}

// The steps run in order on one form, each starting where the last left off. Empty text keeps the
// folder, ".." is resolved, a missing folder falls back to the process's folder, and a relative
// path is taken from the process's folder; every case ends in a trailing separator.
TEST(SelectFolderDialog, DirectoryMovesDriveBoxListAndPathBoxOrFallsBackToTheProcessFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"sub/deep"});
    const QString processFolder = QDir::currentPath();

    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        TMessageRecorder messages;
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        const struct {
            const char *Name;
            QString Value;
            QString Directory;
        } steps[] = {
            {"existing folder", base + QStringLiteral("/sub/deep"), base + QStringLiteral("/sub/deep/")},
            {"empty text changes nothing", QString(), base + QStringLiteral("/sub/deep/")},
            {"with trail and dots", base + QStringLiteral("/sub/deep/../"), base + QStringLiteral("/sub/")},
            {"missing folder", base + QStringLiteral("/none"), Trail(processFolder)},
            {"relative to the process's folder",
             QDir::current().relativeFilePath(base + QStringLiteral("/sub")), base + QStringLiteral("/sub/")},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.Name);
            form->SetDirectory(step.Value);
            EXPECT_EQ(form->Directory(), step.Directory);
            EXPECT_EQ(form->DirList->DirectoryTrail(), step.Directory);
            EXPECT_EQ(form->edtDirectory->text(), step.Directory);
            EXPECT_EQ(form->edtDirectory->selectedText(), step.Directory);
            // The drive box follows the root of the storage that holds the folder.
            EXPECT_EQ(form->DriveList->Drive(), QStorageInfo(step.Directory).rootPath());
        }
        // One recorder spans all steps, so not even the missing folder may produce a message.
        EXPECT_TRUE(messages.Messages().empty()) << "a folder the list cannot go to is no error";
    }
}

TEST(SelectFolderDialog, FileListShowsTheFilesOfTheCurrentFolderInGray)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    // Files go in the base folder and in "next"; the subfolders and ".hidden" must not appear in
    // the file list.
    MakeFolders(base, {"folder", "next"});
    for (const char *name : {"b.jpg", "A.png", ".hidden"})
        MakeFile(base + u'/' + QString::fromLatin1(name));
    MakeFile(base + QStringLiteral("/next/only.txt"));

    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        form->SetDirectory(base);
        const auto shown = [&] {
            QStringList names;
            for (int row = 0; row < form->FileList->count(); ++row)
                names.append(form->FileList->item(row)->text());
            return names;
        };
        EXPECT_EQ(shown(), QStringList({"A.png", "b.jpg"}));
        // Moving the folder list directly, without the dialog, also refills the file list.
        ASSERT_TRUE(form->DirList->SetDirectory(base + QStringLiteral("/next")));
        EXPECT_EQ(shown(), QStringList({"only.txt"}));
        const QPalette palette = form->FileList->palette();
        // The file list's normal text colour equals its disabled one, which is what makes the
        // files show gray.
        EXPECT_EQ(palette.color(QPalette::Text), palette.color(QPalette::Disabled, QPalette::Text));
    }
}

// Each case first puts the list back on "start", so the expected folder is either the typed
// existing folder or "start" unchanged. A trailing blank, a missing folder, a bare name and empty
// text all leave the list where it was.
TEST(SelectFolderDialog, PixhaulPathBoxMovesTheListToExistingFoldersOnly)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"start", "target"});
    const QString start = base + QStringLiteral("/start");
    const QString target = base + QStringLiteral("/target");

    TMessageRecorder messages;
    TQuarnSelectDir form;
    form.SetAllowCreate(true);
    const struct {
        const char *Name;
        QString Text;
        QString Directory;
    } cases[] = {
        {"existing folder", target, target},
        {"existing folder with trail", target + u'/', target},
        {"ending in a blank", target + u' ', start},
        {"missing folder", base + QStringLiteral("/missing"), start},
        {"bare name", QStringLiteral("target"), start},
        {"empty", QString(), start},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(form.DirList->SetDirectory(start));
        form.edtDirectory->setText(c.Text);
        EXPECT_EQ(form.DirList->Directory(), c.Directory);
    }
    // Typing a missing folder into Pixhaul's box creates nothing, unlike Scalewise's.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/missing"))) << "Pixhaul's box creates nothing";
    EXPECT_TRUE(messages.Messages().empty()) << "the path box never reports anything";

    // Typed character by character, the path moves the list at once and stays as typed.
    ASSERT_TRUE(form.DirList->SetDirectory(start));
    // Typed one key at a time, the text passes prefixes that do not exist; the list must still end
    // on the target and the text must not be rewritten along the way.
    form.edtDirectory->clear();
    QTest::keyClicks(form.edtDirectory, target);
    EXPECT_EQ(form.DirList->Directory(), target);
    EXPECT_EQ(form.edtDirectory->text(), target);
}

TEST(SelectFolderDialog, ScalewisePathBoxCreatesEachTypedLevelWhenCreationIsAllowed)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The trailing separator makes every typed character start or extend a level directly under
    // base.
    const QString base = temp.path() + u'/';

    TMessageRecorder messages;
    TSelectDirDlg form;
    // Creation is allowed on a fresh Scalewise dialog without being set.
    ASSERT_TRUE(form.AllowCreate());
    form.edtDirectory->setText(base);
    EXPECT_EQ(form.DirList->DirectoryTrail(), base);

    const QString word = QStringLiteral("Photos");
    for (qsizetype length = 1; length <= word.size(); ++length) {
        // Each keystroke is followed at once by checks that the prefix typed so far exists as a
        // folder and that the list is in it.
        QTest::keyClick(form.edtDirectory, word[length - 1].toLatin1());
        const QString typed = base + word.left(length);
        EXPECT_TRUE(QFileInfo(typed).isDir()) << typed.toStdString();
        EXPECT_EQ(form.DirList->Directory(), typed) << "the list follows each level";
        EXPECT_EQ(form.edtDirectory->text(), typed) << "the typed text stays as typed";
    }

    // A blank at the end of a level waits for the next character.
    QTest::keyClicks(form.edtDirectory, QStringLiteral("/My P"));
    // "My " with its trailing blank is never created; only "My" and then "My P" once the next
    // character arrives.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("Photos/My")).isDir());
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("Photos/My ")));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("Photos/My P")).isDir());
    EXPECT_EQ(form.DirList->Directory(), base + QStringLiteral("Photos/My P"));

    // Several levels at once are all created.
    form.edtDirectory->setText(base + QStringLiteral("one/two/three"));
    // Setting a multi-level path in one go creates every level down to "three".
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("one/two/three")).isDir());
    EXPECT_EQ(form.DirList->Directory(), base + QStringLiteral("one/two/three"));

    // A bare name is no path: nothing is made in the process's folder.
    const QString bareName = QStringLiteral("BareNameThatMustNotBeCreated");
    // A name without a path must neither be made in the process's folder nor move the list.
    form.edtDirectory->setText(bareName);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(bareName)));
    EXPECT_EQ(form.DirList->Directory(), base + QStringLiteral("one/two/three"));

    // Without AllowCreate the box only navigates.
    form.SetAllowCreate(false);
    // With creation off, a missing path is not made, while an existing one is still opened.
    form.edtDirectory->setText(base + QStringLiteral("other"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("other")));
    form.edtDirectory->setText(base + QStringLiteral("one"));
    EXPECT_EQ(form.DirList->Directory(), base + QStringLiteral("one"));
    EXPECT_TRUE(messages.Messages().empty());
}

// HOME and XDG_CONFIG_HOME are pointed at temporary folders for this test, so the desktop and
// documents locations resolve under the temporary home, where both folders exist.
TEST(SelectFolderDialog, JumpButtonsGoToTheDesktopAndDocumentsFolders)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString home = temp.path() + QStringLiteral("/home");
    MakeFolders(home, {"Desktop", "Documents"});
    MakeFolders(temp.path(), {"config"});
    const TScopedEnvironment homeVariable("HOME", QFile::encodeName(home));
    const TScopedEnvironment configVariable("XDG_CONFIG_HOME", QFile::encodeName(temp.path() + QStringLiteral("/config")));

    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        TMessageRecorder messages;
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form->Directory(), home + QStringLiteral("/Desktop/"));
        EXPECT_EQ(form->edtDirectory->text(), home + QStringLiteral("/Desktop/"));
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        EXPECT_EQ(form->Directory(), home + QStringLiteral("/Documents/"));
        EXPECT_TRUE(messages.Messages().empty());
    }

    // A desktop folder that does not exist is reported and the list stays.
    ASSERT_TRUE(QDir(home + QStringLiteral("/Desktop")).removeRecursively());
    // Only the Pixhaul dialog is checked here: one error message naming the missing desktop path,
    // with the list staying on the home folder.
    TMessageRecorder messages;
    TQuarnSelectDir form;
    form.SetDirectory(home);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.Directory(), home + u'/');
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Kind, MessageKind::Error);
    EXPECT_TRUE(messages.Messages()[0].Text.contains(home + QStringLiteral("/Desktop")));
}

// The flavour is set per build because the failure text depends on it. An existing subfolder
// counts as made and moved into, with no error; a 300-character name fails, leaves the list on
// base and reports one error.
TEST(SelectFolderDialog, CreateButtonMakesTheFolderAndMovesIntoItOrReportsTheFailure)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"existing"});
    const QString tooLong(300, u'n');

    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        const TScopedFlavour flavour(build.Flavour);
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        const struct {
            const char *Name;
            QString NewName;
            bool Moves;
        } cases[] = {
            {"new name", QString::fromLatin1(build.Name) + QStringLiteral(" made"), true},
            {"name of an existing subfolder", QStringLiteral("existing"), true},
            {"name too long for the file system", tooLong, false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            TMessageRecorder messages;
            form->SetDirectory(base);
            form->edtNewFolder->setText(c.NewName);
            QTest::mouseClick(form->btnCreate, Qt::LeftButton);
            const QString newPath = base + u'/' + c.NewName;
            if (c.Moves) {
                EXPECT_TRUE(QFileInfo(newPath).isDir());
                EXPECT_EQ(form->Directory(), newPath + u'/');
                EXPECT_EQ(form->edtDirectory->text(), newPath + u'/');
                EXPECT_TRUE(messages.Messages().empty());
                // The folder shows in the list of its parent.
                form->SetDirectory(base);
                // Searches the list's model from its first row for an exact match of the new name
                // and expects exactly one hit.
                EXPECT_TRUE(form->DirList->model()->match(form->DirList->model()->index(0, 0),
                                                          Qt::DisplayRole, c.NewName, 1,
                                                          Qt::MatchExactly).size() == 1);
            } else {
                EXPECT_EQ(form->Directory(), base + u'/');
                ASSERT_EQ(messages.Messages().size(), 1u);
                const auto &message = messages.Messages()[0];
                EXPECT_EQ(message.Kind, MessageKind::Error);
                // Pixhaul puts the path after a colon and then a line break; Scalewise puts the
                // line break first and the path after. startsWith leaves room for further text.
                const QString expected = build.Flavour == TProgramFlavour::Pixhaul
                    ? QStringLiteral("Cannot create folder: ") + newPath + QStringLiteral("\r\n")
                    : QStringLiteral("Cannot create directory!\r\n") + newPath;
                EXPECT_TRUE(message.Text.startsWith(expected)) << message.Text.toStdString();
            }
        }
    }
}

// The drive box is given three entries: the real root, a temporary folder that exists and one that
// does not.
TEST(SelectFolderDialog, DriveBoxMovesTheListOrReportsAnUnreadableDriveAndGoesBack)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"start", "volume/photos"});
    const QString realRoot = QStorageInfo(base).rootPath();

    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        TMessageRecorder messages;
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        // The temporary folders stand in for a mounted volume and one whose medium is gone.
        form->DriveList->SetVolumes({realRoot, base + QStringLiteral("/volume"),
                                     base + QStringLiteral("/gone")});
        form->SetDirectory(base + QStringLiteral("/start"));
        ASSERT_EQ(form->DriveList->Drive(), realRoot);

        const auto choose = [&](const QString &root) {
            // Selecting by index fires the drive box's change handling, as a user's pick would.
            const int index = form->DriveList->findText(root);
            ASSERT_GE(index, 0);
            form->DriveList->setCurrentIndex(index);
        };
        choose(base + QStringLiteral("/gone"));
        // The unreadable drive gives exactly this one error; the box goes back to the previous
        // drive and the list does not move.
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].Kind, MessageKind::Error);
        EXPECT_EQ(messages.Messages()[0].Text, QStringLiteral("Error: Could not access drive."));
        EXPECT_EQ(form->DriveList->Drive(), realRoot) << "the previous drive shows again";
        EXPECT_EQ(form->Directory(), base + QStringLiteral("/start/"));

        choose(base + QStringLiteral("/volume"));
        EXPECT_EQ(form->Directory(), base + QStringLiteral("/volume/"));
        EXPECT_EQ(form->DriveList->Drive(), base + QStringLiteral("/volume"));
        EXPECT_EQ(form->edtDirectory->text(), base + QStringLiteral("/volume/"));

        // Moving the list onto another volume moves the drive box with it.
        ASSERT_TRUE(form->DirList->SetDirectory(base + QStringLiteral("/start")));
        // The drive box follows the list back to the real root without a new message; the count
        // stays at the one from before.
        EXPECT_EQ(form->DriveList->Drive(), realRoot);
        EXPECT_EQ(messages.Messages().size(), 1u);
    }
}

// Each case gets its own folder named after build and case. The form is set to it first, and then
// the folder is removed when the case wants it missing, so OK sees a folder that has gone. The
// question is asked only when AllowCreate and Prompt are both on; a No answer keeps the dialog
// open.
TEST(SelectFolderDialog, OkAsksAboutAMissingFolderOnlyWithAllowCreateAndPrompt)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    const QString question = QStringLiteral("The specified directory does not exist. Create it?");
    const struct {
        const char *Name;
        bool AllowCreate;
        bool Prompt;
        bool FolderMissing;
        std::deque<bool> Answers;
        bool Asks;
        bool Accepts;
    } cases[] = {
        {"missing, answered No", true, true, true, {false}, true, false},
        {"missing, answered Yes", true, true, true, {true}, true, true},
        {"existing folder", true, true, false, {}, false, true},
        {"missing, no AllowCreate", false, true, true, {}, false, true},
        {"missing, no Prompt", true, false, true, {}, false, true},
    };
    for (const TBuild &build : Builds) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << build.Name << ": " << c.Name);
            const QString folder = base + u'/' + QString::fromLatin1(build.Name) + u'-'
                + QString::fromLatin1(c.Name);
            MakeFolder(folder);
            // Gives the queued answers to the questions in the order they are asked.
            TQuestionRecorder questions(c.Answers);
            const std::unique_ptr<TSelectDirForm> form = build.Create();
            form->SetAllowCreate(c.AllowCreate);
            form->SetPrompt(c.Prompt);
            form->SetDirectory(folder);
            ASSERT_EQ(form->Directory(), folder + u'/');
            if (c.FolderMissing) {
                ASSERT_TRUE(QDir().rmdir(folder));
            }

            // open() shows the dialog without blocking, so the click below runs in this test.
            form->open();
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
            QStringList asked;
            for (const TQuestionRecorder::TQuestion &q : questions.Questions())
                asked << q.Text;
            EXPECT_EQ(asked, c.Asks ? QStringList{question} : QStringList{});
            EXPECT_EQ(form->isVisible(), !c.Accepts);
            EXPECT_EQ(form->result(), c.Accepts ? QDialog::Accepted : QDialog::Rejected);
            // Even a Yes answer must not create the folder: making it is left to the caller.
            EXPECT_FALSE(QFileInfo::exists(folder) && c.FolderMissing) << "OK itself creates nothing";
        }
    }
}

TEST(SelectFolderDialog, KeysInTheFolderListOpenFoldersOrCloseTheDialog)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeFolder(temp.path() + QStringLiteral("/sub"));
    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        form->SetDirectory(temp.path());
        // open() keeps the dialog non-blocking while the keys are sent to the folder list.
        form->open();
        // Enter on a subfolder opens it; on the current folder it is the default button's.
        QTest::keyClick(form->DirList, Qt::Key_Down);
        // Down then Return must open "sub", the only subfolder; a second Return, now on the
        // current folder, goes to the default button and accepts.
        QTest::keyClick(form->DirList, Qt::Key_Return);
        EXPECT_EQ(form->Directory(), temp.path() + QStringLiteral("/sub/"));
        EXPECT_TRUE(form->isVisible());
        QTest::keyClick(form->DirList, Qt::Key_Return);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Accepted);

        form->open();
        // Escape in the list rejects the dialog.
        QTest::keyClick(form->DirList, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
}

TEST(SelectFolderDialog, CancelClosesWithCancel)
{
    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        form->open();
        QTest::mouseClick(form->CancelButton, Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
}

TEST(SelectFolderDialog, OpensCentredOnTheScreenAndFitsOnIt)
{
    for (const TBuild &build : Builds) {
        SCOPED_TRACE(build.Name);
        const std::unique_ptr<TSelectDirForm> form = build.Create();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // availableGeometry leaves out panels; frameGeometry includes the title bar, so the whole
        // window must fit inside.
        const QRect area = form->screen()->availableGeometry();
        const QRect placed = form->frameGeometry();
        EXPECT_TRUE(area.contains(placed)) << "the whole form, title bar included, is on the screen";
        // One pixel of slack on each axis leaves room for rounding when the sizes are odd.
        EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 1);
        EXPECT_LE(std::abs(placed.center().y() - area.center().y()), 1);
    }
}

// SelectAFolder blocks in a modal dialog, so each case queues its driver through WhenDialogOpens
// before the call. OK answers true with the dialog's folder and a trailing separator; Cancel,
// closing or a missing start folder answer false and give back the given folder with a separator
// added.
TEST(SelectAFolder, AnswersWithTheChosenFolderOnOkAndTheGivenFolderOnCancel)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"start/inner"});
    const QString start = base + QStringLiteral("/start");
    const QString missing = base + QStringLiteral("/missing");

    using TDriver = std::function<void(TSelectDirForm *)>;
    const TDriver clickOk = [](TSelectDirForm *dialog) {
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
    };
    const struct {
        const char *Name;
        QString Folder;
        TDriver Drive;
        bool Result;
        QString FolderAfter;
    } cases[] = {
        {"OK at once", start, clickOk, true, start + u'/'},
        {"OK after opening a subfolder", start + u'/',
         [](TSelectDirForm *dialog) {
             dialog->DirList->SetDirectory(dialog->DirList->DirectoryTrail() + QStringLiteral("inner"));
             QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
         },
         true, start + QStringLiteral("/inner/")},
        {"Cancel", start,
         [](TSelectDirForm *dialog) {
             dialog->DirList->SetDirectory(dialog->DirList->DirectoryTrail() + QStringLiteral("inner"));
             QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
         },
         false, start + u'/'},
        {"window closed", start, [](TSelectDirForm *dialog) { dialog->close(); }, false, start + u'/'},
        {"missing folder, Cancel", missing,
         [](TSelectDirForm *dialog) {
             EXPECT_EQ(dialog->Directory(), Trail(QDir::currentPath()));
             dialog->reject();
         },
         false, missing + u'/'},
    };
    const struct {
        TProgramFlavour Flavour;
        const char *Build;
    } flavours[] = {
        {TProgramFlavour::Pixhaul, "QuarnSelectDir"},
        {TProgramFlavour::Sortlane, "QuarnSelectDir"},
        {TProgramFlavour::Scalewise, "SelectDirDlg"},
    };
    for (const auto &flavour : flavours) {
        const TScopedFlavour scopedFlavour(flavour.Flavour);
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << flavour.Build << ": " << c.Name);
            // A guarded pointer turns null once the dialog is deleted, which shows that
            // SelectAFolder disposes of it before returning.
            QPointer<TSelectDirForm> opened;
            // Captures the loop's variables by reference; the action runs inside the SelectAFolder
            // call of the same iteration, while they still exist.
            WhenDialogOpens([&](TSelectDirForm *dialog) {
                opened = dialog;
                EXPECT_EQ(dialog->objectName(), QString::fromLatin1(flavour.Build));
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Browse for images"));
                c.Drive(dialog);
            });
            QString folder = c.Folder;
            EXPECT_EQ(SelectAFolder(QStringLiteral("Browse for images"), folder, 1), c.Result);
            EXPECT_EQ(folder, c.FolderAfter);
            EXPECT_TRUE(opened.isNull()) << "the dialog is gone after the call";
        }
    }
}

// Options 0 turns both on; each flag alone turns on only its own setting, and PerformCreate alone
// turns on neither. The path box is visible exactly when AllowCreate is on, and rejecting makes
// the call answer false.
TEST(SelectAFolder, OptionsSetAllowCreateAndPromptAndZeroMeansAll)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const struct {
        int Options;
        bool AllowCreate;
        bool Prompt;
    } cases[] = {
        {0, true, true},
        {SelectFolderOption::AllowCreate, true, false},
        {SelectFolderOption::PerformCreate, false, false},
        {SelectFolderOption::Prompt, false, true},
        {SelectFolderOption::AllowCreate | SelectFolderOption::Prompt, true, true},
    };
    for (const TBuild &build : Builds) {
        const TScopedFlavour flavour(build.Flavour);
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << build.Name << ", options " << c.Options);
            WhenDialogOpens([&](TSelectDirForm *dialog) {
                EXPECT_EQ(dialog->AllowCreate(), c.AllowCreate);
                EXPECT_EQ(dialog->Prompt(), c.Prompt);
                EXPECT_EQ(dialog->edtDirectory->isVisibleTo(dialog), c.AllowCreate);
                dialog->reject();
            });
            QString folder = temp.path();
            EXPECT_FALSE(SelectAFolder(QStringLiteral("Select output folder"), folder, c.Options));
        }
    }
}

// The chosen folder exists when the dialog opens, then its parent is removed while it is open. In
// the blocked case a file takes the parent's name, so the folder cannot be made again and the call
// answers false; otherwise it is recreated and the call answers true.
TEST(SelectAFolder, PerformCreateMakesTheMissingFolderOrAnswersFalse)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const struct {
        const char *Name;
        bool Blocked;
        bool Result;
    } cases[] = {
        {"folder removed while the dialog was open", false, true},
        {"a file where its parent should be", true, false},
    };
    for (const TBuild &build : Builds) {
        const TScopedFlavour flavour(build.Flavour);
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << build.Name << ": " << c.Name);
            const QString parent = temp.path() + u'/' + QString::fromLatin1(build.Name)
                + (c.Blocked ? QStringLiteral("-blocked") : QStringLiteral("-free"));
            const QString chosen = parent + QStringLiteral("/chosen/");
            MakeFolder(chosen);
            TMessageRecorder messages;
            WhenDialogOpens([&](TSelectDirForm *dialog) {
                EXPECT_EQ(dialog->Directory(), chosen);
                ASSERT_TRUE(QDir(parent).removeRecursively());
                if (c.Blocked) {
                    MakeFile(parent);
                }
                QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
            });
            QString folder = chosen;
            EXPECT_EQ(SelectAFolder(QStringLiteral("Select output folder"), folder,
                                    SelectFolderOption::PerformCreate),
                      c.Result);
            // The folder text itself is unchanged either way.
            EXPECT_EQ(folder, chosen);
            EXPECT_EQ(QFileInfo(chosen).isDir(), c.Result);
            // Pixhaul's build says why; Scalewise's only answers false.
            const bool told = c.Blocked && build.Flavour == TProgramFlavour::Pixhaul;
            // Exactly one error for Pixhaul when blocked, and none in every other case.
            ASSERT_EQ(messages.Messages().size(), told ? 1u : 0u);
            if (told) {
                EXPECT_EQ(messages.Messages()[0].Kind, MessageKind::Error);
                EXPECT_EQ(messages.Messages()[0].Text, QStringLiteral("Cannot create folder ") + chosen);
            }
            // Removes the blocking file; where parent is a folder this call does not remove it,
            // and the folder goes when the temporary directory does.
            QFile::remove(parent);
        }
    }
}
