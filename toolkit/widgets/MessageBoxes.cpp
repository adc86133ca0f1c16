/*
 * Turns the message routines' output into modal message boxes, one icon for each kind.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace quarn {

void ShowMessageBox(MessageKind kind, const QString &text)
{
    static constexpr QMessageBox::Icon Icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                                  QMessageBox::Warning, QMessageBox::Critical};
    QString plain = text;
    // Pairs are replaced first, then lone carriage returns: "a\r\nb\rc" becomes "a\nb\nc", whereas
    // the other order would turn each pair into two breaks.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(Icons[static_cast<int>(kind)], QApplication::applicationDisplayName(), plain,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void InstallMessageBoxHandler()
{
    SetMessageHandler(ShowMessageBox);
}

} // namespace quarn
