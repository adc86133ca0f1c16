/*
 * Tests the folder list box, the folder-name scanner and the drive combo box against real folders
 * and files made under temporary directories. Each test builds a tree with the helpers, points a
 * fresh widget at it, and reads the items back through ItemText, ItemPath, ItemKind and
 * CurrentFolderIndex. The list holds the levels from the root down to the current folder, then
 * that folder's subfolders, so the helpers split the rows at CurrentFolderIndex. QSignalSpy and
 * connected lambdas count DirectoryChanged and DriveChanged, so the tests can check that only real
 * changes are reported and in what order.
 */
#include "QuarnDirListBox.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quarn;

// Failure messages show texts as texts.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// mkpath makes every missing parent too, so a name such as "a/b" creates both levels. A failed
// ASSERT_TRUE here returns only from this helper, and the calling test carries on to its own
// checks.
void MakeFolders(const QString &base, const QStringList &names)
{
    for (const QString &name : names)
        ASSERT_TRUE(QDir().mkpath(base + u'/' + name)) << name.toStdString();
}

// One byte is written so the file exists with content; it is closed when the QFile goes out of
// scope.
void MakeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// The subfolder items of the list, top to bottom.
QStringList SubfolderTexts(const TQuarnDirListBox &list)
{
    QStringList texts;
    // Rows 0 to CurrentFolderIndex are the levels above and the current folder itself, so
    // subfolders start one row past it.
    for (int row = list.CurrentFolderIndex() + 1; row < list.Count(); ++row)
        texts.append(list.ItemText(row));
    return texts;
}

bool SortedIgnoringCase(const QStringList &names)
{
    // is_sorted needs a strict less-than, so names equal when case is ignored, such as "Photos"
    // and "photos", count as sorted in either order.
    return std::is_sorted(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// The chain of folders from the root down to `folder`, read from the file system's own idea of
// each folder's parent.
QStringList FolderChain(const QString &folder)
{
    QStringList chain;
    // QFileInfo::path gives the parent, so "/tmp/q/Photos/2012" steps to "/tmp/q/Photos", then
    // "/tmp/q", "/tmp" and "/". Prepending keeps the root first, and the break at "/" ends the
    // walk.
    for (QString path = folder;; path = QFileInfo(path).path()) {
        chain.prepend(path);
        if (path == QStringLiteral("/"))
            break;
    }
    return chain;
}

} // namespace

TEST(QuarnDirListBox, ListsTheLevelsTheCurrentFolderAndItsSubfoldersSortedIgnoringCase)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString current = temp.path() + QStringLiteral("/Photos/2012");
    // Passing `current` as the base makes mkpath create Photos and 2012 on the way. The expected
    // order is "10", "9", "Alpha", "beta", "Delta", "gamma": text compared one character at a time
    // and ignoring case, so "10" sorts before "9".
    MakeFolders(current, {"beta", "Alpha", "gamma", "Delta", "10", "9"});
    // Files must not appear among the subfolders.
    MakeFile(current + QStringLiteral("/notes.txt"));
    MakeFile(current + QStringLiteral("/Aardvark.jpg"));

    TQuarnDirListBox list;
    ASSERT_TRUE(list.SetDirectory(current));
    EXPECT_EQ(list.Directory(), current);

    const QStringList chain = FolderChain(current);
    // One item per level, so the current folder is the last level; a chain of "/", "/tmp",
    // "/tmp/q", ".../Photos", ".../2012" puts it at row 4.
    ASSERT_EQ(list.CurrentFolderIndex(), chain.size() - 1);
    EXPECT_EQ(list.ItemIndex(), list.CurrentFolderIndex()) << "the current folder is selected";
    EXPECT_EQ(list.ItemText(0), QStringLiteral("/"));
    for (int row = 0; row < chain.size(); ++row) {
        SCOPED_TRACE(chain[row].toStdString());
        EXPECT_EQ(list.ItemPath(row), chain[row]);
        // Row 0 was checked as "/" above, because QFileInfo("/").fileName() is empty.
        if (row > 0) {
            EXPECT_EQ(list.ItemText(row), QFileInfo(chain[row]).fileName());
        }
        EXPECT_EQ(list.ItemKind(row), row + 1 == chain.size() ? TDirItemKind::Current
                                                               : TDirItemKind::Open);
    }
    EXPECT_EQ(list.ItemText(list.CurrentFolderIndex()), QStringLiteral("2012"));

    EXPECT_EQ(SubfolderTexts(list),
              QStringList({"10", "9", "Alpha", "beta", "Delta", "gamma"}));
    for (int row = list.CurrentFolderIndex() + 1; row < list.Count(); ++row) {
        EXPECT_EQ(list.ItemKind(row), TDirItemKind::Closed);
        EXPECT_EQ(list.ItemPath(row), current + u'/' + list.ItemText(row));
    }

    // Each kind has its own picture: the current folder differs from the levels above it.
    const auto picture = [&](int row) {
        // Icons are compared as 16 by 16 images, because QIcon itself has no equality.
        const QIcon icon = list.model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        return icon.pixmap(16, 16).toImage();
    };
    const int here = list.CurrentFolderIndex();
    // The root and the level just above the current folder are both Open, so they share a picture.
    EXPECT_EQ(picture(0), picture(here - 1));
    EXPECT_NE(picture(here), picture(here - 1));
    EXPECT_NE(picture(here), picture(here + 1));
    EXPECT_NE(picture(here - 1), picture(here + 1));
}

