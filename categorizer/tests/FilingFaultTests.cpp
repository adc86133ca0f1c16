// Filing when the disk, the folders or other programs do not play along: a category folder that
// fills up, one that cannot take the file, one on another file system, a folder changed by
// another program while the window shows it, and a copy killed half-way.
//
// Every case here holds for root as well: the faults are made with a file-size limit, names taken
// by folders and files, another file system and signals, none of which root is exempt from.

#include "BasicRoutines.h"
#include "Filing.h"
#include "FileUtilities.h"
#include "MessageRecorder.h"
#include "PictureBox.h"
#include "ProgramFlavour.h"
#include "QuarnFileList.h"
#include "Questions.h"
#include "ScopedEnvironment.h"
#include "SortlaneFixtures.h"
#include "SortlaneRunFixture.h"
#include "SortlaneWindow.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sortlane;
using namespace sortlane::testing;
using quarn::TFileOutcome;

namespace {

// Bytes that do not compress and repeat nowhere, so a truncated or shifted copy shows.
QByteArray NoiseBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Everything in `folder`, hidden names included.
QStringList EntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool IsCopyTemporary(const QString &name)
{
    return name.startsWith(QStringLiteral(".copying-"));
}

// Runs `work` in a forked child and hands back the number it returned, or nothing when the child
// did not end normally. Only plain file work runs in the child: it ends with _exit, so nothing of
// the parent's Qt state is torn down twice.
template <typename Work> std::optional<int> RunInChild(Work work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
        ::_exit(work());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

// How many bytes the process `child` has written to the file it holds open in `folder`, named or
// not (an unnamed temporary file shows as "<folder>#<number> (deleted)"); -1 while it holds none.
qint64 SizeBeingWritten(pid_t child, const QString &folder)
{
    const QByteArray descriptors = "/proc/" + QByteArray::number(child) + "/fd/";
    const QByteArray prefix = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(descriptors.constData()), ::closedir);
    if (!listing)
        return -1;
    while (const dirent *entry = ::readdir(listing.get())) {
        const QByteArray link = descriptors + entry->d_name;
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        struct stat info {};
        if (length > 0 && QByteArray(target, length).startsWith(prefix) && ::stat(link.constData(), &info) == 0
            && S_ISREG(info.st_mode))
            return info.st_size;
    }
    return -1;
}

// A picture folder "pics" with the category folder "Nature", and a trash of the test's own.
class FilingFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        Root = QDir(FRoot.path()).canonicalPath();
        ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/home")));
        ASSERT_TRUE(QDir().mkpath(Category()));
    }

    QString Picture(const char *name) const { return Root + QStringLiteral("/pics/") + QString::fromUtf8(name); }
    QString Category() const { return Root + QStringLiteral("/pics/Nature/"); }

    QTemporaryDir FRoot;
    QString Root;
    quarn::testing::TScopedEnvironment FHome{"HOME", (FRoot.path() + QStringLiteral("/home")).toLocal8Bit()};
    quarn::testing::TScopedEnvironment FData{"XDG_DATA_HOME", (FRoot.path() + QStringLiteral("/data")).toLocal8Bit()};
};

} // namespace

