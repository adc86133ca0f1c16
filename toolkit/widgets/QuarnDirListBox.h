#pragma once

// The folder list control and its drive box. The folder list shows the path of the current
// folder from the root down, the current folder marked, and below it the current folder's
// subfolders; a double click opens the folder of an item, and so does Enter on any item but
// the current folder's. The drive box lists the
// mounted volumes, each by its root path.

#include <QComboBox>
#include <QListView>
#include <QString>
#include <QStringList>

namespace quarn {

// What a name read from a folder stands for.
enum class TFolderEntryKind { Folder, File };

// The names of the entries of `folder` that are of kind `wanted`, read in one pass over the
// folder and sorted without regard to letter case (names that differ only in case are both
// kept, in a fixed order). A link counts as what it points to; a dangling link is skipped.
// Names starting with '.' are hidden entries and are kept only with `showHidden`. A folder
// named "System Volume Information" is never listed. An unreadable folder gives no names.
QStringList ScanFolderNames(const QString &folder, TFolderEntryKind wanted, bool showHidden);

// How an item of the folder list is drawn: a level of the path above the current folder
// (open folder), the current folder, or one of its subfolders (closed folder).
enum class TDirItemKind { Open, Current, Closed };

class TDirListModel;

class TQuarnDirListBox : public QListView {
    Q_OBJECT
public:
    // Starts on the process's current folder.
    explicit TQuarnDirListBox(QWidget *parent = nullptr);
    ~TQuarnDirListBox() override;

    // The current folder: an absolute path without a trailing delimiter, "/" for the root.
    QString Directory() const;

    // Goes to `folder` (a relative path is resolved against the process's current folder),
    // rebuilds the list and emits DirectoryChanged. Empty text and the current folder change
    // nothing. When no folder exists there the answer is false and nothing changes.
    bool SetDirectory(const QString &folder);

    // Trail(Directory()).
    QString DirectoryTrail() const;

    // The root path of the mounted volume that holds the current folder.
    QString Drive() const;

    // Goes to the root folder of the volume mounted at `root` unless the current folder is
    // already on that volume. False, and nothing changed, when the root cannot be read (the
    // volume was unmounted, the medium is gone).
    bool SetDrive(const QString &root);

    // Whether hidden subfolders (names starting with '.') are listed; true by default.
    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool value);

    // Whether subfolders with the system attribute are listed; true by default. Files on this
    // system carry no such attribute, so the value decides nothing about the items; a change
    // still rebuilds the list, as any change of the listing options does.
    bool ShowSystem() const { return FShowSystem; }
    void SetShowSystem(bool value);

    // Reads the current folder's subfolders again.
    void Update();

    // The items as shown, top to bottom.
    int Count() const;
    QString ItemText(int index) const;
    TDirItemKind ItemKind(int index) const;
    // The full path of the folder an item stands for.
    QString ItemPath(int index) const;
    // The row of the current folder's item.
    int CurrentFolderIndex() const;
    // The row of the selected item, -1 when none is.
    int ItemIndex() const;

    // Goes to the folder of the selected item.
    void OpenCurrent();

signals:
    // The current folder changed; `directory` is the new Directory().
    void DirectoryChanged(const QString &directory);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildList();

    TDirListModel *FModel = nullptr;
    QString FDirectory;
    bool FShowHidden = true;
    bool FShowSystem = true;
};

// The drive box: the mounted volumes, each shown by its root path, sorted, the root "/"
// always among them. Choosing an entry emits DriveChanged; showing a folder's volume from
// code does not.
class TQuarnDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // Lists the volumes mounted now.
    explicit TQuarnDriveComboBox(QWidget *parent = nullptr);

    // Lists the volumes mounted now (QStorageInfo), keeping those whose root is a folder.
    void ReadVolumes();
    // Lists the volumes mounted at `roots`.
    void SetVolumes(const QStringList &roots);
    QStringList Volumes() const;

    // The root path of the chosen entry.
    QString Drive() const;

    // Chooses the volume that holds `folder`: the listed root that is the longest leading
    // part of it. Emits nothing.
    void ShowFolder(const QString &folder);

signals:
    // The user chose the volume mounted at `root`.
    void DriveChanged(const QString &root);

private:
    void IndexChange(int index);

    bool FShowingFolder = false;
};

} // namespace quarn
