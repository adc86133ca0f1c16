/*
 * Tests two plain-text log boxes, TRichLog and TQuarnLog, by reading back what their documents
 * hold. ShownLines walks the document block by block and turns each block into a TShownLine of
 * text, foreground colour and boldness, so each test compares the whole box with one vector
 * through EXPECT_EQ. AddOneOfEach and ExpectedLineOfTag give each message kind a one-character
 * tag, so a verbosity case lists the kinds it should keep as a string. TShownBox shows a box small
 * enough that long logs overflow it, which the scrolling tests need for a real scroll range. Other
 * tests cover replay from a TRamLog store, the clipboard and saving as RTF, which is read back
 * through TRtfTestReader.
 */
#include "RichLog.h"

#include "MessageRecorder.h"
#include "RtfTestReader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace quarn;
using quarn::testing::TReadRtfDocument;
using quarn::testing::TRtfTestReader;

namespace {

// Compared with == against the foreground colour each fragment's character format carries, so each
// channel of a kind's colour must match exactly.
const QColor Black(0, 0, 0);
const QColor Gray(128, 128, 128);
const QColor Blue(0, 0, 255);
const QColor Orange(255, 120, 0);
const QColor Red(255, 0, 0);

// One line of a box as a person sees it.
struct TShownLine {
    // The whole block text, with " <mixed look>" added for each fragment whose look differs from
    // the first.
    QString Text;
    QColor Color;
    bool Bold = false;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of lines in one check.
    bool operator==(const TShownLine &) const = default;
};

// Found by gtest through argument-dependent lookup, so a failing comparison prints lines such as
// "warn" #ff7800 for Orange (255, 120, 0) rather than raw bytes.
void PrintTo(const TShownLine &line, std::ostream *out)
{
    *out << '"' << line.Text.toStdString() << "\" " << line.Color.name().toStdString()
         << (line.Bold ? " bold" : "");
}

TShownLine LookOf(const QString &text, const QTextCharFormat &format)
{
    // Any weight at or above QFont::Bold counts as bold, so heavier weights also read as bold.
    return {text, format.foreground().color(), format.fontWeight() >= QFont::Bold};
}

// The lines of a box read from its document: text, and the look of the line's characters (of the
// block itself for an empty line). A line whose characters differ in look is reported as such.
std::vector<TShownLine> ShownLines(const TQuarnRichEdit &box)
{
    std::vector<TShownLine> lines;
    // A QTextDocument always holds at least one block, so an empty box has to be caught here or it
    // would read as one empty line.
    if (!box.HoldsLines())
        return lines;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        auto fragment = block.begin();
        // A block without fragments is an empty line; with no fragment to ask, its look comes from
        // the block's own character format.
        if (fragment.atEnd()) {
            lines.push_back(LookOf(QString(), block.charFormat()));
            continue;
        }
        // The first fragment sets the look the rest of the line is checked against.
        TShownLine line = LookOf(block.text(), fragment.fragment().charFormat());
        for (; !fragment.atEnd(); ++fragment) {
            const TShownLine part = LookOf(QString(), fragment.fragment().charFormat());
            // Each differing fragment appends the marker once, so the text no longer equals any
            // expected line and the failure output shows the reason.
            if (part.Color != line.Color || part.Bold != line.Bold)
                line.Text += QStringLiteral(" <mixed look>");
        }
        lines.push_back(line);
    }
    return lines;
}

// Adds one line of every kind with the kind's tag as its text.
void AddOneOfEach(TRichLog &log)
{
    // The order b, 1 to 7 matches the order of the tag strings in the verbosity cases, since shown
    // lines are compared in sequence.
    log.AddBold(QStringLiteral("b"));
    log.AddVerb(QStringLiteral("1"));
    log.AddHint(QStringLiteral("2"));
    log.AddInfo(QStringLiteral("3"));
    log.AddPath(QStringLiteral("4"));
    log.AddWarn(QStringLiteral("5"));
    log.AddError(QStringLiteral("6"));
    log.AddMsg(QStringLiteral("7"));
}

// The line each kind shows, by tag.
TShownLine ExpectedLineOfTag(QChar tag)
{
    // One row per tag: colour and weight of the line each kind shows.
    const struct {
        char Tag;
        QColor Color;
        bool Bold;
    } looks[] = {
        {'b', Black, true}, {'1', Gray, false},   {'2', Gray, false}, {'3', Black, false},
        {'4', Blue, false}, {'5', Orange, false}, {'6', Red, false},  {'7', Black, false},
    };
    for (const auto &look : looks) {
        if (tag == QChar::fromLatin1(look.Tag))
            return {QString(tag), look.Color, look.Bold};
    }
    // An unknown tag yields a line whose text can never be shown, so a mistyped tag fails the
    // comparison visibly.
    return {QStringLiteral("unknown tag"), QColor(), false};
}

