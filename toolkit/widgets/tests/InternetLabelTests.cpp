/*
 * Exercises TInternetLabel, a label that behaves as a hyperlink. The tests cover its designed
 * defaults, the about message, the link used as a hint, the hover look, and what a click does to
 * the link, the visited state and the shown colour. Clicks reach the desktop through
 * QDesktopServices, so TUrlCatcher takes over one address scheme and records what would have been
 * opened, and CaughtLink uses that scheme. TLabelFixture shows a real window so that QTest mouse
 * moves raise enter and leave events on the label. Tests that check the order of events read the
 * catcher from inside the label's callbacks, during the click itself.
 */
#include "InternetLabel.h"
#include "MessageRecorder.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace quarn;

namespace {

// Stands in for the desktop's handler of one address scheme: it accepts every request and
// records it, so that no program is started.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Shared by the handler registration and CaughtLink; an address only reaches Open when its
    // scheme matches this text.
    static constexpr char Scheme[] = "quarn-test";

    // Qt finds the slot by the name "Open", so Open must stay a slot that takes a QUrl. While this
    // object lives, QDesktopServices::openUrl sends quarn-test addresses here instead of starting
    // a program.
    TUrlCatcher() { QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), this, "Open"); }
    // Unregistering on destruction keeps later tests, and later loop cases that each build their
    // own catcher, from calling into an object that no longer exists.
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme)); }

    // Holds addresses in the order they were opened. Tests compare its size to 1 to tell one open
    // from a repeated one, and check it is empty to show nothing was handed over.
    std::vector<QUrl> Opened;

public slots:
    void Open(const QUrl &url) { Opened.push_back(url); }
};

// Starts with the catcher's scheme, so opening it lands in TUrlCatcher::Opened rather than in a
// browser.
const QString CaughtLink = QStringLiteral("quarn-test://example.org/home");

// A shown window with the label at its top left and room beside it for the mouse to leave to.
struct TLabelFixture {
    // The window is 300 by 120 and the label covers x 10 to 109 and y 10 to 33. That leaves the
    // bottom right of the window free for Leave to move to.
    TLabelFixture()
    {
        Window.resize(300, 120);
        Label = new TInternetLabel(QStringLiteral("HOME"), &Window);
        Label->setGeometry(10, 10, 100, 24);
        // Mouse moves only produce enter and leave events on an exposed window, so the constructor
        // waits for exposure. A false result is ignored here and would show up as failed hover
        // checks.
        Window.show();
        (void)QTest::qWaitForWindowExposed(&Window);
    }

    // The label's rect is 0,0,100,24. With Qt's integer rounding its centre is (49, 11), well
    // inside the label.
    void Enter() { QTest::mouseMove(Label, Label->rect().center()); }
    // In window coordinates, (250, 100) lies right of and below the label. The label therefore
    // gets a leave event while the mouse stays inside the window.
    void Leave() { QTest::mouseMove(&Window, QPoint(250, 100)); }
    // Press and release both land at the centre with no modifiers. Unlike a release outside the
    // label, this counts as a click.
    void Click() { QTest::mouseClick(Label, Qt::LeftButton, {}, Label->rect().center()); }

    // Window is the label's parent and deletes it, so Label stays valid exactly as long as the
    // fixture does.
    QWidget Window;
    TInternetLabel *Label;
};

} // namespace

// The window's font is bold and underlined, and a child label would inherit it. The checks show
// the label instead starts with a plain font of its own. It is blue as an unvisited link, purple
// once visited and red under the mouse, with a pointing-hand cursor.
TEST(InternetLabel, StartsAsAnUnvisitedLinkWithAPlainFont)
{
    QWidget window;
    QFont designed = window.font();
    designed.setBold(true);
    designed.setUnderline(true);
    window.setFont(designed);
    TInternetLabel label(QStringLiteral("www"), &window);

    EXPECT_FALSE(label.About());
    EXPECT_FALSE(label.MouseOver());
    EXPECT_TRUE(label.Link().isEmpty());
    EXPECT_FALSE(label.LinkHint());
    EXPECT_FALSE(label.Visited());
    EXPECT_EQ(label.VisitedColor(), QColor(128, 0, 128));
    EXPECT_EQ(label.NotVisitedColor(), QColor(0, 0, 255));
    EXPECT_EQ(label.OverColor(), QColor(255, 0, 0));
    // FontColor is the colour on show, so it starts equal to NotVisitedColor.
    EXPECT_EQ(label.FontColor(), QColor(0, 0, 255));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(label.font().bold());
    EXPECT_FALSE(label.font().underline());
}

