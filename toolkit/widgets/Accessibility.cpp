#include "Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWidget>

#include <array>

namespace quarn {

namespace {

using TKindTest = bool (*)(const QWidget *);

template <typename T>
bool IsKind(const QWidget *widget)
{
    return qobject_cast<const T *>(widget) != nullptr;
}

constexpr std::array<TKindTest, 10> InteractiveKinds = {
    &IsKind<QAbstractButton>, &IsKind<QAbstractSpinBox>, &IsKind<QComboBox>,      &IsKind<QLineEdit>,
    &IsKind<QAbstractSlider>, &IsKind<QAbstractItemView>, &IsKind<QTabBar>,       &IsKind<QPlainTextEdit>,
    &IsKind<QTextEdit>,       &IsKind<QKeySequenceEdit>,
};

// Controls made of other controls; their parts are named after the whole.
constexpr std::array<TKindTest, 3> CompositeKinds = {
    &IsKind<QAbstractSpinBox>,
    &IsKind<QComboBox>,
    &IsKind<QKeySequenceEdit>,
};

struct TScrollBarName {
    Qt::Orientation Direction;
    const char16_t *Name;
};

constexpr std::array<TScrollBarName, 2> ScrollBarNames = {{
    {Qt::Vertical, u"Vertical scroll bar"},
    {Qt::Horizontal, u"Horizontal scroll bar"},
}};

// Parts Qt adds to a window by itself, known by their object names.
struct TQtPartName {
    const char *ObjectName;
    const char16_t *Name;
};

constexpr std::array<TQtPartName, 1> QtPartNames = {{
    {"qt_menubar_ext_button", u"More menus"},
}};

bool AnyKind(const QWidget *widget, const auto &kinds)
{
    for (const TKindTest test : kinds)
        if (test(widget))
            return true;
    return false;
}

// A caption as it is read: without markup, mnemonic marks and the closing colon.
QString ReadableText(const QString &caption)
{
    QString text = Qt::mightBeRichText(caption) ? QTextDocumentFragment::fromHtml(caption).toPlainText() : caption;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'&' && at + 1 < text.size())
            ++at; // "&x" reads "x", "&&" reads "&"
        plain += text[at];
    }
    plain = plain.simplified();
    while (plain.endsWith(u':'))
        plain.chop(1);
    return plain.trimmed();
}

QString FirstLine(const QString &text)
{
    return ReadableText(text.section(u'\n', 0, 0));
}

QString BuddyLabelText(const QWidget *control, const QWidget *window)
{
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == control)
            return ReadableText(label->text());
    return {};
}

QLayout *LayoutHolding(QLayout *layout, const QWidget *control)
{
    if (layout == nullptr)
        return nullptr;
    if (layout->indexOf(control) >= 0)
        return layout;
    for (int at = 0; at < layout->count(); ++at)
        if (QLayout *found = LayoutHolding(layout->itemAt(at)->layout(), control))
            return found;
    return nullptr;
}

