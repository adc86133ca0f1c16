/*
 * Checks TRamLog, an in-memory log store, together with the free routines it relies on. Each add
 * becomes one stored line "#tag#" plus indent and flattened text, kept only when its kind passes
 * the store's verbosity, while the unchanged message goes to any attached TLogView. TRecordingView
 * stands in for such a view and records every call, so each test can compare what was stored,
 * through Data and the getters, with what was forwarded. Further tests cover kind tags, colours
 * and weight, verbosity filtering, line flattening, time formats without a zone, clipboard and
 * file output, and RTF documents read back by TRtfTestReader.
 */
#include "RamLog.h"

#include "MessageRecorder.h"
#include "RtfTestReader.h"
#include "RtfWriter.h"
#include "ShellRoutines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace quarn;
using quarn::testing::TReadRtfDocument;
using quarn::testing::TRtfTestReader;

namespace {

// A view that records what a store sends it.
class TRecordingView : public TLogView {
public:
    struct TCall {
        TLogKind Kind;
        QString Text;
        // The defaulted comparison lets whole vectors of calls be compared in a single EXPECT_EQ.
        bool operator==(const TCall &) const = default;
    };

    // Records kind and message just as received, with no filtering, so tests see exactly what the
    // store forwards.
    void AddKind(TLogKind kind, const QString &Mesaj) override { Adds.push_back({kind, Mesaj}); }
    void Clear() override { ++Clears; }
    // Every value is kept, so a test can also tell how many times the store passed its verbosity
    // on.
    void SetVerbosity(int value) override { Verbosities.push_back(value); }