TEST(QuarnDirListBox, RootFolderIsOneItemFollowedByEveryFolderInIt)
{
    TQuarnDirListBox list;
    ASSERT_TRUE(list.SetDirectory(QStringLiteral("/")));
    EXPECT_EQ(list.Directory(), QStringLiteral("/"));
    EXPECT_EQ(list.DirectoryTrail(), QStringLiteral("/"));
    ASSERT_GE(list.Count(), 1);
    EXPECT_EQ(list.ItemText(0), QStringLiteral("/"));
    EXPECT_EQ(list.ItemKind(0), TDirItemKind::Current);
    EXPECT_EQ(list.CurrentFolderIndex(), 0);
    EXPECT_EQ(list.ItemIndex(), 0);

    // Qt's own listing of the root, dot-folders included, is the same set of names.
    QStringList expected = QDir(QStringLiteral("/")).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // The list never shows this name, so it is dropped from Qt's listing before comparing.
    expected.removeAll(QStringLiteral("System Volume Information"));
    QStringList shown = SubfolderTexts(list);
    EXPECT_TRUE(SortedIgnoringCase(shown));
    // Order was already checked ignoring case; both lists are sorted the same way here so that
    // only the set of names is compared.
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
}

TEST(QuarnDirListBox, HiddenFoldersFollowShowHiddenAndSystemVolumeInformationNeverShows)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Only the exact name "System Volume Information" is left out; its lower-case twin and the
    // name with a trailing "2" still show.
    MakeFolders(temp.path(), {".cache", "System Volume Information", "system volume information",
                              "System Volume Information2", "visible"});
    MakeFile(temp.path() + QStringLiteral("/.profile"));
    MakeFile(temp.path() + QStringLiteral("/file.txt"));

    const QStringList withHidden = {".cache", "system volume information",
                                    "System Volume Information2", "visible"};
    const QStringList withoutHidden = {"system volume information", "System Volume Information2",
                                       "visible"};
    // With these folders ShowSystem changes nothing, so each ShowHidden value expects the same
    // names whatever ShowSystem is.
    const struct {
        bool ShowHidden;
        bool ShowSystem;
        QStringList Expected;
    } cases[] = {
        {true, true, withHidden},
        {false, true, withoutHidden},
        {true, false, withHidden},
        {false, false, withoutHidden},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "ShowHidden " << c.ShowHidden << ", ShowSystem "
                                          << c.ShowSystem);
        TQuarnDirListBox list;
        EXPECT_TRUE(list.ShowHidden()) << "default";
        EXPECT_TRUE(list.ShowSystem()) << "default";
        list.SetShowHidden(c.ShowHidden);
        list.SetShowSystem(c.ShowSystem);
        ASSERT_TRUE(list.SetDirectory(temp.path()));
        EXPECT_EQ(SubfolderTexts(list), c.Expected);

        // The same rule applies when the option changes on a list that is already built.
        list.SetShowHidden(!c.ShowHidden);
        // Flipping the option and flipping it back makes the list rebuild twice, ending with the
        // original setting.
        list.SetShowHidden(c.ShowHidden);
        EXPECT_EQ(SubfolderTexts(list), c.Expected);
    }
}