// A category folder that cannot take the whole file: the file-size limit makes every write past
// it fail as a full disk does, in a child so that the limit binds nothing else.
TEST_F(FilingFaultTest, ACopyOntoAFullFolderFailsAndLeavesNothingBehind)
{
    struct TCase {
        const char *Name;
        qint64 PictureBytes;
        qint64 Limit;
        TFileOutcome Outcome;
    };
    constexpr qint64 KiB = 1024;
    const TCase cases[] = {
        {"fits below the limit", 48 * KiB, 64 * KiB, TFileOutcome::Done},
        {"one byte over", 64 * KiB + 1, 64 * KiB, TFileOutcome::Failed},
        {"larger than a copy chunk", 3 * 1024 * KiB, 64 * KiB, TFileOutcome::Failed},
        {"nothing can be written", 10 * KiB, 0, TFileOutcome::Failed},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        ASSERT_TRUE(QDir(Category()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Category()));
        ASSERT_TRUE(WriteBytes(Picture("big.jpg"), NoiseBytes(item.PictureBytes, 17)));
        const QByteArray before = Sha256Of(Picture("big.jpg"));

        const std::optional<int> outcome = RunInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(item.Limit), static_cast<rlim_t>(item.Limit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 255;
            return static_cast<int>(FilePicture(Picture("big.jpg"), Category(), TFilingOperation::Copy, false).FileOutcome);
        });
        ASSERT_TRUE(outcome.has_value());
        ASSERT_NE(*outcome, 255) << "the file-size limit could not be set";
        EXPECT_EQ(static_cast<TFileOutcome>(*outcome), item.Outcome);
        EXPECT_EQ(Sha256Of(Picture("big.jpg")), before) << "the picture is untouched";
        if (item.Outcome == TFileOutcome::Done) {
            EXPECT_EQ(EntriesOf(Category()), QStringList{QStringLiteral("big.jpg")});
            EXPECT_EQ(Sha256Of(Category() + QStringLiteral("big.jpg")), before);
        } else {
            EXPECT_EQ(EntriesOf(Category()), QStringList()) << "neither the final name nor a temporary file";
            EXPECT_FALSE(quarn::FileOutcomeText(static_cast<TFileOutcome>(*outcome)).isEmpty());
        }
    }
}

// Folders no permission bit protects from root: the picture's name in the category taken by a
// folder, and a "category folder" that is a plain file.
TEST_F(FilingFaultTest, ACategoryFolderThatCannotTakeThePictureKeepsEverything)
{
    struct TCase {
        const char *Name;
        TFilingOperation Operation;
        bool Overwrite;
        bool CategoryIsAFile; // otherwise "Nature/a.jpg" is a folder
        TFileOutcome Outcome;
        const char *Text;
    };
    constexpr auto Move = TFilingOperation::Move;
    constexpr auto Copy = TFilingOperation::Copy;
    const char *taken = "A file of that name exists in the target folder.";
    const char *noFolder = "The target folder does not exist.";
    const TCase cases[] = {
        {"move onto a folder of the name", Move, false, false, TFileOutcome::TargetExists, taken},
        {"copy onto a folder of the name", Copy, false, false, TFileOutcome::TargetExists, taken},
        {"move onto a folder of the name, overwrite", Move, true, false, TFileOutcome::TargetExists, taken},
        {"copy onto a folder of the name, overwrite", Copy, true, false, TFileOutcome::TargetExists, taken},
        {"move into a file", Move, false, true, TFileOutcome::NoFolder, noFolder},
        {"copy into a file", Copy, true, true, TFileOutcome::NoFolder, noFolder},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        ASSERT_TRUE(QDir(Category()).removeRecursively());
        QFile::remove(Root + QStringLiteral("/pics/Nature"));
        ASSERT_TRUE(WriteJpeg(Picture("a.jpg"), 30, 20));
        const QByteArray before = Sha256Of(Picture("a.jpg"));
        if (item.CategoryIsAFile) {
            ASSERT_TRUE(WriteBytes(Root + QStringLiteral("/pics/Nature"), "not a folder"));
        } else {
            ASSERT_TRUE(QDir().mkpath(Category() + QStringLiteral("a.jpg")));
            ASSERT_TRUE(WriteBytes(Category() + QStringLiteral("a.jpg/inside.txt"), "kept"));
        }

        const TFilingResult result = FilePicture(Picture("a.jpg"), Category(), item.Operation, item.Overwrite);
        EXPECT_EQ(result.Outcome, TFilingOutcome::Failed);
        EXPECT_EQ(result.FileOutcome, item.Outcome);
        EXPECT_EQ(FilingFailureText(result), QString::fromUtf8(item.Text));
        EXPECT_EQ(Sha256Of(Picture("a.jpg")), before) << "the picture stays";
        if (item.CategoryIsAFile) {
            EXPECT_EQ(ReadBytes(Root + QStringLiteral("/pics/Nature")), QByteArray("not a folder"));
        } else {
            EXPECT_TRUE(QFileInfo(Category() + QStringLiteral("a.jpg")).isDir());
            EXPECT_EQ(ReadBytes(Category() + QStringLiteral("a.jpg/inside.txt")), QByteArray("kept"));
            EXPECT_EQ(EntriesOf(Category()), QStringList{QStringLiteral("a.jpg")}) << "no temporary file left";
        }
        EXPECT_TRUE(EntriesOf(Root + QStringLiteral("/data/Trash/files")).isEmpty()) << "nothing was trashed";
    }
}