    std::vector<TCall> Adds;
    int Clears = 0;
    std::vector<int> Verbosities;
};

// The kinds in tag order b, 1 to 7, which is also the order AddOneOfEach adds them in; looping
// over this array therefore builds the expected list of forwarded calls.
constexpr TLogKind AllKinds[] = {TLogKind::Bold, TLogKind::Verb, TLogKind::Hint, TLogKind::Info,
                                 TLogKind::Path, TLogKind::Warn, TLogKind::Error, TLogKind::Msg};

// The message each kind is added with below: its tag, so a stored line tells where it came from.
QString MessageOf(TLogKind kind)
{
    // For example Warn, tag '5', gives "m5"; DataOfTags relies on this form.
    return QStringLiteral("m") + LogKindTag(kind);
}

// Adds one line of every kind through the store's named add routines.
void AddOneOfEach(TRamLog &log)
{
    log.AddBold(MessageOf(TLogKind::Bold));
    log.AddVerb(MessageOf(TLogKind::Verb));
    log.AddHint(MessageOf(TLogKind::Hint));
    log.AddInfo(MessageOf(TLogKind::Info));
    log.AddPath(MessageOf(TLogKind::Path));
    log.AddWarn(MessageOf(TLogKind::Warn));
    log.AddError(MessageOf(TLogKind::Error));
    log.AddMsg(MessageOf(TLogKind::Msg));
}

// The stored lines for the tags in `tags`, as AddOneOfEach writes them without indent.
QString DataOfTags(const QString &tags)
{
    // Builds the stored form "#" tag "#" content CR LF for each tag, e.g. "b7" gives
    // "#b#mb\r\n#7#m7\r\n".
    QString data;
    for (const QChar tag : tags)
        data += u'#' + tag + u'#' + u'm' + tag + QStringLiteral("\r\n");
    return data;
}

QString ReadText(const QString &path)
{
    QFile file(path);
    // The "<unreadable>" marker makes a missing file fail a text comparison visibly instead of
    // matching an empty log.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

} // namespace

// ---- Kinds ----

TEST(LogKinds, TagsColoursAndWeightFollowTheKind)
{
    const struct {
        TLogKind Kind;
        char Tag;
        QColor Color;
        bool Bold;
    } cases[] = {
        {TLogKind::Bold, 'b', QColor(0, 0, 0), true},
        {TLogKind::Verb, '1', QColor(128, 128, 128), false},
        {TLogKind::Hint, '2', QColor(128, 128, 128), false},
        {TLogKind::Info, '3', QColor(0, 0, 0), false},
        {TLogKind::Path, '4', QColor(0, 0, 255), false},
        {TLogKind::Warn, '5', QColor(255, 120, 0), false},
        {TLogKind::Error, '6', QColor(255, 0, 0), false},
        {TLogKind::Msg, '7', QColor(0, 0, 0), false},
    };
    // Each kind must map to its tag and back, so a stored line's tag can be turned into its kind
    // again.
    for (const auto &c : cases) {
        EXPECT_EQ(LogKindTag(c.Kind), QChar::fromLatin1(c.Tag));
        EXPECT_EQ(LogKindFromTag(QChar::fromLatin1(c.Tag)), c.Kind) << c.Tag;
        EXPECT_EQ(LogKindColor(c.Kind), c.Color) << c.Tag;
        EXPECT_EQ(LogKindIsBold(c.Kind), c.Bold) << c.Tag;
    }
    // Digits outside 1 to 7, the upper-case 'B', the tag delimiter and a blank all give no kind;
    // tag lookup is case-sensitive.
    for (const char unknown : {'0', '8', 'B', '#', ' '})
        EXPECT_FALSE(LogKindFromTag(QChar::fromLatin1(unknown)).has_value()) << unknown;
}

TEST(LogKinds, EachVerbosityDropsOneMoreKindFromTheBottom)
{
    const struct {
        int Verbosity;
        const char *KeptTags;
    } cases[] = {
        {-5, "b1234567"}, {0, "b1234567"}, {1, "b1234567"}, {2, "b234567"}, {3, "b34567"},
        {4, "b4567"},     {5, "b567"},     {6, "b67"},      {7, "b7"},      {1000, "b7"},
    };
    // Verbosity v keeps the numbered kinds whose tag is v or more, and Bold always: at 3 the kept
    // tags are "b34567". Values of 1 or less keep everything, and values above 7 act as 7.
    for (const auto &c : cases) {
        QString kept;
        for (const TLogKind kind : AllKinds) {
            if (KindPassesVerbosity(kind, c.Verbosity))
                kept += LogKindTag(kind);
        }
        EXPECT_EQ(kept, QString::fromLatin1(c.KeptTags)) << "verbosity " << c.Verbosity;
    }
}

TEST(FlattenLogLine, EverySeparatorBecomesOneBlank)
{
    const struct {
        QString Text;
        QString Stored; // FlattenLogLine
        QString Shown;  // FlattenViewLine
    } cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a  b"), QStringLiteral("a  b")},
        {QStringLiteral("a\nb\rc"), QStringLiteral("a b c"), QStringLiteral("a b c")},
        {QString::fromUtf16(u"a\u2028b\u2029c\u0085d"), QStringLiteral("a b c d"),
         QStringLiteral("a b c d")},
        {QStringLiteral("a\vb\fc\td"), QStringLiteral("a b c\td"), QStringLiteral("a b c\td")},
        {QString::fromUtf16(u"nul\0here", 8), QString::fromUtf16(u"nul\0here", 8),
         QStringLiteral("nul here")},
        {QString::fromUtf16(u"\u00e9\u20ac"), QString::fromUtf16(u"\u00e9\u20ac"),
         QString::fromUtf16(u"\u00e9\u20ac")},
        {QString(), QString(), QString()},
    };
    // FlattenLogLine turns each CR, LF, vertical tab, form feed, Unicode line and paragraph
    // separator and next-line character into one blank, so CR LF gives two blanks. Tabs and other
    // characters stay; a NUL stays in the stored form but becomes a blank in the shown form.
    for (const auto &c : cases) {
        EXPECT_EQ(FlattenLogLine(c.Text), c.Stored) << c.Text.toStdString();
        EXPECT_EQ(FlattenViewLine(c.Text), c.Shown) << c.Text.toStdString();
    }
}

