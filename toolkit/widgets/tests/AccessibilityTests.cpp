#include "Accessibility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quarn;

namespace {

// The name given to `widget`, or else the one a screen reader says. On Linux a screen reader
// says a combo box's current item and finds its name through the label relation.
QString GivenName(QWidget *widget)
{
    return widget->accessibleName().isEmpty() ? SpokenName(widget) : widget->accessibleName();
}

// A small form with one control for each naming rule, and the traps between them.
class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&Window);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("&Folder:"), &Window));
        Folder = new QLineEdit(&Window);
        row->addWidget(Folder);
        // A control between a label and the next control keeps the label to the first.
        Browse = new QToolButton(&Window);
        Browse->setToolTip(QStringLiteral("Browse for a folder\nOpens the folder dialog."));
        row->addWidget(Browse);
        Kind = new QComboBox(&Window);
        Kind->addItems({QStringLiteral("JPEG"), QStringLiteral("PNG")});
        Kind->setToolTip(QStringLiteral("Select the kind"));
        row->addWidget(Kind);
        layout->addLayout(row);

        // A buddy in another part of the window.
        auto *buddy = new QLabel(QStringLiteral("<b>Width</b> in pixels:"), &Window);
        layout->addWidget(buddy);
        auto *box = new QWidget(&Window);
        auto *boxLayout = new QHBoxLayout(box);
        Width = new QSpinBox(box);
        boxLayout->addWidget(Width);
        buddy->setBuddy(Width);
        layout->addWidget(box);

        Named = new QSpinBox(&Window);
        Named->setAccessibleName(QStringLiteral("Given name"));
        Named->setToolTip(QStringLiteral("A hint"));
        layout->addWidget(new QLabel(QStringLiteral("Ignored label"), &Window));
        layout->addWidget(Named);

        Caption = new QPushButton(QStringLiteral("&Start"), &Window);
        Caption->setToolTip(QStringLiteral("Starts the work"));
        layout->addWidget(Caption);
        Shortcut = new QKeySequenceEdit(&Window);
        Shortcut->setToolTip(QStringLiteral("Shortcut of the category"));
        layout->addWidget(Shortcut);

        Pages = new QTabWidget(&Window);
        Log = new QPlainTextEdit;
        Pages->addTab(Log, QStringLiteral("&Log"));
        auto *files = new QWidget;
        auto *filesLayout = new QVBoxLayout(files);
        Files = new QListWidget(files);
        filesLayout->addWidget(Files);
        Pages->addTab(files, QStringLiteral("Files"));
        // A page with two controls names neither after its tab.
        auto *two = new QWidget;
        auto *twoLayout = new QVBoxLayout(two);
        Lonely = new QLineEdit(two);
        twoLayout->addWidget(Lonely);
        twoLayout->addWidget(new QCheckBox(QStringLiteral("Other"), two));
        Pages->addTab(two, QStringLiteral("Two"));
        layout->addWidget(Pages);
        NameControls(&Window);
    }

    QWidget Window;
    QLineEdit *Folder = nullptr;
    QToolButton *Browse = nullptr;
    QComboBox *Kind = nullptr;
    QSpinBox *Width = nullptr;
    QSpinBox *Named = nullptr;
    QPushButton *Caption = nullptr;
    QKeySequenceEdit *Shortcut = nullptr;
    QTabWidget *Pages = nullptr;
    QPlainTextEdit *Log = nullptr;
    QListWidget *Files = nullptr;
    QLineEdit *Lonely = nullptr;
};

} // namespace