TEST(QuarnDirListBox, SettingAnOptionToItsValueDoesNotRebuildAndAChangeDoes)
{
    using TGetter = bool (TQuarnDirListBox::*)() const;
    using TSetter = void (TQuarnDirListBox::*)(bool);
    const struct {
        const char *Name;
        TGetter Get;
        TSetter Set;
    } options[] = {
        {"ShowHidden", &TQuarnDirListBox::ShowHidden, &TQuarnDirListBox::SetShowHidden},
        {"ShowSystem", &TQuarnDirListBox::ShowSystem, &TQuarnDirListBox::SetShowSystem},
    };
    for (const auto &option : options) {
        SCOPED_TRACE(option.Name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        MakeFolders(temp.path(), {"first"});
        TQuarnDirListBox list;
        ASSERT_TRUE(list.SetDirectory(temp.path()));
        // A folder made after the list was built shows only once the list is built again.
        MakeFolders(temp.path(), {"later"});

        // Setting the value the option already has must leave the list as built, so "later" must
        // not appear yet.
        const bool value = (list.*option.Get)();
        (list.*option.Set)(value);
        EXPECT_EQ(SubfolderTexts(list), QStringList({"first"}));

        (list.*option.Set)(!value);
        EXPECT_EQ((list.*option.Get)(), !value);
        // Changing the value rebuilds the list, and the rebuild picks up "later".
        EXPECT_EQ(SubfolderTexts(list), QStringList({"first", "later"}));
    }
}

TEST(QuarnDirListBox, UpdateReadsTheSubfoldersAgain)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    TQuarnDirListBox list;
    ASSERT_TRUE(list.SetDirectory(temp.path()));
    EXPECT_TRUE(SubfolderTexts(list).isEmpty());
    MakeFolders(temp.path(), {"new"});
    // The spy is attached after SetDirectory, so it counts only what Update emits.
    QSignalSpy changes(&list, &TQuarnDirListBox::DirectoryChanged);
    list.Update();
    EXPECT_EQ(SubfolderTexts(list), QStringList({"new"}));
    EXPECT_EQ(changes.count(), 0) << "the folder itself did not change";
}

TEST(QuarnDirListBox, NamesDifferingOnlyInCaseAreAllListedTogether)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Three names differ only in case, so they sort as equal and may come in any order between
    // "apple" and "Zebra".
    MakeFolders(temp.path(), {"photos", "Zebra", "Photos", "apple", "PHOTOS"});
    TQuarnDirListBox list;
    ASSERT_TRUE(list.SetDirectory(temp.path()));
    const QStringList shown = SubfolderTexts(list);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.first(), QStringLiteral("apple"));
    EXPECT_EQ(shown.last(), QStringLiteral("Zebra"));
    // The three "photos" names are sorted before comparing, because the list fixes no order among
    // them.
    QStringList middle = shown.mid(1, 3);
    middle.sort();
    EXPECT_EQ(middle, QStringList({"PHOTOS", "Photos", "photos"}));
}

TEST(ScanFolderNames, LinksCountAsWhatTheyPointToAndDanglingLinksAsNothing)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"real", ".dotfolder"});
    MakeFile(base + QStringLiteral("/picture.jpg"));
    MakeFile(base + QStringLiteral("/.hidden.jpg"));
    // One link points to a folder, one to a file, and one to a path that does not exist.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/folderlink")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/picture.jpg"), base + QStringLiteral("/filelink")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/gone"), base + QStringLiteral("/dangling")));

    const struct {
        TFolderEntryKind Kind;
        bool ShowHidden;
        QStringList Expected;
    } cases[] = {
        {TFolderEntryKind::Folder, true, {".dotfolder", "folderlink", "real"}},
        {TFolderEntryKind::Folder, false, {"folderlink", "real"}},
        {TFolderEntryKind::File, true, {".hidden.jpg", "filelink", "picture.jpg"}},
        {TFolderEntryKind::File, false, {"filelink", "picture.jpg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "files " << (c.Kind == TFolderEntryKind::File)
                                          << ", hidden " << c.ShowHidden);
        EXPECT_EQ(ScanFolderNames(base, c.Kind, c.ShowHidden), c.Expected);
    }
    // A missing folder and a path that is a file both give an empty list rather than an error.
    EXPECT_TRUE(ScanFolderNames(base + QStringLiteral("/gone"), TFolderEntryKind::Folder, true)
                    .isEmpty());
    EXPECT_TRUE(ScanFolderNames(base + QStringLiteral("/picture.jpg"), TFolderEntryKind::File, true)
                    .isEmpty());
}

