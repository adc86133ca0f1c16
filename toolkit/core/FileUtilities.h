#pragma once

// Path, folder and file routines: folder tests with messages the user understands, creating
// folders, the write-access probe, the per-program settings folder, whole-file reads and
// writes, copying and moving files, and file-name cleaning. Paths use '/'; an absolute path
// starts with '/'.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quarn {

// Folder identifiers of SpecialFolder, numbered as the programs' settings and callers know
// them.
inline constexpr int SpecialFolderDocuments = 5;
inline constexpr int SpecialFolderDesktop = 16;
inline constexpr int SpecialFolderAppData = 26;

// Probe file names of the write-access test.
inline constexpr char16_t WriteAccessProbeName[] = u"WriteAccessTest.DeleteMe";
inline constexpr char16_t SettingsFolderProbeName[] = u"WriteAccessTestFile.$$$";

// ---- Path and folder tests ----

// As FolderExists; when false, tells the user why: no folder given, an absolute path that does
// not exist, or a relative path given where a full one is needed.
bool FolderExistsMsg(const QString &path);

// Whether `path` is a full path (it starts at the root); when not, tells the user that a
// relative path was given where a full one is needed.
bool IsFullPathMsg(const QString &path);

// Folder of the running executable, with trail.
QString AppFolder();

// The full path of the running executable. Works before a QCoreApplication exists.
QString ExecutablePath();

// The folder for an identifier, with trail: SpecialFolderAppData is $XDG_CONFIG_HOME (by
// default ~/.config), SpecialFolderDesktop the desktop folder and SpecialFolderDocuments the
// documents folder of the XDG user folders. Empty text for any other identifier. The folder is
// not created.
QString SpecialFolder(int folderId);

// ---- Creating folders, probing write access, the settings folder ----

enum class TMakeFolderResult : int { Existed = 0, Created = 1, Failed = -1 };

// Existed when FolderExists(path); else Created when every missing level could be made; else
// Failed. An empty path is Failed.
TMakeFolderResult MakeFolder(const QString &path);

// As MakeFolder; on Failed shows the program's creation-failure message.
TMakeFolderResult MakeFolderMsg(const QString &path);

// Whether a file can be written at `path` (a file) or inside it (an existing folder). The probe
// opens the file for reading and writing without changing it, or creates and deletes a probe
// file; false and nothing touched when the parent folder is missing. Shows nothing.
bool CanWriteTo(const QString &path);

// CanWriteTo; when false, shows the write-access advice for `path`.
bool CanWriteToMsg(const QString &path);

// The write-access advice shown when `path` cannot be written, lines joined by CR LF.
QString WriteAccessAdvice(const QString &path);

// When FolderExists(path): deletes the folder with everything in it. Links inside are removed,
// never followed; a path that is itself a link to a folder loses only the link. The root folder
// and the user's home folder are refused.
void DeleteFolder(const QString &path);

// The program's settings folder, with trail, created when missing. The rule depends on the
// program (ProgramFlavour): Pixhaul and Sortlane use SpecialFolder(SpecialFolderAppData) +
// productName; Scalewise run by root uses the program folder when it is writable.
QString UserDataFolder(const QString &productName);

// UserDataFolder(productName) + productName + ".ini".
QString IniFileName(const QString &productName);

// ---- File contents and file moves ----

// The whole file as bytes. Empty, after telling the user, when the file is missing, cannot be
// read, or is 2147483647 bytes or larger.
QByteArray ReadFileToString(const QString &path);

// Writes `data` to a new file or, with `overwrite`, replaces the file's content; without
// `overwrite` an existing file gets `data` appended. A new or replaced file is written under a
// temporary name and renamed into place, so a failure never leaves it half-written. When
// `showErrors`, a failure is shown to the user.
bool WriteStringToFile(const QString &path, QByteArrayView data, bool overwrite, bool showErrors);

// What a copy or a move did. A caller must look at it: a failure says why.
enum class [[nodiscard]] TFileOutcome {
    Done,            // the file is at its target
    SourceMissing,   // no file to copy or move
    TargetExists,    // a file of that name is there and was kept (no overwrite)
    SameFile,        // the target is the file itself (or a link to it): nothing was replaced
    OtherFileSystem, // a move across file systems; nothing is copied in its stead
    NoPermission,    // the folder or the file may not be changed
    NoFolder,        // the target folder does not exist
    Failed           // any other error of the system; nothing was replaced
};

// A sentence for the user saying why a copy or a move did not happen; empty for Done.
QString FileOutcomeText(TFileOutcome outcome);

// Copies `file` to folder + its file name (`folder` must end in '/'). The copy is written
// under a temporary name in the target folder and renamed into place, keeping the source's
// permissions and modification time. Without `overwrite` an existing target makes it fail and
// stays untouched.
TFileOutcome CopyFileTo(const QString &file, const QString &folder, bool overwrite);

// Renames `file` to Trail(folder) + its file name. With `overwrite` an existing target is
// replaced in one step; without, an existing target makes it fail. A target on another file
// system fails: there is no copy-and-delete fallback.
TFileOutcome MoveFileTo(const QString &file, const QString &folder, bool overwrite);

// Copy of `text` in which every character not allowed in file names (" * / : < > ? \ | and
// every character below code 32) is replaced by `replacement`. Blanks stay.
QString ReplaceInvalidChars(const QString &text, QChar replacement);

} // namespace quarn
