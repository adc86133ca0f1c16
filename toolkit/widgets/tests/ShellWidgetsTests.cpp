/*
 * Checks three shell helpers against a running application: text put on the system clipboard, the
 * application-wide busy cursor, and clearing Qt::WA_PaintOnScreen through a widget tree. The
 * cursor test relies on the override cursor being application-wide state, so it requires none to
 * be set when it starts and leaves none behind. The last test builds a small tree, flags every
 * widget, and compares each one's attribute after SetDoubleBuffered runs.
 */
#include "ShellRoutines.h"
#include "ShellWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quarn;

TEST(StringToClipboard, PutsPlainTextOnTheClipboard)
{
    // The inputs cover a URL, a non-ASCII UTF-8 text and a CRLF line break, each of which must
    // come back unchanged.
    for (const QString &text : {QStringLiteral("https://example.org/photo?id=1"),
                                QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"),
                                QStringLiteral("two\r\nlines")}) {
        // Seeding the clipboard with other text keeps a value left over from an earlier run from
        // passing the check.
        QApplication::clipboard()->setText(QStringLiteral("something else"));
        EXPECT_NO_THROW(StringToClipboard(text));
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    }
}

TEST(CursorBusy, SetsOneApplicationWideCursor)
{
    // If a cursor were already set here, the later nullptr checks would be measuring someone
    // else's cursor.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    CursorBusy();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A second call does not pile up: one CursorNotBusy brings the default cursor back.
    CursorBusy();
    CursorNotBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    CursorNotBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A cursor set by someone else gives way to the busy cursor as well.
    QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    // The busy cursor replaces the CrossCursor, and the single CursorNotBusy that follows is
    // expected to leave no override cursor at all.
    CursorBusy();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    CursorNotBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SetDoubleBuffered, ClearsPaintOnScreenExceptOnRichTextAndShortcutBoxes)
{
    QWidget window;
    auto *label = new QLabel(&window);
    auto *panel = new QWidget(&window);
    auto *inner = new QLabel(panel);
    auto *richText = new QTextEdit(panel);
    auto *shortcut = new QKeySequenceEdit(&window);
    // The QTextEdit's viewport is a separate child widget, so it is flagged and checked on its
    // own.
    QWidget *const flagged[] = {&window, label, inner, richText, richText->viewport(), shortcut};
    for (QWidget *widget : flagged)
        widget->setAttribute(Qt::WA_PaintOnScreen);

    // With false, no widget is expected to change, whether or not it is an exempt type.
    SetDoubleBuffered(&window, false);
    for (QWidget *widget : flagged)
        EXPECT_TRUE(widget->testAttribute(Qt::WA_PaintOnScreen)) << "false changes nothing";

    SetDoubleBuffered(&window, true);
    const struct {
        QWidget *Widget;
        const char *Name;
        bool PaintsOnScreen;
    } cases[] = {
        {&window, "window", false},
        {label, "label", false},
        {inner, "label inside a panel", false},
        {richText, "rich-text box", true},
        {richText->viewport(), "rich-text box's viewport", true},
        {shortcut, "shortcut box", true},
    };
    // The inner label sits inside a panel, so it only loses the flag if the call walks down
    // through every level of children; rich-text boxes, their viewports and shortcut boxes keep
    // it.
    for (const auto &c : cases)
        EXPECT_EQ(c.Widget->testAttribute(Qt::WA_PaintOnScreen), c.PaintsOnScreen) << c.Name;

    // A null window must be accepted without crashing.
    SetDoubleBuffered(nullptr, true);
}