TEST(QuarnDirListBox, DirectoryTrailEndsInOneDelimiter)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeFolders(temp.path(), {"x"});
    const struct {
        QString Directory;
        QString Trail;
    } cases[] = {
        {QStringLiteral("/"), QStringLiteral("/")},
        {temp.path() + QStringLiteral("/x"), temp.path() + QStringLiteral("/x/")},
        {temp.path() + QStringLiteral("/x/"), temp.path() + QStringLiteral("/x/")},
    };
    for (const auto &c : cases) {
        TQuarnDirListBox list;
        ASSERT_TRUE(list.SetDirectory(c.Directory));
        EXPECT_EQ(list.DirectoryTrail(), c.Trail) << c.Directory.toStdString();
    }
}

TEST(QuarnDirListBox, SetDirectoryGoesOnlyToExistingFoldersAndReportsEachChangeOnce)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"a/b"});
    MakeFile(base + QStringLiteral("/file.txt"));

    TQuarnDirListBox list;
    ASSERT_TRUE(list.SetDirectory(base));
    QSignalSpy changes(&list, &TQuarnDirListBox::DirectoryChanged);

    // The steps run in order on the same list. A step that fails must leave the directory where
    // the step before it put it.
    const struct {
        const char *Name;
        QString Value;
        bool Result;
        QString Directory;
    } steps[] = {
        {"missing folder", base + QStringLiteral("/missing"), false, base},
        {"a file", base + QStringLiteral("/file.txt"), false, base},
        {"empty text", QString(), false, base},
        {"the same folder with a trail", base + u'/', true, base},
        {"a subfolder, written untidily", base + QStringLiteral("//a/./b/../b/"), true,
         base + QStringLiteral("/a/b")},
        {"relative to the process's folder", QDir::current().relativeFilePath(base + QStringLiteral("/a")),
         true, base + QStringLiteral("/a")},
    };
    int expectedChanges = 0;
    QString previous = list.Directory();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Name);
        EXPECT_EQ(list.SetDirectory(step.Value), step.Result);
        EXPECT_EQ(list.Directory(), step.Directory);
        // A signal is expected only when the directory actually moved. The trailing-slash step
        // keeps the same folder, so the count must not change.
        if (step.Directory != previous) {
            ++expectedChanges;
            ASSERT_EQ(changes.count(), expectedChanges);
            EXPECT_EQ(changes.last().at(0).toString(), step.Directory);
        }
        EXPECT_EQ(changes.count(), expectedChanges);
        previous = list.Directory();
    }
}

TEST(QuarnDirListBox, DoubleClickAndEnterOpenTheFolderOfTheItem)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"child/grandchild", "other"});

    TQuarnDirListBox list;
    // The widget is sized and shown, and the test waits until it is exposed, so that visualRect
    // gives real positions for the mouse events.
    list.resize(300, 400);
    ASSERT_TRUE(list.SetDirectory(base));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    QStringList events;
    QObject::connect(&list, &QAbstractItemView::doubleClicked, &list,
                     [&](const QModelIndex &) { events.append(QStringLiteral("double click")); });
    QObject::connect(&list, &TQuarnDirListBox::DirectoryChanged, &list,
                     [&](const QString &folder) { events.append(folder); });

    // A double click as the window system delivers it: a click, then a second press that
    // arrives as the double click, then its release.
    const auto doubleClickRow = [&](int row) {
        // visualRect is in viewport coordinates, which is why the mouse events go to the viewport
        // and not to the list itself.
        const QPoint centre = list.visualRect(list.model()->index(row, 0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre);
    };

    // A subfolder: the listener hears the double click before the folder changes.
    doubleClickRow(list.CurrentFolderIndex() + 1);
    EXPECT_EQ(list.Directory(), base + QStringLiteral("/child"));
    // The doubleClicked lambda must run before the DirectoryChanged lambda, so the recorded events
    // come in that order.
    EXPECT_EQ(events, QStringList({QStringLiteral("double click"), base + QStringLiteral("/child")}));

    // A level of the path above the current folder goes up to it.
    doubleClickRow(list.CurrentFolderIndex() - 1);
    EXPECT_EQ(list.Directory(), base);

    // Enter opens the selected item; the arrow key only selects.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.Directory(), base);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.Directory(), base + QStringLiteral("/other"));

    // On the current folder's own item Enter opens nothing and is left to the window.
    ASSERT_EQ(list.ItemIndex(), list.CurrentFolderIndex());
    // The event is sent directly so that isAccepted can be read afterwards. Not accepted means the
    // key is passed on to the parent window.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(list.Directory(), base + QStringLiteral("/other"));
}