// /dev/shm is a memory file system; where the temporary folder lies on another one, a rename
// between them is refused by the kernel.
TEST_F(FilingFaultTest, ACategoryOnAnotherFileSystemRefusesAMoveAndTakesACopy)
{
    struct stat temporary {};
    struct stat shared {};
    if (::stat(QFile::encodeName(Root).constData(), &temporary) != 0
        || ::stat("/dev/shm", &shared) != 0 || !S_ISDIR(shared.st_mode))
        GTEST_SKIP() << "no /dev/shm folder to hold the category";
    if (temporary.st_dev == shared.st_dev)
        GTEST_SKIP() << "/dev/shm is on the file system of the temporary folder";
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/sortlane-category-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    const QString category = quarn::Trail(elsewhere.path());
    ASSERT_TRUE(WriteJpeg(Picture("a.jpg"), 30, 20));
    const QByteArray before = Sha256Of(Picture("a.jpg"));

    struct TCase {
        TFilingOperation Operation;
        TFilingOutcome Outcome;
        TFileOutcome FileOutcome;
    };
    const TCase cases[] = {
        {TFilingOperation::Move, TFilingOutcome::Failed, TFileOutcome::OtherFileSystem},
        {TFilingOperation::Copy, TFilingOutcome::Done, TFileOutcome::Done},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Operation == TFilingOperation::Move ? "move" : "copy");
        const TFilingResult result = FilePicture(Picture("a.jpg"), category, item.Operation, false);
        EXPECT_EQ(result.Outcome, item.Outcome);
        EXPECT_EQ(result.FileOutcome, item.FileOutcome);
        EXPECT_EQ(FilingFailureText(result), quarn::FileOutcomeText(item.FileOutcome));
        EXPECT_EQ(Sha256Of(Picture("a.jpg")), before) << "the picture stays where it was";
        const QStringList expected = result.Succeeded() ? QStringList{QStringLiteral("a.jpg")} : QStringList();
        EXPECT_EQ(EntriesOf(category), expected);
        if (result.Succeeded()) {
            EXPECT_EQ(Sha256Of(category + QStringLiteral("a.jpg")), before);
        }
    }
    EXPECT_EQ(quarn::FileOutcomeText(TFileOutcome::OtherFileSystem),
              QStringLiteral("The target folder is on another file system."));
}

