#pragma once

// Checks the window tests share: what a screen reader says for a control, the controls it cannot
// name, a file dropped on a window, and the order Tab reaches the controls in.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

namespace quarn::testing {

// The name a screen reader says for `widget`.
inline QString SpokenName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// The name a window gave `widget`, or else the one a screen reader says. On Linux a screen
// reader says a combo box's current item and finds its name through the label relation.
inline QString GivenName(QWidget *widget)
{
    return widget->accessibleName().isEmpty() ? SpokenName(widget) : widget->accessibleName();
}

// Every control under `window`, shown or hidden, that a user works with and a screen reader
// cannot name, as "class objectName (parent class)".
inline QStringList UnnamedControlsOf(QWidget *window)
{
    QStringList unnamed;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const bool interactive = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
            || qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QAbstractItemView *>(widget)
            || qobject_cast<QTabBar *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
            || qobject_cast<QTextEdit *>(widget);
        if (interactive && SpokenName(widget).isEmpty())
            unnamed << QStringLiteral("%1 %2 (in %3)")
                           .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                                QString::fromLatin1(widget->parentWidget()->metaObject()->className()));
    }
    return unnamed;
}

// Drags `path` onto `window` and drops it there; true when the window took the drop.
inline bool DropOn(QWidget *window, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

// The controls that Tab reaches on the page shown, in order, starting after `from`; it ends where
// the chain comes back to `from`.
inline QList<QWidget *> TabOrderAfter(QWidget *from)
{
    QList<QWidget *> order;
    QWidget *widget = from->nextInFocusChain();
    for (int step = 0; step < 1000 && widget != from; ++step, widget = widget->nextInFocusChain())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && qobject_cast<QAbstractSpinBox *>(widget->parentWidget()) == nullptr)
            order << widget;
    return order;
}

} // namespace quarn::testing
