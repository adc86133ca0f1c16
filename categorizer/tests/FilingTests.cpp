/*
 * Tests filing a picture and undoing it. FilePicture moves or copies one picture into a category
 * folder and reports a filing outcome together with the lower-level file outcome. Under Overwrite,
 * a file it replaces goes to a desktop trash below XDG_DATA_HOME. TFilingHistory files in the same
 * way but keeps only successful filings, up to Capacity, and UndoLast takes them back newest
 * first. It refuses where undoing would replace or delete a file the filing did not put there.
 * Each test runs in its own temporary root, with HOME and XDG_DATA_HOME pointing inside it.
 */
#include "Filing.h"
#include "ScopedEnvironment.h"
#include "SortlaneFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace sortlane;
using namespace sortlane::testing;
using quarn::TFileOutcome;

namespace {

// A picture folder and its category folder "Nature", with a desktop trash of its own on the same
// file system (the trash of a user's home is used for files on the home's file system).
class FilingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the fatal assertion ends the test before any
        // path is built from it.
        ASSERT_TRUE(FRoot.isValid());
        // Any symbolic link in the temporary path is resolved, so that expected paths built from
        // Root can be compared directly with Target and TrashedAs.
        Root = QDir(FRoot.path()).canonicalPath();
        // HOME points at this folder, so the folder has to exist.
        ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/home")));
        ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/pics/Nature")));
        // Every test starts with a.jpg holding "picture a" and an empty Nature folder.
        ASSERT_TRUE(WriteBytes(Picture("a.jpg"), "picture a"));
    }

    QString Picture(const char *name) const { return Root + QStringLiteral("/pics/") + QString::fromUtf8(name); }
    QString Category() const { return Root + QStringLiteral("/pics/Nature/"); }
    QString Filed(const char *name) const { return Category() + QString::fromUtf8(name); }
    // The trash has the freedesktop layout: trashed files are in files/, and their .trashinfo
    // records are in info/.
    QString TrashFiles() const { return Root + QStringLiteral("/data/Trash/files/"); }
    // Hidden and System entries are listed too, so that no trashed entry is missed because of its
    // name or kind.
    QStringList Trashed() const { return QDir(TrashFiles()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // FRoot is declared before FHome and FData, so it is built first and its path is ready for
    // their initialisers. Members are destroyed in reverse order, so both variables are dealt with
    // before the folder is removed.
    QTemporaryDir FRoot;
    QString Root;
    quarn::testing::TScopedEnvironment FHome{"HOME", (FRoot.path() + QStringLiteral("/home")).toLocal8Bit()};
    // Root/data is the folder whose Trash subfolder TrashFiles and Trashed look into.
    quarn::testing::TScopedEnvironment FData{"XDG_DATA_HOME", (FRoot.path() + QStringLiteral("/data")).toLocal8Bit()};
};

// Gives a label for SCOPED_TRACE messages. Any operation that is not Move is reported as "copy".
const char *OperationName(TFilingOperation operation)
{
    return operation == TFilingOperation::Move ? "move" : "copy";
}

} // namespace