// ---- Times and dates ----

TEST(TimeFormatWithoutZone, DropsTheZoneAndKeepsQuotedText)
{
    const struct {
        const char *Format;
        const char *Expected;
    } cases[] = {
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"HH:mm:ss t", "HH:mm:ss"},
        {"HH:mm:ss tttt", "HH:mm:ss"},
        {"HH:mm:ss (t)", "HH:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"HH:mm t 'Uhr'", "HH:mm 'Uhr'"},
        {"H 'h' mm 'min' ss 's' t", "H 'h' mm 'min' ss 's'"},
        {"HH 'at' mm", "HH 'at' mm"},     // a quoted t is text
        {"HH'h'mm''ss t", "HH'h'mm''ss"}, // two quotes are one quote character
        {"HH:mm:ss", "HH:mm:ss"},
        {"", ""},
    };
    // Each unquoted run of 't', with brackets around it and one blank beside it, is removed:
    // "HH:mm t 'Uhr'" becomes "HH:mm 'Uhr'". Text inside single quotes is left alone, and a
    // doubled quote stands for one quote character, so it opens no quoted part.
    for (const auto &c : cases) {
        EXPECT_EQ(TimeFormatWithoutZone(QString::fromLatin1(c.Format)), QString::fromLatin1(c.Expected))
            << c.Format;
    }
}

TEST(LongTimeFormat, ShowsTheClockTimeOfRealLocales)
{
    const QTime time(13, 45, 56);
    // Real locales place the zone before, after or in brackets around the time, so each of these
    // must end up with minutes and seconds and no zone.
    for (const char *name : {"C", "en_US", "de_DE", "es_ES", "fr_FR", "fi_FI", "ja_JP", "ko_KR", "zh_CN"}) {
        const QLocale locale(QString::fromLatin1(name));
        const QString format = LongTimeFormat(locale);
        // The zone is gone: no unquoted 't' is left.
        bool quoted = false;
        for (const QChar character : format) {
            // Each quote toggles the state, so a doubled quote toggles twice and leaves the state
            // unchanged.
            if (character == u'\'')
                quoted = !quoted;
            EXPECT_FALSE(!quoted && character == u't') << name << ": " << format.toStdString();
        }
        const QString shown = locale.toString(time, format);
        EXPECT_TRUE(shown.contains(QStringLiteral("45")) && shown.contains(QStringLiteral("56")))
            << name << ": " << shown.toStdString();
        // Empty brackets would show that a zone in brackets was removed but its brackets left
        // behind.
        EXPECT_FALSE(shown.contains(QStringLiteral("()"))) << name << ": " << shown.toStdString();
    }
}

// ---- The store: kinds, verbosity, forwarding ----

TEST(RamLog, StartsEmptyWithVerbosityOneAndNoIndent)
{
    TRamLog log;
    // Verbosity 1 keeps every kind, so a new store drops nothing.
    EXPECT_EQ(log.Verbosity(), 1);
    EXPECT_EQ(log.Indent(), 0);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.RichLog(), nullptr);
    EXPECT_EQ(log.Text(), QString());
    EXPECT_EQ(log.Data(), QString());
}

TEST(RamLog, StoresTheKindsItsVerbosityKeepsAndForwardsEveryAdd)
{
    const struct {
        int Verbosity;
        const char *StoredTags;
    } cases[] = {
        {1, "b1234567"}, {2, "b234567"}, {3, "b34567"}, {6, "b67"}, {7, "b7"},
    };
    for (const auto &c : cases) {
        TRecordingView view;
        TRamLog log;
        log.SetRichLog(&view);
        log.SetVerbosity(c.Verbosity);
        AddOneOfEach(log);

        // The store keeps only the kinds its verbosity passes, in order of adding.
        EXPECT_EQ(log.Data(), DataOfTags(QString::fromLatin1(c.StoredTags))) << c.Verbosity;
        // The view gets every add with the message unchanged; it filters by its own verbosity.
        std::vector<TRecordingView::TCall> expected;
        for (const TLogKind kind : AllKinds)
            expected.push_back({kind, MessageOf(kind)});
        EXPECT_EQ(view.Adds, expected) << c.Verbosity;
        // SetVerbosity also reaches the view, once, so the view can filter with the same value.
        EXPECT_EQ(view.Verbosities, std::vector<int>{c.Verbosity});
    }
}

