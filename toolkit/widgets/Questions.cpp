/*
 * Every yes/no question goes through one replaceable handler, kept in a function-local static that
 * starts as the printing handler. Ask drops empty text, expands it and passes it on.
 * ShowQuestionBox asks with a modal box, or prints when no widget application runs.
 */
#include "Questions.h"

#include "BasicRoutines.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <utility>

namespace quarn {

namespace {

QuestionHandler &CurrentHandler()
{
    static QuestionHandler handler = PrintQuestionToStandardError;
    return handler;
}

bool Ask(QuestionKind kind, const QString &text)
{
    if (text.isEmpty())
        return false;
    const QuestionHandler &handler = CurrentHandler();
    // An empty handler answers No instead of throwing std::bad_function_call.
    return handler && handler(kind, ExpandCRLF(text));
}

// Line breaks as the platform's dialogs and terminals expect them.
QString PlainLines(const QString &text)
{
    QString plain = text;
    // "\r\n" is replaced first so that a pair gives one line break, not two; each lone "\r" left
    // after that becomes "\n".
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return plain;
}

} // namespace

QuestionHandler SetQuestionHandler(QuestionHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}

bool PrintQuestionToStandardError(QuestionKind, const QString &text)
{
    const QByteArray line = (PlainLines(text) + QStringLiteral(" (answered No)")).toLocal8Bit();
    std::fprintf(stderr, "Question: %s\n", line.constData());
    std::fflush(stderr);
    return false;
}

bool ShowQuestionBox(QuestionKind kind, const QString &text)
{
    // Indexed by QuestionKind: Confirmation is 0, Information is 1.
    static constexpr QMessageBox::Icon Icons[] = {QMessageBox::Question, QMessageBox::Information};
    // Without a QApplication (only a core application, or none at all) no box can be shown.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return PrintQuestionToStandardError(kind, text);
    QMessageBox box(Icons[static_cast<int>(kind)], QApplication::applicationDisplayName(),
                    PlainLines(text), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void InstallQuestionBoxHandler()
{
    SetQuestionHandler(ShowQuestionBox);
}

bool MesajYesNo(const QString &text) { return Ask(QuestionKind::Confirmation, text); }
bool MesajInfoYesNo(const QString &text) { return Ask(QuestionKind::Information, text); }

} // namespace quarn
