#include "Filing.h"

#include "BasicRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace sortlane {

namespace {

// The file operation itself never replaces anything; replacing is done by trashing first.
quarn::TFileOutcome MoveOrCopy(TFilingOperation operation, const QString &picture, const QString &folder)
{
    return operation == TFilingOperation::Move ? quarn::MoveFileTo(picture, folder, false)
                                               : quarn::CopyFileTo(picture, folder, false);
}

// A trashed file that lost its purpose goes back to its name, and its trash record is removed
// (the desktop trash keeps "<name>.trashinfo" in the "info" folder beside "files").
void PutBackFromTrash(const QString &trashedAs, const QString &original)
{
    if (!QFile::rename(trashedAs, original))
        return;
    const QFileInfo trashed(trashedAs);
    QFile::remove(trashed.dir().filePath(QStringLiteral("../info/") + trashed.fileName() + QStringLiteral(".trashinfo")));
}

// Qt falls back to the home trash when the file's own file system has none; where even that
// cannot be made, some Qt versions move the file into the current folder instead. The home
// trash is therefore made here when missing, as the freedesktop trash rules ask of a program
// that needs it, and nothing is trashed when it cannot be made.
bool MakeHomeTrash()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    const QDir folder(data);
    if (!folder.exists(QStringLiteral("Trash")))
        folder.mkdir(QStringLiteral("Trash"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(folder.filePath(QStringLiteral("Trash"))).isDir();
}

QString FolderOf(const QString &path)
{
    return quarn::Trail(QFileInfo(path).path());
}

} // namespace

TFilingResult FilePicture(const QString &picture, const QString &folder, TFilingOperation operation, bool overwrite)
{
    TFilingResult result;
    const QString targetFolder = quarn::Trail(folder);
    result.Target = targetFolder + QFileInfo(picture).fileName();
    result.FileOutcome = MoveOrCopy(operation, picture, targetFolder);
    if (result.FileOutcome == quarn::TFileOutcome::Done) {
        result.Outcome = TFilingOutcome::Done;
        return result;
    }
    if (result.FileOutcome != quarn::TFileOutcome::TargetExists || !overwrite)
        return result;
    // A target that is the picture itself (the same name, a link to it, a hard link) is never
    // trashed: the picture would go with it. A folder of that name is no file to replace.
    if (quarn::IsSameFile(picture, result.Target)) {
        result.FileOutcome = quarn::TFileOutcome::SameFile;
        return result;
    }
    const QFileInfo existing(result.Target);
    if (existing.isDir() && !existing.isSymLink())
        return result;
    QString trashedAs;
    if (!MakeHomeTrash() || !QFile::moveToTrash(result.Target, &trashedAs)) {
        result.Outcome = TFilingOutcome::NotTrashed;
        return result;
    }
    result.FileOutcome = MoveOrCopy(operation, picture, targetFolder);
    if (result.FileOutcome != quarn::TFileOutcome::Done) {
        PutBackFromTrash(trashedAs, result.Target);
        return result;
    }
    result.Outcome = TFilingOutcome::Replaced;
    result.TrashedAs = trashedAs;
    return result;
}

QString FilingFailureText(const TFilingResult &result)
{
    if (result.Succeeded())
        return QString();
    if (result.Outcome == TFilingOutcome::NotTrashed)
        return QStringLiteral("A file of that name exists in the target folder and could not be moved to the "
                              "trash, so it was kept.");
    return quarn::FileOutcomeText(result.FileOutcome);
}

QString UndoStatusText(const TUndoResult &result)
{
    const QString name = QFileInfo(result.Record.Source).fileName();
    switch (result.Outcome) {
    case TUndoOutcome::NothingToUndo:
        return QStringLiteral("Nothing to undo.");
    case TUndoOutcome::MovedBack:
        return QStringLiteral("Undone: ") + name + QStringLiteral(" moved back to ") + FolderOf(result.Record.Source);
    case TUndoOutcome::CopyDeleted:
        return QStringLiteral("Undone: the copy of ") + name + QStringLiteral(" in ") + FolderOf(result.Record.Target)
            + QStringLiteral(" deleted");
    default:
        return QString();
    }
}

QString UndoFailureText(const TUndoResult &result)
{
    static constexpr std::pair<TUndoOutcome, const char16_t *> Reasons[] = {
        {TUndoOutcome::ReplacedFile, u"The filing replaced a file of the same name, which stays in the trash."},
        {TUndoOutcome::OriginalTaken, u"Another file of that name is at the picture's former place."},
        {TUndoOutcome::FiledFileGone, u"The filed file is not there any more."},
        {TUndoOutcome::FiledFileChanged, u"The file there is not the one that was filed: it was replaced or changed."},
    };
    QString reason = quarn::FileOutcomeText(result.FileOutcome);
    for (const auto &[outcome, text] : Reasons) {
        if (outcome == result.Outcome)
            reason = QString::fromUtf16(text);
    }
    return QStringLiteral("Cannot undo the filing!\r\n") + result.Record.Target + QStringLiteral("\r\n") + reason;
}

TFilingResult TFilingHistory::File(const QString &picture, const QString &folder, TFilingOperation operation,
                                   bool overwrite)
{
    // The picture left in place by a copy is noted first, before anything can change it.
    const std::optional<quarn::TFileStamp> original =
        operation == TFilingOperation::Copy ? quarn::FileStampOf(picture) : std::nullopt;
    TFilingResult result = FilePicture(picture, folder, operation, overwrite);
    if (!result.Succeeded())
        return result;
    FRecords.push_back({operation, QFileInfo(picture).absoluteFilePath(), result.Target,
                        result.Outcome == TFilingOutcome::Replaced, quarn::FileStampOf(result.Target), original});
    if (FRecords.size() > Capacity)
        FRecords.pop_front();
    return result;
}

TUndoResult TFilingHistory::UndoLast()
{
    TUndoResult result;
    if (FRecords.empty())
        return result;
    result.Record = std::move(FRecords.back());
    FRecords.pop_back();
    const TFilingRecord &record = result.Record;
    if (record.ReplacedFile) {
        result.Outcome = TUndoOutcome::ReplacedFile;
        return result;
    }
    // Whatever sits at the filed place must be the very file filed there: a file that took the
    // name later is someone else's.
    const std::optional<quarn::TFileStamp> filed = quarn::FileStampOf(record.Target);
    if (!filed) {
        result.Outcome = TUndoOutcome::FiledFileGone;
        return result;
    }
    if (filed != record.Filed) {
        result.Outcome = TUndoOutcome::FiledFileChanged;
        return result;
    }

    if (record.Operation == TFilingOperation::Copy) {
        const std::optional<quarn::TFileStamp> original = quarn::FileStampOf(record.Source);
        if (original && original == record.Original) {
            if (QFile::remove(record.Target)) {
                result.Outcome = TUndoOutcome::CopyDeleted;
            } else {
                result.Outcome = TUndoOutcome::Failed;
                result.FileOutcome = quarn::TFileOutcome::Failed;
            }
            return result;
        }
        // Otherwise the copy may be the only one left: it goes back instead, unless another file
        // took the picture's place, which the move below refuses to replace.
    }

    result.FileOutcome = quarn::MoveFileTo(record.Target, FolderOf(record.Source), false);
    static constexpr std::pair<quarn::TFileOutcome, TUndoOutcome> Outcomes[] = {
        {quarn::TFileOutcome::Done, TUndoOutcome::MovedBack},
        {quarn::TFileOutcome::TargetExists, TUndoOutcome::OriginalTaken},
        {quarn::TFileOutcome::SourceMissing, TUndoOutcome::FiledFileGone},
    };
    result.Outcome = TUndoOutcome::Failed;
    for (const auto &[fileOutcome, undoOutcome] : Outcomes) {
        if (fileOutcome == result.FileOutcome)
            result.Outcome = undoOutcome;
    }
    return result;
}

} // namespace sortlane