TEST(RamLog, AHintDroppedByTheStoreStillReachesTheView)
{
    TRecordingView view;
    TRamLog log;
    log.SetRichLog(&view);
    log.SetVerbosity(3);
    log.AddHint(QStringLiteral("hint"));
    // Verbosity 3 drops Hint lines from the store, yet the view still gets the add below.
    EXPECT_EQ(log.Count(), 0);
    ASSERT_EQ(view.Adds.size(), 1u);
    EXPECT_EQ(view.Adds[0], (TRecordingView::TCall{TLogKind::Hint, QStringLiteral("hint")}));
}

TEST(RamLog, StoresIndentAndFlattenedTextButForwardsTheMessageUnchanged)
{
    TRecordingView view;
    TRamLog log;
    log.SetRichLog(&view);
    log.SetIndent(2);
    const QString message = QString::fromUtf16(u"a\r\nb\u2028c\u2029d");
    log.AddWarn(message);
    log.AddInfo(QString());
    log.SetIndent(-1);
    log.AddError(QStringLiteral("e"));

    // Indent 2 puts two blanks before the stored content; CR LF becomes two blanks and each
    // Unicode separator one. An empty message still stores its indent, "#3#  ". A negative indent
    // adds no blanks.
    EXPECT_EQ(log.Data(), QStringLiteral("#5#  a  b c d\r\n#3#  \r\n#6#e\r\n"));
    EXPECT_EQ(log.GetLineContent(0), QStringLiteral("  a  b c d"));
    ASSERT_EQ(view.Adds.size(), 3u);
    // The view gets the raw message, as the trailing comment says, and must not see stored text.
    EXPECT_EQ(view.Adds[0].Text, message); // no indent, no flattening: the view does its own
}

TEST(RamLog, ClearResetsIndentRemovesLinesAndClearsTheView)
{
    TRecordingView view;
    TRamLog log;
    log.SetIndent(4);
    log.AddMsg(QStringLiteral("x"));
    // The view is attached after the first add, so it never sees "x".
    log.SetRichLog(&view);
    log.SetVerbosity(5);
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.Indent(), 0);
    // Clear empties the lines and resets the indent to 0 but keeps verbosity.
    EXPECT_EQ(log.Verbosity(), 5); // verbosity is a setting, not content
    EXPECT_EQ(view.Clears, 1);

    // Without a view nothing is forwarded and nothing fails.
    log.SetRichLog(nullptr);
    log.AddMsg(QStringLiteral("alone"));
    // With no view attached, neither the add nor Clear reaches the view used before.
    log.Clear();
    EXPECT_EQ(view.Clears, 1);
    EXPECT_TRUE(view.Adds.empty());
}

// ---- Reading the store ----

