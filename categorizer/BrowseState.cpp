/*
 * Holds the browsed folder, its picture names and the current index, and routes every setter
 * through Change, which updates all three fields before emitting any signal. Listeners therefore
 * never see a current index that lies outside the list.
 */
#include "BrowseState.h"

#include "BasicRoutines.h"

#include <utility>

namespace sortlane {

namespace {

// Any index outside the list becomes -1: 3 in a list of three names gives -1.
int PositionIn(const QStringList &names, int index)
{
    return index >= 0 && index < names.size() ? index : -1;
}

} // namespace

TBrowseState::TBrowseState(QObject *parent) : QObject(parent) {}

QString TBrowseState::FolderTrail() const
{
    return quarn::Trail(FFolder);
}

QString TBrowseState::CurrentName() const
{
    return FCurrent >= 0 ? FNames[FCurrent] : QString();
}

QString TBrowseState::CurrentPath() const
{
    return FCurrent >= 0 ? FolderTrail() + FNames[FCurrent] : QString();
}

void TBrowseState::SetFolder(const QString &folder)
{
    if (folder == FFolder)
        return;
    Change(folder, {}, -1);
}

void TBrowseState::SetNames(QStringList names, int current)
{
    const int position = PositionIn(names, current);
    Change(FFolder, std::move(names), position);
}

void TBrowseState::SetCurrent(int index)
{
    // The same list is passed, so Change emits no ListChanged.
    Change(FFolder, FNames, PositionIn(FNames, index));
}

void TBrowseState::Change(const QString &folder, QStringList names, int current)
{
    const QString previousPath = CurrentPath();
    const int previousIndex = FCurrent;
    const bool folderChanged = folder != FFolder;
    const bool listChanged = names != FNames;
    FFolder = folder;
    FNames = std::move(names);
    FCurrent = current;
    // A listener may change the state again; each signal reports the state as it is then.
    if (folderChanged)
        emit FolderChanged(FolderTrail());
    if (listChanged)
        emit ListChanged();
    // Comparing the path too reports a new file at an unchanged index, such as index 2 after the
    // list is replaced.
    if (previousIndex != FCurrent || previousPath != CurrentPath())
        emit CurrentChanged(FCurrent);
}

} // namespace sortlane