// TMessageRecorder collects messages while it lives instead of showing boxes. SetAbout works as a
// trigger: false shows nothing, true shows one plain message with the version text, and About()
// still reads false afterwards.
TEST(InternetLabel, AboutShowsTheVersionMessageAndIsNotKept)
{
    TMessageRecorder messages;
    TInternetLabel label;
    label.SetAbout(false);
    EXPECT_TRUE(messages.Messages().empty());
    label.SetAbout(true);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Kind, MessageKind::Plain);
    EXPECT_EQ(messages.Messages()[0].Text, QStringLiteral("Internet Label 2.0"));
    EXPECT_FALSE(label.About());
}

// Two cases share one table. With LinkHint on, setting the link replaces the designed tool-tip
// with the address; with it off, the designed tool-tip is kept. In both cases LinkHint is set
// before the link.
TEST(InternetLabel, LinkBecomesTheHintOnlyWithLinkHint)
{
    struct TCase {
        bool LinkHint;
        const char *ExpectedHint;
    };
    static constexpr TCase Cases[] = {{true, "https://example.org/"}, {false, "Designed hint"}};
    for (const TCase &test : Cases) {
        TInternetLabel label;
        label.setToolTip(QStringLiteral("Designed hint"));
        label.SetLinkHint(test.LinkHint);
        label.SetLink(QStringLiteral("https://example.org/"));
        EXPECT_EQ(label.Link(), QStringLiteral("https://example.org/"));
        // Both cases share this line, so streaming the flag names the failing one.
        EXPECT_EQ(label.toolTip(), QString::fromLatin1(test.ExpectedHint)) << "LinkHint " << test.LinkHint;
    }
}

// The leave callback sees the unvisited colour and no underline, so the label restores its look
// before it reports the leave. The events vector shows each callback fired once, enter before
// leave.
TEST(InternetLabel, HoverLookComesAndGoesWithTheMouse)
{
    TLabelFixture fixture;
    TInternetLabel &label = *fixture.Label;
    std::vector<QString> events;
    label.OnMouseEnter = [&](TInternetLabel *sender) {
        EXPECT_EQ(sender, &label);
        // Told after the label has taken its hover look.
        EXPECT_EQ(sender->FontColor(), sender->OverColor());
        EXPECT_TRUE(sender->font().underline());
        events.push_back(QStringLiteral("enter"));
    };
    label.OnMouseLeave = [&](TInternetLabel *sender) {
        EXPECT_EQ(sender->FontColor(), sender->NotVisitedColor());
        EXPECT_FALSE(sender->font().underline());
        events.push_back(QStringLiteral("leave"));
    };

    fixture.Enter();
    EXPECT_TRUE(label.MouseOver());
    fixture.Leave();
    EXPECT_FALSE(label.MouseOver());
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("enter"), QStringLiteral("leave")}));
}

// One click opens CaughtLink through the catcher once. OnClick records whether the catcher had
// been reached when it ran, and the expected "click before opening" shows OnClick comes first.
// After the click the visited colour shows at once, even though the mouse is still over the label.
// Once the mouse leaves and comes back, the over colour wins again.
TEST(InternetLabel, ClickOpensTheLinkAndShowsTheVisitedColourAtOnce)
{
    TUrlCatcher desktop;
    TLabelFixture fixture;
    TInternetLabel &label = *fixture.Label;
    label.SetLink(CaughtLink);
    std::vector<QString> order;
    label.OnClick = [&](TInternetLabel *) {
        order.push_back(desktop.Opened.empty() ? QStringLiteral("click before opening")
                                               : QStringLiteral("click after opening"));
    };

    fixture.Enter();
    fixture.Click();
    ASSERT_EQ(desktop.Opened.size(), 1u);
    // The address arrives at the desktop equal, as a QUrl, to the link that was set.
    EXPECT_EQ(desktop.Opened[0], QUrl(CaughtLink));
    EXPECT_EQ(order, std::vector<QString>{QStringLiteral("click before opening")});
    EXPECT_TRUE(label.Visited());
    EXPECT_TRUE(label.MouseOver());
    // MouseOver is still true here, yet the visited colour is shown rather than the over colour.
    EXPECT_EQ(label.FontColor(), label.VisitedColor());

    fixture.Leave();
    EXPECT_EQ(label.FontColor(), label.VisitedColor());
    fixture.Enter();
    EXPECT_EQ(label.FontColor(), label.OverColor());
    fixture.Leave();
    EXPECT_EQ(label.FontColor(), label.VisitedColor());
}

