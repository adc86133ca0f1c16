#pragma once

// The categories panel of Sortlane's window: the heading "Move current image to" over a column
// of one button per category, and the "Edit categories" group that the window places in its
// bottom panel.
//
//   +- panel --------------+        +- Edit categories ----------------------+
//   | Move current image to|        | [Add]  Category name: [New name     ]  |
//   | +- pnlCategories ---+|        | [Del]  Shortcut       [Ctrl+K       ]  |
//   | | [Nature         ] ||        +----------------------------------------+
//   | | [Animals        ] ||
//   | | ...               ||
//   | +-------------------+|
//   +----------------------+
//
// Each category is an action with its button and its shortcut. The panel does not file
// pictures: a pressed button or a category's shortcut announces FileRequested, and the window
// files the current picture. The delete mode, adding and deleting, the category file and the
// button layout are the panel's.

#include "SortlaneRules.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QGroupBox;
class QKeyEvent;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace sortlane {

// What the panel asks of its window.
struct TCategoryPanelLinks {
    // The height a new category button gets (the "Height of category buttons" setting).
    std::function<int()> ButtonHeight;
    // Whether an enabled window command answers to the key combination; the window's own
    // shortcuts come before the categories'.
    std::function<bool(TShortCut)> IsWindowShortCut;
};

class TCategoryPanel final : public QWidget {
    Q_OBJECT
public:
    explicit TCategoryPanel(QWidget *parent = nullptr);
    ~TCategoryPanel() override;

    void SetLinks(TCategoryPanelLinks links);
    // Makes the "Edit categories" group as a child of `parent` (the window's bottom panel).
    QGroupBox *BuildEditGroup(QWidget *parent);

    // The category set in order.
    int CategoryCount() const { return static_cast<int>(FCategories.size()); }
    QAction *CategoryAction(int position) const;
    QPushButton *CategoryButton(int position) const;
    TShortCut CategoryShortCut(int position) const;
    std::vector<TCategoryRecord> CategoryRecords() const;

    // Makes one category at the end of the set.
    void AddCategory(const QString &name, TShortCut shortCut);
    // Reads the set from the category file `fileName`.
    void LoadCategories(const QString &fileName);
    // The set of a start: the file's set when it holds categories or, after the first start,
    // when it exists at all (an empty set stays empty); otherwise the default set.
    void MakeStartCategories(const QString &fileName, bool firstStart);
    // Writes the set to `fileName`, removing the sections of the categories deleted in this run.
    void SaveCategories(const QString &fileName);

    // While the window runs an action, neither categories nor their editing are available.
    void SetCommandsEnabled(bool enabled);
    // A key pressed in `widget` of the window: records it in the shortcut box, or triggers the
    // category with that shortcut. True when the panel took the key.
    bool HandleKeyPress(QWidget *widget, const QKeyEvent &event);

    void btnCatAddClick();
    void btnCatDelClick();
    // True when the press was taken by the delete mode.
    bool CategoryBtnClick(QPushButton *button);

    // The column of category buttons.
    QWidget *pnlCategories = nullptr;
    // The "Edit categories" group's controls, made by BuildEditGroup.
    QPushButton *btnCatAdd = nullptr;
    QPushButton *btnCatDel = nullptr;
    QLineEdit *edtCatName = nullptr;
    QKeySequenceEdit *HotKey = nullptr;
    QLabel *lblCatShort = nullptr;
    QLabel *lblCatName = nullptr;

signals:
    // File the current picture into the category of `category` (its caption is the folder name).
    void FileRequested(QAction *category);
    // A text for the window's status line.
    void StatusChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TCategory {
        QAction *Action = nullptr;
        QPushButton *Button = nullptr;
        TShortCut ShortCut = 0;
    };

    void LayOutCategoryButtons();
    int CategoryColumnBottom() const;
    void RecordHotKey(TShortCut shortCut);
    void DeleteCategory(QPushButton *button);
    void SetDeleteMode(bool on);

    TCategoryPanelLinks FLinks;
    std::vector<TCategory> FCategories;
    QScrollArea *FScroll = nullptr;
    // How many categories the category file held at start: the sections of those deleted since
    // are removed when the set is written.
    int FStoredCategoryCount = 0;
    // Whether a category was deleted in this run: a set left empty by deletions removes the
    // category file when it is written, so the next start makes the default set.
    bool FCategoryDeleted = false;
    bool FCrossCursor = false;
};

} // namespace sortlane
