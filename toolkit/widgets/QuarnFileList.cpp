/*
 * Shows the file names of one folder in a list view and reports selection changes through callback
 * members instead of signals. ReadFileNames fills TFileNameModel from the folder, mask and
 * attributes, and the model draws each name's icon from a per-extension cache. Selection-model
 * signals all go to ReportChange, which fires OnChange only when the reported row differs from the
 * last one, unless forced. A TChangeBatch on the stack holds back those reports until the
 * outermost batch ends, so a burst of selection changes gives at most one report. The Delete key
 * either deletes the file on disk or drops the marked entries from the list only.
 */
#include "QuarnFileList.h"

#include "BasicRoutines.h"
#include "Questions.h"

#include <QFile>
#include <QFileIconProvider>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>


namespace quarn {

namespace {

// Gives every entry the height set on the list; the list's items all have one size, so the
// view asks once.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Zero or less keeps the style's own height; SetItemHeight writes this through the view's
    // delegate.
    int Height = 0;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (Height > 0)
            size.setHeight(Height);
        return size;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The model

TFileNameModel::TFileNameModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TFileNameModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FNames.size());
}

QVariant TFileNameModel::data(const QModelIndex &index, int role) const
{
    // Also guards against an index kept from before the names were replaced.
    if (!index.isValid() || index.row() >= FNames.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return FNames[index.row()];
    case Qt::DecorationRole:
        // With glyphs off no icon is given, so the rows lose the room an icon takes.
        return FShowGlyphs ? QVariant(GlyphFor(FNames[index.row()])) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TFileNameModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable, so names are never edited in place even though EditRole answers.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TFileNameModel::SetNames(QStringList names)
{
    beginResetModel();
    FNames = std::move(names);
    endResetModel();
}

void TFileNameModel::SetShowGlyphs(bool value)
{
    if (FShowGlyphs == value)
        return;
    FShowGlyphs = value;
    // Only the decoration changed, so the views redraw icons without a reset; an empty list is
    // skipped because index(-1) would be invalid.
    if (!FNames.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(FNames.size()) - 1), {Qt::DecorationRole});
}

// The desktop's icon for the file type the extension names, from the icon theme; the generic
// file icon when the theme has none. Nothing is read from disk.
QIcon TFileNameModel::GlyphFor(const QString &name) const
{
    // The key is the text after the last dot, lower-cased: "Photo.JPG" gives "jpg", "a.tar.gz"
    // gives "gz", and a name with no dot gives the empty key.
    const qsizetype point = name.lastIndexOf(u'.');
    const QString extension = point < 0 ? QString() : name.mid(point + 1).toLower();
    const auto found = FGlyphs.constFind(extension);
    if (found != FGlyphs.constEnd())
        return *found;
    // MatchExtension decides by the name alone, so no file is opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    // Cached per extension, so each extension costs one theme lookup.
    FGlyphs.insert(extension, icon);
    return icon;
}

// ---------------------------------------------------------------------------------------------
// The list

class TQuarnFileList::TChangeBatch {
public:
    // With `force` the closing report goes out even when the selected row is unchanged, because
    // the name in that row may have changed.
    explicit TChangeBatch(TQuarnFileList &list, bool force = false)
        : FList(list), FForce(force)
    {
        ++FList.FChangeDepth;
    }
    ~TChangeBatch()
    {
        // Nested batches only count; the outermost one reports, once.
        if (--FList.FChangeDepth == 0)
            FList.ReportChange(FForce);
    }
    TChangeBatch(const TChangeBatch &) = delete;
    TChangeBatch &operator=(const TChangeBatch &) = delete;

private:
    TQuarnFileList &FList;
    bool FForce;
};

TQuarnFileList::TQuarnFileList(QWidget *parent)
    : QListView(parent),
      FModel(new TFileNameModel(this)),
      FMaskText(QStringLiteral("*.*")),
      FMask(FMaskText)
{
    setModel(FModel);
    setItemDelegate(new TItemHeightDelegate(this));
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    // This hint stays until the first mouse release in the standard form clears it.
    setToolTip(QString::fromUtf16(DeleteHint));
    // Both signals often fire for one change; ReportChange drops the second because the row
    // already matches the one last reported.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ReportChange(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ReportChange(); });
    connect(this, &QAbstractItemView::clicked, this, [this] { Click(); });
    // The view's own double-click signal goes straight to OnDblClick and does not change the
    // folder.
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        if (OnDblClick)
            OnDblClick(this);
    });
}

