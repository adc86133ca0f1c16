// The category set of Sortlane's window and the filing of the current picture.

#include "SortlaneWindow.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "GeneralErrorReport.h"
#include "PictureBox.h"
#include "ProgramShell.h"
#include "QuarnDirListBox.h"
#include "QuarnFileList.h"
#include "ShellWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>

#include <algorithm>

namespace sortlane {

namespace {

constexpr int ButtonLeft = 3;
constexpr int ButtonSideMargins = 6;
constexpr int EmptyColumnBottom = 2;
constexpr int PanelBottomMargin = 8;

const QString AddCaption = QStringLiteral("Add");
const QString OkCaption = QStringLiteral("Ok");
const QString DelCaption = QStringLiteral("Del");
const QString CancelCaption = QStringLiteral("Cancel");

// Whether `widget` takes typed text: an editable line or text box, a spin box, a shortcut box.
bool IsTextField(const QWidget *widget)
{
    if (widget == nullptr)
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr
        || qobject_cast<const QKeySequenceEdit *>(widget) != nullptr;
}

// A button shows "&" as a mnemonic marker; a caption's own "&" is doubled to stay visible.
QString ButtonText(const QString &caption)
{
    return QString(caption).replace(u'&', QStringLiteral("&&"));
}

} // namespace

QAction *TSortlaneWindow::CategoryAction(int position) const
{
    return FCategories.at(static_cast<size_t>(position)).Action;
}

QPushButton *TSortlaneWindow::CategoryButton(int position) const
{
    return FCategories.at(static_cast<size_t>(position)).Button;
}

TShortCut TSortlaneWindow::CategoryShortCut(int position) const
{
    return FCategories.at(static_cast<size_t>(position)).ShortCut;
}

std::vector<TCategoryRecord> TSortlaneWindow::CategoryRecords() const
{
    std::vector<TCategoryRecord> records;
    for (const TCategory &category : FCategories)
        records.push_back({category.Action->text(), category.ShortCut});
    return records;
}

int TSortlaneWindow::CategoryColumnBottom() const
{
    if (FCategories.empty())
        return EmptyColumnBottom;
    int lowestTop = 0;
    for (const TCategory &category : FCategories)
        lowestTop = std::max(lowestTop, category.Button->y());
    return lowestTop + FCategories.front().Button->height();
}

void TSortlaneWindow::AddCategory(const QString &name, TShortCut shortCut)
{
    const QString caption = CleanCategoryName(name);
    const QString hint = shortCut != 0 ? QStringLiteral("Shortcut: ") : QStringLiteral("No shortcut");
    auto *action = new QAction(caption, this);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, action] { Guarded([&] { MoveToCategory(action); }); });

    const int bottom = CategoryColumnBottom();
    auto *button = new QPushButton(ButtonText(caption), pnlCategories);
    button->setToolTip(hint + ShortCutToText(shortCut));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(ButtonLeft, bottom + 1, pnlCategories->width() - ButtonSideMargins,
                        std::max(spnCatBtnHeight->value(), 0));
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    button->installEventFilter(this);
    button->show();
    FCategories.push_back({action, button, shortCut});
    pnlCategories->setFixedHeight(CategoryColumnBottom() + PanelBottomMargin);
}

void TSortlaneWindow::LayOutCategoryButtons()
{
    // The buttons are anchored to both sides of the panel.
    for (const TCategory &category : FCategories)
        category.Button->resize(pnlCategories->width() - ButtonSideMargins, category.Button->height());
}

void TSortlaneWindow::LoadCategories()
{
    const std::vector<TCategoryRecord> stored = ReadCategoryFile(FDataFolder + QString::fromUtf16(CategoryFileName));
    FStoredCategoryCount = static_cast<int>(stored.size());
    for (const TCategoryRecord &category : stored)
        AddCategory(category.Caption, category.ShortCut);
}