// A shown box of a size that a long log overflows.
template <typename TBox>
struct TShownBox {
    // 300 by 120 pixels is small enough that 100 or more log lines overflow it; waiting for
    // exposure gives the scroll bars their real range before a test reads them.
    TShownBox()
    {
        Box.resize(300, 120);
        Box.show();
        (void)QTest::qWaitForWindowExposed(&Box);
    }
    TBox Box;
};

QString TimeLine(int indent, const QTime &time, const QString &message)
{
    // Builds indent spaces, the time text, one space and the message; indent 2 with "message"
    // gives two spaces, the time, a space, then "message".
    return QString(indent, u' ') + LogTimeText(time) + u' ' + message;
}

} // namespace

// ---- TRichLog ----

TEST(RichLog, StartsReadOnlyUnwrappedAndEmptyWithItsDefaults)
{
    // A fresh box has AutoScroll on, verbosity 2, no time, no indent and no lines.
    TRichLog log;
    EXPECT_TRUE(log.AutoScroll());
    EXPECT_EQ(log.Verbosity(), 2);
    EXPECT_FALSE(log.InsertTime());
    EXPECT_EQ(log.Indent(), 0);
    EXPECT_TRUE(log.isReadOnly());
    EXPECT_EQ(log.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(log.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(log.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(log.HoldsLines());
}

// A numbered kind shows only when its tag is at or above the verbosity; bold always shows.
// Verbosity 5, for instance, drops tags 1 to 4 and leaves "b567".
TEST(RichLog, ShowsTheKindsItsVerbosityKeepsInTheirColourAndWeight)
{
    const struct {
        int Verbosity;
        const char *ShownTags;
    } cases[] = {
        {1, "b1234567"}, {2, "b234567"}, {3, "b34567"}, {5, "b567"}, {6, "b67"}, {7, "b7"},
    };
    for (const auto &c : cases) {
        TRichLog log;
        log.SetVerbosity(c.Verbosity);
        AddOneOfEach(log);
        std::vector<TShownLine> expected;
        for (const QChar tag : QString::fromLatin1(c.ShownTags))
            expected.push_back(ExpectedLineOfTag(tag));
        EXPECT_EQ(ShownLines(log), expected) << "verbosity " << c.Verbosity;
    }
}

// Empty Info, Verb, Error and Warn texts add nothing at all, while empty Msg and Bold texts add an
// empty line with their look, even as the first line.
TEST(RichLog, EmptyTextsAddALineOnlyForMsgAndBold)
{
    TRichLog log;
    log.SetVerbosity(1);
    log.AddInfo(QString());
    log.AddVerb(QString());
    log.AddError(QString());
    EXPECT_FALSE(log.HoldsLines());

    log.AddMsg(QString());
    log.AddBold(QString());
    log.AddWarn(QString());
    log.AddMsg(QStringLiteral("after"));
    const std::vector<TShownLine> expected = {
        {QString(), Black, false},
        {QString(), Black, true},
        {QStringLiteral("after"), Black, false},
    };
    EXPECT_EQ(ShownLines(log), expected);
}

TEST(RichLog, OnlyTheBoldLineIsBold)
{
    TRichLog log;
    log.AddMsg(QStringLiteral("red"), Red);
    log.AddBold(QStringLiteral("bold"));
    log.AddWarn(QStringLiteral("warn"));
    log.AddMsg(QStringLiteral("plain"));
    const std::vector<TShownLine> expected = {
        {QStringLiteral("red"), Red, false},
        {QStringLiteral("bold"), Black, true},
        {QStringLiteral("warn"), Orange, false},
        {QStringLiteral("plain"), Black, false},
    };
    EXPECT_EQ(ShownLines(log), expected);
    // Adding a bold line must not leave the insertion format bold for the lines after it.
    EXPECT_FALSE(log.InsertionBold());
}

TEST(RichLog, TheTimeStandsBetweenIndentAndMessage)
{
    TRichLog log;
    log.SetInsertTime(true);
    log.SetIndent(2);
    // The two clock readings bracket the add, so the stamped time equals one of them.
    const QTime before = QTime::currentTime();
    log.AddInfo(QStringLiteral("message"));
    const QTime after = QTime::currentTime();

    const std::vector<TShownLine> lines = ShownLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // The clock may pass a second between the two readings.
    EXPECT_TRUE(lines[0].Text == TimeLine(2, before, QStringLiteral("message")) ||
                lines[0].Text == TimeLine(2, after, QStringLiteral("message")))
        << lines[0].Text.toStdString();
    // Exactly two spaces of indent and then a non-blank, so the time comes straight after the
    // indent and not after a further space.
    EXPECT_TRUE(lines[0].Text.startsWith(QStringLiteral("  ")) && lines[0].Text[2] != u' ');
}

TEST(RichLog, EmptyRowAndDateStampCarryNoTime)
{
    TRichLog log;
    log.SetInsertTime(true);
    log.SetIndent(1);
    const QDate before = QDate::currentDate();
    // The empty row keeps the indent of one space but carries no time.
    log.EmptyRow();
    log.AddDateStamp();
    const QDate after = QDate::currentDate();
    // Neither call switches off time stamping.
    EXPECT_TRUE(log.InsertTime());

    const std::vector<TShownLine> lines = ShownLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (TShownLine{QStringLiteral(" "), Black, false}));
    EXPECT_TRUE(lines[1].Text == u' ' + LogDateText(before) ||
                lines[1].Text == u' ' + LogDateText(after))
        << lines[1].Text.toStdString();
    EXPECT_EQ(lines[1].Color, Black);
    // Guards against an empty date text, which would make the date comparison above pass
    // trivially.
    EXPECT_FALSE(LogDateText(before).isEmpty());
}

TEST(RichLog, TextIsOneLiteralLine)
{
    // Each line or paragraph separator, vertical tab, form feed and NUL becomes one space, so
    // "a\r\nb" shows as "a  b" with two spaces; markup and markdown stay literal.
    const struct {
        QString Text;
        QString Shown;
    } cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a  b")},
        {QString::fromUtf16(u"a\u2028b\u2029c\u0085d\ve\ff"), QStringLiteral("a b c d e f")},
        {QString::fromUtf16(u"nul\0here", 8), QStringLiteral("nul here")},
        {QStringLiteral("<b>x</b> &amp; <br>"), QStringLiteral("<b>x</b> &amp; <br>")},
        {QStringLiteral("**not markdown**"), QStringLiteral("**not markdown**")},
    };
    for (const auto &c : cases) {
        TRichLog log;
        log.AddError(c.Text);
        EXPECT_EQ(ShownLines(log), (std::vector<TShownLine>{{c.Shown, Red, false}}))
            << c.Text.toStdString();
        // Whatever the text holds, one add makes exactly one block.
        EXPECT_EQ(log.document()->blockCount(), 1);
    }
}

// Add ignores time, indent and verbosity (7 would drop an Info line) and shows black, plain text
// with the newline flattened.
TEST(RichLog, AddBypassesKindsTimeAndIndent)
{
    TRichLog log;
    log.SetInsertTime(true);
    log.SetIndent(3);
    log.SetVerbosity(7);
    log.Add(QStringLiteral("raw\nline"));
    EXPECT_EQ(ShownLines(log), (std::vector<TShownLine>{{QStringLiteral("raw line"), Black, false}}));
}

TEST(RichLog, ClearEmptiesTheBoxAndTheFirstLineStartsItAgain)
{
    TRichLog log;
    log.AddMsg(QStringLiteral("one"));
    log.AddMsg(QStringLiteral("two"));
    // After Clear the box holds no lines again, so the next empty Msg becomes a real first line.
    log.Clear();
    EXPECT_FALSE(log.HoldsLines());
    EXPECT_TRUE(ShownLines(log).empty());
    log.AddMsg(QString());
    log.AddMsg(QStringLiteral("x"));
    EXPECT_EQ(ShownLines(log),
              (std::vector<TShownLine>{{QString(), Black, false}, {QStringLiteral("x"), Black, false}}));
    // "\nx" shows that the empty first line is kept as its own block.
    EXPECT_EQ(log.toPlainText(), QStringLiteral("\nx"));
}

// The store's indent of 2 and the view's indent of 1 add up: "   title" has three spaces. Replay
// adds no time even though InsertTime is on, and leaves it on.
TEST(RichLog, AppendReplaysAStoreWithoutTimes)
{
    TRamLog store;
    store.SetIndent(2);
    store.AddBold(QStringLiteral("title"));
    store.AddVerb(QStringLiteral("detail")); // stored, but the view's verbosity 2 drops it
    store.AddWarn(QStringLiteral("warn"));
    store.AddMsg(QStringLiteral("msg"));

    TRichLog log;
    log.SetInsertTime(true);
    log.SetIndent(1);
    log.Append(store);
    EXPECT_TRUE(log.InsertTime());
    const std::vector<TShownLine> expected = {
        {QStringLiteral("   title"), Black, true},
        {QStringLiteral("   warn"), Orange, false},
        {QStringLiteral("   msg"), Black, false},
    };
    EXPECT_EQ(ShownLines(log), expected);
}

TEST(RichLog, AppendSkipsLinesWithoutAKnownKind)
{
    TRamLog store;
    // Raw store data is "#tag#text" lines ending in CR LF; the unknown tag 9, "#5" without its
    // second # and the empty line are all skipped.
    store.AssignData(QStringLiteral("#6#bad\r\n#9#unknown\r\n#5\r\n\r\n#7#fine\r\n"));
    TRichLog log;
    log.Append(store);
    const std::vector<TShownLine> expected = {
        {QStringLiteral("bad"), Red, false},
        {QStringLiteral("fine"), Black, false},
    };
    EXPECT_EQ(ShownLines(log), expected);
}

// Attaching the view makes the store push its verbosity (3) to it; the view is then lowered to 2
// to show that it filters on its own.
TEST(RichLog, AnAttachedStoreFeedsTheViewWhichFiltersByItsOwnVerbosity)
{
    TRichLog log;
    TRamLog store;
    store.SetRichLog(&log);
    store.SetVerbosity(3);
    EXPECT_EQ(log.Verbosity(), 3);
    log.SetVerbosity(2);
    store.SetIndent(4);

    store.AddHint(QStringLiteral("hint")); // not stored, shown by the view
    store.AddInfo(QStringLiteral("info"));
    store.AddBold(QStringLiteral("bold"));
    // Only kinds at the store's own verbosity are stored, and stored text carries the store's
    // indent of four spaces while the view's lines do not.
    EXPECT_EQ(store.Data(), QStringLiteral("#3#    info\r\n#b#    bold\r\n"));
    const std::vector<TShownLine> expected = {
        {QStringLiteral("hint"), Gray, false},
        {QStringLiteral("info"), Black, false},
        {QStringLiteral("bold"), Black, true},
    };
    EXPECT_EQ(ShownLines(log), expected);

    // Clearing the store clears the attached view as well.
    store.Clear();
    EXPECT_FALSE(log.HoldsLines());
    // Detaches the view before both objects go out of scope.
    store.SetRichLog(nullptr);
}

// TRichLog posts its scroll to the bottom as an event, so the bar stays at 0 until the event loop
// runs; with AutoScroll off it stays at 0 afterwards too.
TEST(RichLog, ScrollDownHappensWhenTheEventLoopRuns)
{
    for (const bool autoScroll : {true, false}) {
        TShownBox<TRichLog> shown;
        TRichLog &log = shown.Box;
        log.SetAutoScroll(autoScroll);
        for (int line = 0; line < 200; ++line)
            log.AddInfo(QStringLiteral("line %1").arg(line));
        QScrollBar *const bar = log.verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), 0) << "the scroll is posted, not done at once";

        // Delivering posted events and then processing the rest runs the deferred scroll.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), autoScroll ? bar->maximum() : 0) << "AutoScroll " << autoScroll;
    }
}