TEST_F(FilingTest, OutcomesOfMovesAndCopies)
{
    // Each row is an operation, the Overwrite flag and the state of the folders beforehand,
    // followed by the two outcomes expected.
    struct TCase {
        TFilingOperation Operation;
        bool Overwrite;
        bool Existing;      // "Nature/a.jpg" is there before
        bool FolderMissing; // "Nature" is not there
        TFilingOutcome Outcome;
        TFileOutcome FileOutcome;
    };
    constexpr auto Move = TFilingOperation::Move;
    constexpr auto Copy = TFilingOperation::Copy;
    // For example, a move without overwrite onto an existing "Nature/a.jpg" gives
    // Failed/TargetExists and leaves both files as they were. A missing folder gives NoFolder even
    // with overwrite on, so the folder is not made.
    const TCase cases[] = {
        {Move, true, false, false, TFilingOutcome::Done, TFileOutcome::Done},
        {Copy, true, false, false, TFilingOutcome::Done, TFileOutcome::Done},
        {Move, false, false, false, TFilingOutcome::Done, TFileOutcome::Done},
        {Move, true, true, false, TFilingOutcome::Replaced, TFileOutcome::Done},
        {Copy, true, true, false, TFilingOutcome::Replaced, TFileOutcome::Done},
        {Move, false, true, false, TFilingOutcome::Failed, TFileOutcome::TargetExists},
        {Copy, false, true, false, TFilingOutcome::Failed, TFileOutcome::TargetExists},
        {Move, true, false, true, TFilingOutcome::Failed, TFileOutcome::NoFolder},
        {Copy, true, false, true, TFilingOutcome::Failed, TFileOutcome::NoFolder},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(std::string(OperationName(item.Operation)) + (item.Overwrite ? " overwrite" : "")
                     + (item.Existing ? " over an existing file" : "") + (item.FolderMissing ? " no folder" : ""));
        // Both folders are cleared on every row so that no trash or target from an earlier row
        // carries over. removeRecursively also succeeds where the folder is already gone.
        ASSERT_TRUE(QDir(Root + QStringLiteral("/pics/Nature")).removeRecursively());
        ASSERT_TRUE(QDir(Root + QStringLiteral("/data")).removeRecursively());
        // The picture is written again because a successful move in the row before took it away.
        ASSERT_TRUE(WriteBytes(Picture("a.jpg"), "picture a"));
        if (!item.FolderMissing) {
            ASSERT_TRUE(QDir().mkpath(Category()));
        }
        if (item.Existing) {
            ASSERT_TRUE(WriteBytes(Filed("a.jpg"), "older file"));
        }

        // The category path ends in a slash; Filed() appends the name directly to it.
        const TFilingResult result = FilePicture(Picture("a.jpg"), Category(), item.Operation, item.Overwrite);
        EXPECT_EQ(result.Outcome, item.Outcome);
        EXPECT_EQ(result.FileOutcome, item.FileOutcome);
        // Target is filled in even when the filing fails, including when the folder is missing.
        EXPECT_EQ(result.Target, Filed("a.jpg"));
        // In every row, successes included, the failure text is the library's text for the file
        // outcome.
        EXPECT_EQ(FilingFailureText(result), quarn::FileOutcomeText(item.FileOutcome));

        // In these rows Succeeded is false only for the Failed outcome, so Replaced counts as
        // filed.
        const bool filed = result.Succeeded();
        // The picture stays at its place unless a move succeeded.
        EXPECT_EQ(QFileInfo::exists(Picture("a.jpg")), !filed || item.Operation == Copy);
        if (!item.FolderMissing) {
            // The filed name holds the new picture after success, otherwise the older file. Where
            // neither was there, an empty array is expected.
            EXPECT_EQ(ReadBytes(Filed("a.jpg")), filed ? QByteArray("picture a")
                                                       : item.Existing ? QByteArray("older file") : QByteArray());
        }
        // The replaced file can be brought back from the trash.
        if (item.Outcome == TFilingOutcome::Replaced) {
            // Exactly one entry is expected, and it keeps the replaced file's own name.
            ASSERT_EQ(Trashed(), QStringList{QStringLiteral("a.jpg")});
            EXPECT_EQ(result.TrashedAs, TrashFiles() + QStringLiteral("a.jpg"));
            EXPECT_EQ(ReadBytes(result.TrashedAs), QByteArray("older file"));
            // The info record is named after the trashed entry, with .trashinfo appended.
            EXPECT_TRUE(QFileInfo::exists(Root + QStringLiteral("/data/Trash/info/a.jpg.trashinfo")));
        } else {
            // Only a replacement puts anything in the trash, and TrashedAs stays empty otherwise.
            EXPECT_TRUE(Trashed().isEmpty());
            EXPECT_TRUE(result.TrashedAs.isEmpty());
        }
    }
}