TEST(RamLog, TextJoinsContentsWithCrLfAndGettersPickOneKind)
{
    TRamLog log;
    // At verbosity 1 every add below is stored, so Text and each getter see all ten lines.
    log.SetVerbosity(1);
    log.AddBold(QStringLiteral("title"));
    log.AddInfo(QStringLiteral("a"));
    log.AddWarn(QStringLiteral("w1"));
    log.AddInfo(QStringLiteral("b"));
    log.AddWarn(QStringLiteral("w2"));
    log.AddVerb(QStringLiteral("v"));
    log.AddHint(QStringLiteral("h"));
    log.AddPath(QStringLiteral("/p"));
    log.AddError(QStringLiteral("e"));
    log.AddMsg(QStringLiteral("m"));

    // Text joins the contents without tags using CR LF and adds no break after the last line.
    EXPECT_EQ(log.Text(), QStringLiteral("title\r\na\r\nw1\r\nb\r\nw2\r\nv\r\nh\r\n/p\r\ne\r\nm"));
    const struct {
        const char *Name;
        QString Got;
        QString Expected;
    } getters[] = {
        {"GetVerbose", log.GetVerbose(), QStringLiteral("v")},
        {"GetHints", log.GetHints(), QStringLiteral("h")},
        {"GetInfo", log.GetInfo(), QStringLiteral("a\r\nb")},
        {"GetPath", log.GetPath(), QStringLiteral("/p")},
        {"GetWarnings", log.GetWarnings(), QStringLiteral("w1\r\nw2")},
        {"GetErrors", log.GetErrors(), QStringLiteral("e")},
        {"GetMsg", log.GetMsg(), QStringLiteral("m")},
    };
    for (const auto &g : getters)
        EXPECT_EQ(g.Got, g.Expected) << g.Name;

    EXPECT_EQ(log.GetLineContent(0), QStringLiteral("title"));
    EXPECT_EQ(log.GetLineKind(0), TLogKind::Bold);
    // An index past the end or below zero gives empty content and no kind rather than failing.
    EXPECT_EQ(log.GetLineContent(log.Count()), QString());
    EXPECT_EQ(log.GetLineContent(-1), QString());
    EXPECT_FALSE(log.GetLineKind(log.Count()).has_value());
}

TEST(RamLog, WritingTextAddsOneMsgLine)
{
    TRamLog log;
    log.AddInfo(QStringLiteral("a"));
    log.SetText(QStringLiteral("b\r\nc"));
    // SetText does not replace anything: it adds one Msg line, flattened like any add, after the
    // existing ones.
    EXPECT_EQ(log.Data(), QStringLiteral("#3#a\r\n#7#b  c\r\n"));
    EXPECT_EQ(log.Text(), QStringLiteral("a\r\nb  c"));
}

// ---- Replacing and appending lines ----

TEST(RamLog, AssignDataSplitsAtEveryKindOfLineBreakAndLeavesTheViewAlone)
{
    const struct {
        const char *Data;
        int Count;
        const char *Text;
    } cases[] = {
        {"#3#a\r\n#5#b\r\n", 2, "a\r\nb"},
        {"#3#a\n#5#b", 2, "a\r\nb"},   // LF and no break after the last line
        {"#3#a\r#5#b\r", 2, "a\r\nb"}, // CR alone
        {"#3#a\r\n\r\n#7#c\r\n", 3, "a\r\n\r\nc"}, // an empty line in between stays
        {"", 0, ""},
        {"\r\n", 1, ""},
    };
    // AssignData drops the existing lines, "old" included, and splits at CR LF, LF or a lone CR. A
    // final break adds no empty line, but "\r\n" alone still gives one empty line, while empty
    // data gives none. The attached view is neither cleared nor fed.
    for (const auto &c : cases) {
        TRecordingView view;
        TRamLog log;
        log.AddMsg(QStringLiteral("old"));
        log.SetRichLog(&view);
        log.AssignData(QString::fromLatin1(c.Data));
        EXPECT_EQ(log.Count(), c.Count) << c.Data;
        EXPECT_EQ(log.Text(), QString::fromLatin1(c.Text)) << c.Data;
        EXPECT_EQ(view.Clears, 0);
        EXPECT_TRUE(view.Adds.empty());
    }
}