void TQuarnFileList::SetDirectory(const QString &folder)
{
    if (folder == FDirectory)
        return;
    FDirectory = folder;
    Reread();
}

void TQuarnFileList::SetMask(const QString &mask)
{
    if (mask == FMaskText)
        return;
    FMaskText = mask;
    // The mask is compiled once here; the text is kept for the equality check above.
    FMask = TFileMask(mask);
    Reread();
}

void TQuarnFileList::SetAttributes(TFileAttributes attributes)
{
    if (attributes == FAttributes)
        return;
    FAttributes = attributes;
    Reread();
}

bool TQuarnFileList::ShowGlyphs() const
{
    return FModel->ShowGlyphs();
}

void TQuarnFileList::SetShowGlyphs(bool value)
{
    FModel->SetShowGlyphs(value);
    // Turning icons on or off changes the item size, so the layout is redone.
    scheduleDelayedItemsLayout();
}

void TQuarnFileList::SetMultiSelect(bool value)
{
    if (value == FMultiSelect)
        return;
    TChangeBatch batch(*this);
    // Taken before the mode changes, because the clear below removes the current entry, and in
    // single mode ItemIndex needs a marked entry.
    const int current = ItemIndex();
    FMultiSelect = value;
    setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    selectionModel()->clear();
    if (current >= 0)
        MakeCurrent(current, true);
}

void TQuarnFileList::SetItemHeight(int pixels)
{
    FItemHeight = std::max(pixels, 0);
    // The static_cast holds only while the delegate set in the constructor is still in place.
    static_cast<TItemHeightDelegate *>(itemDelegate())->Height = FItemHeight;
    scheduleDelayedItemsLayout();
}

void TQuarnFileList::Reread()
{
    // Forced: after a re-read the same row can hold a different file.
    TChangeBatch batch(*this, true);
    // A row noted at a mouse press means nothing in the new list.
    FIndexBeforeClick.reset();
    FModel->SetNames(ReadFileNames(FDirectory, FMask, FAttributes));
}

int TQuarnFileList::Count() const
{
    return FModel->rowCount();
}

const QStringList &TQuarnFileList::Items() const
{
    return FModel->Names();
}

QString TQuarnFileList::Item(int index) const
{
    return index >= 0 && index < Count() ? FModel->Names()[index] : QString();
}

QModelIndex TQuarnFileList::IndexAt(int position) const
{
    return position >= 0 && position < Count() ? FModel->index(position) : QModelIndex();
}

