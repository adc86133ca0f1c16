#pragma once

// Filing a picture into a category folder and taking filings back. A filing never destroys a
// file: a file of the same name that Overwrite replaces is moved to the desktop trash first, and
// when it cannot be, the filing keeps it and fails. TFilingHistory remembers the filings of a
// session so that they can be undone newest first; an undo never replaces a file either.

#include "FileStamp.h"
#include "FileUtilities.h"

#include <QString>

#include <deque>
#include <optional>

namespace sortlane {

enum class TFilingOperation { Move, Copy };

enum class TFilingOutcome {
    Done,       // the picture is in the category folder
    Replaced,   // as Done; the file of the same name it replaced lies in the trash
    NotTrashed, // a file of the same name could not be moved to the trash and was kept
    Failed      // the move or copy did not happen; FileOutcome says why
};

struct TFilingResult {
    TFilingOutcome Outcome = TFilingOutcome::Failed;
    quarn::TFileOutcome FileOutcome = quarn::TFileOutcome::Failed;
    QString Target;    // the picture's path in the category folder
    QString TrashedAs; // where the replaced file lies in the trash; empty when none was replaced

    bool Succeeded() const { return Outcome == TFilingOutcome::Done || Outcome == TFilingOutcome::Replaced; }
};

// Moves or copies `picture` into `folder` under the same file name.
// Without `overwrite` an existing file of that name makes the filing fail. With `overwrite` that
// file goes to the trash before the picture takes its name; a target that is the picture itself
// (or a link to it) is never trashed. When the picture cannot take the name after all, the
// trashed file is put back.
TFilingResult FilePicture(const QString &picture, const QString &folder, TFilingOperation operation, bool overwrite);

// A sentence saying why a filing failed; empty for a filing that succeeded.
QString FilingFailureText(const TFilingResult &result);

// One filing as the history keeps it.
struct TFilingRecord {
    TFilingOperation Operation = TFilingOperation::Move;
    QString Source;                            // where the picture was
    QString Target;                            // where it was filed
    bool ReplacedFile = false;                 // Overwrite sent a file of that name to the trash
    std::optional<quarn::TFileStamp> Filed;    // the filed file just after the filing
    std::optional<quarn::TFileStamp> Original; // a copied picture at its place, as it was copied
};

enum class TUndoOutcome {
    NothingToUndo,
    MovedBack,        // the filed picture is at its former place again
    CopyDeleted,      // the copy is gone; the picture is still at its place
    ReplacedFile,     // refused: the filing replaced a file, which stays in the trash
    OriginalTaken,    // refused: another file of that name is at the former place now
    FiledFileGone,    // refused: no file is at the filed place any more
    FiledFileChanged, // refused: the file at the filed place is not the one filed there
    Failed            // the system refused the move or the deletion; FileOutcome says why
};

struct TUndoResult {
    TUndoOutcome Outcome = TUndoOutcome::NothingToUndo;
    TFilingRecord Record;
    quarn::TFileOutcome FileOutcome = quarn::TFileOutcome::Done;

    bool Succeeded() const { return Outcome == TUndoOutcome::MovedBack || Outcome == TUndoOutcome::CopyDeleted; }
};

// The status line after an undo that succeeded, e.g. "Undone: a.jpg moved back to /Pics/", or
// with nothing to undo.
QString UndoStatusText(const TUndoResult &result);

// The warning after an undo that was refused or failed: "Cannot undo the filing!", the filed
// path and the reason, on lines of their own.
QString UndoFailureText(const TUndoResult &result);

class TFilingHistory {
public:
    // FilePicture, remembered when it succeeds.
    TFilingResult File(const QString &picture, const QString &folder, TFilingOperation operation, bool overwrite);

    // Takes the newest filing back: a moved picture is moved to its former place, a copy is
    // deleted (or, when the picture has left its place since, moved there). The filing leaves the
    // history whether or not it could be undone, so the next call reaches the one before it.
    TUndoResult UndoLast();

    int Count() const { return static_cast<int>(FRecords.size()); }

    // How many filings are remembered; the oldest gives way.
    static constexpr size_t Capacity = 1000;

private:
    std::deque<TFilingRecord> FRecords;
};

} // namespace sortlane
