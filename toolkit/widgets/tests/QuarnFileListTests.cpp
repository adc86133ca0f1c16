/*
 * Tests for a file-mask matcher, a name-sorting routine, a folder reader and the file list widget
 * built on them. The free functions are checked through tables of cases, and each failure message
 * names its case. Widget tests build a TListFixture, which makes a temporary folder of empty
 * files, points a shown list at it and waits for the window to appear, so that clicks at entry
 * rectangles reach the viewport. Notifications are lambdas that record what they receive, and the
 * tests compare those records with expected sequences. Confirmation questions are captured by a
 * TQuestionRecorder given the answers to hand back.
 */
#include "QuarnFileList.h"
#include "Questions.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include <sys/stat.h>

using namespace quarn;

namespace {

// A folder of empty files made for one test.
class TTestFolder {
public:
    // The QTemporaryDir member is built before this body runs, so the folder already exists when
    // each name is added as an empty file.
    explicit TTestFolder(const QStringList &names = {})
    {
        for (const QString &name : names)
            Add(name);
    }

    QString Path() const { return FFolder.path(); }
    QString FilePath(const QString &name) const { return FFolder.filePath(name); }
    // Checks the disk, not any list, so a test can tell a deleted file apart from an entry that
    // was only removed from the list.
    bool Exists(const QString &name) const { return QFile::exists(FilePath(name)); }

