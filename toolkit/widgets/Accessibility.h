#pragma once

// Accessible names for a window's controls. A screen reader says a control's accessible name;
// without one it says only the control's kind ("spin button", "edit"). Qt names a button by its
// caption and a control by the label whose buddy it is; every other control gets a name here,
// taken from what a sighted user reads next to it.

#include <QList>
#include <QString>

class QWidget;

namespace quarn {

// Whether `widget` is a control a user works with (button, spin box, combo box, line or text
// edit, slider or scroll bar, item view, tab bar, key sequence edit).
bool IsInteractiveControl(const QWidget *widget);

// The name a screen reader says for `widget`: its accessible interface's name.
QString SpokenName(QWidget *widget);

// Gives every interactive control under `window` (shown or hidden) without an accessible name
// one, taken in this order from: the label whose buddy it is, the label just before it in its
// layout, the tab it fills as a whole page, the first line of its tool-tip, its own text. A
// button with a caption is left to Qt, which names it by the caption as it changes. A part of a
// composite control (the edit field of a spin box or combo box, its drop-down list) takes the
// composite's name; a scroll bar is named after its direction and a tab bar after its pages.
// A control with a tool-tip and no accessible description gets the tool-tip as description.
// Names set before the call are kept, so a window sets the ones no rule can know first.
void NameControls(QWidget *window);

// Puts the controls of `container` that take the focus by Tab into the focus chain right after
// `previous`, in the order of the container's layout (nested layouts and group boxes included),
// so Tab follows what the user sees and not the order the controls were made in. Returns the
// last control placed, or `previous` when there was none.
QWidget *FocusInLayoutOrder(QWidget *previous, QWidget *container);

// The interactive controls under `window` whose spoken name is empty.
QList<QWidget *> UnnamedControls(QWidget *window);

} // namespace quarn
