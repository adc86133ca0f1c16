/*
 * Sends the four message routines through one replaceable handler held in a function-local static.
 * Empty text is dropped; other text is passed through ExpandCRLF before the handler sees it.
 * SetMessageHandler swaps in a new handler and returns the old one, so a caller can put it back.
 */
#include "Messages.h"

#include "BasicRoutines.h"

#include <QStringList>

#include <cstdio>
#include <utility>

namespace quarn {

namespace {

MessageHandler &CurrentHandler()
{
    // Made on first use, so a message sent during static initialisation still finds a handler.
    static MessageHandler handler = PrintMessageToStandardError;
    return handler;
}

void Show(MessageKind kind, const QString &text)
{
    if (text.isEmpty())
        return;
    const MessageHandler &handler = CurrentHandler();
    // An empty handler, such as one installed as nullptr, silently drops every message.
    if (handler)
        handler(kind, ExpandCRLF(text));
}

} // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}

void PrintMessageToStandardError(MessageKind kind, const QString &text)
{
    // Indexed by the enum's order: Plain, Info, Warning, Error.
    static constexpr const char *Prefixes[] = {"", "Info: ", "Warning: ", "Error: "};
    QString plain = text;
    // "\r\n" is replaced first so that it becomes one newline, not two.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QByteArray line = (QString::fromLatin1(Prefixes[static_cast<int>(kind)]) + plain).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

void Mesaj(const QString &text) { Show(MessageKind::Plain, text); }
void MesajInfo(const QString &text) { Show(MessageKind::Info, text); }
void MesajWarning(const QString &text) { Show(MessageKind::Warning, text); }
void MesajError(const QString &text) { Show(MessageKind::Error, text); }

} // namespace quarn