// A copy killed half-way leaves at most its hidden temporary file: never a truncated file under
// the final name, never a changed picture, and nothing that stops the copy made afterwards.
TEST_F(FilingFaultTest, ACopyKilledHalfWayLeavesNoFileUnderTheFinalName)
{
    constexpr qint64 PictureBytes = 200LL * 1024 * 1024;
    ASSERT_TRUE(WriteBytes(Picture("large.jpg"), NoiseBytes(PictureBytes, 99)));
    const QByteArray before = Sha256Of(Picture("large.jpg"));
    const QString filed = Category() + QStringLiteral("large.jpg");

    // The copy's temporary file may have no name until it is complete (an unnamed file of the
    // folder's file system), so the child's open files tell how far it got. The child is killed
    // once that file holds part of the picture; should the copy win the race and finish first,
    // the attempt proves nothing, the result must be whole, and another attempt is made.
    bool killedHalfWay = false;
    qint64 copiedAtKill = -1;
    int attempts = 0;
    for (; attempts < 5 && !killedHalfWay; ++attempts) {
        for (const QString &name : EntriesOf(Category()))
            ASSERT_TRUE(QFile::remove(Category() + name));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The lowest priority gives the watching parent the processor first.
            [[maybe_unused]] const int niceness = ::nice(19);
            const TFileOutcome outcome = quarn::CopyFileTo(Picture("large.jpg"), Category(), false);
            ::_exit(outcome == TFileOutcome::Done ? 0 : 1);
        }
        const QDeadlineTimer deadline(30000);
        copiedAtKill = -1;
        while (copiedAtKill <= 0 && !deadline.hasExpired()) {
            copiedAtKill = SizeBeingWritten(child, Category());
            if (copiedAtKill >= PictureBytes)
                break;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        killedHalfWay = WIFSIGNALED(status) && copiedAtKill > 0 && copiedAtKill < PictureBytes
            && !QFileInfo::exists(filed);
        if (!killedHalfWay && QFileInfo::exists(filed)) {
            EXPECT_EQ(Sha256Of(filed), before) << "a copy that finished before the kill is whole";
        }
    }
    ASSERT_TRUE(killedHalfWay) << "every copy ended before it could be killed";
    RecordProperty("attempts", attempts);
    RecordProperty("copied_at_kill", QString::number(copiedAtKill).toStdString());
    EXPECT_FALSE(QFileInfo::exists(filed)) << "no file under the final name";
    EXPECT_EQ(Sha256Of(Picture("large.jpg")), before) << "the picture is intact";
    const QStringList left = EntriesOf(Category());
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), IsCopyTemporary)) << "at most a hidden temporary file";

    // The same picture is copied afterwards as if nothing had happened.
    EXPECT_EQ(quarn::CopyFileTo(Picture("large.jpg"), Category(), false), TFileOutcome::Done);
    EXPECT_EQ(Sha256Of(filed), before);
    EXPECT_EQ(Sha256Of(Picture("large.jpg")), before);
}

namespace {

// The real window browsing "pics" with a.jpg ... e.jpg (each of its own size, so the preview
// tells them apart) and the category Nature (Ctrl+3), while the test plays the other program.
class FolderChangedTest : public TSortlaneRunFixture {
protected:
    void SetUp() override
    {
        PrepareRun("[General]\nTotalCategories=1\n[Category0]\nCaption=Nature\nShortcut=Ctrl+3\n");
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
            ASSERT_TRUE(WriteJpeg(Picture(name), WidthOf(name), 20));
    }

    // a.jpg is 41 pixels wide, b.jpg 42 and so on.
    static int WidthOf(const QString &name) { return 41 + (name.at(0).unicode() - u'a'); }

    void StartWindow(bool copy)
    {
        OpenWindow(Folder);
        (copy ? Window->radCopy : Window->radMove)->setChecked(true);
        Messages.Clear();
    }

    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(Window->FileListBox, key, modifiers);
    }
    void FileIntoNature() { Press(Qt::Key_3, Qt::ControlModifier); }
    void Next() { Press(Qt::Key_PageDown, Qt::NoModifier); }
    void Previous() { Press(Qt::Key_PageUp, Qt::NoModifier); }

    QStringList Listed() const { return Window->FileListBox->Items(); }

    // The preview shows the selected picture, by its size.
    void ExpectShown(const QString &name) const
    {
        EXPECT_EQ(Selected(), name);
        EXPECT_EQ(Window->Browse().CurrentName(), name);
        EXPECT_EQ(Window->Img->Picture().size(), QSize(WidthOf(name), 20)) << "the preview shows " << name.toStdString();
    }

    bool SaidSomethingOf(const QString &text) const
    {
        return std::any_of(Messages.Messages().begin(), Messages.Messages().end(),
                           [&](const auto &message) { return message.Text.contains(text); });
    }
};

const char *ModeName(bool copy)
{
    return copy ? "copy" : "move";
}

} // namespace

