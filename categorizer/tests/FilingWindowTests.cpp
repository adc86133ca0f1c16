// Filing, undo and the preview on the real window.

#include "ActionGuard.h"
#include "BasicRoutines.h"
#include "MessageRecorder.h"
#include "OrientedJpeg.h"
#include "PictureBox.h"
#include "ProgramFlavour.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "Questions.h"
#include "ScopedEnvironment.h"
#include "SortlaneFixtures.h"
#include "SortlaneRunFixture.h"
#include "SortlaneWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace sortlane;
using namespace sortlane::testing;

namespace {

// A later run with the categories Nature (Ctrl+3) and Animals (Ctrl+4), browsing a folder of
// three pictures. The settings, the trash and the home folder are the test's own, on the file
// system of the pictures.
class FilingWindowTest : public TSortlaneRunFixture {
protected:
    // The settings text is written before the window starts. The three pictures have distinct
    // sizes, so the info text and the preview show which one is selected.
    void SetUp() override
    {
        PrepareRun("[General]\nTotalCategories=2\n[Category0]\nCaption=Nature\nShortcut=Ctrl+3\n"
                   "[Category1]\nCaption=Animals\nShortcut=Ctrl+4\n");
        ASSERT_TRUE(WriteJpeg(Picture("a.jpg"), 60, 40));
        ASSERT_TRUE(WriteJpeg(Picture("b.jpg"), 50, 30));
        ASSERT_TRUE(WriteJpeg(Picture("c.jpg"), 40, 20));
    }

    // OpenWindow is passed either the given folder or the fixture's own Folder.
    void StartWindow(const QString &folder) { OpenWindow(folder); }
    void StartWindow() { OpenWindow(Folder); }

    // Keys go to the file list, where a person sorting has the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // The default modifier is Control, so File(Qt::Key_3) sends Ctrl+3.
        QTest::keyClick(Window->FileListBox, key, modifiers);
    }
    void File(Qt::Key categoryKey) { Press(categoryKey); }
    // Ctrl+Z is the undo shortcut.
    void Undo() { Press(Qt::Key_Z); }

    std::vector<QString> MessagesOf(quarn::MessageKind kind) const
    {
        // Keeps the recorded messages of one kind in the order they were recorded.
        std::vector<QString> found;
        for (const auto &message : Messages.Messages()) {
            if (message.Kind == kind)
                found.push_back(message.Text);
        }
        return found;
    }
};

// Every picture in these tests gets this warning, four spaces included, after its size in the info
// text.
const QString Warning = QStringLiteral("    THIS IMAGE IS SMALLER THAN THE THRESHOLD DEFINED BY YOU!");

} // namespace

TEST_F(FilingWindowTest, CtrlZTakesAMoveOrACopyBack)
{
    struct TCase {
        bool Copy;
        const char *Status; // after the undo, following the folder
    };
    // Here %1 is filled in with Folder, as the status is compared below.
    const TCase cases[] = {
        {false, "Undone: a.jpg moved back to %1/"},
        {true, "Undone: the copy of a.jpg in %1/Nature/ deleted"},
    };
    // The picture's bytes are kept so that the undo can be checked to bring back the same file.
    const QByteArray picture = ReadBytes(Picture("a.jpg"));
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Copy ? "copy" : "move");
        // Each case opens a fresh window and closes and drops it at the end, so the undo history
        // starts empty.
        StartWindow();
        (item.Copy ? Window->radCopy : Window->radMove)->setChecked(true);
        ASSERT_EQ(Selected(), QStringLiteral("a.jpg"));
        File(Qt::Key_3);
        ASSERT_TRUE(QFileInfo::exists(Picture("Nature/a.jpg")));
        // After a filing the selection moves on to the next picture.
        ASSERT_EQ(Selected(), QStringLiteral("b.jpg"));

        Undo();
        EXPECT_FALSE(QFileInfo::exists(Picture("Nature/a.jpg")));
        EXPECT_EQ(ReadBytes(Picture("a.jpg")), picture);
        EXPECT_EQ(Window->StatusText(), QString::fromUtf8(item.Status).arg(Folder));
        // After the undo the picture is selected again and its preview is reloaded at 60x40.
        EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
        EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 60x40") + Warning);
        EXPECT_EQ(Window->Img->Picture().size(), QSize(60, 40));
        // Neither the filing nor the undo may raise a message.
        EXPECT_TRUE(Messages.Messages().empty());
        Window->close();
        Window.reset();
    }
}

