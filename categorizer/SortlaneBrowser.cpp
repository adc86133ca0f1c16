// The file explorer and the preview of Sortlane's window. The browse state holds what the file
// list shows; the handlers read the folder and the current picture from it.

#include "SortlaneWindow.h"

#include "BasicRoutines.h"
#include "FileListing.h"
#include "FileUtilities.h"
#include "GeneralErrorReport.h"
#include "PictureBox.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "ShellRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <exception>

namespace sortlane {

void TSortlaneWindow::GoToFolder(const QString &folder)
{
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    // The folder list reports only changes; the folder it already shows is taken up here.
    if (full == Directory->Directory())
        DirectoryChange();
    else
        Directory->SetDirectory(full);
}

void TSortlaneWindow::TakeUpFileList()
{
    FBrowse.SetFolder(FileListBox->Directory());
    FBrowse.SetNames(FileListBox->Items(), FileListBox->ItemIndex());
}

void TSortlaneWindow::DirectoryChange()
{
    const QString folder = Directory->Directory();
    edtPath->setText(folder);
    edtPath->end(false);
    SetStatus(folder);
    DriveComboL->ShowFolder(folder);
    FileListBox->SetDirectory(folder);
    QCoreApplication::processEvents();
    FileListBox->SelectAndClick(0);
}

void TSortlaneWindow::edtPathChange(const QString &text)
{
    // Text that names no folder, as while typing, is left alone.
    if (quarn::FolderExists(text))
        Directory->SetDirectory(text);
}

void TSortlaneWindow::DirectoryDblClick()
{
    ClearPreview();
    lblInfo->setText(QStringLiteral("No picture loaded."));
}

void TSortlaneWindow::ClearPreview()
{
    Img->Clear();
}

void TSortlaneWindow::RereadAndSelectFrom(const QString &name, bool stayOnName)
{
    FileListBox->Reread();
    QStringList names = FileListBox->Items();
    int position = static_cast<int>(names.indexOf(name));
    if (position >= 0 && !stayOnName)
        ++position;
    if (position < 0) {
        // Where the name would stand in the list's own order: the first picture after it.
        names << name;
        quarn::SortFileNames(names);
        position = static_cast<int>(names.indexOf(name));
    }
    const int next = NextSelection(position, FileListBox->Count());
    if (next >= 0)
        FileListBox->SelectItem(next);
}

void TSortlaneWindow::FileListBoxClick()
{
    QString path = FBrowse.CurrentPath();
    if (path.isEmpty())
        return;
    if (!quarn::FileExistsMsg(path)) {
        // Another program removed or renamed the picture: nothing of another picture stays on
        // screen, the list is read again and the picture now in its place is shown.
        ClearPreview();
        lblInfo->setText(LoadFailureInfo(path));
        RereadAndSelectFrom(QFileInfo(path).fileName(), false);
        path = FBrowse.CurrentPath();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
    }
    // The box is measured now; a later change of its size does not reload the preview.
    const QSize box = Img->size();
    const int quality = spnRsmplQlty->value();
    std::optional<TPreview> preview = FPrefetcher.Take(path, box, quality);
    if (!preview) {
        try {
            preview = LoadPreview(path, box, quality);
        } catch (const std::exception &error) {
            // The picture shown before is gone, so that a category key never files a picture
            // the person has not seen; the info line and the error box name the file.
            ClearPreview();
            lblInfo->setText(LoadFailureInfo(path));
            quarn::MesajError(LoadFailureMessage(path, QString::fromUtf8(error.what())));
            PrepareNeighbours();
            return;
        }
    }
    lblInfo->setText(SizeInfoText(preview->PictureSize, QSize(spnWidth->value(), spnHeight->value())));
    Img->SetPicture(preview->Bitmap);
    PrepareNeighbours();
}

void TSortlaneWindow::PrepareNeighbours()
{
    const int current = FBrowse.CurrentIndex();
    const int count = FBrowse.Count();
    if (current < 0)
        return;
    // Filing and Next show the following pictures: as many are prepared as the prefetcher's plan
    // asks for (one per core), the nearest first, so that a quick hand finds the next ones under
    // way. After the last picture comes the one before it.
    const QString folder = FBrowse.FolderTrail();
    QStringList neighbours;
    for (int step = 1; step <= FPrefetcher.LookAhead() && current + step < count; ++step)
        neighbours << folder + FBrowse.Names()[current + step];
    if (neighbours.isEmpty() && current > 0)
        neighbours << folder + FBrowse.Names()[current - 1];
    FPrefetcher.PrepareInOrder(neighbours, Img->size(), spnRsmplQlty->value());
}

void TSortlaneWindow::FileListBoxChange()
{
    const QString name = FileListBox->SelectedName();
    const qsizetype point = name.lastIndexOf(u'.');
    edtNewName->setText(quarn::FileNameNoExt(name));
    edtNewExt->setText(point < 0 ? QString() : name.mid(point));
}

void TSortlaneWindow::actNextExecute()
{
    FileListBox->SelectNext();
    FileListBox->ClickSelected();
}

void TSortlaneWindow::actPrevExecute()
{
    FileListBox->SelectPrevious();
    FileListBox->ClickSelected();
}

void TSortlaneWindow::btnDesktopClick()
{
    const QString folder = quarn::SpecialFolder(quarn::SpecialFolderDesktop);
    if (!folder.isEmpty())
        Directory->SetDirectory(folder);
}

void TSortlaneWindow::btnMyDocsClick()
{
    const QString folder = quarn::SpecialFolder(quarn::SpecialFolderDocuments);
    if (!folder.isEmpty())
        Directory->SetDirectory(folder);
}

void TSortlaneWindow::btnRenameClick()
{
    const int position = FBrowse.CurrentIndex();
    const QString folder = FBrowse.FolderTrail();
    const QString newName = edtNewName->text() + edtNewExt->text();
    const QString current = FBrowse.CurrentPath();
    const QString target = folder + newName;
    // Renaming a file to its own name has nothing to do and succeeds; an existing file of the
    // new name is never replaced.
    const bool renamed = !current.isEmpty() && !newName.isEmpty()
        && (current == target || QFile::rename(current, target));
    if (renamed) {
        FileListBox->Reread();
        if (position >= 0)
            FileListBox->SelectItem(position);
    } else {
        quarn::MesajError(QStringLiteral("Cannot rename file!\r\n") + folder + edtNewName->text());
    }
    FileListBox->SelectByName(newName);
    FileListBoxChange();
}

void TSortlaneWindow::LoadToViewer()
{
    const QString picture = FBrowse.CurrentPath();
    if (picture.isEmpty())
        return;
    const QString viewer = edtViewer->text();
    // The command line is split with quotes grouping; a quote inside them is written three times.
    if (!viewer.isEmpty() && QFileInfo(viewer).isFile())
        quarn::ShellOpenParams(viewer, u'"' + QString(picture).replace(u'"', QStringLiteral("\"\"\"")) + u'"');
    else
        quarn::ShellOpen(picture);
}

void TSortlaneWindow::actRefreshExecute()
{
    FileListBox->Reread();
    Directory->Update();
}

void TSortlaneWindow::FilterComboChange(int index)
{
    if (index >= 0 && index < static_cast<int>(FileTypeEntries.size()))
        FileListBox->SetMask(QString::fromUtf16(FileTypeEntries[static_cast<size_t>(index)].Mask));
}

void TSortlaneWindow::DriveComboChange(const QString &root)
{
    if (!Directory->SetDrive(root))
        DriveComboL->ShowFolder(Directory->Directory());
}

} // namespace sortlane
