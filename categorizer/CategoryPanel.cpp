#include "CategoryPanel.h"

#include "GeneralErrorReport.h"
#include "Messages.h"
#include "SortlaneSettings.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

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

TCategoryPanel::TCategoryPanel(QWidget *parent) : QWidget(parent)
{
    setMinimumWidth(PanelMinimumWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Move current image to"), this);
    title->setToolTip(QStringLiteral("Click a button to move current image to that category"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    // A narrow panel or a large font wraps the title onto more lines instead of cutting it.
    title->setWordWrap(true);
    layout->addWidget(title);
    FScroll = new QScrollArea(this);
    FScroll->setWidgetResizable(true);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnlCategories = new QWidget(FScroll);
    // The buttons follow the column's width.
    pnlCategories->installEventFilter(this);
    FScroll->setWidget(pnlCategories);
    layout->addWidget(FScroll, 1);
}

TCategoryPanel::~TCategoryPanel()
{
    if (FCrossCursor)
        QApplication::restoreOverrideCursor();
}

void TCategoryPanel::SetLinks(TCategoryPanelLinks links)
{
    FLinks = std::move(links);
}

QGroupBox *TCategoryPanel::BuildEditGroup(QWidget *parent)
{
    auto *edit = new QGroupBox(QStringLiteral("Edit categories"), parent);
    auto *editGrid = new QGridLayout(edit);
    btnCatAdd = new QPushButton(AddCaption, edit);
    connect(btnCatAdd, &QPushButton::clicked, this, [this] { Guarded([this] { btnCatAddClick(); }); });
    btnCatDel = new QPushButton(DelCaption, edit);
    btnCatDel->setCheckable(true);
    connect(btnCatDel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCatDelClick(); }); });
    lblCatName = new QLabel(QStringLiteral("Category name:"), edit);
    edtCatName = new QLineEdit(QStringLiteral("New name"), edit);
    lblCatName->setBuddy(edtCatName);
    lblCatShort = new QLabel(QStringLiteral("Shortcut"), edit);
    HotKey = new QKeySequenceEdit(edit);
    HotKey->setToolTip(QStringLiteral("Press a combination of keys like Ctrl+A, Ctrl+F1, Shift+1, etc"));
    // A category has one key combination. HandleKeyPress records each press in the box as its
    // only combination; a sequence set in another way is cut to its first key.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    HotKey->setMaximumSequenceLength(1);
#endif
    connect(HotKey, &QKeySequenceEdit::editingFinished, this, [this] {
        const QKeySequence sequence = HotKey->keySequence();
        if (sequence.count() > 1)
            HotKey->setKeySequence(QKeySequence(sequence[0]));
    });
    editGrid->addWidget(btnCatAdd, 0, 0);
    editGrid->addWidget(btnCatDel, 1, 0);
    editGrid->addWidget(lblCatName, 0, 1);
    editGrid->addWidget(edtCatName, 0, 2);
    editGrid->addWidget(lblCatShort, 1, 1);
    editGrid->addWidget(HotKey, 1, 2);
    edtCatName->hide();
    HotKey->hide();
    lblCatShort->hide();
    lblCatName->hide();
    return edit;
}

QAction *TCategoryPanel::CategoryAction(int position) const
{
    return FCategories.at(static_cast<size_t>(position)).Action;
}

QPushButton *TCategoryPanel::CategoryButton(int position) const
{
    return FCategories.at(static_cast<size_t>(position)).Button;
}

TShortCut TCategoryPanel::CategoryShortCut(int position) const
{
    return FCategories.at(static_cast<size_t>(position)).ShortCut;
}

std::vector<TCategoryRecord> TCategoryPanel::CategoryRecords() const
{
    std::vector<TCategoryRecord> records;
    for (const TCategory &category : FCategories)
        records.push_back({category.Action->text(), category.ShortCut});
    return records;
}

int TCategoryPanel::CategoryColumnBottom() const
{
    if (FCategories.empty())
        return EmptyColumnBottom;
    int lowestTop = 0;
    for (const TCategory &category : FCategories)
        lowestTop = std::max(lowestTop, category.Button->y());
    return lowestTop + FCategories.front().Button->height();
}

void TCategoryPanel::AddCategory(const QString &name, TShortCut shortCut)
{
    const QString caption = CleanCategoryName(name);
    const QString hint = shortCut != 0 ? QStringLiteral("Shortcut: ") : QStringLiteral("No shortcut");
    auto *action = new QAction(caption, this);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, action] { emit FileRequested(action); });

    const int bottom = CategoryColumnBottom();
    const int height = FLinks.ButtonHeight ? FLinks.ButtonHeight() : 0;
    auto *button = new QPushButton(ButtonText(caption), pnlCategories);
    button->setToolTip(hint + ShortCutToText(shortCut));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(ButtonLeft, bottom + 1, pnlCategories->width() - ButtonSideMargins, std::max(height, 0));
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // A press in the delete mode deletes the category instead of filing into it.
    button->installEventFilter(this);
    button->show();
    FCategories.push_back({action, button, shortCut});
    pnlCategories->setFixedHeight(CategoryColumnBottom() + PanelBottomMargin);
}