TEST(RamLog, DataReadBackGivesTheSameStore)
{
    TRamLog log;
    log.SetIndent(1);
    AddOneOfEach(log);
    log.AddInfo(QString::fromUtf16(u"\u00e9 \u20ac \U0001F600"));
    TRamLog copy;
    // Data fed to AssignData rebuilds the same lines, indent and characters outside the basic
    // plane included.
    copy.AssignData(log.Data());
    EXPECT_EQ(copy.Data(), log.Data());
    EXPECT_EQ(copy.GetInfo(), log.GetInfo());
}

TEST(RamLog, LinesWithoutTheirTagCharactersHaveNoKindAndEmptyContent)
{
    TRecordingView view;
    TRamLog log;
    log.AssignData(QStringLiteral("#3#ok\r\n#5\r\nx\r\n\r\n#9#unknown tag\r\n#b#bold"));
    // The six lines are "#3#ok", "#5", "x", an empty line, "#9#unknown tag" and "#b#bold"; the
    // last has no break after it yet still counts.
    ASSERT_EQ(log.Count(), 6);

    // Content follows a three-character "#?#" prefix even when the tag is unknown, so "unknown
    // tag" shows in Text while "#5" and "x" give empty content.
    EXPECT_EQ(log.Text(), QStringLiteral("ok\r\n\r\n\r\n\r\nunknown tag\r\nbold"));
    EXPECT_EQ(log.GetLineContent(1), QString());
    EXPECT_FALSE(log.GetLineKind(1).has_value()); // "#5" is too short to be a Warn line
    EXPECT_FALSE(log.GetLineKind(2).has_value());
    EXPECT_FALSE(log.GetLineKind(4).has_value());
    EXPECT_EQ(log.GetWarnings(), QString());
    EXPECT_EQ(log.GetInfo(), QStringLiteral("ok"));

    // Append passes over every line without a known kind.
    TRamLog target;
    target.SetRichLog(&view);
    // Append skips every line without a known kind, so only the Info and Bold lines are copied and
    // only those two reach the view.
    target.Append(log, 0);
    EXPECT_EQ(target.Data(), QStringLiteral("#3#ok\r\n#b#bold\r\n"));
    EXPECT_EQ(view.Adds.size(), 2u);
}

TEST(RamLog, AssignStringKeepsIndentAndAddsOneInfoLine)
{
    TRecordingView view;
    TRamLog log;
    log.AddMsg(QStringLiteral("gone"));
    log.SetIndent(2);
    log.SetRichLog(&view);
    // AssignString empties the store without clearing the view, keeps the indent, then adds one
    // Info line; the stored line gets the indent, the forwarded message does not.
    log.AssignString(QStringLiteral("s"));
    EXPECT_EQ(log.Data(), QStringLiteral("#3#  s\r\n"));
    EXPECT_EQ(log.Indent(), 2);
    EXPECT_EQ(view.Clears, 0);
    ASSERT_EQ(view.Adds.size(), 1u);
    EXPECT_EQ(view.Adds[0], (TRecordingView::TCall{TLogKind::Info, QStringLiteral("s")}));

    // At a verbosity that drops Info lines the store ends up empty.
    log.SetVerbosity(4);
    // Info does not pass verbosity 4, so after the old line is removed nothing is added.
    log.AssignString(QStringLiteral("t"));
    EXPECT_EQ(log.Count(), 0);
}

TEST(RamLog, AssignCopiesLinesAsTheyAre)
{
    TRamLog source;
    source.SetIndent(3);
    source.AddVerb(QStringLiteral("v"));
    source.AddBold(QStringLiteral("b"));
    TRamLog target;
    target.SetVerbosity(7); // would drop the Verb line if it passed through an add
    target.AddMsg(QStringLiteral("old"));
    // Assign replaces the target's lines with the source's stored lines as they are, indent
    // included, without passing them through the target's verbosity, and leaves the target's
    // indent at 0.
    target.Assign(source);
    EXPECT_EQ(target.Data(), QStringLiteral("#1#   v\r\n#b#   b\r\n"));
    EXPECT_EQ(source.Count(), 2);
    EXPECT_EQ(target.Indent(), 0);
    // Assigning a store to itself keeps its lines.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 2);
}