    // Opening for writing creates the empty file. ASSERT_TRUE inside a void helper returns only
    // from Add, so a failed create records a failure and the calling test goes on.
    void Add(const QString &name) const
    {
        QFile file(FilePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

private:
    // QTemporaryDir removes the folder and everything in it when the TTestFolder is destroyed, so
    // each test starts from a fresh folder.
    QTemporaryDir FFolder;
};

// The picture names used by most list tests, in the order the list shows them.
const QStringList FiveNames = {QStringLiteral("a.jpg"), QStringLiteral("B.jpg"), QStringLiteral("c.jpg"),
                               QStringLiteral("D.JPG"), QStringLiteral("e.jpg")};

// A shown list over a fresh folder.
struct TListFixture {
    // Folder is declared before List, so it is built first and destroyed last, and the list never
    // outlives its folder. Multiple selection is set before the folder is read. The fixed size and
    // the wait for exposure let clicks at entry rectangles land on drawn entries.
    explicit TListFixture(const QStringList &names = FiveNames, bool multiSelect = false)
        : Folder(names)
    {
        List.SetMultiSelect(multiSelect);
        List.SetDirectory(Folder.Path());
        List.resize(240, 320);
        List.show();
        (void)QTest::qWaitForWindowExposed(&List);
    }

    // Clicks the centre of the entry's rectangle in viewport coordinates; a modifier such as Ctrl
    // lets a test extend a multiple selection.
    void ClickEntry(int position, Qt::KeyboardModifiers modifiers = {})
    {
        const QRect rect = List.visualRect(List.model()->index(position, 0));
        QTest::mouseClick(List.viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Asks each position in turn, so the result is ascending and is empty when nothing is
    // selected.
    std::vector<int> SelectedPositions() const
    {
        std::vector<int> positions;
        for (int position = 0; position < List.Count(); ++position) {
            if (List.Selected(position))
                positions.push_back(position);
        }
        return positions;
    }

    TTestFolder Folder;
    TQuarnFileList List;
};

} // namespace

// The cases show the rules: the mask splits at ';', parts are trimmed and blank parts dropped, so
// an empty or blank mask matches everything. A match covers the whole name ("holiday.jpg.txt"
// fails), and '*' spans any run, even an empty one, and even across points, so "*.*" and "x*.*"
// match names without a point. '?' is exactly one character. Case is folded beyond ASCII ("JPÉ"
// matches "jpé"), but accents still count ("jpe" fails).
TEST(FileMask, MatchesWholeNamesWithoutRegardToCase)
{
    struct TCase {
        const char *Mask;
        const char *Name;
        bool Expected;
    };
    static constexpr TCase Cases[] = {
        {"*.JPG;*.JPEG", "holiday.jpg", true},
        {"*.JPG;*.JPEG", "HOLIDAY.Jpeg", true},
        {"*.JPG;*.JPEG", "holiday.jpe", false},
        {"*.JPG;*.JPEG", "holiday.jpg.txt", false},
        {"*.JPG;*.JPEG", "jpg", false},
        {"*.jp;*.jpeg;*.jpg", "a.jp", true},
        {"*.jp", "a.jpg", false},
        {"*JPC", "scan.jpc", true},
        {"*JPC", "scanjpc", true},
        {"*JPC", "scan.jpc2", false},
        {"*.*", "no-point", true},
        {"*", ".hidden", true},
        {"", "anything.at.all", true},
        {" ; ;", "anything", true},
        {"x*.*", "xyz", true},
        {"x*.*", "xyz.png", true},
        {"x*.*", "ayz.png", false},
        {"?.png", "a.PNG", true},
        {"?.png", "ab.png", false},
        {"a*b*c.jpg", "aXXbYYc.JPG", true},
        {"a*b*c.jpg", "aXXcYYb.jpg", false},
        {" *.gif ; *.bmp ", "LOGO.BMP", true},
        {"*.gif;*.bmp", "logo.png", false},
        {"*.jpé", "photo.JPÉ", true},
        {"*.jpé", "photo.jpe", false},
    };
    // Each mask and name is built from UTF-8, so the accented cases carry their real characters.
    for (const TCase &test : Cases) {
        const TFileMask mask(QString::fromUtf8(test.Mask));
        EXPECT_EQ(mask.Matches(QString::fromUtf8(test.Name)), test.Expected)
            << "mask \"" << test.Mask << "\", name \"" << test.Name << "\"";
    }
}

TEST(SortFileNames, IgnoresCaseAndAccentsThenOrdersByCodeUnits)
{
    // Each list is in the order the rule gives: case folded and accents set aside; equal keys
    // by code units ("A" < "a", "e" < "É" < "é"); digits and '_' before letters; no numeric
    // ordering; a ligature read as its letters ("\uFB01le" as "file"); letters without a
    // decomposition after 'z'. The second list shares a long beginning and differs early, late
    // and only in case.
    const std::vector<QStringList> orders = {
        {QStringLiteral("1.jpg"), QStringLiteral("_x.jpg"), QStringLiteral("A.jpg"), QStringLiteral("a.jpg"),
         QStringLiteral("B.jpg"), QStringLiteral("d.jpg"), QStringLiteral("e.jpg"), QString::fromUtf8("É.jpg"),
         QString::fromUtf8("é.jpg"), QString::fromUtf8("éb.jpg"), QStringLiteral("f.jpg"),
         QString::fromUtf8("\xEF\xAC\x81le.jpg"), QStringLiteral("IMG_10.jpg"), QStringLiteral("img_2.jpg"),
         QStringLiteral("zz.jpg"), QString::fromUtf8("ø.jpg")},
        {QStringLiteral("HOLIDAY 201.jpg"), QStringLiteral("Holiday 2019 a.jpg"), QStringLiteral("Holiday 2019 a1.jpg"),
         QStringLiteral("Holiday 2019 A2.jpg"), QStringLiteral("Holiday 2019 B.jpg"), QStringLiteral("holiday 2019 b.jpg"),
         QStringLiteral("Holiday 2019.jpg"), QStringLiteral("Holiday 2020.jpg")},
        {QStringLiteral("same.jpg")},
        {},
    };
    // The start steps by 3, so the 16-name list is tried at 0, 3, …, 15, and the 8-name list at 0,
    // 3 and 6. The max with 1 still runs the empty list once, at 0.
    for (const QStringList &expected : orders) {
        // Every rotation of the reversed list gives the same order.
        for (qsizetype start = 0; start < std::max<qsizetype>(expected.size(), 1); start += 3) {
            // Rotating and then reversing breaks up the expected order before sorting. For
            // {A,B,C,D} at start 3 this gives D,A,B,C, reversed to C,B,A,D, so a sort that merely
            // kept its input order would fail.
            QStringList names = expected.mid(start) + expected.mid(0, start);
            std::reverse(names.begin(), names.end());
            SortFileNames(names);
            EXPECT_EQ(names, expected) << "rotation " << start;
        }
    }
}

// Besides the plain files, the folder holds a directory, a link to a regular file, a dangling link
// and a named pipe, all with matching names. The expected lists show that only regular files (a
// link to one included) are kept, that the result is sorted, and that hidden names need the Hidden
// attribute.
TEST(ReadFileNames, ListsRegularFilesOfTheKindsAsked)
{
    TTestFolder folder({QStringLiteral("b.JPG"), QStringLiteral("a.jpg"), QStringLiteral("notes.txt"),
                        QStringLiteral(".hidden.jpg"), QStringLiteral("C.jpeg")});
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("folder.jpg")));
    ASSERT_TRUE(QFile::link(folder.FilePath(QStringLiteral("a.jpg")), folder.FilePath(QStringLiteral("link.jpg"))));
    ASSERT_TRUE(QFile::link(folder.FilePath(QStringLiteral("gone.jpg")), folder.FilePath(QStringLiteral("dangling.jpg"))));
    // mkfifo takes the path in local 8-bit form; 0600 gives the owner read and write.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.FilePath(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);

    const TFileMask pictures(QStringLiteral("*.jpg;*.jpeg"));
    struct TCase {
        TFileAttributes Attributes;
        QStringList Expected;
    };
    const TCase cases[] = {
        {TFileAttribute::Normal,
         {QStringLiteral("a.jpg"), QStringLiteral("b.JPG"), QStringLiteral("C.jpeg"), QStringLiteral("link.jpg")}},
        {TFileAttribute::Normal | TFileAttribute::Hidden,
         {QStringLiteral(".hidden.jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.JPG"), QStringLiteral("C.jpeg"),
          QStringLiteral("link.jpg")}},
        {TFileAttribute::Hidden, {QStringLiteral(".hidden.jpg")}},
        {TFileAttributes(), {}},
    };
    // With no attributes at all, nothing is listed, even though every kind of file is present.
    for (const TCase &test : cases)
        EXPECT_EQ(ReadFileNames(folder.Path(), pictures, test.Attributes), test.Expected)
            << "attributes " << test.Attributes.toInt();

    // A folder that does not exist and an empty path both give an empty list rather than a
    // failure.
    EXPECT_TRUE(ReadFileNames(folder.FilePath(QStringLiteral("missing")), pictures, TFileAttribute::Normal).isEmpty());
    EXPECT_TRUE(ReadFileNames(QString(), pictures, TFileAttribute::Normal).isEmpty());
}

// A fresh list starts with the delete hint as its tooltip, no entries and no current entry.
TEST(QuarnFileList, ShowsTheFolderByMaskAndReadsItAgainOnDemand)
{
    TTestFolder folder({QStringLiteral("b.png"), QStringLiteral("A.JPG"), QStringLiteral("c.gif"),
                        QStringLiteral("readme.txt")});
    TQuarnFileList list;
    EXPECT_EQ(list.toolTip(), QStringLiteral("Press the \"Delete\" key to delete the selected file from drive."));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_TRUE(list.FileName().isEmpty());

    int changes = 0;
    list.OnChange = [&](TQuarnFileList *) { ++changes; };
    list.SetMask(QStringLiteral("*.jpg;*.png"));
    list.SetDirectory(folder.Path());
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("A.JPG"), QStringLiteral("b.png")}));
    // Both SetMask and SetDirectory re-read, so two changes are told even though the first re-read
    // has no folder.
    EXPECT_EQ(changes, 2); // each re-read tells the change

    list.SetMask(QStringLiteral("*.gif"));
    EXPECT_EQ(list.Items(), QStringList{QStringLiteral("c.gif")});

    // "*.*" also takes readme.txt, so all four files are listed, and position 1 is b.png in sorted
    // order.
    list.SetMask(QStringLiteral("*.*"));
    list.SelectItem(1);
    EXPECT_EQ(list.SelectedName(), QStringLiteral("b.png"));
    EXPECT_EQ(list.FileName(), folder.FilePath(QStringLiteral("b.png")));

    ASSERT_TRUE(QFile::remove(folder.FilePath(QStringLiteral("b.png"))));
    folder.Add(QStringLiteral("d.bmp"));
    // The list keeps the names of its last read until Reread is called, so the count is still 4.
    EXPECT_EQ(list.Count(), 4); // not re-read yet
    list.Reread();
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("A.JPG"), QStringLiteral("c.gif"), QStringLiteral("d.bmp"),
                                         QStringLiteral("readme.txt")}));
    // Here the selected b.png is gone from disk, and after the re-read there is no current entry
    // and no file name.
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_TRUE(list.FileName().isEmpty());
}

