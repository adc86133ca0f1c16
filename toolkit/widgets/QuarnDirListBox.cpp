#include "QuarnDirListBox.h"

#include "BasicRoutines.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace quarn {

namespace {

// Folders of this name hold the volume's housekeeping on Windows file systems.
const QString SystemVolumeInformation = QStringLiteral("System Volume Information");

// The picture of each item kind, in TDirItemKind order; the current folder's is marked.
constexpr std::array<QStyle::StandardPixmap, 3> ItemPictures = {
    QStyle::SP_DirOpenIcon, QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon};
constexpr int PictureSide = 16;
constexpr int CurrentMarkSide = 7;

// The open-folder picture with a dot in the highlight colour at its lower right, so the
// current folder stands out from the levels above it.
QIcon CurrentFolderPicture(const QIcon &openFolder)
{
    QPixmap picture = openFolder.pixmap(PictureSide, PictureSide);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QApplication::palette().color(QPalette::Base), 1));
    painter.setBrush(QApplication::palette().color(QPalette::Highlight));
    const int side = CurrentMarkSide * picture.width() / PictureSide;
    painter.drawEllipse(QRect(picture.width() - side, picture.height() - side, side - 1, side - 1));
    painter.end();
    return QIcon(picture);
}

// Each level of the path is drawn this many pixels further to the right than the one above.
constexpr int LevelIndent = 10;

constexpr int LevelRole = Qt::UserRole;

struct TDirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

TDirHandle OpenFolder(const QString &folder)
{
    return TDirHandle(::opendir(QFile::encodeName(folder).constData()));
}

// Order without regard to letter case; names equal but for case are ordered by their code
// points, so both stay and the order does not depend on the order the folder gave them in.
bool NameLess(const QString &left, const QString &right)
{
    const int order = QString::compare(left, right, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : left < right;
}

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether a name read from the folder `descriptor` stands for a folder. The entry's type
// usually comes with the name; a link, or a file system that does not say, costs one stat.
// A dangling link gives no answer.
std::optional<bool> IsFolderEntry(int descriptor, const dirent &entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    if (::fstatat(descriptor, entry.d_name, &info, 0) != 0)
        return std::nullopt;
    return S_ISDIR(info.st_mode);
}

// Draws each item indented by its level.
class TDirItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(shifted.rect.left() + Indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += Indent(index);
        return size;
    }

private:
    static int Indent(const QModelIndex &index) { return LevelIndent * index.data(LevelRole).toInt(); }
};

} // namespace

QStringList ScanFolderNames(const QString &folder, TFolderEntryKind wanted, bool showHidden)
{
    QStringList names;
    const TDirHandle dir = OpenFolder(folder);
    if (!dir)
        return names;
    const int descriptor = ::dirfd(dir.get());
    const bool wantFolders = wanted == TFolderEntryKind::Folder;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (IsDotOrDotDot(entry->d_name) || (!showHidden && entry->d_name[0] == '.'))
            continue;
        const std::optional<bool> isFolder = IsFolderEntry(descriptor, *entry);
        if (!isFolder || *isFolder != wantFolders)
            continue;
        QString name = QFile::decodeName(entry->d_name);
        if (wantFolders && name == SystemVolumeInformation)
            continue;
        names.append(std::move(name));
    }
    std::sort(names.begin(), names.end(), NameLess);
    return names;
}

// ---- The items of the folder list ----

class TDirListModel final : public QAbstractListModel {
public:
    struct TItem {
        QString Text;
        QString Path;
        TDirItemKind Kind;
        int Level;
    };

    explicit TDirListModel(QObject *parent)
        : QAbstractListModel(parent)
    {
        for (size_t kind = 0; kind < ItemPictures.size(); ++kind)
            FPictures[kind] = QApplication::style()->standardIcon(ItemPictures[kind]);
        FPictures[size_t(TDirItemKind::Current)] = CurrentFolderPicture(FPictures[size_t(TDirItemKind::Current)]);
    }

    void SetItems(std::vector<TItem> items)
    {
        beginResetModel();
        FItems = std::move(items);
        endResetModel();
    }

    const TItem &Item(int row) const { return FItems.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FItems.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TItem &item = Item(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return item.Text;
        case Qt::ToolTipRole:
            return item.Path;
        case Qt::DecorationRole:
            return FPictures[static_cast<size_t>(item.Kind)];
        case LevelRole:
            return item.Level;
        default:
            return {};
        }
    }

private:
    std::vector<TItem> FItems;
    std::array<QIcon, ItemPictures.size()> FPictures;
};

// ---- TQuarnDirListBox ----