TEST(RamLog, AppendPutsItsIndentInFrontAndFiltersAgain)
{
    TRamLog source;
    source.SetIndent(2);
    source.AddVerb(QStringLiteral("verbose"));
    source.AddWarn(QStringLiteral("warn"));
    source.AddMsg(QStringLiteral("msg"));

    const struct {
        int Verbosity;
        const char *Data;
    } cases[] = {
        {1, "#1#     verbose\r\n#5#     warn\r\n#7#     msg\r\n"},
        {2, "#5#     warn\r\n#7#     msg\r\n"},
        {6, "#7#     msg\r\n"},
    };
    for (const auto &c : cases) {
        TRecordingView view;
        TRamLog target;
        target.SetVerbosity(c.Verbosity);
        target.SetRichLog(&view);
        // Append adds its own indent, 3 blanks, before each source line that already holds 2,
        // giving 5. The lines are filtered again by the target's verbosity, and the target's
        // indent becomes 3.
        target.Append(source, 3);
        EXPECT_EQ(target.Data(), QString::fromLatin1(c.Data)) << c.Verbosity;
        EXPECT_EQ(target.Indent(), 3);
        // The view gets the contents with the source's indent, not the target's.
        ASSERT_EQ(view.Adds.size(), 3u);
        EXPECT_EQ(view.Adds[1], (TRecordingView::TCall{TLogKind::Warn, QStringLiteral("  warn")}));
    }
}

TEST(RamLog, AppendingAStoreToItselfCopiesEachLineOnce)
{
    TRamLog log;
    log.AddInfo(QStringLiteral("a"));
    log.AddWarn(QStringLiteral("b"));
    // Only the two lines present when Append starts are copied, each once with one blank in front,
    // so the loop does not run over lines it has just added.
    log.Append(log, 1);
    EXPECT_EQ(log.Data(), QStringLiteral("#3#a\r\n#5#b\r\n#3# a\r\n#5# b\r\n"));
}

// ---- Clipboard and file ----

TEST(RamLog, CopyToClipboardRaisesWhenNoClipboardCanBeSet)
{
    // The core tests run without a QGuiApplication, so every attempt fails.
    TRamLog log;
    log.AddMsg(QStringLiteral("x"));
    try {
        // Failure is reported as a TClipboardError exception; the catch below checks its message.
        log.CopyToClipboard();
        ADD_FAILURE() << "no error raised";
    } catch (const TClipboardError &error) {
        EXPECT_STREQ(error.what(), "Cannot set clipboard");
    }
}

TEST(RamLog, SaveToFileWritesTextAsUtf8AndReplacesTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is longer than the new text, so a save that did not truncate would leave
        // trailing 'z' bytes behind.
        old.write(QByteArray(500, 'z'));
    }
    TRamLog log;
    log.AddBold(QStringLiteral("Title {x} \\ y"));
    log.AddInfo(QString::fromUtf16(u"caf\u00e9 5 \u20ac \U0001F600"));
    TMessageRecorder recorder;
    // The saved file holds exactly Text, without tags, as UTF-8.
    EXPECT_TRUE(log.SaveToFile(path));
    EXPECT_EQ(ReadText(path), log.Text());
    EXPECT_EQ(ReadText(path), QString::fromUtf16(u"Title {x} \\ y\r\ncaf\u00e9 5 \u20ac \U0001F600"));

    // A folder that does not exist: nothing written, nothing shown, the failure is the result.
    EXPECT_FALSE(log.SaveToFile(folder.filePath(QStringLiteral("missing/log.txt"))));
    EXPECT_TRUE(recorder.Messages().empty());
}

// ---- RTF documents ----