TEST(QuarnFileList, ListsHiddenFilesOnlyWhenAsked)
{
    TTestFolder folder({QStringLiteral(".b.jpg"), QStringLiteral("a.jpg")});
    TQuarnFileList list;
    list.SetDirectory(folder.Path());
    // With the default attributes the hidden name is left out. SetAttributes re-reads at once, and
    // ".b.jpg" then sorts before "a.jpg".
    EXPECT_EQ(list.Items(), QStringList{QStringLiteral("a.jpg")});
    list.SetAttributes(TFileAttribute::Normal | TFileAttribute::Hidden);
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral(".b.jpg"), QStringLiteral("a.jpg")}));
}

TEST(QuarnFileList, SelectionRoutines)
{
    TListFixture fixture;
    TQuarnFileList &list = fixture.List;
    ASSERT_EQ(list.Items(), FiveNames);

    list.SelectItem(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(fixture.SelectedPositions(), std::vector<int>{2});

    // A position beyond the list selects nothing.
    list.SelectItem(5);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_TRUE(fixture.SelectedPositions().empty());

    struct TNameCase {
        const char *Name;
        int Expected;
    };
    // "d.jpg" finds "D.JPG", so the lookup ignores case. Each case first selects position 1, so a
    // failed lookup is seen to clear that selection, leaving no current entry and no selected
    // entries, rather than keeping the old one.
    static constexpr TNameCase NameCases[] = {{"d.jpg", 3}, {"A.JPG", 0}, {"e.jpg", 4}, {"missing.jpg", -1}, {"", -1}};
    for (const TNameCase &test : NameCases) {
        list.SelectItem(1);
        EXPECT_EQ(list.SelectByName(QString::fromUtf8(test.Name)), test.Expected) << test.Name;
        EXPECT_EQ(list.ItemIndex(), test.Expected) << test.Name;
        EXPECT_EQ(list.SelCount(), test.Expected >= 0 ? 1 : 0) << test.Name;
    }

    list.SelectItem(3);
    list.DeselectAll();
    // In a single-selection list, DeselectAll also clears the current entry. Compare the
    // multiple-selection case below, which keeps it.
    EXPECT_EQ(list.ItemIndex(), -1); // a single-selection list has no current entry left
    EXPECT_TRUE(list.SelectedName().isEmpty());
}

TEST(QuarnFileList, SelectByNameOnAnEmptyListGivesMinusOne)
{
    TListFixture fixture{QStringList()};
    EXPECT_EQ(fixture.List.SelectByName(QStringLiteral("a.jpg")), -1);
    EXPECT_EQ(fixture.List.ItemIndex(), -1);
}

TEST(QuarnFileList, SelectNextAndPreviousStepAndTellTheOldPosition)
{
    TListFixture fixture;
    TQuarnFileList &list = fixture.List;
    std::vector<int> told;
    int clicks = 0;
    // Records the position that was current before each move.
    list.OnSelectChaged = [&](TQuarnFileList *sender, int previousItem) {
        EXPECT_EQ(sender, &list);
        told.push_back(previousItem);
    };
    list.OnClick = [&](TQuarnFileList *) { ++clicks; };

    EXPECT_FALSE(list.SelectPrevious()); // no current entry
    EXPECT_TRUE(list.SelectNext());       // from none to the first
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_FALSE(list.SelectPrevious()); // at the first
    EXPECT_EQ(list.ItemIndex(), 0);

    // SelectItem tells nothing; otherwise the record would contain 0 here.
    list.SelectItem(3);
    EXPECT_TRUE(list.SelectNext());
    EXPECT_EQ(list.ItemIndex(), 4);
    EXPECT_FALSE(list.SelectNext()); // at the last: the selection stays
    EXPECT_EQ(list.ItemIndex(), 4);
    EXPECT_EQ(fixture.SelectedPositions(), std::vector<int>{4});
    EXPECT_TRUE(list.SelectPrevious());
    EXPECT_EQ(list.ItemIndex(), 3);

    // -1 comes from the first SelectNext, which started with no entry, 3 and 4 from the later
    // steps, and the failed steps at either end tell nothing.
    EXPECT_EQ(told, (std::vector<int>{-1, 3, 4}));
    EXPECT_EQ(clicks, 0); // stepping never runs the click notification

    TListFixture empty{QStringList()};
    EXPECT_FALSE(empty.List.SelectNext());
    EXPECT_FALSE(empty.List.SelectPrevious());
}

TEST(QuarnFileList, SelectAndClickAndClickSelectedRunTheClickNotification)
{
    TListFixture fixture;
    TQuarnFileList &list = fixture.List;
    QStringList clicked;
    list.OnClick = [&](TQuarnFileList *sender) { clicked.push_back(sender->SelectedName()); };

    list.ClickSelected(); // no current entry: nothing
    list.SelectAndClick(1);
    list.ClickSelected();
    // Position 7 is beyond the five entries, yet the click still runs with an empty selected name.
    // On an empty list, SelectAndClick does not run it at all.
    list.SelectAndClick(7); // beyond the list: nothing selected, the click still runs
    EXPECT_EQ(clicked, (QStringList{QStringLiteral("B.jpg"), QStringLiteral("B.jpg"), QString()}));

    TListFixture empty{QStringList()};
    bool emptyClicked = false;
    empty.List.OnClick = [&](TQuarnFileList *) { emptyClicked = true; };
    empty.List.SelectAndClick(0);
    EXPECT_FALSE(emptyClicked);
}

TEST(QuarnFileList, InvertSelectionFlipsEveryMarkOfAMultipleSelection)
{
    // The second argument turns on multiple selection.
    TListFixture fixture(FiveNames, true);
    TQuarnFileList &list = fixture.List;
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    list.InvertSelection();
    EXPECT_EQ(fixture.SelectedPositions(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(list.SelectedItems(), (QStringList{QStringLiteral("B.jpg"), QStringLiteral("D.JPG"), QStringLiteral("e.jpg")}));
    list.InvertSelection();
    EXPECT_EQ(fixture.SelectedPositions(), (std::vector<int>{0, 2}));

    // Deselecting every entry keeps the focus entry of a multiple-selection list.
    list.SetItemIndex(2);
    list.DeselectAll();
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.ItemIndex(), 2);

    TListFixture single;
    single.List.SelectItem(1);
    // In a single-selection list, InvertSelection leaves the one selected entry as it was.
    single.List.InvertSelection();
    EXPECT_EQ(single.SelectedPositions(), std::vector<int>{1});
}

TEST(QuarnFileList, DeleteKeyDeletesTheCurrentFileAfterTheConfirmation)
{
    // Answers are handed to the recorder. QuestionsExpected counts the questions asked, and
    // FileGone says whether a.jpg, the entry at position 0, should be deleted from disk.
    struct TCase {
        const char *Description;
        bool ShowConfirm;
        std::deque<bool> Answers;
        bool SelectFirst;
        int QuestionsExpected;
        bool FileGone;
    };
    const TCase cases[] = {
        {"answered Yes", true, {true}, true, 1, true},
        {"answered No", true, {false}, true, 1, false},
        {"closed without an answer", true, {}, true, 1, false},
        {"without confirmation", false, {}, true, 0, true},
        {"with no current entry", true, {true}, false, 1, false},
    };
    for (const TCase &test : cases) {
        TListFixture fixture;
        TQuarnFileList &list = fixture.List;
        list.SetDelShowConfirm(test.ShowConfirm);
        if (test.SelectFirst)
            list.SelectItem(0);
        // Made inside the loop before the key press, so each case records only its own questions.
        TQuestionRecorder questions(test.Answers);
        QTest::keyClick(&list, Qt::Key_Delete);

        ASSERT_EQ(static_cast<int>(questions.Questions().size()), test.QuestionsExpected) << test.Description;
        if (test.QuestionsExpected > 0) {
            EXPECT_EQ(questions.Questions()[0].Text, QStringLiteral("Are you sure you want to delete this file?"));
            EXPECT_EQ(questions.Questions()[0].Kind, QuestionKind::Confirmation);
        }
        // The file and its list entry must go together; the other four files must stay in every
        // case.
        EXPECT_EQ(!fixture.Folder.Exists(QStringLiteral("a.jpg")), test.FileGone) << test.Description;
        EXPECT_EQ(list.Items().contains(QStringLiteral("a.jpg")), !test.FileGone) << test.Description;
        for (const QString &name : FiveNames.mid(1))
            EXPECT_TRUE(fixture.Folder.Exists(name)) << test.Description;
    }
}

// c.jpg is removed behind the list's back and f.jpg is added, yet after Delete the list shows
// f.jpg: the folder is read again even though there was nothing left to delete.
TEST(QuarnFileList, DeleteKeyReReadsTheFolderEvenWhenTheFileIsAlreadyGone)
{
    TListFixture fixture;
    fixture.List.SetDelShowConfirm(false);
    fixture.List.SelectItem(2);
    ASSERT_TRUE(QFile::remove(fixture.Folder.FilePath(QStringLiteral("c.jpg"))));
    fixture.Folder.Add(QStringLiteral("f.jpg"));
    QTest::keyClick(&fixture.List, Qt::Key_Delete);
    EXPECT_EQ(fixture.List.Items(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("B.jpg"),
                                                 QStringLiteral("D.JPG"), QStringLiteral("e.jpg"),
                                                 QStringLiteral("f.jpg")}));
}

TEST(QuarnFileList, DeleteKeyDoesNothingOnAnEmptyListOrInTheNotifyEveryReleaseForm)
{
    {
        TListFixture fixture{QStringList()};
        TQuestionRecorder questions({true});
        QTest::keyClick(&fixture.List, Qt::Key_Delete);
        EXPECT_TRUE(questions.Questions().empty());
    }
    {
        TListFixture fixture;
        // In this form Delete is ignored: no question is asked, the file stays and all five
        // entries remain.
        fixture.List.SetForm(TFileListForm::NotifyEveryRelease);
        fixture.List.SetDelShowConfirm(false);
        fixture.List.SelectItem(0);
        TQuestionRecorder questions({true});
        QTest::keyClick(&fixture.List, Qt::Key_Delete);
        EXPECT_TRUE(questions.Questions().empty());
        EXPECT_TRUE(fixture.Folder.Exists(QStringLiteral("a.jpg")));
        EXPECT_EQ(fixture.List.Count(), 5);
    }
}

TEST(QuarnFileList, DeleteKeyRemovesSelectedEntriesOnlyFromTheList)
{
    // With deleting files turned off, Delete removes the selected entries only from the list.
    // ToldName and ToldPosition are the current entry passed to OnDeleteItem.
    struct TCase {
        const char *Description;
        bool MultiSelect;
        std::vector<int> Selected; // the last one becomes the current entry
        QStringList Remaining;
        int CurrentAfter;
        const char *ToldName;
        int ToldPosition;
    };
    const TCase cases[] = {
        {"last of five", false, {4}, FiveNames.mid(0, 4), 3, "e.jpg", 4},
        {"first of five", false, {0}, FiveNames.mid(1), 0, "a.jpg", 0},
        {"two of five", true, {1, 3}, {QStringLiteral("a.jpg"), QStringLiteral("c.jpg"), QStringLiteral("e.jpg")}, 2,
         "D.JPG", 3},
    };
    for (const TCase &test : cases) {
        TListFixture fixture(FiveNames, test.MultiSelect);
        TQuarnFileList &list = fixture.List;
        list.SetDelDeletesFile(false);
        for (int position : test.Selected) {
            list.SetSelected(position, true);
            list.SetItemIndex(position);
        }
        QString toldName;
        // -2 sets a missing call apart from every real position, -1 included.
        int toldPosition = -2;
        list.OnDeleteItem = [&](TQuarnFileList *, const QString &itemName, int itemPos) {
            toldName = itemName;
            toldPosition = itemPos;
            // The callback runs while all five entries are still listed.
            EXPECT_EQ(list.Count(), 5) << "told before the entries go";
        };
        TQuestionRecorder questions;
        QTest::keyClick(&list, Qt::Key_Delete);

        EXPECT_EQ(list.Items(), test.Remaining) << test.Description;
        EXPECT_EQ(list.ItemIndex(), test.CurrentAfter) << test.Description;
        EXPECT_EQ(fixture.SelectedPositions(), std::vector<int>{test.CurrentAfter}) << test.Description;
        EXPECT_EQ(toldName, QString::fromUtf8(test.ToldName)) << test.Description;
        EXPECT_EQ(toldPosition, test.ToldPosition) << test.Description;
        // No question is asked when only entries are removed.
        EXPECT_TRUE(questions.Questions().empty()) << test.Description;
        for (const QString &name : FiveNames)
            EXPECT_TRUE(fixture.Folder.Exists(name)) << test.Description;
    }
}

TEST(QuarnFileList, RemovingEntriesWithoutCurrentEntryTellsNothingAndSelectsNothing)
{
    TListFixture fixture(FiveNames, true);
    TQuarnFileList &list = fixture.List;
    list.SetDelDeletesFile(false);
    // Entry 1 is selected, but nothing is current. The removal still takes the selected entry
    // away, yet tells nothing and leaves nothing selected.
    list.SetItemIndex(-1);
    list.SetSelected(1, true);
    ASSERT_EQ(list.ItemIndex(), -1);
    bool told = false;
    list.OnDeleteItem = [&](TQuarnFileList *, const QString &, int) { told = true; };
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_FALSE(told);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.SelCount(), 0);
}