// The shown picture is removed by another program; a filing reports it, and the list and the
// preview go on with the picture after it.
TEST_F(FolderChangedTest, FilingAPictureRemovedMeanwhileSaysSoAndGoesOn)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(ModeName(copy));
        StartWindow(copy);
        ASSERT_TRUE(Window->Browse().CurrentName() == QStringLiteral("a.jpg"));
        const QByteArray a = ReadBytes(Picture("a.jpg"));
        ASSERT_TRUE(QFile::remove(Picture("a.jpg")));

        FileIntoNature();
        EXPECT_TRUE(SaidSomethingOf((copy ? QStringLiteral("Cannot copy file!\r\n") : QStringLiteral("Cannot move file!\r\n"))
                                    + Picture("a.jpg") + QStringLiteral("\r\nThe file does not exist any more.")));
        EXPECT_FALSE(QFileInfo::exists(Picture("Nature/a.jpg")));
        EXPECT_EQ(Listed(), (QStringList{"b.jpg", "c.jpg", "d.jpg", "e.jpg"})) << "the list follows the folder";
        ExpectShown(QStringLiteral("b.jpg"));

        // Filing goes on as usual.
        FileIntoNature();
        EXPECT_TRUE(QFileInfo::exists(Picture("Nature/b.jpg")));
        ExpectShown(QStringLiteral("c.jpg"));
        EXPECT_EQ(QFileInfo::exists(Picture("b.jpg")), copy);

        Window->close();
        Window.reset();
        ASSERT_TRUE(WriteBytes(Picture("a.jpg"), a));
        ASSERT_TRUE(QDir(Picture("Nature")).removeRecursively() || !QFileInfo::exists(Picture("Nature")));
        if (!copy) {
            ASSERT_TRUE(WriteJpeg(Picture("b.jpg"), WidthOf(QStringLiteral("b.jpg")), 20));
        }
    }
}

// Pictures removed, added and renamed around the shown one: after a filing the next picture shown
// is the one that follows the filed picture in the folder as it is now, whatever shifted before it.
TEST_F(FolderChangedTest, AfterAFilingTheNextPictureIsTheOneThatFollowsItNow)
{
    struct TCase {
        const char *Name;
        bool Copy;
        std::function<bool()> OtherProgram;
        QStringList Listed; // after the filing of c.jpg
        const char *Shown;
    };
    const auto removeA = [this] { return QFile::remove(Picture("a.jpg")); };
    const auto addBeforeAndAfter = [this] {
        return WriteJpeg(Picture("0.jpg"), 30, 20) && WriteJpeg(Picture("cc.jpg"), 30, 20);
    };
    const auto renameD = [this] { return QFile::rename(Picture("d.jpg"), Picture("0d.jpg")); };
    const TCase cases[] = {
        {"one before removed, move", false, removeA, {"b.jpg", "d.jpg", "e.jpg"}, "d.jpg"},
        {"one before removed, copy", true, removeA, {"b.jpg", "c.jpg", "d.jpg", "e.jpg"}, "d.jpg"},
        {"added before and after, move", false, addBeforeAndAfter, {"0.jpg", "a.jpg", "b.jpg", "cc.jpg", "d.jpg", "e.jpg"}, "cc.jpg"},
        {"added before and after, copy", true, addBeforeAndAfter,
         {"0.jpg", "a.jpg", "b.jpg", "c.jpg", "cc.jpg", "d.jpg", "e.jpg"}, "cc.jpg"},
        {"the next one renamed to the front, move", false, renameD, {"0d.jpg", "a.jpg", "b.jpg", "e.jpg"}, "e.jpg"},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        ASSERT_TRUE(FRoot.isValid());
        StartWindow(item.Copy);
        Next();
        Next();
        ExpectShown(QStringLiteral("c.jpg"));
        ASSERT_TRUE(item.OtherProgram());

        FileIntoNature();
        EXPECT_TRUE(QFileInfo::exists(Picture("Nature/c.jpg")));
        EXPECT_EQ(Listed(), item.Listed);
        EXPECT_EQ(Selected(), QString::fromUtf8(item.Shown));
        EXPECT_EQ(Window->Browse().CurrentName(), QString::fromUtf8(item.Shown));
        EXPECT_FALSE(Window->Img->Picture().isNull());
        EXPECT_TRUE(Messages.Messages().empty());

        Window->close();
        Window.reset();
        for (const QString &name : QDir(Folder).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(Picture(name)));
        ASSERT_TRUE(QDir(Picture("Nature")).removeRecursively());
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
            ASSERT_TRUE(WriteJpeg(Picture(name), WidthOf(QString::fromUtf8(name)), 20));
    }
}