TEST_F(AccessibilityTest, EachRuleNamesItsControl)
{
    const struct {
        const char *Rule;
        QWidget *Control;
        const char *Name;
    } cases[] = {
        {"label before, without mnemonic and colon", Folder, "Folder"},
        {"first line of the tool-tip", Browse, "Browse for a folder"},
        {"tool-tip, not the label two controls back", Kind, "Select the kind"},
        {"buddy label in another part, without markup", Width, "Width in pixels"},
        {"a name given before is kept", Named, "Given name"},
        {"tool-tip of a control Qt does not name", Shortcut, "Shortcut of the category"},
        {"a page of a tab", Log, "Log"},
        {"the one control on a page", Files, "Files"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(GivenName(row.Control), QString::fromUtf8(row.Name)) << row.Rule;
    // A button keeps the name Qt takes from its caption as that changes.
    EXPECT_TRUE(Caption->accessibleName().isEmpty());
    Caption->setText(QStringLiteral("&Stop"));
    EXPECT_EQ(SpokenName(Caption), QStringLiteral("Stop"));
    // A control beside another on its page is not named after the tab.
    EXPECT_TRUE(Lonely->accessibleName().isEmpty());
}

TEST_F(AccessibilityTest, PartsAndDescriptions)
{
    // The edit field of a spin box and of a key sequence box speak the name of the whole.
    EXPECT_EQ(SpokenName(Width->findChild<QLineEdit *>()), QStringLiteral("Width in pixels"));
    EXPECT_EQ(SpokenName(Shortcut->findChild<QLineEdit *>()), QStringLiteral("Shortcut of the category"));
    // A combo box's drop-down list is named after the box.
    EXPECT_EQ(SpokenName(Kind->view()), Kind->accessibleName());
    // Scroll bars are named after their direction.
    EXPECT_EQ(SpokenName(Log->verticalScrollBar()), QStringLiteral("Vertical scroll bar"));
    EXPECT_EQ(SpokenName(Log->horizontalScrollBar()), QStringLiteral("Horizontal scroll bar"));
    // The whole tool-tip describes its control; a description given before is kept.
    EXPECT_EQ(Browse->accessibleDescription(), Browse->toolTip());
    EXPECT_EQ(Named->accessibleDescription(), QStringLiteral("A hint"));
    Named->setAccessibleDescription(QStringLiteral("Own description"));
    NameControls(&Window);
    EXPECT_EQ(Named->accessibleDescription(), QStringLiteral("Own description"));
}

TEST_F(AccessibilityTest, UnnamedControlsFindsWhatNoRuleCouldName)
{
    // Lonely stands alone in its layout with neither label nor hint.
    EXPECT_EQ(UnnamedControls(&Window), QList<QWidget *>{Lonely});
    auto *bare = new QToolButton(&Window);
    EXPECT_EQ(UnnamedControls(&Window), (QList<QWidget *>{Lonely, bare}));
    bare->setToolTip(QStringLiteral("Zoom in"));
    NameControls(&Window);
    EXPECT_EQ(SpokenName(bare), QStringLiteral("Zoom in"));
    EXPECT_EQ(UnnamedControls(&Window), QList<QWidget *>{Lonely});
    // Nothing to do for no window.
    NameControls(nullptr);
    EXPECT_TRUE(UnnamedControls(nullptr).isEmpty());
}

TEST(AccessibilityFocusTest, TabFollowsTheLayoutAfterTheGivenControl)
{
    QWidget window;
    auto *first = new QLineEdit(&window);
    // Made in the reverse of the order they are laid out in.
    auto *page = new QWidget(&window);
    auto *third = new QCheckBox(QStringLiteral("third"), page);
    auto *group = new QWidget(page);
    auto *second = new QSpinBox(group);
    auto *label = new QLabel(QStringLiteral("not a stop"), page);
    auto *grid = new QGridLayout(page);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(second);
    grid->addWidget(group, 0, 0);
    grid->addWidget(label, 0, 1);
    grid->addWidget(third, 1, 0);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(page);

    EXPECT_EQ(FocusInLayoutOrder(first, page), third);
    EXPECT_EQ(first->nextInFocusChain(), second);
    QWidget *afterSecond = second->nextInFocusChain();
    // A spin box's own edit field follows it.
    if (second->isAncestorOf(afterSecond))
        afterSecond = afterSecond->nextInFocusChain();
    EXPECT_EQ(afterSecond, third);
    // Nothing moves without a place to start.
    EXPECT_EQ(FocusInLayoutOrder(nullptr, page), nullptr);
    EXPECT_EQ(FocusInLayoutOrder(first, nullptr), first);
}