TEST(QuarnFileList, MouseReleaseClearsTheHintAndTellsMovesInTheStandardForm)
{
    TListFixture fixture;
    TQuarnFileList &list = fixture.List;
    std::vector<int> told;
    int clicks = 0;
    list.OnSelectChaged = [&](TQuarnFileList *, int previousItem) { told.push_back(previousItem); };
    list.OnClick = [&](TQuarnFileList *) { ++clicks; };
    ASSERT_FALSE(list.toolTip().isEmpty());

    // The first release clears the hint. A hint set later is cleared again by the next release, as
    // the end of this test shows.
    fixture.ClickEntry(2);
    EXPECT_TRUE(list.toolTip().isEmpty());
    EXPECT_EQ(list.ItemIndex(), 2);
    fixture.ClickEntry(2); // the entry already current: nothing to tell
    fixture.ClickEntry(4);
    // -1 is from the first click, which started with no entry. The repeat on entry 2 tells
    // nothing, and 2 comes from the move to 4. OnClick ran on all three releases.
    EXPECT_EQ(told, (std::vector<int>{-1, 2}));
    EXPECT_EQ(clicks, 3);

    list.setToolTip(QStringLiteral("a hint set later"));
    fixture.ClickEntry(4);
    EXPECT_TRUE(list.toolTip().isEmpty());
}