TEST(RichLog, CopyAllPutsTheWholeTextOnTheClipboard)
{
    TRichLog log;
    log.AddBold(QStringLiteral("title"));
    log.AddError(QStringLiteral("error"));
    log.EmptyRow();
    log.AddMsg(QStringLiteral("end"));
    // The clipboard is filled first, so a CopyAll that copied nothing would leave "before" and
    // fail.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    log.CopyAll();
    // Plain text only: colours and weight are dropped and the empty row shows as an empty line
    // between two newlines.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("title\nerror\n\nend"));
}

TEST(RichLog, SaveAsRtfKeepsColoursWeightsAndText)
{
    // The file is filled with other bytes first, so the read-back only passes if SaveAsRtf
    // replaces the whole file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("log.rtf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    TRichLog log;
    log.SetVerbosity(1);
    // Braces and backslash are RTF control characters, and the path has accented, euro and non-BMP
    // characters, so the writer's escaping is exercised.
    log.AddBold(QStringLiteral("Title {1} \\ 2"));
    log.AddVerb(QStringLiteral("verbose"));
    log.AddPath(QString::fromUtf16(u"/home/caf\u00e9/\u20ac/\U0001F600.jpg"));
    log.EmptyRow();
    log.AddWarn(QStringLiteral("5 warnings"));
    log.AddError(QStringLiteral("error"));
    log.AddMsg(QStringLiteral("done"));

    TMessageRecorder recorder;
    // An empty returned string and no reported messages together mean the save worked.
    EXPECT_EQ(log.SaveAsRtf(path), QString());
    EXPECT_TRUE(recorder.Messages().empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TReadRtfDocument read = TRtfTestReader::Read(file.readAll());
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();

    const std::vector<TShownLine> shown = ShownLines(log);
    // One RTF paragraph per shown line; empty lines are checked by text only, the others as a
    // single run with the line's colour and weight.
    ASSERT_EQ(read.Paragraphs.size(), shown.size());
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const auto &runs = read.Paragraphs[index].Runs;
        EXPECT_EQ(read.Paragraphs[index].Text(), shown[index].Text) << index;
        if (shown[index].Text.isEmpty())
            continue;
        ASSERT_EQ(runs.size(), 1u) << index;
        EXPECT_EQ(runs[0].Color, shown[index].Color) << index;
        EXPECT_EQ(runs[0].Bold, shown[index].Bold) << index;
    }
}