TEST_F(FilingWindowTest, RepeatedUndoGoesBackNewestFirstAndBrowsesToThePicture)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(WriteJpeg(elsewhere.filePath(QStringLiteral("x.jpg")), 30, 30));
    StartWindow();
    File(Qt::Key_3);
    File(Qt::Key_4);
    ASSERT_TRUE(QFileInfo::exists(Picture("Nature/a.jpg")));
    ASSERT_TRUE(QFileInfo::exists(Picture("Animals/b.jpg")));
    // The list is moved to another folder so that the undo has to browse back to the pictures'
    // folder.
    Window->Directory->SetDirectory(QDir(elsewhere.path()).canonicalPath());
    ASSERT_EQ(Selected(), QStringLiteral("x.jpg"));

    // The newest filing, b into Animals, is undone first, while a stays in Nature.
    Undo();
    EXPECT_TRUE(QFileInfo::exists(Picture("b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(Picture("Nature/a.jpg")));
    EXPECT_EQ(Window->FileListBox->Directory(), Folder);
    EXPECT_EQ(Selected(), QStringLiteral("b.jpg"));
    // The status names the folder with a trailing slash.
    EXPECT_EQ(Window->StatusText(), QStringLiteral("Undone: b.jpg moved back to ") + Folder + u'/');

    Undo();
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
    // After the second undo, all three pictures are listed again.
    EXPECT_EQ(Window->FileListBox->Items(),
              (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));

    Undo();
    // A third Ctrl+Z finds nothing to undo and leaves the selection on a.jpg.
    EXPECT_EQ(Window->StatusText(), QStringLiteral("Nothing to undo."));
    EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(FilingWindowTest, UndoRestsWhileTheWindowsActionRuns)
{
    StartWindow();
    File(Qt::Key_3);
    ASSERT_TRUE(QFileInfo::exists(Picture("Nature/a.jpg")));
    {
        // The small-picture scan runs so, moving files of the folder itself.
        const quarn::TRunningAction running(Window->Actions());
        // While it runs, Undo is disabled, and Ctrl+Z leaves the filed picture where it is.
        EXPECT_FALSE(Window->actUndo->isEnabled());
        Undo();
        EXPECT_TRUE(QFileInfo::exists(Picture("Nature/a.jpg")));
    }
    // Once the guard is gone, Undo is enabled again and works.
    EXPECT_TRUE(Window->actUndo->isEnabled());
    Undo();
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Picture("Nature/a.jpg")));
}

TEST_F(FilingWindowTest, UndoIsRefusedWhereItWouldReplaceAFile)
{
    struct TCase {
        const char *Name;
        bool OlderFiledFile; // "Nature/a.jpg" is there before the filing
        bool Newcomer;       // a new "a.jpg" takes the picture's place after the filing
        const char *Reason;
    };
    const TCase cases[] = {
        {"replaced under Overwrite", true, false,
         "The filing replaced a file of the same name, which stays in the trash."},
        {"former place taken", false, true, "Another file of that name is at the picture's former place."},
    };
    const QByteArray picture = ReadBytes(Picture("a.jpg"));
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        // Each case starts without Nature and without a trash, with the original picture back in
        // place.
        ASSERT_TRUE(QDir(Picture("Nature")).removeRecursively());
        ASSERT_TRUE(QDir(Root + QStringLiteral("/data")).removeRecursively());
        ASSERT_TRUE(WriteBytes(Picture("a.jpg"), picture));
        if (item.OlderFiledFile) {
            ASSERT_TRUE(QDir().mkpath(Picture("Nature")));
            ASSERT_TRUE(WriteBytes(Picture("Nature/a.jpg"), "older file"));
        }
        StartWindow();
        // Overwrite is expected to be on when a window opens.
        ASSERT_TRUE(Window->chkOverwrite->isChecked());
        File(Qt::Key_3);
        ASSERT_EQ(ReadBytes(Picture("Nature/a.jpg")), picture);
        if (item.OlderFiledFile) {
            // The older file is in the trash under its own name.
            EXPECT_EQ(ReadBytes(TrashFiles() + QStringLiteral("a.jpg")), QByteArray("older file"));
        }
        if (item.Newcomer) {
            ASSERT_TRUE(WriteBytes(Picture("a.jpg"), "newcomer"));
        }

        Undo();
        const std::vector<QString> warnings = MessagesOf(quarn::MessageKind::Warning);
        // The refusal is shown as exactly one warning message.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], QStringLiteral("Cannot undo the filing!\r\n") + Picture("Nature/a.jpg")
                                   + QStringLiteral("\r\n") + QString::fromUtf8(item.Reason));
        EXPECT_EQ(ReadBytes(Picture("Nature/a.jpg")), picture);
        // In the replaced case the picture stays filed, so its former place is empty; otherwise
        // the newcomer is kept.
        EXPECT_EQ(ReadBytes(Picture("a.jpg")), item.Newcomer ? QByteArray("newcomer") : QByteArray());
        if (item.OlderFiledFile) {
            EXPECT_EQ(ReadBytes(TrashFiles() + QStringLiteral("a.jpg")), QByteArray("older file"));
        }
        Window->close();
        Window.reset();
    }
}