// Stepping onto a picture another program removed: it is named, the picture before is not left
// on screen under its name, and the list and the preview go on with the picture now in its place.
TEST_F(FolderChangedTest, SteppingOntoARemovedPictureReportsItAndShowsTheOneInItsPlace)
{
    StartWindow(false);
    ASSERT_TRUE(QFile::remove(Picture("b.jpg")));
    ASSERT_TRUE(QFile::rename(Picture("c.jpg"), Picture("cc.jpg")));

    Next();
    EXPECT_TRUE(SaidSomethingOf(Picture("b.jpg"))) << "the missing picture is named";
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "cc.jpg", "d.jpg", "e.jpg"}));
    EXPECT_EQ(Selected(), QStringLiteral("cc.jpg"));
    EXPECT_EQ(Window->Img->Picture().size(), QSize(WidthOf(QStringLiteral("c.jpg")), 20));

    Next();
    ExpectShown(QStringLiteral("d.jpg"));
    Previous();
    EXPECT_EQ(Selected(), QStringLiteral("cc.jpg"));
    Previous();
    ExpectShown(QStringLiteral("a.jpg"));

    // The last picture removed while shown: the filing says so and the one before it is shown.
    Messages.Clear();
    Window->FileListBox->SelectAndClick(3);
    ExpectShown(QStringLiteral("e.jpg"));
    ASSERT_TRUE(QFile::remove(Picture("e.jpg")));
    FileIntoNature();
    EXPECT_TRUE(SaidSomethingOf(QStringLiteral("The file does not exist any more.")));
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "cc.jpg", "d.jpg"}));
    ExpectShown(QStringLiteral("d.jpg"));

    // Every picture gone: nothing is shown and nothing breaks.
    for (const QString &name : Listed())
        ASSERT_TRUE(QFile::remove(Picture(name)));
    FileIntoNature();
    EXPECT_EQ(Listed(), QStringList());
    EXPECT_FALSE(Window->Browse().HasCurrent());
    EXPECT_TRUE(Window->Img->Picture().isNull());
}

// A category "folder" that is a plain file cannot be made: the window says so and keeps the
// picture current; a category on another file system refuses the move with its reason.
TEST_F(FolderChangedTest, ACategoryThatCannotTakeThePictureIsReportedByTheWindow)
{
    struct stat temporary {};
    struct stat shared {};
    const bool otherFileSystem = ::stat(QFile::encodeName(Root).constData(), &temporary) == 0
        && ::stat("/dev/shm", &shared) == 0 && S_ISDIR(shared.st_mode) && temporary.st_dev != shared.st_dev;
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/sortlane-category-XXXXXX"));

    struct TCase {
        const char *Name;
        bool Usable;
        std::function<bool()> MakeCategory;
        QString Said;
    };
    const QString nature = Picture("Nature");
    const TCase cases[] = {
        {"a plain file of the category's name", true, [&] { return WriteBytes(nature, "a file"); },
         QStringLiteral("Cannot create directory!\r\n") + nature},
        {"a link to a folder on another file system", otherFileSystem && elsewhere.isValid(),
         [&] { return QFile::link(elsewhere.path(), nature); },
         QStringLiteral("Cannot move file!\r\n") + Picture("a.jpg") + QStringLiteral("\r\nThe target folder is on another file system.")},
    };
    const QByteArray a = Sha256Of(Picture("a.jpg"));
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        if (!item.Usable) {
            std::cout << "skipped: " << item.Name << " (/dev/shm is not on another file system)\n";
            continue;
        }
        QFile::remove(nature);
        ASSERT_TRUE(item.MakeCategory());
        StartWindow(false);
        FileIntoNature();
        EXPECT_TRUE(SaidSomethingOf(item.Said));
        EXPECT_EQ(Sha256Of(Picture("a.jpg")), a) << "the picture stays";
        ExpectShown(QStringLiteral("a.jpg"));
        EXPECT_EQ(Listed().size(), 5);
        if (elsewhere.isValid()) {
            EXPECT_TRUE(EntriesOf(elsewhere.path()).isEmpty());
        }
        Window->close();
        Window.reset();
    }
}

int main(int argc, char **argv)
{
    quarn::SetProgramFlavour(quarn::TProgramFlavour::Sortlane);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