void TSortlaneWindow::MakeStartCategories()
{
    const QString fileName = FDataFolder + QString::fromUtf16(CategoryFileName);
    // A category file that holds categories is the user's set, also when the settings file is
    // missing: a lost settings file must not cost the categories. A later run keeps the empty
    // set of a file that holds none; otherwise the default set is made.
    const bool laterRun = !Shell->IsFirstStart() && QFileInfo(fileName).isFile();
    if (laterRun || !ReadCategoryFile(fileName).empty()) {
        LoadCategories();
        return;
    }
    for (const TCategoryRecord &category : DefaultCategorySet())
        AddCategory(category.Caption, category.ShortCut);
}

void TSortlaneWindow::SaveCategories()
{
    const QString fileName = FDataFolder + QString::fromUtf16(CategoryFileName);
    if (FCategories.empty()) {
        // Deletions emptied the set: without the file the next start makes the default set. A
        // file that cannot be removed keeps the set it holds, which loses nothing.
        if (FCategoryDeleted)
            QFile::remove(fileName);
        return;
    }
    const QString error = WriteCategoryFile(fileName, CategoryRecords(), FStoredCategoryCount);
    if (!error.isEmpty())
        quarn::MesajError(error);
}

bool TSortlaneWindow::IsWindowShortCut(TShortCut shortCut) const
{
    const QKeySequence sequence(QKeyCombination::fromCombined(shortCut));
    return std::any_of(FWindowActions.begin(), FWindowActions.end(), [&](const QAction *action) {
        return action->isEnabled() && action->shortcut() == sequence;
    });
}

void TSortlaneWindow::RecordHotKey(TShortCut shortCut)
{
    HotKey->setKeySequence(QKeySequence(QKeyCombination::fromCombined(shortCut)));
}

bool TSortlaneWindow::DispatchCategoryShortCut(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const TShortCut shortCut = ShortCutOfKeyPress(key->key(), key->modifiers(), key->nativeScanCode());
    // The shortcut box records the keys pressed in it, category shortcuts included, each press
    // as the box's only key combination. A shifted digit-row key is recorded as Shift and the
    // digit rather than as the layout's symbol. A modifier pressed on its own is left to the box,
    // which shows it while it is held.
    if (widget == HotKey || HotKey->isAncestorOf(widget)) {
        if (shortCut == 0)
            return false;
        RecordHotKey(shortCut);
        return true;
    }
    // The window's own shortcuts come first; Qt has already run them when they apply.
    if (shortCut == 0 || IsWindowShortCut(shortCut))
        return false;
    // A key that types text belongs to the text field that has the focus: a category with the
    // shortcut K must not file the picture while "kitten" is typed into the rename box.
    if (ShortCutTypesText(shortCut) && (IsTextField(widget) || IsTextField(QApplication::focusWidget())))
        return false;
    const auto found = std::find_if(FCategories.begin(), FCategories.end(),
                                    [&](const TCategory &category) { return category.ShortCut == shortCut; });
    if (found == FCategories.end())
        return false;
    found->Action->trigger();
    return true;
}