TEST(RtfWriter, EscapesTextForRtf)
{
    const struct {
        QString Text;
        const char *Expected;
    } cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QStringLiteral("{a}\\b"), "\\{a\\}\\\\b"},
        {QString::fromUtf16(u"\u00e9"), "\\u233?"},
        {QString::fromUtf16(u"\u20ac"), "\\u8364?"},
        {QString::fromUtf16(u"\uFFFD"), "\\u-3?"}, // above 32767: the signed value
        {QString::fromUtf16(u"\U0001F600"), "\\u-10179?\\u-8704?"},
        {QStringLiteral("a\tb"), "a\\tab b"},
        {QString::fromUtf16(u"a\u0001b", 3), "a\\'01b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RtfEscapedText(c.Text), QByteArray(c.Expected)) << c.Expected;
}

TEST(RtfWriter, ADocumentReadsBackWithItsColoursWeightsAndText)
{
    const QColor black(0, 0, 0);
    const QColor orange(255, 120, 0);
    const QColor blue(0, 0, 255);
    const std::vector<TRtfParagraph> paragraphs = {
        {{QStringLiteral("Bold title"), black, true}},
        {{QString::fromUtf16(u"caf\u00e9 costs 5 \u20ac \U0001F600"), orange, false}},
        {{QStringLiteral("{braces} and \\backslash\\"), blue, false}},
        {},
        {{QStringLiteral("5 files"), black, false}, {QStringLiteral(" in bold"), black, true}},
        {{QStringLiteral(" leading blank"), orange, false}},
        {{QStringLiteral("default colour"), QColor(), false}},
    };
    // Font size 9 appears as \fs18 because RTF counts font size in half points.
    const QByteArray rtf = RtfDocument(paragraphs, {QStringLiteral("Courier New"), 9});

    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\uc1"));
    EXPECT_TRUE(rtf.contains("Courier New;"));
    EXPECT_TRUE(rtf.contains("\\fs18"));
    // Every character outside 7-bit ASCII must have gone through an escape, so the document is
    // pure ASCII.
    for (const char byte : rtf)
        ASSERT_TRUE(static_cast<unsigned char>(byte) < 0x80) << "not 7-bit: " << rtf.constData();

    const TReadRtfDocument read = TRtfTestReader::Read(rtf);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString() << "\n" << rtf.constData();
    // Entry 0 is the default colour; the used colours follow once each, in order of first use.
    ASSERT_EQ(read.ColorTable.size(), 4u);
    // Entry 0 is the default colour, so paragraph 6's invalid QColor() reads back as entry 0 and
    // adds no table entry.
    EXPECT_FALSE(read.ColorTable[0].isValid());
    EXPECT_EQ(read.ColorTable[1], black);
    EXPECT_EQ(read.ColorTable[2], orange);
    EXPECT_EQ(read.ColorTable[3], blue);

    ASSERT_EQ(read.Paragraphs.size(), paragraphs.size());
    for (std::size_t index = 0; index < paragraphs.size(); ++index) {
        const auto &written = paragraphs[index];
        const auto &back = read.Paragraphs[index].Runs;
        // The empty paragraph must read back with no runs, and the leading blank of paragraph 5
        // must survive.
        ASSERT_EQ(back.size(), written.size()) << "paragraph " << index;
        for (std::size_t run = 0; run < written.size(); ++run) {
            EXPECT_EQ(back[run].Text, written[run].Text) << "paragraph " << index;
            EXPECT_EQ(back[run].Color, written[run].Color) << "paragraph " << index;
            EXPECT_EQ(back[run].Bold, written[run].Bold) << "paragraph " << index;
        }
    }
}

TEST(RtfWriter, NoParagraphsGiveAnEmptyDocument)
{
    const QByteArray rtf = RtfDocument({});
    const TReadRtfDocument read = TRtfTestReader::Read(rtf);
    EXPECT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    EXPECT_TRUE(read.Paragraphs.empty());
    // Even with no paragraphs the colour table holds its default entry, so the document still
    // reads back without error.
    EXPECT_EQ(read.ColorTable.size(), 1u);
}