TEST(RichLog, SaveAsRtfWritesNothingWhereItCannotWrite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The parent folder does not exist, so the file cannot be opened for writing.
    const QString path = folder.filePath(QStringLiteral("missing/log.rtf"));
    TRichLog log;
    log.AddMsg(QStringLiteral("x"));
    TMessageRecorder recorder;
    EXPECT_FALSE(log.SaveAsRtf(path).isEmpty());
    // The failure returns a non-empty text, reports exactly one message and leaves no file behind.
    EXPECT_EQ(recorder.Messages().size(), 1u) << "the write-access advice";
    EXPECT_FALSE(QFileInfo::exists(path));
}

// ---- TQuarnLog ----

TEST(QuarnLog, LinesTakeTheCallersColourAsPlainText)
{
    // TQuarnLog shows any colour the caller passes, plain black for Add, markup as literal text,
    // and flattens line breaks as TRichLog does.
    TQuarnLog log;
    EXPECT_TRUE(log.AutoScroll());
    EXPECT_EQ(log.lineWrapMode(), QPlainTextEdit::NoWrap);
    log.AddColored(QStringLiteral("moved"), QColor(0, 128, 0));
    log.Add(QStringLiteral("<i>plain</i>"));
    log.AddColored(QString::fromUtf16(u"two\r\nlines\u2028here"), Red);
    log.Add(QString());
    const std::vector<TShownLine> expected = {
        {QStringLiteral("moved"), QColor(0, 128, 0), false},
        {QStringLiteral("<i>plain</i>"), Black, false},
        {QStringLiteral("two  lines here"), Red, false},
        {QString(), Black, false},
    };
    EXPECT_EQ(ShownLines(log), expected);

    log.Clear();
    EXPECT_FALSE(log.HoldsLines());
}

