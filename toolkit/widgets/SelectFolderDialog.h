#pragma once

// The folder-select dialog in its two builds, Pixhaul's TQuarnSelectDir and Scalewise's
// TSelectDirDlg, and SelectAFolder, which opens the build of the running program.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QWidget;

namespace quarn {

class TQuarnDirListBox;
class TQuarnDriveComboBox;

// The options of SelectAFolder, bits of one number; 0 stands for all three.
namespace SelectFolderOption {
// The dialog offers folder creation (its AllowCreate).
inline constexpr int AllowCreate = 1;
// After OK the chosen folder is created when missing.
inline constexpr int PerformCreate = 2;
// On OK the dialog asks before accepting a missing folder (its Prompt).
inline constexpr int Prompt = 4;
inline constexpr int All = AllowCreate | PerformCreate | Prompt;
} // namespace SelectFolderOption

// The texts, sizes and rules in which the two builds differ.
struct TSelectDirLook;

// The dialog's pieces and behaviour, shared by both builds.
class TSelectDirForm : public QDialog {
    Q_OBJECT
public:
    ~TSelectDirForm() override;

    // Trail of the folder list's current folder.
    QString Directory() const;
    // Moves the drive box and the folder list to `value` (a relative path is resolved against
    // the process's current folder); where the list cannot go, to the process's current
    // folder. Empty text changes nothing.
    void SetDirectory(const QString &value);

    // Shows the create-folder row and the current-path row when true.
    bool AllowCreate() const { return FAllowCreate; }
    void SetAllowCreate(bool value);

    // On OK, ask before accepting a folder that does not exist (together with AllowCreate).
    bool Prompt() const { return FPrompt; }
    void SetPrompt(bool value) { FPrompt = value; }

    TQuarnDriveComboBox *DriveList = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    TQuarnDirListBox *DirList = nullptr;
    QSplitter *Splitter = nullptr;
    QListWidget *FileList = nullptr;
    QLabel *lblCurFolder = nullptr;
    QLineEdit *edtDirectory = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *btnNetwork = nullptr;
    QPushButton *btnCreate = nullptr;
    QLineEdit *edtNewFolder = nullptr;

protected:
    TSelectDirForm(const TSelectDirLook &look, QWidget *parent);

    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildPathRow();
    QWidget *BuildJumpRow();
    QWidget *BuildFolderPanes();
    QWidget *BuildCreateRow();
    QWidget *BuildButtonRow();
    void FormCreate();
    void PlaceOnScreen();

    void FileListFill(const QString &directory);
    void DirListChange(const QString &directory);
    void DriveListChange(const QString &root);
    void edtDirectoryChange(const QString &text);
    void BitBtn1Click();
    void BitBtn2Click();
    void btnCreateClick();
    void OKButtonClick();

    const TSelectDirLook &FLook;
    QWidget *FPathRow = nullptr;
    QWidget *FCreateRow = nullptr;
    bool FAllowCreate = false;
    bool FPrompt = false;
    bool FFollowingPathBox = false;
    bool FPlaced = false;
};

// Pixhaul's build: the folder list shows hidden subfolders; the path box only navigates.
class TQuarnSelectDir final : public TSelectDirForm {
    Q_OBJECT
public:
    explicit TQuarnSelectDir(QWidget *parent = nullptr);
};

// Scalewise's build: the current-path row on top, a folder list without hidden subfolders,
// and a path box that creates the typed folder when AllowCreate is on.
class TSelectDirDlg final : public TSelectDirForm {
    Q_OBJECT
public:
    explicit TSelectDirDlg(QWidget *parent = nullptr);
};

// Lets the user choose a folder in the running program's build of the dialog, titled
// `caption` and opened on `folder` (or, when that does not exist, on the process's current
// folder). True when the user closed it with OK; `folder` then holds the chosen folder with
// trail. Otherwise false, and `folder` holds the Trail of what was passed in. With
// PerformCreate a missing chosen folder is created after OK; when that fails the answer is
// false (Pixhaul's build also says so).
bool SelectAFolder(const QString &caption, QString &folder, int options);

} // namespace quarn
