#pragma once

// What Sortlane is browsing, without widgets: the current folder, the names of the pictures the
// file list shows in it, and the current picture. The window keeps it up to date from its folder
// and file lists; the filing and the small-picture page read the folder and the picture from
// here, and whoever needs to follow a change listens to its signals.

#include <QObject>
#include <QString>
#include <QStringList>

namespace sortlane {

class TBrowseState final : public QObject {
    Q_OBJECT
public:
    explicit TBrowseState(QObject *parent = nullptr);

    // The folder as the file list names it; empty before the first folder is shown.
    QString Folder() const { return FFolder; }
    // The folder with a trailing separator, ready to have a file name appended.
    QString FolderTrail() const;
    const QStringList &Names() const { return FNames; }
    int Count() const { return static_cast<int>(FNames.size()); }
    // The position of the current picture in Names(), or -1 when no picture is current.
    int CurrentIndex() const { return FCurrent; }
    bool HasCurrent() const { return FCurrent >= 0; }
    // The current picture's name and full path, empty when no picture is current.
    QString CurrentName() const;
    QString CurrentPath() const;

    // A new folder starts with an empty list and no current picture: a list belongs to its
    // folder. The same folder again changes nothing.
    void SetFolder(const QString &folder);
    // The list and the current picture in one step, so that no listener sees a current index
    // that lies outside the list. A position outside the list means no current picture.
    void SetNames(QStringList names, int current);
    // A position outside the list means no current picture.
    void SetCurrent(int index);

signals:
    void FolderChanged(const QString &folderTrail);
    void ListChanged();
    // The current picture is another one: another position, or another file at the same one.
    void CurrentChanged(int index);

private:
    // Changes the fields and then tells the listeners, each signal at most once, in the order
    // folder, list, current picture.
    void Change(const QString &folder, QStringList names, int current);

    QString FFolder;
    QStringList FNames;
    int FCurrent = -1;
};

} // namespace sortlane