// 3000 lines of about 104 characters pass 300000 characters; with a selection over everything and
// the bar at the top, ScrollToEnd must reach the bottom, drop the selection and put the cursor in
// view at the end.
TEST(QuarnLog, ScrollToEndShowsTheRealEndOfALongLogWithoutASelection)
{
    TShownBox<TQuarnLog> shown;
    TQuarnLog &log = shown.Box;
    log.SetAutoScroll(false);
    // Well past 200000 characters.
    const QString filler(100, u'x');
    for (int line = 0; line < 3000; ++line)
        log.Add(QString::number(line) + filler);
    ASSERT_GT(log.document()->characterCount(), 300000);
    log.selectAll();
    QScrollBar *const bar = log.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);

    log.ScrollToEnd();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(log.textCursor().hasSelection());
    EXPECT_TRUE(log.textCursor().atEnd());
    // The last line is in view.
    const QTextBlock last = log.document()->lastBlock();
    EXPECT_TRUE(last.text().startsWith(QStringLiteral("2999")));
    EXPECT_TRUE(log.viewport()->rect().intersects(log.cursorRect(log.textCursor())));
}

// Unlike TRichLog, TQuarnLog scrolls as each line is added: no events are processed before the bar
// is checked.
TEST(QuarnLog, AutoScrollFollowsEachLineAtOnce)
{
    TShownBox<TQuarnLog> shown;
    TQuarnLog &log = shown.Box;
    for (int line = 0; line < 100; ++line)
        log.AddColored(QStringLiteral("line %1").arg(line), Blue);
    QScrollBar *const bar = log.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}