TQuarnDirListBox::TQuarnDirListBox(QWidget *parent)
    : QListView(parent), FModel(new TDirListModel(this)), FDirectory(QDir::currentPath())
{
    setModel(FModel);
    setItemDelegate(new TDirItemDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    BuildList();
}

TQuarnDirListBox::~TQuarnDirListBox() = default;

QString TQuarnDirListBox::Directory() const
{
    return FDirectory;
}

bool TQuarnDirListBox::SetDirectory(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (full == FDirectory)
        return true;
    if (!QFileInfo(full).isDir())
        return false;
    FDirectory = full;
    BuildList();
    emit DirectoryChanged(FDirectory);
    return true;
}

QString TQuarnDirListBox::DirectoryTrail() const
{
    return Trail(FDirectory);
}

QString TQuarnDirListBox::Drive() const
{
    const QStorageInfo volume(FDirectory);
    return volume.isValid() ? volume.rootPath() : QString(PathDelimiter);
}

bool TQuarnDirListBox::SetDrive(const QString &root)
{
    if (root.isEmpty())
        return false;
    if (QDir::cleanPath(root) == Drive())
        return true;
    // A volume whose folder cannot be opened has no medium or is no longer mounted.
    if (!OpenFolder(root))
        return false;
    return SetDirectory(root);
}

void TQuarnDirListBox::SetShowHidden(bool value)
{
    if (value == FShowHidden)
        return;
    FShowHidden = value;
    BuildList();
}

void TQuarnDirListBox::SetShowSystem(bool value)
{
    if (value == FShowSystem)
        return;
    FShowSystem = value;
    BuildList();
}

void TQuarnDirListBox::Update()
{
    BuildList();
}

int TQuarnDirListBox::Count() const
{
    return FModel->rowCount();
}

QString TQuarnDirListBox::ItemText(int index) const
{
    return FModel->Item(index).Text;
}

TDirItemKind TQuarnDirListBox::ItemKind(int index) const
{
    return FModel->Item(index).Kind;
}

QString TQuarnDirListBox::ItemPath(int index) const
{
    return FModel->Item(index).Path;
}

int TQuarnDirListBox::CurrentFolderIndex() const
{
    // The current folder's item ends the path, so the search stops within its few levels.
    for (int row = 0; row < Count(); ++row) {
        if (ItemKind(row) == TDirItemKind::Current)
            return row;
    }
    return -1;
}

int TQuarnDirListBox::ItemIndex() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TQuarnDirListBox::OpenCurrent()
{
    const int row = ItemIndex();
    if (row >= 0)
        SetDirectory(ItemPath(row));
}

void TQuarnDirListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The view's own handling (and with it the doubleClicked signal) comes first, so a
    // listener sees the double click before the folder changes.
    QListView::mouseDoubleClickEvent(event);
    if (index.isValid())
        SetDirectory(ItemPath(index.row()));
}

void TQuarnDirListBox::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the selected folder. On the current folder's own item there is nothing to
    // open, and the key is left to the window (a dialog's default button takes it).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && ItemIndex() >= 0 && ItemIndex() != CurrentFolderIndex()) {
        OpenCurrent();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TQuarnDirListBox::BuildList()
{
    std::vector<TDirListModel::TItem> items;
    // Every path starts at the one root "/": there is no drive letter or network share to
    // split off, so the levels are the parts between the delimiters.
    if (FDirectory == QString(PathDelimiter)) {
        items.push_back({FDirectory, FDirectory, TDirItemKind::Current, 0});
    } else {
        const QStringList parts = FDirectory.split(PathDelimiter);
        QString path;
        for (qsizetype level = 0; level < parts.size(); ++level) {
            const bool first = level == 0;
            const bool last = level == parts.size() - 1;
            // The first part is the empty text before the leading delimiter: the root.
            const QString text = first ? parts[level] + PathDelimiter : parts[level];
            path = first ? text : Trail(path) + parts[level];
            items.push_back({text, path, last ? TDirItemKind::Current : TDirItemKind::Open,
                             static_cast<int>(level)});
        }
    }
    const int currentRow = static_cast<int>(items.size()) - 1;
    const int subfolderLevel = items.back().Level + 1;
    const QString prefix = DirectoryTrail();
    const QStringList names = ScanFolderNames(FDirectory, TFolderEntryKind::Folder, FShowHidden);
    items.reserve(items.size() + static_cast<size_t>(names.size()));
    for (const QString &name : names)
        items.push_back({name, prefix + name, TDirItemKind::Closed, subfolderLevel});

    FModel->SetItems(std::move(items));
    const QModelIndex current = FModel->index(currentRow);
    setCurrentIndex(current);
    scrollTo(current);
}

// ---- TQuarnDriveComboBox ----

TQuarnDriveComboBox::TQuarnDriveComboBox(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &TQuarnDriveComboBox::IndexChange);
    ReadVolumes();
}

void TQuarnDriveComboBox::ReadVolumes()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Single files mounted into place (as containers do with /etc/hosts) are no drives.
        if (volume.isValid() && QFileInfo(volume.rootPath()).isDir())
            roots.append(volume.rootPath());
    }
    SetVolumes(roots);
}

void TQuarnDriveComboBox::SetVolumes(const QStringList &roots)
{
    QStringList cleaned{QString(PathDelimiter)};
    for (const QString &root : roots) {
        if (!root.isEmpty())
            cleaned.append(QDir::cleanPath(root));
    }
    cleaned.sort();
    cleaned.removeDuplicates();

    const QString shown = Drive();
    const QIcon picture = style()->standardIcon(QStyle::SP_DriveHDIcon);
    FShowingFolder = true;
    clear();
    for (const QString &root : cleaned)
        addItem(picture, root);
    setCurrentIndex(std::max(0, static_cast<int>(cleaned.indexOf(shown))));
    FShowingFolder = false;
}

QStringList TQuarnDriveComboBox::Volumes() const
{
    QStringList roots;
    for (int row = 0; row < count(); ++row)
        roots.append(itemText(row));
    return roots;
}

QString TQuarnDriveComboBox::Drive() const
{
    return currentText();
}

void TQuarnDriveComboBox::ShowFolder(const QString &folder)
{
    int best = -1;
    qsizetype bestLength = -1;
    for (int row = 0; row < count(); ++row) {
        const QString root = itemText(row);
        const bool holds = folder == root || folder.startsWith(Trail(root));
        if (holds && root.size() > bestLength) {
            best = row;
            bestLength = root.size();
        }
    }
    if (best < 0)
        return;
    FShowingFolder = true;
    setCurrentIndex(best);
    FShowingFolder = false;
}

void TQuarnDriveComboBox::IndexChange(int index)
{
    if (FShowingFolder || index < 0)
        return;
    emit DriveChanged(itemText(index));
}

} // namespace quarn