void TCategoryPanel::LayOutCategoryButtons()
{
    // The buttons are anchored to both sides of the panel.
    for (const TCategory &category : FCategories)
        category.Button->resize(pnlCategories->width() - ButtonSideMargins, category.Button->height());
}

void TCategoryPanel::LoadCategories(const QString &fileName)
{
    const std::vector<TCategoryRecord> stored = ReadCategoryFile(fileName);
    FStoredCategoryCount = static_cast<int>(stored.size());
    for (const TCategoryRecord &category : stored)
        AddCategory(category.Caption, category.ShortCut);
}

void TCategoryPanel::MakeStartCategories(const QString &fileName, bool firstStart)
{
    // A category file that holds categories is the user's set, also when the settings file is
    // missing: a lost settings file must not cost the categories. A later run keeps the empty
    // set of a file that holds none; otherwise the default set is made.
    const bool laterRun = !firstStart && QFileInfo(fileName).isFile();
    if (laterRun || !ReadCategoryFile(fileName).empty()) {
        LoadCategories(fileName);
        return;
    }
    for (const TCategoryRecord &category : DefaultCategorySet())
        AddCategory(category.Caption, category.ShortCut);
}

void TCategoryPanel::SaveCategories(const QString &fileName)
{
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

void TCategoryPanel::SetCommandsEnabled(bool enabled)
{
    for (QWidget *control : {static_cast<QWidget *>(btnCatAdd), static_cast<QWidget *>(btnCatDel)})
        if (control != nullptr)
            control->setEnabled(enabled);
    for (const TCategory &category : FCategories) {
        category.Action->setEnabled(enabled);
        category.Button->setEnabled(enabled);
    }
}

void TCategoryPanel::RecordHotKey(TShortCut shortCut)
{
    HotKey->setKeySequence(QKeySequence(QKeyCombination::fromCombined(shortCut)));
}

bool TCategoryPanel::HandleKeyPress(QWidget *widget, const QKeyEvent &event)
{
    const TShortCut shortCut = ShortCutOfKeyPress(event.key(), event.modifiers(), event.nativeScanCode());
    // The shortcut box records the keys pressed in it, category shortcuts included, each press
    // as the box's only key combination. A shifted digit-row key is recorded as Shift and the
    // digit rather than as the layout's symbol. A modifier pressed on its own is left to the box,
    // which shows it while it is held.
    if (HotKey != nullptr && (widget == HotKey || HotKey->isAncestorOf(widget))) {
        if (shortCut == 0)
            return false;
        RecordHotKey(shortCut);
        return true;
    }
    // The window's own shortcuts come first; Qt has already run them when they apply.
    if (shortCut == 0 || (FLinks.IsWindowShortCut && FLinks.IsWindowShortCut(shortCut)))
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

void TCategoryPanel::btnCatAddClick()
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

void TCategoryPanel::btnCatDelClick()
{
    SetDeleteMode(btnCatDel->text() != CancelCaption);
}

void TCategoryPanel::SetDeleteMode(bool on)
{
    btnCatDel->setChecked(on);
    btnCatDel->setText(on ? CancelCaption : DelCaption);
    emit StatusChanged(on ? QStringLiteral(" ---- Click the category you want to delete ---- ") : QString());
    if (on && !FCrossCursor)
        QApplication::setOverrideCursor(Qt::CrossCursor);
    else if (!on && FCrossCursor)
        QApplication::restoreOverrideCursor();
    FCrossCursor = on;
}

bool TCategoryPanel::CategoryBtnClick(QPushButton *button)
{
    if (btnCatDel == nullptr || !btnCatDel->isChecked())
        return false;
    DeleteCategory(button);
    return true;
}

void TCategoryPanel::DeleteCategory(QPushButton *button)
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
    emit StatusChanged(QStringLiteral(" ---- Category deleted ---- "));
    // The category file keeps the whole set until the window writes the remaining one at the
    // end of the run, so a run that ends without saving loses no category.
    FCategoryDeleted = true;
}

bool TCategoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == pnlCategories)
            LayOutCategoryButtons();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (auto *button = qobject_cast<QPushButton *>(watched); button && button->parent() == pnlCategories)
            return CategoryBtnClick(button);
        return false;
    default:
        return false;
    }
}

} // namespace sortlane