TEST_F(FilingTest, TheTrashKeepsEveryReplacedFile)
{
    // Three files replaced under one name: the trash gives each its own name.
    for (const char *content : {"first", "second", "third", "fourth"}) {
        // The previous move took the picture away, so each round writes it again with new content.
        ASSERT_TRUE(WriteBytes(Picture("a.jpg"), content));
        const TFilingResult result = FilePicture(Picture("a.jpg"), Category(), TFilingOperation::Move, true);
        ASSERT_TRUE(result.Succeeded());
    }
    // The first of the four moves finds no file at the target, which leaves three replacements.
    EXPECT_EQ(ReadBytes(Filed("a.jpg")), QByteArray("fourth"));
    QStringList contents;
    for (const QString &name : Trashed())
        contents.push_back(QString::fromUtf8(ReadBytes(TrashFiles() + name)));
    // The names the trash chose are not checked, only that all three contents survive; sorting
    // makes their order irrelevant.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST_F(FilingTest, ThePictureItselfIsNeverTrashed)
{
    // Filing into the folder the picture is in (a category with an empty name), and into a
    // category folder where a link to the picture has its name.
    ASSERT_TRUE(QFile::link(Picture("a.jpg"), Filed("a.jpg")));
    // The first folder is the picture's own folder, where the target path equals the source path.
    for (const QString &folder : {Root + QStringLiteral("/pics/"), Category()}) {
        SCOPED_TRACE(folder.toStdString());
        for (const TFilingOperation operation : {TFilingOperation::Move, TFilingOperation::Copy}) {
            const TFilingResult result = FilePicture(Picture("a.jpg"), folder, operation, true);
            EXPECT_EQ(result.Outcome, TFilingOutcome::Failed);
            EXPECT_EQ(result.FileOutcome, TFileOutcome::SameFile);
            // Neither operation changes the picture, even with overwrite on.
            EXPECT_EQ(ReadBytes(Picture("a.jpg")), QByteArray("picture a"));
        }
    }
    // The link itself is also left alone and is not trashed as a replaced file.
    EXPECT_TRUE(QFileInfo(Filed("a.jpg")).isSymLink());
    EXPECT_TRUE(Trashed().isEmpty());
}

TEST_F(FilingTest, AFolderOfThePicturesNameIsNotReplaced)
{
    // A folder, not a file, takes the picture's name at the target, with content inside it.
    ASSERT_TRUE(QDir().mkpath(Filed("a.jpg")));
    ASSERT_TRUE(WriteBytes(Filed("a.jpg/inside.jpg"), "kept"));
    const TFilingResult result = FilePicture(Picture("a.jpg"), Category(), TFilingOperation::Move, true);
    // Even with overwrite on, the filing fails, the folder and its content are untouched, and the
    // picture stays where it was.
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(ReadBytes(Filed("a.jpg/inside.jpg")), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo::exists(Picture("a.jpg")));
    EXPECT_TRUE(Trashed().isEmpty());
}

TEST_F(FilingTest, AFileThatCannotBeTrashedIsKept)
{
    // The trash cannot be made below a plain file.
    ASSERT_TRUE(WriteBytes(Root + QStringLiteral("/blocker"), "a file"));
    // This local override takes effect after the fixture's FData, so XDG_DATA_HOME points below a
    // regular file for this test only.
    const quarn::testing::TScopedEnvironment data("XDG_DATA_HOME", (Root + QStringLiteral("/blocker/data")).toLocal8Bit());
    ASSERT_TRUE(WriteBytes(Filed("a.jpg"), "older file"));
    // Nothing may land in the current folder instead of a trash.
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/current")));
    const QString previousCurrent = QDir::currentPath();
    // The current folder is switched to an empty one so that anything written to a relative path
    // would show up there.
    ASSERT_TRUE(QDir::setCurrent(Root + QStringLiteral("/current")));
    // The guard puts the previous current folder back however the test ends.
    const auto restoreCurrent = qScopeGuard([&] { QDir::setCurrent(previousCurrent); });
    for (const TFilingOperation operation : {TFilingOperation::Move, TFilingOperation::Copy}) {
        SCOPED_TRACE(OperationName(operation));
        const TFilingResult result = FilePicture(Picture("a.jpg"), Category(), operation, true);
        // NotTrashed means the older file could not be trashed, so neither the move nor the copy
        // took place.
        EXPECT_EQ(result.Outcome, TFilingOutcome::NotTrashed);
        EXPECT_EQ(FilingFailureText(result),
                  QStringLiteral("A file of that name exists in the target folder and could not be moved to the "
                                 "trash, so it was kept."));
        EXPECT_EQ(ReadBytes(Filed("a.jpg")), QByteArray("older file"));
        EXPECT_EQ(ReadBytes(Picture("a.jpg")), QByteArray("picture a"));
        // The current folder has to stay empty, which shows that no relative-path fallback was
        // used.
        EXPECT_TRUE(QDir(Root + QStringLiteral("/current")).isEmpty());
    }
}

TEST_F(FilingTest, UndoTakesMovesAndCopiesBackNewestFirst)
{
    ASSERT_TRUE(WriteBytes(Picture("b.jpg"), "picture b"));
    ASSERT_TRUE(WriteBytes(Picture("c.jpg"), "picture c"));
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/pics/Animals")));
    TFilingHistory history;
    // Three filings are made: a is moved to Nature, b is copied to Nature, and c is moved to
    // Animals.
    ASSERT_TRUE(history.File(Picture("a.jpg"), Category(), TFilingOperation::Move, true).Succeeded());
    ASSERT_TRUE(history.File(Picture("b.jpg"), Category(), TFilingOperation::Copy, true).Succeeded());
    ASSERT_TRUE(history.File(Picture("c.jpg"), Root + QStringLiteral("/pics/Animals/"), TFilingOperation::Move, true)
                    .Succeeded());
    // A failed filing is not remembered.
    ASSERT_FALSE(history.File(Picture("missing.jpg"), Category(), TFilingOperation::Move, true).Succeeded());
    // The failed filing of missing.jpg adds nothing to the count.
    ASSERT_EQ(history.Count(), 3);

    const QString pictures = Root + QStringLiteral("/pics/");
    struct TStep {
        TUndoOutcome Outcome;
        QString Status;
    };
    // Undo goes newest first. c moves back, the copy of b is deleted while the original b stays, a
    // moves back, and then there is nothing left.
    const TStep steps[] = {
        {TUndoOutcome::MovedBack, QStringLiteral("Undone: c.jpg moved back to ") + pictures},
        {TUndoOutcome::CopyDeleted, QStringLiteral("Undone: the copy of b.jpg in ") + Category() + QStringLiteral(" deleted")},
        {TUndoOutcome::MovedBack, QStringLiteral("Undone: a.jpg moved back to ") + pictures},
        {TUndoOutcome::NothingToUndo, QStringLiteral("Nothing to undo.")},
    };
    for (const TStep &step : steps) {
        const TUndoResult result = history.UndoLast();
        EXPECT_EQ(result.Outcome, step.Outcome);
        EXPECT_EQ(UndoStatusText(result), step.Status);
    }
    EXPECT_EQ(history.Count(), 0);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(ReadBytes(Picture(name)), QByteArray("picture ") + QByteArray(name, 1)) << name;
    // The deleted copy and the moved-back a leave Nature empty.
    EXPECT_TRUE(QDir(Category()).isEmpty());
    EXPECT_TRUE(QDir(Root + QStringLiteral("/pics/Animals")).isEmpty());
}

TEST_F(FilingTest, UndoNeverReplacesOrDeletesWhatItDidNotFile)
{
    // Each row files a.jpg, changes something in between, and then checks what the undo does and
    // leaves behind.
    struct TCase {
        const char *Name;
        TFilingOperation Operation;
        bool Existing; // "Nature/a.jpg" is there before the filing
        // What happens between the filing and the undo.
        std::function<void()> Meanwhile;
        TUndoOutcome Outcome;
        const char *Reason;
        QByteArray FiledAfter;    // "Nature/a.jpg" after the undo
        QByteArray OriginalAfter; // "a.jpg" after the undo
    };
    const auto writeOriginal = [this] { ASSERT_TRUE(WriteBytes(Picture("a.jpg"), "newcomer")); };
    const auto removeOriginal = [this] { ASSERT_TRUE(QFile::remove(Picture("a.jpg"))); };
    const auto replaceFiled = [this] {
        ASSERT_TRUE(QFile::remove(Filed("a.jpg")));
        ASSERT_TRUE(WriteBytes(Filed("a.jpg"), "newcomer"));
    };
    const auto removeFiled = [this] { ASSERT_TRUE(QFile::remove(Filed("a.jpg"))); };
    const auto nothing = [] {};
    // For example, "copied picture gone" copies a.jpg and then deletes the original. Undo then
    // moves the copy back, so the filed name ends up empty and the original reads "picture a".
    const TCase cases[] = {
        {"replaced by a move", TFilingOperation::Move, true, nothing, TUndoOutcome::ReplacedFile,
         "The filing replaced a file of the same name, which stays in the trash.", "picture a", {}},
        {"replaced by a copy", TFilingOperation::Copy, true, nothing, TUndoOutcome::ReplacedFile,
         "The filing replaced a file of the same name, which stays in the trash.", "picture a", "picture a"},
        {"original place taken", TFilingOperation::Move, false, writeOriginal, TUndoOutcome::OriginalTaken,
         "Another file of that name is at the picture's former place.", "picture a", "newcomer"},
        {"copied picture replaced", TFilingOperation::Copy, false,
         [this] {
             ASSERT_TRUE(QFile::remove(Picture("a.jpg")));
             ASSERT_TRUE(WriteBytes(Picture("a.jpg"), "newcomer"));
         },
         TUndoOutcome::OriginalTaken, "Another file of that name is at the picture's former place.", "picture a",
         "newcomer"},
        {"filed file replaced", TFilingOperation::Move, false, replaceFiled, TUndoOutcome::FiledFileChanged,
         "The file there is not the one that was filed: it was replaced or changed.", "newcomer", {}},
        {"copy replaced", TFilingOperation::Copy, false, replaceFiled, TUndoOutcome::FiledFileChanged,
         "The file there is not the one that was filed: it was replaced or changed.", "newcomer", "picture a"},
        {"filed file gone", TFilingOperation::Move, false, removeFiled, TUndoOutcome::FiledFileGone,
         "The filed file is not there any more.", {}, {}},
        // The copy is the only one left: it goes back instead of being deleted.
        {"copied picture gone", TFilingOperation::Copy, false, removeOriginal, TUndoOutcome::MovedBack, nullptr, {},
         "picture a"},
    };
    for (const TCase &item : cases) {
        SCOPED_TRACE(item.Name);
        // The result is ignored because a.jpg may already be gone after a move row.
        QFile::remove(Picture("a.jpg"));
        ASSERT_TRUE(QDir(Category()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Category()));
        ASSERT_TRUE(WriteBytes(Picture("a.jpg"), "picture a"));
        if (item.Existing) {
            ASSERT_TRUE(WriteBytes(Filed("a.jpg"), "older file"));
        }
        TFilingHistory history;
        ASSERT_TRUE(history.File(Picture("a.jpg"), Category(), item.Operation, true).Succeeded());
        // Runs the row's change between the filing and the undo.
        item.Meanwhile();

        const TUndoResult result = history.UndoLast();
        EXPECT_EQ(result.Outcome, item.Outcome);
        // The MovedBack row has no reason, so no failure text is checked for it.
        if (item.Reason != nullptr) {
            // The failure text is a heading, then the filed path, then the reason, separated by
            // CRLF.
            EXPECT_EQ(UndoFailureText(result), QStringLiteral("Cannot undo the filing!\r\n") + Filed("a.jpg")
                                                   + QStringLiteral("\r\n") + QString::fromUtf8(item.Reason));
        }
        EXPECT_EQ(ReadBytes(Filed("a.jpg")), item.FiledAfter);
        EXPECT_EQ(ReadBytes(Picture("a.jpg")), item.OriginalAfter);
        // Refused or not, the filing has left the history.
        EXPECT_EQ(history.Count(), 0);
    }
}

TEST_F(FilingTest, UndoGoesOnPastARefusedFiling)
{
    ASSERT_TRUE(WriteBytes(Picture("b.jpg"), "picture b"));
    // b's target is already taken, so filing b with overwrite replaces "older b" and trashes it.
    ASSERT_TRUE(WriteBytes(Filed("b.jpg"), "older b"));
    TFilingHistory history;
    ASSERT_TRUE(history.File(Picture("a.jpg"), Category(), TFilingOperation::Move, true).Succeeded());
    ASSERT_EQ(history.File(Picture("b.jpg"), Category(), TFilingOperation::Move, true).Outcome,
              TFilingOutcome::Replaced);
    // Undoing b is refused, but its entry still leaves the history, so the next UndoLast reaches
    // a.
    EXPECT_EQ(history.UndoLast().Outcome, TUndoOutcome::ReplacedFile);
    EXPECT_EQ(history.UndoLast().Outcome, TUndoOutcome::MovedBack);
    EXPECT_EQ(ReadBytes(Picture("a.jpg")), QByteArray("picture a"));
    EXPECT_EQ(ReadBytes(Filed("b.jpg")), QByteArray("picture b"));
    // The refused undo leaves the trashed "older b" where it is.
    EXPECT_EQ(Trashed(), QStringList{QStringLiteral("b.jpg")});
}

TEST_F(FilingTest, TheOldestFilingGivesWay)
{
    TFilingHistory history;
    // One filing more than the history can hold.
    const int filings = static_cast<int>(TFilingHistory::Capacity) + 1;
    // One picture filed back and forth between two folders.
    const QString folders[] = {Category(), Root + QStringLiteral("/pics/")};
    for (int filing = 0; filing < filings; ++filing) {
        // On even rounds the picture moves from the pictures folder into Nature, and on odd rounds
        // it moves back. Each target is therefore free, and overwrite can stay off.
        const QString from = folders[(filing + 1) % 2] + QStringLiteral("a.jpg");
        ASSERT_TRUE(history.File(from, folders[filing % 2], TFilingOperation::Move, false).Succeeded());
    }
    // The history holds Capacity entries, so the first filing was dropped.
    EXPECT_EQ(history.Count(), filings - 1);
    for (int undo = 0; undo < filings - 1; ++undo)
        ASSERT_EQ(history.UndoLast().Outcome, TUndoOutcome::MovedBack);
    EXPECT_EQ(history.UndoLast().Outcome, TUndoOutcome::NothingToUndo);
    // Every filing but the first was taken back.
    EXPECT_TRUE(QFileInfo::exists(Filed("a.jpg")));
}