int TQuarnFileList::ItemIndex() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    if (!current.isValid())
        return -1;
    // In a single-selection list a current entry that is not marked counts as no selection; in a
    // multiple-selection list the current entry counts even unmarked.
    if (!FMultiSelect && !selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void TQuarnFileList::SetItemIndex(int index)
{
    TChangeBatch batch(*this);
    // An out-of-range index such as -1 removes the current entry; a multiple-selection list keeps
    // its other marks.
    if (!IndexAt(index).isValid()) {
        if (FMultiSelect)
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        else
            selectionModel()->clear();
        return;
    }
    MakeCurrent(index, !FMultiSelect);
}

// Moves the current entry to `position`; with `select` the entry is also marked, keeping the
// other marks of a multiple-selection list.
void TQuarnFileList::MakeCurrent(int position, bool select)
{
    const QModelIndex index = IndexAt(position);
    if (!index.isValid())
        return;
    // NoUpdate only moves the focus and leaves the marks as they are.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
    if (select)
        flags = FMultiSelect ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(index, flags);
    scrollTo(index);
}

QString TQuarnFileList::FileName() const
{
    const int index = ItemIndex();
    // Empty when no entry is selected; otherwise the folder with its trailing delimiter plus the
    // name.
    return index >= 0 ? Trail(FDirectory) + Item(index) : QString();
}

bool TQuarnFileList::Selected(int index) const
{
    const QModelIndex modelIndex = IndexAt(index);
    return modelIndex.isValid() && selectionModel()->isSelected(modelIndex);
}

void TQuarnFileList::SetSelected(int index, bool value)
{
    const QModelIndex modelIndex = IndexAt(index);
    if (!modelIndex.isValid())
        return;
    TChangeBatch batch(*this);
    if (FMultiSelect)
        selectionModel()->select(modelIndex, value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    else if (value)
        MakeCurrent(index, true);
    else if (ItemIndex() == index)
        selectionModel()->clear();
}

int TQuarnFileList::SelCount() const
{
    int count = 0;
    // Rows are counted range by range over the model's selection.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        count += range.height();
    return count;
}

QStringList TQuarnFileList::SelectedItems() const
{
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    // Ranges come in the order they were marked; sorting by top row lists names top to bottom, so
    // marking row 5 and then rows 1–2 gives rows 1, 2, 5.
    std::sort(ranges.begin(), ranges.end());
    QStringList names;
    for (const auto &[top, bottom] : ranges) {
        for (int row = top; row <= bottom; ++row)
            names.push_back(FModel->Names()[row]);
    }
    return names;
}

void TQuarnFileList::DeselectAll()
{
    TChangeBatch batch(*this);
    if (FMultiSelect)
        selectionModel()->clearSelection();
    else
        selectionModel()->clear();
}

void TQuarnFileList::SelectItem(int position)
{
    TChangeBatch batch(*this);
    DeselectAll();
    MakeCurrent(position, true);
}

int TQuarnFileList::SelectByName(const QString &fileName)
{
    if (Count() == 0)
        return -1;
    TChangeBatch batch(*this);
    DeselectAll();
    const QStringList &names = FModel->Names();
    for (int position = 0; position < names.size(); ++position) {
        // The first name equal but for case wins, so "readme.TXT" finds "README.txt".
        if (names[position].compare(fileName, Qt::CaseInsensitive) == 0) {
            MakeCurrent(position, true);
            return position;
        }
    }
    // With no match nothing stays selected, because DeselectAll already ran.
    return -1;
}

void TQuarnFileList::SelectAndClick(int position)
{
    if (Count() == 0)
        return;
    // OnClick fires even when `position` is out of range and nothing was selected.
    SelectItem(position);
    Click();
}

void TQuarnFileList::ClickSelected()
{
    if (ItemIndex() >= 0)
        Click();
}

bool TQuarnFileList::SelectPrevious()
{
    const int previous = ItemIndex();
    if (Count() == 0 || previous <= 0)
        return false;
    {
        // The block ends the batch first, so OnChange comes before OnSelectChaged, which gets the
        // row before the move.
        TChangeBatch batch(*this);
        SelectItem(previous - 1);
    }
    if (OnSelectChaged)
        OnSelectChaged(this, previous);
    return true;
}

bool TQuarnFileList::SelectNext()
{
    const int previous = ItemIndex();
    // The last row, or an empty list, gives false; with nothing selected (-1) the first row is
    // chosen.
    if (Count() == 0 || previous >= Count() - 1)
        return false;
    {
        TChangeBatch batch(*this);
        SelectItem(previous + 1);
    }
    if (OnSelectChaged)
        OnSelectChaged(this, previous);
    return true;
}

QString TQuarnFileList::SelectedName() const
{
    return Item(ItemIndex());
}

void TQuarnFileList::InvertSelection()
{
    if (!FMultiSelect || Count() == 0)
        return;
    TChangeBatch batch(*this);
    // Toggle over every row turns marked rows off and unmarked rows on in one change.
    selectionModel()->select(QItemSelection(IndexAt(0), IndexAt(Count() - 1)), QItemSelectionModel::Toggle);
}

void TQuarnFileList::Click()
{
    if (OnClick)
        OnClick(this);
}

void TQuarnFileList::ReportChange(bool force)
{
    if (FChangeDepth > 0)
        return;
    const int index = ItemIndex();
    // Unforced reports are dropped while the row stays the same: moving from row 3 to 3 says
    // nothing, and moving from 3 to 4 fires once and stores 4.
    if (!force && index == FReportedIndex)
        return;
    FReportedIndex = index;
    if (OnChange)
        OnChange(this);
}

void TQuarnFileList::keyPressEvent(QKeyEvent *event)
{
    // A list box reports a current entry moved by the keyboard as a click.
    const int before = ItemIndex();
    QListView::keyPressEvent(event);
    // Keys that leave the current entry where it was, such as letters that match nothing, give no
    // click.
    if (ItemIndex() != before)
        Click();
}

void TQuarnFileList::keyReleaseEvent(QKeyEvent *event)
{
    // Held keys repeat as release and press pairs; only the real release counts.
    if (FForm == TFileListForm::Standard && event->key() == Qt::Key_Delete && !event->isAutoRepeat()
        && Count() > 0)
        DeleteKeyReleased();
    QListView::keyReleaseEvent(event);
}

void TQuarnFileList::DeleteKeyReleased()
{
    if (FDelDeletesFile)
        DeleteCurrentFile();
    else
        RemoveSelectedEntries();
}

void TQuarnFileList::DeleteCurrentFile()
{
    // The path is taken before asking, so the file deleted is the one the user was asked about.
    const QString path = FileName();
    // When confirmation is on and the user declines, nothing is deleted or re-read.
    if (FDelShowConfirm && !MesajYesNo(QString::fromUtf16(DeleteQuestion)))
        return;
    // Deleted at once, not moved to a trash folder; a file that cannot be deleted stays listed
    // after the re-read, which is all the user needs to see.
    if (!path.isEmpty())
        QFile::remove(path);
    // The list is re-read even when no entry was selected and nothing was deleted.
    Reread();
}

void TQuarnFileList::RemoveSelectedEntries()
{
    TChangeBatch batch(*this, true);
    int current = ItemIndex();
    // OnDeleteItem hears only of the current entry, before any row is removed.
    if (current >= 0 && OnDeleteItem)
        OnDeleteItem(this, Item(current), current);
    // Marks are gathered before SetNames, because the model reset clears the selection.
    std::vector<bool> selected(static_cast<size_t>(Count()), false);
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected[static_cast<size_t>(row)] = true;
    }
    const QStringList &names = FModel->Names();
    QStringList kept;
    kept.reserve(names.size());
    for (int row = 0; row < names.size(); ++row) {
        if (!selected[static_cast<size_t>(row)])
            kept.push_back(names[row]);
    }
    FModel->SetNames(std::move(kept));
    // The current row is kept, or clamped to the new last row: removing row 4 of 5 leaves 4 rows
    // and makes row 3 current.
    current = std::min(current, Count() - 1);
    if (current >= 0)
        MakeCurrent(current, true);
}

void TQuarnFileList::mousePressEvent(QMouseEvent *event)
{
    // Noted before the view handles the press, because the press itself moves the current entry.
    FIndexBeforeClick = ItemIndex();
    QListView::mousePressEvent(event);
}

void TQuarnFileList::mouseReleaseEvent(QMouseEvent *event)
{
    // In this form OnSelectChaged fires on every release with the row as it is now, before the
    // view's own release handling, and the tooltip is kept.
    if (FForm == TFileListForm::NotifyEveryRelease) {
        FIndexBeforeClick.reset();
        if (Count() > 0 && OnSelectChaged)
            OnSelectChaged(this, ItemIndex());
        QListView::mouseReleaseEvent(event);
        return;
    }
    setToolTip(QString());
    // The view moves the current entry when the button goes down, so the position before the
    // click is the one noted at the press.
    const int before = FIndexBeforeClick.value_or(ItemIndex());
    FIndexBeforeClick.reset();
    QListView::mouseReleaseEvent(event);
    // OnSelectChaged gets the row from before the click, not the new one.
    if (Count() > 0 && ItemIndex() != before && OnSelectChaged)
        OnSelectChaged(this, before);
}

} // namespace quarn
