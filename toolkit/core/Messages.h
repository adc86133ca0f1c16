#pragma once

// The four message routines. Every message passes through one replaceable handler: message
// boxes in the programs, a recorder in tests, a printer to standard error on the command line.

#include <QString>

#include <functional>

namespace quarn {

enum class MessageKind { Plain, Info, Warning, Error };

// Receives the text already expanded (line breaks in place of "CRLF"), never empty.
using MessageHandler = std::function<void(MessageKind kind, const QString &text)>;

// Installs `handler` and returns the one it replaces. The initial handler prints to standard
// error, so a program without a window never blocks on a dialog.
MessageHandler SetMessageHandler(MessageHandler handler);

// Prints "Warning: text" and the like to standard error, one line per line of the text.
void PrintMessageToStandardError(MessageKind kind, const QString &text);

void Mesaj(const QString &text);
void MesajInfo(const QString &text);
void MesajWarning(const QString &text);
void MesajError(const QString &text);

} // namespace quarn
