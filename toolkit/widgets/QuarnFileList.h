#pragma once

// The list of the files of one folder that match a mask, sorted by name without regard to case,
// with the selection routines the picture windows step through pictures with, the Delete key and
// a notification when the current entry moves.
//
// Folders of tens of thousands of pictures are normal here, so the list is a QListView over a
// model that holds nothing but the names: the folder is read with one directory scan, the mask is
// matched and the names sorted in memory, and glyphs are looked up once per extension.

#include "FileListing.h"

#include <QAbstractListModel>
#include <QFlags>
#include <QHash>
#include <QIcon>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace quarn {

// The model under TQuarnFileList: the names in list order and, when glyphs are on, the
// desktop's icon for each name's extension (looked up once per extension).
class TFileNameModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TFileNameModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QStringList &Names() const { return FNames; }
    void SetNames(QStringList names);

    bool ShowGlyphs() const { return FShowGlyphs; }
    void SetShowGlyphs(bool value);

private:
    QIcon GlyphFor(const QString &name) const;

    QStringList FNames;
    bool FShowGlyphs = false;
    mutable QHash<QString, QIcon> FGlyphs; // by lower-case extension
};

// How the list reacts to the mouse and the Delete key.
enum class TFileListForm {
    // The Delete key deletes the current file (or removes entries, see DelDeletesFile); a mouse
    // release clears the hint and tells OnSelectChaged when the click moved the current entry.
    Standard,
    // A mouse release over a non-empty list tells OnSelectChaged every time, before the list
    // handles the release, with the current position as PreviousItem; the hint stays; the
    // Delete key has no special meaning.
    NotifyEveryRelease,
};

class TQuarnFileList : public QListView {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TQuarnFileList *sender)>;
    using TOnDeleteItem =
        std::function<void(TQuarnFileList *sender, const QString &itemName, int itemPos)>;
    using TOnSelChaged = std::function<void(TQuarnFileList *sender, int previousItem)>;

    // The hint a new list carries.
    static constexpr char16_t DeleteHint[] =
        u"Press the \"Delete\" key to delete the selected file from drive.";
    // The confirmation asked before the Delete key deletes a file.
    static constexpr char16_t DeleteQuestion[] = u"Are you sure you want to delete this file?";

    explicit TQuarnFileList(QWidget *parent = nullptr);

    // The folder shown and the mask; setting either to a new value reads the folder again.
    QString Directory() const { return FDirectory; }
    void SetDirectory(const QString &folder);
    QString Mask() const { return FMaskText; }
    void SetMask(const QString &mask);
    TFileAttributes Attributes() const { return FAttributes; }
    void SetAttributes(TFileAttributes attributes);

    bool ShowGlyphs() const;
    void SetShowGlyphs(bool value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    // The height of one entry in pixels; 0 keeps the style's own height.
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int pixels);

    TFileListForm Form() const { return FForm; }
    void SetForm(TFileListForm form) { FForm = form; }

    bool DelDeletesFile() const { return FDelDeletesFile; }
    void SetDelDeletesFile(bool value) { FDelDeletesFile = value; }
    bool DelShowConfirm() const { return FDelShowConfirm; }
    void SetDelShowConfirm(bool value) { FDelShowConfirm = value; }

    // Reads the folder from disk again. The list is left without current entry or selection.
    void Reread();

    int Count() const;
    const QStringList &Items() const;
    QString Item(int index) const;

    // The current entry, -1 for none. In a single-selection list the current entry is the
    // selected one; in a multiple-selection list it is the entry with the focus, selected or not.
    int ItemIndex() const;
    // Makes `index` the current entry (-1: none). A single-selection list selects it as well; a
    // multiple-selection list keeps its selected marks.
    void SetItemIndex(int index);
    // The current entry's full path; empty when there is none.
    QString FileName() const;

    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    // The selected entries' names in list order.
    QStringList SelectedItems() const;

    void DeselectAll();
    void SelectItem(int position);
    int SelectByName(const QString &fileName);
    void SelectAndClick(int position);
    void ClickSelected();
    bool SelectPrevious();
    bool SelectNext();
    QString SelectedName() const;
    void InvertSelection();

    // The platform list's notifications: a click (mouse click on an entry, or the keyboard
    // moving the current entry), a change of the current entry (also after every re-read) and
    // a double click on an entry.
    TNotifyEvent OnClick;
    TNotifyEvent OnChange;
    TNotifyEvent OnDblClick;
    TOnDeleteItem OnDeleteItem;
    TOnSelChaged OnSelectChaged;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Holds back OnChange while a routine moves the current entry in several steps, and tells
    // it once at the end when the current entry differs (or always, when `force`).
    class TChangeBatch;

    QModelIndex IndexAt(int position) const;
    void MakeCurrent(int position, bool select);
    void ReportChange(bool force = false);
    void DeleteKeyReleased();
    void DeleteCurrentFile();
    void RemoveSelectedEntries();
    void Click();

    TFileNameModel *FModel;
    QString FDirectory;
    QString FMaskText;
    TFileMask FMask;
    TFileAttributes FAttributes = TFileAttribute::Normal;
    bool FMultiSelect = false;
    int FItemHeight = 0;
    TFileListForm FForm = TFileListForm::Standard;
    bool FDelDeletesFile = true;
    bool FDelShowConfirm = true;
    int FChangeDepth = 0;
    int FReportedIndex = -1;
    std::optional<int> FIndexBeforeClick;
};

} // namespace quarn