TEST(QuarnFileList, MouseReleaseTellsEveryTimeInTheNotifyEveryReleaseForm)
{
    TListFixture fixture(FiveNames, true);
    TQuarnFileList &list = fixture.List;
    list.SetForm(TFileListForm::NotifyEveryRelease);
    list.setToolTip(QStringLiteral("All files in this list will be resized."));
    std::vector<int> told;
    // Records the current entry each notification sees, not the previous one it is given.
    list.OnSelectChaged = [&](TQuarnFileList *, int) { told.push_back(list.ItemIndex()); };

    fixture.ClickEntry(1);
    fixture.ClickEntry(1);
    fixture.ClickEntry(3, Qt::ControlModifier);
    // Every release is told, even a repeat on the same entry. The Ctrl click adds D.JPG to the
    // selection. The hint set here survives the releases.
    EXPECT_EQ(told, (std::vector<int>{1, 1, 3})); // the current entry seen by each notification
    EXPECT_EQ(list.SelectedItems(), (QStringList{QStringLiteral("B.jpg"), QStringLiteral("D.JPG")}));
    EXPECT_EQ(list.toolTip(), QStringLiteral("All files in this list will be resized."));

    TListFixture empty{QStringList()};
    empty.List.SetForm(TFileListForm::NotifyEveryRelease);
    bool emptyTold = false;
    empty.List.OnSelectChaged = [&](TQuarnFileList *, int) { emptyTold = true; };
    // The list is empty, so the click hits no entry and nothing is told.
    QTest::mouseClick(empty.List.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(emptyTold);
}

TEST(QuarnFileList, KeyboardMovesRunTheClickButNotTheMoveNotification)
{
    TListFixture fixture;
    TQuarnFileList &list = fixture.List;
    list.SelectItem(1);
    QStringList clicked;
    bool told = false;
    list.OnClick = [&](TQuarnFileList *sender) { clicked.push_back(sender->SelectedName()); };
    list.OnSelectChaged = [&](TQuarnFileList *, int) { told = true; };
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    // Each Down press runs OnClick with the entry it moved to: from 1, first c.jpg and then D.JPG.
    EXPECT_EQ(clicked, (QStringList{QStringLiteral("c.jpg"), QStringLiteral("D.JPG")}));
    EXPECT_FALSE(told);
}

TEST(QuarnFileList, DoubleClickAndChangeNotifications)
{
    TListFixture fixture;
    TQuarnFileList &list = fixture.List;
    QStringList doubleClicked;
    std::vector<int> changes;
    list.OnDblClick = [&](TQuarnFileList *sender) { doubleClicked.push_back(sender->SelectedName()); };
    list.OnChange = [&](TQuarnFileList *sender) { changes.push_back(sender->ItemIndex()); };

    // The events a double click delivers: a click, a second press, the double click, a release.
    const QPoint centre = list.visualRect(list.model()->index(3, 0)).center();
    // The whole sequence yields one double-click notification and only one change, 3, in the
    // record below.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(doubleClicked, QStringList{QStringLiteral("D.JPG")});

    list.SelectItem(1);   // one change, not one per step
    list.SelectItem(1);   // no change
    list.SelectByName(QStringLiteral("missing"));
    // The failed name lookup clears the current entry, so it is told as -1.
    EXPECT_EQ(changes, (std::vector<int>{3, 1, -1}));
}

TEST(QuarnFileList, GlyphsComeOncePerExtensionAndEntriesTakeTheirHeight)
{
    TListFixture fixture({QStringLiteral("a.jpg"), QStringLiteral("b.JPG"), QStringLiteral("c.png")});
    TQuarnFileList &list = fixture.List;
    const QAbstractItemModel *model = list.model();
    // Entries have no icon until glyphs are turned on.
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::DecorationRole).isValid());

    list.SetShowGlyphs(true);
    const QIcon first = model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>();
    const QIcon second = model->data(model->index(1, 0), Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(first.isNull());
    // a.jpg and b.JPG share one icon, by cache key, so the extension is matched without regard to
    // case. c.png gets its own icon, which is not null.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_FALSE(model->data(model->index(2, 0), Qt::DecorationRole).value<QIcon>().isNull());

    list.SetItemHeight(16);
    // Handles queued events before the entry rectangles are measured.
    QCoreApplication::processEvents();
    for (int position = 0; position < list.Count(); ++position)
        EXPECT_EQ(list.visualRect(model->index(position, 0)).height(), 16);
}

TEST(QuarnFileList, HintShowsOverTheEntries)
{
    TListFixture fixture;
    const QPoint centre = fixture.List.visualRect(fixture.List.model()->index(1, 0)).center();
    // A tooltip help event at the centre of entry 1 asks the viewport for its hint.
    QHelpEvent help(QEvent::ToolTip, centre, fixture.List.viewport()->mapToGlobal(centre));
    QApplication::sendEvent(fixture.List.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf16(TQuarnFileList::DeleteHint));
    // Hides the tooltip so it cannot show during later tests.
    QToolTip::hideText();
}