TEST_F(FilingWindowTest, AFailedFilingSaysWhy)
{
    struct TCase {
        const char *Name;
        bool Copy;
        bool Overwrite;
        bool TrashUnusable;
        const char *Warning;
    };
    const TCase cases[] = {
        {"move without overwrite", false, false, false,
         "Cannot move file!\r\n%1/a.jpg\r\nA file of that name exists in the target folder."},
        {"copy without overwrite", true, false, false,
         "Cannot copy file!\r\n%1/a.jpg\r\nA file of that name exists in the target folder."},
        {"no trash to keep the older file", false, true, true,
         "Cannot move file!\r\n%1/a.jpg\r\nA file of that name exists in the target folder and could not be moved "
         "to the trash, so it was kept."},
    };
    ASSERT_TRUE(QDir().mkpath(Picture("Nature")));
    ASSERT_TRUE(WriteBytes(Picture("Nature/a.jpg"), "older file"));
    // The blocker is a regular file, so a data folder below it cannot be made.
    ASSERT_TRUE(WriteBytes(Root + QStringLiteral("/blocker"), "a file"));
    const QByteArray picture = ReadBytes(Picture("a.jpg"));
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        // The trash cannot be made below a plain file.
        const quarn::testing::TScopedEnvironment data(
            "XDG_DATA_HOME", (Root + (item.TrashUnusable ? QStringLiteral("/blocker/data") : QStringLiteral("/data"))).toLocal8Bit());
        StartWindow();
        (item.Copy ? Window->radCopy : Window->radMove)->setChecked(true);
        // The Overwrite box is set for each row, on top of the chosen radio button.
        Window->chkOverwrite->setChecked(item.Overwrite);
        File(Qt::Key_3);
        const std::vector<QString> warnings = MessagesOf(quarn::MessageKind::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        // The heading follows the operation, and the path given is the source picture, not the
        // target.
        EXPECT_EQ(warnings[0], QString::fromUtf8(item.Warning).arg(Folder));
        EXPECT_EQ(ReadBytes(Picture("Nature/a.jpg")), QByteArray("older file"));
        EXPECT_EQ(ReadBytes(Picture("a.jpg")), picture);
        // A failed filing leaves the selection on the picture.
        EXPECT_EQ(Selected(), QStringLiteral("a.jpg"));
        // Nothing was filed, so there is nothing to undo.
        Undo();
        EXPECT_EQ(Window->StatusText(), QStringLiteral("Nothing to undo."));
        Window->close();
        Window.reset();
    }
}

TEST_F(FilingWindowTest, ARotatedPhotoIsShownUprightWithItsStoredSize)
{
    QTemporaryDir only;
    ASSERT_TRUE(only.isValid());
    const QString folder = QDir(only.path()).canonicalPath();
    // OrientedJpeg gives a JPEG whose stored size is 64x32 and which carries an orientation.
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/turned.jpg"), OrientedJpeg(64, 32, 6)));
    StartWindow(folder);
    ASSERT_EQ(Selected(), QStringLiteral("turned.jpg"));
    // The info text gives the stored size, not the size as shown.
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 64x32") + Warning);
    const QImage shown = Window->Img->Picture();
    // The preview has width and height swapped, which means it is shown upright.
    ASSERT_EQ(shown.size(), QSize(32, 64));
    // A quarter turn clockwise: the stored bottom left is seen at the top left.
    EXPECT_EQ(QuarterAt(shown, 0), 2);
    EXPECT_EQ(QuarterAt(shown, 1), 0);
}

TEST_F(FilingWindowTest, APictureThatFailsToLoadClearsThePreviewAndIsNamed)
{
    // b.jpg's content is replaced with bytes that the test expects to fail to load.
    ASSERT_TRUE(WriteBytes(Picture("b.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 16)));
    StartWindow();
    // The first picture, a.jpg, is shown at its full 60x40.
    ASSERT_EQ(Window->Img->Picture().size(), QSize(60, 40));

    // PageDown without modifiers moves the selection to the next picture.
    QTest::keyClick(Window->FileListBox, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(Selected(), QStringLiteral("b.jpg"));
    // The preview is cleared instead of keeping a.jpg's image.
    EXPECT_TRUE(Window->Img->Picture().isNull()) << "the picture shown before is gone";
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Cannot load b.jpg"));
    const std::vector<QString> errors = MessagesOf(quarn::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Only the heading and the path are checked; the reason that follows them is not.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot load picture!\r\n") + Picture("b.jpg") + QStringLiteral("\r\n")))
        << errors[0].toStdString();

    // The next picture shows as usual.
    QTest::keyClick(Window->FileListBox, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(Selected(), QStringLiteral("c.jpg"));
    EXPECT_EQ(Window->Img->Picture().size(), QSize(40, 20));
    EXPECT_EQ(Window->InfoText(), QStringLiteral("Size: 40x20") + Warning);
}

int main(int argc, char **argv)
{
    // The program flavour is set before the application object is made and before any test opens a
    // window.
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