void TSortlaneWindow::MoveToCategory(QAction *sender)
{
    // A filing waits for the one in progress, which processes window events while it runs.
    if (FFiling) {
        QMetaObject::invokeMethod(this, [this, sender = QPointer<QAction>(sender)] {
            if (sender)
                sender->trigger();
        }, Qt::QueuedConnection);
        return;
    }
    FFiling = true;
    const auto done = qScopeGuard([this] { FFiling = false; });

    int position = FileListBox->ItemIndex();
    const QString picture = FileListBox->FileName();
    if (picture.isEmpty()) {
        quarn::MesajInfo(QStringLiteral("Please select the image that you want to copy/move."));
        if (FileListBox->Count() > 0)
            FileListBox->SelectAndClick(0);
        return;
    }

    const QString folder = CategoryFolder(Directory->DirectoryTrail(), sender->text());
    if (!quarn::FolderExists(folder)) {
        if (quarn::MakeFolderMsg(folder) == quarn::TMakeFolderResult::Failed)
            return;
        Directory->Update();
    }

    // Overwrite sends the file a filing replaces to the trash; every filing is remembered for
    // Ctrl+Z. A failure says why on a line of its own.
    const QString name = QFileInfo(picture).fileName();
    const bool overwrite = chkOverwrite->isChecked();
    if (radMove->isChecked()) {
        const TFilingResult result = FFilingHistory.File(picture, folder, TFilingOperation::Move, overwrite);
        if (result.Succeeded())
            SetStatus(name + QStringLiteral(" moved to ") + folder);
        else
            quarn::MesajWarning(QStringLiteral("Cannot move file!\r\n") + picture + QStringLiteral("\r\n")
                                + FilingFailureText(result));
        FileListBox->Reread();
        QCoreApplication::processEvents();
    } else {
        const TFilingResult result = FFilingHistory.File(picture, folder, TFilingOperation::Copy, overwrite);
        if (result.Succeeded()) {
            SetStatus(name + QStringLiteral(" copied to ") + folder);
            ++position;
        } else {
            quarn::MesajWarning(QStringLiteral("Cannot copy file!\r\n") + picture + QStringLiteral("\r\n")
                                + FilingFailureText(result));
        }
    }

    const int next = NextSelection(position, FileListBox->Count());
    if (next >= 0)
        FileListBox->SelectItem(next);
    if (FileListBox->ItemIndex() >= 0)
        Guarded([this] { FileListBoxClick(); });
    if (FileListBox->Count() == 0)
        ClearPreview();
    if (chkSounds->isChecked())
        quarn::BeepShort();
}

void TSortlaneWindow::btnCatAddClick()
{
    const bool entering = btnCatAdd->text() == AddCaption;
    btnCatAdd->setText(entering ? OkCaption : AddCaption);
    for (QWidget *control : {static_cast<QWidget *>(edtCatName), static_cast<QWidget *>(HotKey),
                             static_cast<QWidget *>(lblCatShort), static_cast<QWidget *>(lblCatName)})
        control->setVisible(entering);
    btnCatDel->setVisible(!entering);
    if (entering) {
        edtCatName->setFocus();
        return;
    }
    const QKeySequence sequence = HotKey->keySequence();
    const TShortCut shortCut =
        sequence.isEmpty() ? 0 : ShortCutOf(sequence[0].key(), sequence[0].keyboardModifiers());
    AddCategory(edtCatName->text(), shortCut);
}

void TSortlaneWindow::btnCatDelClick()
{
    SetDeleteMode(btnCatDel->text() != CancelCaption);
}

void TSortlaneWindow::SetDeleteMode(bool on)
{
    btnCatDel->setChecked(on);
    btnCatDel->setText(on ? CancelCaption : DelCaption);
    SetStatus(on ? QStringLiteral(" ---- Click the category you want to delete ---- ") : QString());
    if (on && !FCrossCursor)
        QApplication::setOverrideCursor(Qt::CrossCursor);
    else if (!on && FCrossCursor)
        QApplication::restoreOverrideCursor();
    FCrossCursor = on;
}

bool TSortlaneWindow::CategoryBtnClick(QPushButton *button)
{
    if (!btnCatDel->isChecked())
        return false;
    DeleteCategory(button);
    return true;
}

void TSortlaneWindow::DeleteCategory(QPushButton *button)
{
    const auto found = std::find_if(FCategories.begin(), FCategories.end(),
                                    [button](const TCategory &category) { return category.Button == button; });
    if (found == FCategories.end())
        return;
    QAction *action = found->Action;
    FCategories.erase(found);
    // The button's mouse event is still being handled; it is destroyed once that has ended.
    button->hide();
    button->removeEventFilter(this);
    button->deleteLater();
    action->deleteLater();
    SetStatus(QStringLiteral(" ---- Category deleted ---- "));
    // The category file keeps the whole set until the window writes the remaining one at the
    // end of the run, so a run that ends without saving loses no category.
    FCategoryDeleted = true;
}

} // namespace sortlane