// The text of the label just before `control` in its layout; a control or a nested layout in
// between belongs to something else, so the search stops there.
QString LabelBeforeText(const QWidget *control)
{
    const QWidget *parent = control->parentWidget();
    QLayout *layout = parent != nullptr ? LayoutHolding(parent->layout(), control) : nullptr;
    if (layout == nullptr)
        return {};
    for (int at = layout->indexOf(control) - 1; at >= 0; --at) {
        QLayoutItem *item = layout->itemAt(at);
        if (item->spacerItem() != nullptr)
            continue;
        const auto *label = qobject_cast<const QLabel *>(item->widget());
        if (label == nullptr)
            return {};
        const QString text = ReadableText(label->text());
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QWidget *CompositeOwner(const QWidget *control, const QWidget *window)
{
    for (QWidget *owner = control->parentWidget(); owner != nullptr && owner != window; owner = owner->parentWidget())
        if (AnyKind(owner, CompositeKinds))
            return owner;
    return nullptr;
}

QString TabBarName(const QTabBar *bar)
{
    QStringList titles;
    for (int at = 0; at < bar->count(); ++at)
        if (bar->isTabVisible(at) && !bar->tabText(at).isEmpty())
            titles << ReadableText(bar->tabText(at));
    return titles.join(QStringLiteral(", "));
}

// The title of the tab whose page `control` fills: the page itself, or the one control on it
// apart from scroll bars and the control's own parts.
QString TabTitle(QWidget *control)
{
    for (QWidget *page = control; page != nullptr; page = page->parentWidget()) {
        QWidget *stack = page->parentWidget();
        auto *tabs = qobject_cast<QTabWidget *>(stack != nullptr ? stack->parentWidget() : nullptr);
        const int index = tabs != nullptr ? tabs->indexOf(page) : -1;
        if (index < 0)
            continue;
        for (const QWidget *other : page->findChildren<QWidget *>())
            if (other != control && !control->isAncestorOf(other) && IsInteractiveControl(other)
                && !IsKind<QScrollBar>(other))
                return {};
        return ReadableText(tabs->tabText(index));
    }
    return {};
}

QString QtPartName(const QWidget *control)
{
    for (const TQtPartName &row : QtPartNames)
        if (control->objectName() == QLatin1String(row.ObjectName))
            return QString::fromUtf16(row.Name);
    return {};
}

QString OwnText(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return ReadableText(button->text());
    return {};
}

QString NameFor(QWidget *control, QWidget *window)
{
    if (QWidget *owner = CompositeOwner(control, window)) {
        // A combo box speaks its current item, so the name it was given comes first.
        const QString name = owner->accessibleName().isEmpty() ? SpokenName(owner) : owner->accessibleName();
        if (!name.isEmpty())
            return name;
    }
    if (const auto *bar = qobject_cast<const QScrollBar *>(control))
        for (const TScrollBarName &row : ScrollBarNames)
            if (row.Direction == bar->orientation())
                return QString::fromUtf16(row.Name);
    if (const auto *bar = qobject_cast<const QTabBar *>(control))
        return TabBarName(bar);
    for (const QString &name : {BuddyLabelText(control, window), LabelBeforeText(control), TabTitle(control),
                                FirstLine(control->toolTip()), OwnText(control), QtPartName(control)})
        if (!name.isEmpty())
            return name;
    return {};
}

bool TakesTabFocus(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// Appends the Tab-focus controls of `layout` in item order; a control's own parts stay with it.
void CollectFocusOrder(const QLayout *layout, QList<QWidget *> &order)
{
    if (layout == nullptr)
        return;
    for (int at = 0; at < layout->count(); ++at) {
        QLayoutItem *item = layout->itemAt(at);
        if (QWidget *widget = item->widget()) {
            if (IsInteractiveControl(widget) && TakesTabFocus(widget))
                order << widget;
            else
                CollectFocusOrder(widget->layout(), order);
        } else {
            CollectFocusOrder(item->layout(), order);
        }
    }
}

} // namespace

bool IsInteractiveControl(const QWidget *widget)
{
    return widget != nullptr && AnyKind(widget, InteractiveKinds);
}

QString SpokenName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

void NameControls(QWidget *window)
{
    if (window == nullptr)
        return;
    // A combo box makes its drop-down list when first asked for it; it is made now, so the list
    // is named with the rest.
    for (QComboBox *box : window->findChildren<QComboBox *>())
        box->view();
    // Children come after their parents here, so a composite is named before its parts.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!IsInteractiveControl(control))
            continue;
        // Qt names a button by its caption as it changes; a combo box would be named by its
        // current item, which names a value, not the control.
        const auto *button = qobject_cast<const QAbstractButton *>(control);
        const bool namedByCaption = button != nullptr && !button->text().isEmpty();
        if (control->accessibleName().isEmpty() && !namedByCaption) {
            const QString name = NameFor(control, window);
            if (!name.isEmpty())
                control->setAccessibleName(name);
        }
        const QString hint = control->toolTip().trimmed();
        if (control->accessibleDescription().isEmpty() && !hint.isEmpty() && hint != control->accessibleName())
            control->setAccessibleDescription(hint);
    }
}

QWidget *FocusInLayoutOrder(QWidget *previous, QWidget *container)
{
    if (previous == nullptr || container == nullptr)
        return previous;
    QList<QWidget *> order;
    CollectFocusOrder(container->layout(), order);
    for (QWidget *next : order) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    return previous;
}

QList<QWidget *> UnnamedControls(QWidget *window)
{
    QList<QWidget *> unnamed;
    if (window == nullptr)
        return unnamed;
    for (QWidget *control : window->findChildren<QWidget *>())
        if (IsInteractiveControl(control) && SpokenName(control).isEmpty())
            unnamed << control;
    return unnamed;
}

} // namespace quarn
