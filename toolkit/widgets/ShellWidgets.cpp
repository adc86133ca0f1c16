#include "ShellWidgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QMimeData>
#include <QString>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

namespace quarn {

namespace {

// Rich-text and shortcut boxes are left as they are.
bool KeepsItsOwnPainting(const QWidget *widget)
{
    return qobject_cast<const QTextEdit *>(widget) != nullptr
        || qobject_cast<const QKeySequenceEdit *>(widget) != nullptr;
}

// Clears Qt::WA_PaintOnScreen on `widget` and the widgets inside it; the inner parts of a box
// that keeps its own painting (its viewport, its scroll bars) are left alone with it.
void PaintThroughBackBuffer(QWidget *widget)
{
    if (KeepsItsOwnPainting(widget))
        return;
    if (widget->testAttribute(Qt::WA_PaintOnScreen))
        widget->setAttribute(Qt::WA_PaintOnScreen, false);
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        PaintThroughBackBuffer(child);
}

} // namespace

void BeepShort()
{
    QApplication::beep();
}

void BeepLong()
{
    QApplication::beep();
}

void SetDoubleBuffered(QWidget *control, bool value)
{
    if (!control || !value)
        return;
    PaintThroughBackBuffer(control);
}

QString DroppedLocalPath(const QMimeData *data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString path = data->urls().front().toLocalFile();
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace quarn