// Only one address reaches the catcher for the whole sequence below. So the press, double click
// and release that follow the first click do not open the link a second time, and the label still
// ends up visited.
TEST(InternetLabel, DoubleClickOpensTheLinkOnce)
{
    TUrlCatcher desktop;
    TLabelFixture fixture;
    fixture.Label->SetLink(CaughtLink);
    // The events a double click delivers: a click, a second press, the double click, a release.
    const QPoint centre = fixture.Label->rect().center();
    QTest::mouseClick(fixture.Label, Qt::LeftButton, {}, centre);
    QTest::mousePress(fixture.Label, Qt::LeftButton, {}, centre);
    QTest::mouseDClick(fixture.Label, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(fixture.Label, Qt::LeftButton, {}, centre);
    EXPECT_EQ(desktop.Opened.size(), 1u);
    EXPECT_TRUE(fixture.Label->Visited());
}

// A press inside followed by a release at (-5, -5), above and left of the label's rect, is not a
// click. Nothing is opened and the label stays unvisited.
TEST(InternetLabel, ReleaseOutsideTheLabelIsNoClick)
{
    TUrlCatcher desktop;
    TLabelFixture fixture;
    fixture.Label->SetLink(CaughtLink);
    QTest::mousePress(fixture.Label, Qt::LeftButton, {}, fixture.Label->rect().center());
    QTest::mouseRelease(fixture.Label, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_TRUE(desktop.Opened.empty());
    EXPECT_FALSE(fixture.Label->Visited());
}

// Four cases: an empty link, or a non-empty one that OnLinkActivating vetoes, each starting
// unvisited or visited. In all four, OnClick still runs and nothing reaches the desktop. Visited
// and the shown colour also stay as they were, so an empty or vetoed activation leaves an earlier
// visit in place.
TEST(InternetLabel, EmptyLinkOrVetoOpensNothingAndKeepsVisited)
{
    struct TCase {
        const char *Description;
        const char *Link;
        bool HasVeto;
        bool VisitedBefore;
    };
    static constexpr TCase Cases[] = {
        {"empty link", "", false, false},
        {"empty link, visited before", "", false, true},
        {"vetoed", "quarn-test://example.org/home", true, false},
        {"vetoed, visited before", "quarn-test://example.org/home", true, true},
    };
    for (const TCase &test : Cases) {
        TUrlCatcher desktop;
        TLabelFixture fixture;
        TInternetLabel &label = *fixture.Label;
        label.SetLink(QString::fromLatin1(test.Link));
        // Set after the link, so that the case's starting state is the one the click must keep.
        label.SetVisited(test.VisitedBefore);
        bool asked = false;
        if (test.HasVeto) {
            // The handler is only installed for vetoed cases, so asked ends up true exactly when
            // HasVeto is. For the non-empty link it sees canActivate true, then sets it false.
            label.OnLinkActivating = [&](TInternetLabel *sender, bool &canActivate) {
                EXPECT_EQ(sender, &label);
                EXPECT_TRUE(canActivate);
                asked = true;
                canActivate = false;
            };
        }
        bool clicked = false;
        label.OnClick = [&](TInternetLabel *) { clicked = true; };
        // Read after SetVisited, so any colour change made by the click shows against it.
        const QColor colourBefore = label.FontColor();

        fixture.Click();
        EXPECT_TRUE(clicked) << test.Description;
        EXPECT_EQ(asked, test.HasVeto) << test.Description;
        EXPECT_TRUE(desktop.Opened.empty()) << test.Description;
        EXPECT_EQ(label.Visited(), test.VisitedBefore) << test.Description;
        EXPECT_EQ(label.FontColor(), colourBefore) << test.Description;
    }
}

// The label starts visited with no link, and OnLinkActivating receives canActivate false because
// the link is empty. The handler then turns it to true. Visit goes on, still hands nothing to the
// desktop, and leaves the label unvisited with the unvisited colour. In the empty-link cases
// above, where nothing overrode the refusal, Visited was kept instead.
TEST(InternetLabel, HandlerAllowingAnEmptyLinkStillHandsNothingToTheDesktop)
{
    TUrlCatcher desktop;
    TInternetLabel label;
    label.SetVisited(true);
    label.OnLinkActivating = [](TInternetLabel *, bool &canActivate) {
        EXPECT_FALSE(canActivate);
        canActivate = true;
    };
    // Visit is called directly, so no shown window or mouse event is needed.
    label.Visit();
    EXPECT_TRUE(desktop.Opened.empty());
    EXPECT_FALSE(label.Visited());
    EXPECT_EQ(label.FontColor(), label.NotVisitedColor());
}

// Relies on the offscreen platform refusing an address whose scheme no handler was set for. The
// label starts visited, so Visited reading false afterwards shows that the failed open cleared it.
TEST(InternetLabel, LinkTheDesktopRefusesLeavesItUnvisited)
{
    // The offscreen platform opens nothing that no handler was set for, so it refuses.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "needs the offscreen platform, which refuses every address";
    TInternetLabel label;
    label.SetLink(QStringLiteral("quarn-unhandled://example.org/"));
    label.SetVisited(true);
    label.Visit();
    EXPECT_FALSE(label.Visited());
    EXPECT_EQ(label.FontColor(), label.NotVisitedColor());
}

// Each colour setter changes the shown colour only when that colour is the one on show. Visited or
// not picks between the visited and unvisited colours, and the mouse over the label puts the over
// colour above both.
TEST(InternetLabel, ColourSettersApplyOnlyToTheLookOnShow)
{
    TLabelFixture fixture;
    TInternetLabel &label = *fixture.Label;
    const QColor green(0, 128, 0);
    const QColor grey(90, 90, 90);
    const QColor orange(255, 128, 0);

    label.SetVisitedColor(green); // not visited: not shown
    EXPECT_EQ(label.FontColor(), label.NotVisitedColor());
    label.SetNotVisitedColor(grey);
    EXPECT_EQ(label.FontColor(), grey);
    // The label now shows the visited colour that was set while it was unvisited: green.
    label.SetVisited(true);
    EXPECT_EQ(label.FontColor(), green);

    fixture.Enter();
    label.SetVisitedColor(QColor(1, 2, 3)); // the mouse is over the label: not shown
    EXPECT_EQ(label.FontColor(), label.OverColor());
    // The over colour is the one on show, so the new orange appears at once.
    label.SetOverColor(orange);
    EXPECT_EQ(label.FontColor(), orange);
    label.SetVisited(false); // shown even while the mouse is over the label
    EXPECT_EQ(label.FontColor(), grey);
    fixture.Leave();
    label.SetOverColor(QColor(4, 5, 6)); // the mouse is away: not shown
    EXPECT_EQ(label.FontColor(), grey);
}

// The bold and underlined font is set after construction. Entering leaves both in place. The first
// leave removes the underline but keeps bold, and from then on the underline comes and goes with
// the mouse while bold stays.
TEST(InternetLabel, DesignedFontStyleStaysUntilTheMouseFirstLeaves)
{
    TLabelFixture fixture;
    TInternetLabel &label = *fixture.Label;
    QFont designed = label.font();
    designed.setBold(true);
    designed.setUnderline(true);
    label.setFont(designed);

    fixture.Enter();
    EXPECT_TRUE(label.font().bold());
    EXPECT_TRUE(label.font().underline());
    fixture.Leave();
    EXPECT_TRUE(label.font().bold());
    EXPECT_FALSE(label.font().underline());
    fixture.Enter();
    EXPECT_TRUE(label.font().underline());
    fixture.Leave();
    EXPECT_FALSE(label.font().underline());
    EXPECT_TRUE(label.font().bold());
}

#include "InternetLabelTests.moc"