TEST(QuarnDirListBox, SetDriveGoesToTheRootOfAnotherVolumeOnly)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    MakeFolders(base, {"inner/deeper"});

    TQuarnDirListBox list;
    ASSERT_TRUE(list.SetDirectory(base + QStringLiteral("/inner/deeper")));
    // Drive is the root path of the volume that holds the current folder, as QStorageInfo reports
    // it.
    EXPECT_EQ(list.Drive(), QStorageInfo(base).rootPath());

    QSignalSpy changes(&list, &TQuarnDirListBox::DirectoryChanged);
    // Choosing the volume already in use succeeds but keeps the folder where it is and emits
    // nothing.
    EXPECT_TRUE(list.SetDrive(list.Drive())) << "the volume it is on";
    EXPECT_EQ(list.Directory(), base + QStringLiteral("/inner/deeper"));
    EXPECT_FALSE(list.SetDrive(base + QStringLiteral("/unmounted"))) << "a volume that is gone";
    EXPECT_EQ(list.Directory(), base + QStringLiteral("/inner/deeper"));
    EXPECT_EQ(changes.count(), 0);

    // The temporary folder stands in for the root of another volume.
    EXPECT_TRUE(list.SetDrive(base));
    EXPECT_EQ(list.Directory(), base);
    EXPECT_EQ(changes.count(), 1);
}

TEST(QuarnDriveComboBox, ListsVolumesByRootAndShowsTheVolumeOfAFolderSilently)
{
    TQuarnDriveComboBox box;
    const QStringList mounted = box.Volumes();
    ASSERT_FALSE(mounted.isEmpty());
    EXPECT_TRUE(mounted.contains(QStringLiteral("/")));
    // The volume list is sorted by plain string order, so "/" comes first.
    EXPECT_TRUE(std::is_sorted(mounted.begin(), mounted.end()));
    for (const QString &root : mounted)
        EXPECT_TRUE(QFileInfo(root).isDir()) << root.toStdString();

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString base = temp.path();
    // The list is given the same root twice, once with a trailing slash, and out of order. The
    // result is "/" first, then the two roots sorted, with the duplicate gone.
    box.SetVolumes({base + QStringLiteral("/media/stick"), base + QStringLiteral("/media"),
                    base + QStringLiteral("/media/")});
    EXPECT_EQ(box.Volumes(), QStringList({QStringLiteral("/"), base + QStringLiteral("/media"),
                                          base + QStringLiteral("/media/stick")}))
        << "the root is always there; duplicates go";

    QSignalSpy chosen(&box, &TQuarnDriveComboBox::DriveChanged);
    const struct {
        QString Folder;
        QString Drive;
    } cases[] = {
        {base + QStringLiteral("/media/stick/photos"), base + QStringLiteral("/media/stick")},
        {base + QStringLiteral("/media/stick"), base + QStringLiteral("/media/stick")},
        {base + QStringLiteral("/media/sticky"), base + QStringLiteral("/media")},
        {base + QStringLiteral("/media"), base + QStringLiteral("/media")},
        {QStringLiteral("/usr/share"), QStringLiteral("/")},
    };
    for (const auto &c : cases) {
        box.ShowFolder(c.Folder);
        EXPECT_EQ(box.Drive(), c.Drive) << c.Folder.toStdString();
    }
    // ShowFolder only shows the volume of a folder and never emits DriveChanged.
    EXPECT_EQ(chosen.count(), 0);

    // Choosing with the keyboard is the user's choice and is reported.
    box.ShowFolder(QStringLiteral("/"));
    // Down moves from "/" to the next volume, base + "/media". A choice made from the keyboard
    // emits DriveChanged with that root.
    QTest::keyClick(&box, Qt::Key_Down);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.last().at(0).toString(), base + QStringLiteral("/media"));
}
