#pragma once

#include "Messages.h"

namespace quarn {

// Shows a message as a modal box captioned with the application's name and an OK button,
// with the icon of its kind, and waits until the user closes it.
void ShowMessageBox(MessageKind kind, const QString &text);

// Routes the four message routines to ShowMessageBox.
void InstallMessageBoxHandler();

} // namespace quarn
