/*
 * GUI tests drive the TfrmFlickr window with QTest against a fake photo service that runs as a
 * separate process. The service prints its REST and static URLs on standard output; environment
 * variables point the window at them and put its settings under a temporary home. The fixture
 * creates the window on first use, and destroying it runs the window's shut-down work. Helpers run
 * nested event loops and JavaScript in the web view to wait for its documents. PixhaulDownloadTest
 * gives each test its own service and output folder and uses StatusChanged to act or record
 * part-way through a run. main prepares the platform and web engine before anything starts.
 */
#include "WindowChecks.h"
#include "FakePhotoSet.h"
#include "MessageRecorder.h"
#include "PixhaulWindow.h"
#include "ScopedEnvironment.h"

#include "BasicRoutines.h"
#include "FileUtilities.h"
#include "ProgramShell.h"
#include "RichLog.h"
#include "SelectFolderDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

using namespace pixhaul;
using quarn::MessageKind;
using quarn::testing::TScopedEnvironment;
using quarn::testing::TScopedFlavour;

namespace {

// Upper bound for anything the view or a slow run must finish.
constexpr int ViewWaitMilliseconds = 60000;
// How long one script call may go unanswered before it is sent again.
constexpr int ScriptAttemptMilliseconds = 3000;
// How often RunEventsUntil re-checks its condition while the loop waits for events.
constexpr int PollMilliseconds = 10;

// Runs the event loop until `done` holds or `milliseconds` have passed. The loop waits for
// events instead of sleeping between rounds of them, so the view's network and rendering work,
// which runs on this thread's loop, goes at full speed.
template <typename Predicate>
bool RunEventsUntil(Predicate done, int milliseconds)
{
    // A condition that already holds returns at once without starting a nested loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    // The poll timer quits the loop once `done` holds, and the single shot ends it at the
    // deadline. `done` is checked once more afterwards, so a condition met just as time ran out
    // still counts.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(PollMilliseconds);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// fake-photo-service started for a test on a free port; stopped at the end of the scope.
class TServiceProcess {
public:
    // Starts the program given by FAKE_PHOTO_SERVICE with `switches` and forwards its error output
    // to the test's. It then reads standard output until the static-URL line has appeared or 10 s
    // pass with no new output.
    explicit TServiceProcess(const QStringList &switches = {})
    {
        FProcess.setProgram(QStringLiteral(FAKE_PHOTO_SERVICE));
        FProcess.setArguments(switches);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start();
        EXPECT_TRUE(FProcess.waitForStarted());
        QByteArray output;
        // Stops on the static line, so the REST line is expected on or before it; a timeout leaves
        // the missing address empty.
        while (!output.contains("PIXHAUL_STATIC_URL=") && FProcess.waitForReadyRead(10000))
            output += FProcess.readAll();
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("PIXHAUL_REST_URL="))
                RestUrl = line.mid(17).trimmed();
            if (line.startsWith("PIXHAUL_STATIC_URL="))
                StaticUrl = line.mid(19).trimmed();
        }
        // With no REST address nothing can work; the output read so far goes into the failure
        // message.
        EXPECT_FALSE(RestUrl.isEmpty()) << output.toStdString();
    }
    ~TServiceProcess()
    {
        // Asks the process to end, then kills it if it has not exited within 10 s.
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
    }

    QByteArray RestUrl;
    QByteArray StaticUrl;

private:
    QProcess FProcess;
};

// Gives an empty string when the file cannot be opened. The bytes are read as Latin-1; the tests
// match ASCII text, and non-ASCII titles appear in the pages as numeric entities.
QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

// Counts the opening tag of each result block, one per picture on a result page.
int BlockCount(const QString &markup)
{
    return int(markup.count(QStringLiteral("<div style=\"width:244px;")));
}

// A window with its own settings folder, pointed at a service.
class PixhaulWindowTest : public ::testing::Test {
protected:
    // One service serves the whole suite; tests needing other switches start their own
    // TServiceProcess.
    static void SetUpTestSuite() { FService = new TServiceProcess; }
    static void TearDownTestSuite()
    {
        delete FService;
        FService = nullptr;
    }

    // HOME and XDG_CONFIG_HOME are redirected before any window exists, so each test's window
    // finds no earlier settings and writes its data under FHome.
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        FHomeVariable.emplace("HOME", FHome.path().toUtf8());
        FConfigVariable.emplace("XDG_CONFIG_HOME", (FHome.path() + QStringLiteral("/config")).toUtf8());
        PointAt(FService->RestUrl, FService->StaticUrl);
    }

    // The old overrides are restored before the new ones are set, so the variables end up holding
    // the previous values when the fixture is torn down.
    void PointAt(const QByteArray &rest, const QByteArray &statics)
    {
        FRestVariable.reset();
        FStaticVariable.reset();
        FRestVariable.emplace(RestUrlVariable, rest);
        FStaticVariable.emplace(StaticUrlVariable, statics);
    }

    // Built on first use, shown and made active. A test that resets FWindow destroys the window,
    // which runs its shut-down work, and the next call builds a fresh one that reads the saved
    // settings.
    TfrmFlickr &Window()
    {
        if (!FWindow) {
            FWindow = std::make_unique<TfrmFlickr>();
            FWindow->show();
            FWindow->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
        }
        return *FWindow;
    }

    // Where the window writes the markup for result page `page`.
    QString PageFile(int page) { return Window().AppTempFolder + ResultPageName(page); }

    // Runs `script` once in the view's document; no value when no answer came in time. The
    // answer may still arrive after the wait, so it goes to storage the callback shares.
    std::optional<QVariant> TryRunScript(const QString &script, int milliseconds)
    {
        // The callback holds its own reference to the storage, so an answer arriving after this
        // method returned writes into memory that is still alive.
        const auto result = std::make_shared<std::optional<QVariant>>();
        Window().WebBrowser->page()->runJavaScript(script, [result](const QVariant &value) { *result = value; });
        (void)RunEventsUntil([&] { return result->has_value(); }, milliseconds);
        return *result;
    }

    // Runs `script` in the view's document and gives its result. A script sent while the view
    // changes documents can go unanswered, so an unanswered one is sent again.
    QVariant RunScript(const QString &script)
    {
        // Tries in 3 s attempts until 60 s have passed, and reports a failure with an invalid
        // QVariant if nothing answered.
        const QDeadlineTimer deadline(ViewWaitMilliseconds);
        while (!deadline.hasExpired())
            if (const std::optional<QVariant> value = TryRunScript(script, ScriptAttemptMilliseconds))
                return *value;
        ADD_FAILURE() << "The view never answered " << script.toStdString();
        return QVariant();
    }

    // Waits until the view shows the document named `fileName` with its markup parsed (the
    // thumbnails may still be arriving) and, when `text` is given, with that text in it: a new
    // document under the name already on show is told from the old one by its text.
    bool WaitForDocument(const QString &fileName, const QString &text = QString())
    {
        // Each poll runs a script, itself in a nested loop, that reports the path and whether
        // readyState is past "loading". The path must end in "/<fileName>", and the optional text
        // is then searched in the body text.
        return RunEventsUntil([&] {
            const QString state = RunScript(QStringLiteral(
                "location.pathname + (document.readyState == 'loading' ? '|loading' : '|parsed')")).toString();
            return state.endsWith(u'/' + fileName + QStringLiteral("|parsed"))
                && (text.isEmpty() || ViewText().contains(text));
        }, ViewWaitMilliseconds);
    }

    QString ViewText() { return RunScript(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }

    // The tests read the page file right after this, so the search is expected to have finished
    // once the click returns.
    void Search(const QString &text)
    {
        Window().edtSearch->setText(text);
        QTest::mouseClick(Window().btnSearch, Qt::LeftButton);
    }

    static inline TServiceProcess *FService = nullptr;
    QTemporaryDir FHome;
    std::optional<TScopedEnvironment> FHomeVariable;
    std::optional<TScopedEnvironment> FConfigVariable;
    std::optional<TScopedEnvironment> FRestVariable;
    std::optional<TScopedEnvironment> FStaticVariable;
    // Held for the fixture's lifetime, so the window is built and destroyed with the program
    // flavour set to Pixhaul.
    TScopedFlavour FFlavour{quarn::TProgramFlavour::Pixhaul};
    quarn::TMessageRecorder Messages;
    // Declared last, so it is destroyed first: the window saves its settings into FHome before the
    // overridden variables are restored and FHome is removed.
    std::unique_ptr<TfrmFlickr> FWindow;
};

} // namespace

TEST_F(PixhaulWindowTest, StartUpStateFoldersAndFilterBox)
{
    TfrmFlickr &window = Window();
    // The settings and data folder sits under XDG_CONFIG_HOME, which SetUp pointed at FHome.
    const QString dataFolder = FHome.path() + QStringLiteral("/config/Lumora Pixhaul/");
    EXPECT_EQ(window.AppDataFolder, dataFolder);
    EXPECT_EQ(window.AppTempFolder, dataFolder + QStringLiteral("Temp/"));
    EXPECT_TRUE(QFileInfo(window.AppTempFolder).isDir());
    for (const char *name : {"loading.html", "genericmsg.html", "loading.gif"})
        EXPECT_TRUE(QFileInfo::exists(dataFolder + QString::fromLatin1(name))) << name;
    EXPECT_EQ(window.CurPage, 0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Pixhaul utility for Lumora Wallpaper"));
    EXPECT_EQ(window.StatusText(), QStringLiteral("Ready..."));
    EXPECT_EQ(window.pgCrtl->tabText(0), QStringLiteral("Wallpapers"));
    EXPECT_EQ(window.pgCrtl->tabText(1), QStringLiteral("Log"));
    EXPECT_EQ(window.pgCrtl->tabText(2), QStringLiteral("Settings"));
    EXPECT_EQ(window.pgCrtl->tabText(3), QStringLiteral("About"));
    EXPECT_EQ(window.lblVersion->text(), QStringLiteral("Version 1.7.0"));
    EXPECT_EQ(window.mmoInfo->toPlainText().split(u'\n'), UsageText());
    EXPECT_EQ(window.mmoInfo->toPlainText().split(u'\n').first(), QStringLiteral("HOW TO  USE IT"));
    // First start: the defaults of the settings table.
    EXPECT_EQ(window.edtSearch->text(), QStringLiteral("autumn"));
    EXPECT_FALSE(window.chkResFilter->isChecked());
    EXPECT_EQ(window.spnMinResWidth->value(), 800);
    EXPECT_EQ(window.spnMinResHeight->value(), 600);
    EXPECT_FALSE(window.spnMinResWidth->isEnabled());
    EXPECT_TRUE(window.Label2->isVisible());
    EXPECT_EQ(window.Log->toPlainText(), QStringLiteral("Log"));
    EXPECT_EQ(window.edtOutput->text(), DefaultOutputFolder());
    EXPECT_FALSE(window.chkOverwrite->isChecked());
    EXPECT_EQ(window.edtFlikrAPI->text(), QStringLiteral("5c1e7a90b3d24f68a0e9c7b21d3f4a56"));
    EXPECT_TRUE(window.btnSearch->isEnabled());
    for (QPushButton *button : {window.btnPrevious, window.btnNext, window.btnDownAll,
                                window.btnDownloadPage, window.btnStop})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_EQ(window.spnMinResWidth->maximum(), 6000);
    EXPECT_EQ(window.spnMinResHeight->minimum(), 1);

    // The filter box enables the spin fields and hides the red-highlight note, and back.
    for (const bool on : {false, true, false}) {
        window.chkResFilter->setChecked(on);
        EXPECT_EQ(window.spnMinResWidth->isEnabled(), on);
        EXPECT_EQ(window.spnMinResHeight->isEnabled(), on);
        EXPECT_EQ(window.Label2->isVisible(), !on);
    }

    // Destroying the window removes its Temp folder but leaves the resource files and the settings
    // file it wrote.
    FWindow.reset();
    EXPECT_FALSE(QFileInfo::exists(dataFolder + QStringLiteral("Temp")));
    for (const char *name : {"loading.html", "genericmsg.html", "loading.gif", "Lumora Pixhaul.ini"})
        EXPECT_TRUE(QFileInfo::exists(dataFolder + QString::fromLatin1(name))) << name;
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(PixhaulWindowTest, SearchNextPreviousAndBackspace)
{
    TfrmFlickr &window = Window();
    // The default service answers "wallpaper" with 250 results, so there are pages of 100, 100 and
    // 50.
    Search(QStringLiteral("wallpaper"));

    const QString first = ReadText(PageFile(1));
    EXPECT_TRUE(first.contains(QStringLiteral("The search <i>wallpaper</i> returned <b>250</b> results on Flickr.       <i>Showing 1 to 100</i><hr />")));
    EXPECT_EQ(BlockCount(first), 100);
    EXPECT_EQ(window.CurPage, 1);
    EXPECT_FALSE(window.btnPrevious->isEnabled());
    EXPECT_TRUE(window.btnNext->isEnabled());
    EXPECT_TRUE(window.btnDownAll->isEnabled());
    EXPECT_TRUE(window.btnDownloadPage->isEnabled());
    EXPECT_TRUE(window.btnSearch->isEnabled());
    EXPECT_EQ(window.StatusText(), QStringLiteral("Ready"));
    ASSERT_TRUE(WaitForDocument(QStringLiteral("page1.html")));
    EXPECT_EQ(RunScript(QStringLiteral("document.images.length")).toInt(), 100);

    EXPECT_TRUE(ViewText().contains(QStringLiteral("Showing 1 to 100")));

    QTest::mouseClick(window.btnNext, Qt::LeftButton);
    EXPECT_EQ(window.CurPage, 2);
    EXPECT_TRUE(ReadText(PageFile(2)).contains(QStringLiteral("<i>Showing 101 to 200</i>")));
    EXPECT_TRUE(window.btnPrevious->isEnabled());
    EXPECT_TRUE(window.btnNext->isEnabled());

    QTest::mouseClick(window.btnNext, Qt::LeftButton);
    EXPECT_EQ(window.CurPage, 3);
    const QString third = ReadText(PageFile(3));
    EXPECT_TRUE(third.contains(QStringLiteral("<i>Showing 201 to 250</i>")));
    EXPECT_EQ(BlockCount(third), 50);
    EXPECT_TRUE(window.btnPrevious->isEnabled());
    EXPECT_FALSE(window.btnNext->isEnabled());
    ASSERT_TRUE(WaitForDocument(QStringLiteral("page3.html")));
    EXPECT_EQ(RunScript(QStringLiteral("document.images.length")).toInt(), 50);

    // On the Settings tab Backspace belongs to the fields there.
    window.pgCrtl->setCurrentWidget(window.tabSettings);
    // The key goes to the tab bar while Settings is current, and the page must not change.
    QTest::keyClick(window.pgCrtl->tabBar(), Qt::Key_Backspace);
    EXPECT_EQ(window.CurPage, 3);
    window.pgCrtl->setCurrentWidget(window.tabMain);

    // Backspace on the page goes back one page, once per keystroke.
    window.WebBrowser->setFocus();
    // The web view may pass key focus to an inner widget, so the key is sent to that widget if
    // there is one.
    QWidget *view = window.WebBrowser->focusProxy() ? window.WebBrowser->focusProxy() : window.WebBrowser;
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(window.CurPage, 2);
    EXPECT_TRUE(window.btnPrevious->isEnabled());
    EXPECT_TRUE(window.btnNext->isEnabled());
    ASSERT_TRUE(WaitForDocument(QStringLiteral("page2.html")));

    // From a picture opened out of page 2, Previous returns to page 2 itself.
    const QString picture = RunScript(QStringLiteral("document.querySelector('a').href")).toString();
    ASSERT_TRUE(picture.startsWith(QStringLiteral("http://127.0.0.1:"))) << picture.toStdString();
    window.WebBrowser->load(QUrl(picture));
    ASSERT_TRUE(RunEventsUntil([&] { return window.IsRemoteDocumentOnShow(); }, ViewWaitMilliseconds));
    QTest::mouseClick(window.btnPrevious, Qt::LeftButton);
    EXPECT_EQ(window.CurPage, 2);
    ASSERT_TRUE(WaitForDocument(QStringLiteral("page2.html")));

    QTest::mouseClick(window.btnPrevious, Qt::LeftButton);
    EXPECT_EQ(window.CurPage, 1);
    EXPECT_FALSE(window.btnPrevious->isEnabled());
    ASSERT_TRUE(WaitForDocument(QStringLiteral("page1.html")));

    // In the search field Backspace deletes a character and does not page back.
    QTest::mouseClick(window.btnNext, Qt::LeftButton);
    ASSERT_EQ(window.CurPage, 2);
    window.edtSearch->setFocus();
    // Moves the cursor to the end without selecting, so Backspace deletes only the last character,
    // the final "r".
    window.edtSearch->end(false);
    QTest::keyClick(window.edtSearch, Qt::Key_Backspace);
    EXPECT_EQ(window.edtSearch->text(), QStringLiteral("wallpape"));
    EXPECT_EQ(window.CurPage, 2);
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(PixhaulWindowTest, EnterKeyAndCommandLineWordsSearch)
{
    TfrmFlickr &window = Window();
    // The expected counts come from fake::MakePhotoSet(1, 250), so they hold only while that
    // matches the set the shared service serves.
    const std::vector<fake::TFakePhoto> photos = fake::MakePhotoSet(1, 250);

    // The words are joined with a blank; the search may not have finished when this returns, hence
    // the wait for the page file and the Search button.
    window.SearchOnStart({QStringLiteral("autumn"), QStringLiteral("lake")});
    EXPECT_EQ(window.edtSearch->text(), QStringLiteral("autumn lake"));
    ASSERT_TRUE(RunEventsUntil([&] { return QFileInfo::exists(PageFile(1)) && window.btnSearch->isEnabled(); },
                                ViewWaitMilliseconds));
    const int both = int(fake::MatchingPhotos(photos, QStringLiteral("autumn lake")).size());
    EXPECT_TRUE(ReadText(PageFile(1)).contains(QStringLiteral("The search <i>autumn lake</i> returned <b>%1</b>").arg(both)));

    window.edtSearch->setText(QStringLiteral("forest"));
    // Return in the search field starts a search as the button does, and the file for page 1 is
    // rewritten.
    QTest::keyClick(window.edtSearch, Qt::Key_Return);
    const int forest = int(fake::MatchingPhotos(photos, QStringLiteral("forest")).size());
    const QString page = ReadText(PageFile(1));
    EXPECT_TRUE(page.contains(QStringLiteral("The search <i>forest</i> returned <b>%1</b>").arg(forest)));
    EXPECT_EQ(BlockCount(page), forest);
    EXPECT_FALSE(window.btnNext->isEnabled());
    // The same file name was on show for the first search.
    EXPECT_TRUE(WaitForDocument(QStringLiteral("page1.html"), QStringLiteral("The search forest returned")));
}

TEST_F(PixhaulWindowTest, EscapedTitlesAndTheResolutionFilter)
{
    TfrmFlickr &window = Window();
    const std::vector<fake::TFakePhoto> photos = fake::MakePhotoSet(1, 250);
    // The query holds markup on purpose; the page must show it as escaped text.
    Search(QStringLiteral("wallpaper <b>"));

    QString page = ReadText(PageFile(1));
    EXPECT_TRUE(page.contains(QStringLiteral("The search <i>wallpaper &lt;b&gt;</i>")));
    // With the filter off, small pictures are marked with a red border rather than left out.
    EXPECT_TRUE(page.contains(QStringLiteral("border: 2px solid #FF0000")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("Caf&#233; in Z&#252;rich")));
    ASSERT_TRUE(WaitForDocument(QStringLiteral("page1.html")));
    // A title containing a script tag must arrive as text: no script element may exist in the
    // parsed document.
    EXPECT_EQ(RunScript(QStringLiteral("document.scripts.length")).toInt(), 0);
    const QString text = ViewText();
    EXPECT_TRUE(text.contains(QStringLiteral("The search wallpaper <b> returned")));
    EXPECT_TRUE(text.contains(QStringLiteral("<script>alert('x')</script>")));
    EXPECT_TRUE(text.contains(QStringLiteral("Café in Zürich")));
    EXPECT_TRUE(text.contains(QStringLiteral("Rock & Roll")));

    // With the filter on, the small pictures are left out and the page fills up from the
    // following service page.
    window.chkResFilter->setChecked(true);
    window.spnMinResWidth->setValue(800);
    window.spnMinResHeight->setValue(600);
    Search(QStringLiteral("wallpaper"));
    page = ReadText(PageFile(1));
    EXPECT_TRUE(page.contains(QStringLiteral("<i>Showing 1 to 100</i>")));
    EXPECT_EQ(BlockCount(page), 100);
    EXPECT_FALSE(page.contains(QStringLiteral("#FF0000")));
    // Service photos 101-250 belong to the service's second page; finding one of their ids in a
    // picture URL ("/id_") shows the window fetched beyond the first page to fill 100 blocks.
    const bool fromPageTwo = std::any_of(photos.begin() + 100, photos.end(), [&](const fake::TFakePhoto &photo) {
        return page.contains(u'/' + photo.Id + u'_');
    });
    EXPECT_TRUE(fromPageTwo);
}

TEST_F(PixhaulWindowTest, EventsRunWhileTheServiceIsSlow)
{
    // A service that delays its answers by the amount given to --slow, so the search is still
    // under way when the zero-delay timer below fires.
    TServiceProcess slow({QStringLiteral("--slow"), QStringLiteral("300")});
    PointAt(slow.RestUrl, slow.StaticUrl);
    TfrmFlickr &window = Window();
    bool seenBusy = false;
    bool stillBusyAfterEnter = false;
    // The timer fires inside the event loop that runs while the window waits for the slow service,
    // so it sees the window mid-search.
    QTimer::singleShot(0, &window, [&] {
        seenBusy = window.StatusText() == QStringLiteral("Searching...") && !window.btnSearch->isEnabled()
            && !window.btnNext->isEnabled();
        // Enter in the search field acts as the Search button, which is disabled meanwhile: no
        // second search starts inside the first one.
        QTest::keyClick(window.edtSearch, Qt::Key_Return);
        stillBusyAfterEnter = window.StatusText() == QStringLiteral("Searching...") && !window.btnSearch->isEnabled();
    });
    Search(QStringLiteral("snow"));
    EXPECT_TRUE(seenBusy);
    EXPECT_TRUE(stillBusyAfterEnter);
    EXPECT_TRUE(QFileInfo::exists(PageFile(1)));
    EXPECT_EQ(window.StatusText(), QStringLiteral("Ready"));
}

TEST_F(PixhaulWindowTest, RefusedSearches)
{
    TfrmFlickr &window = Window();
    // Only blanks count as no search text: the window shows an info box and writes no page file.
    Search(QStringLiteral("   "));
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Info);
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Please input a search criteria."));
    EXPECT_EQ(window.CurPage, 1);
    EXPECT_EQ(window.StatusText(), QString());
    EXPECT_FALSE(QFileInfo::exists(PageFile(1)));

    Messages.Clear();
    // With no key the window switches to the Settings tab and marks the key label in red instead
    // of showing a box.
    window.edtFlikrAPI->clear();
    Search(QStringLiteral("autumn"));
    EXPECT_TRUE(Messages.Messages().empty());
    EXPECT_EQ(window.pgCrtl->currentWidget(), window.tabSettings);
    EXPECT_EQ(window.lblSampleKey->text(), QStringLiteral("PLEASE INSERT A FLICKR API KEY"));
    EXPECT_EQ(window.lblSampleKey->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(QFileInfo::exists(PageFile(1)));
}

TEST_F(PixhaulWindowTest, FailedSearches)
{
    const struct {
        const char *Name;
        QStringList Switches;
        // Rest is used only when Switches is empty; a case with switches gets its own service.
        const char *Rest;    // an address instead of the service's
        const char16_t *Key; // nullptr: the sample key
        const char16_t *Text;
        const char16_t *ErrorBox;    // the error box expected, or nullptr
        const char16_t *MessagePage; // the message page's text, or nullptr
    } cases[] = {
        {"refused key", {}, nullptr, u"not a key", u"autumn", nullptr, u"<br />fail<hr />"},
        {"other stat", {QStringLiteral("--fail-stat"), QStringLiteral("Service <down>")}, nullptr, nullptr, u"autumn",
         nullptr, u"<br />Service &lt;down&gt;<hr />"},
        {"not XML", {QStringLiteral("--garbage")}, nullptr, nullptr, u"autumn", nullptr,
         u"The answer of the photo service is not XML"},
        {"zero results", {}, nullptr, nullptr, u"qqqq", nullptr,
         u"<br />The search <i>qqqq</i> returned 0 results on Flickr.<hr />"},
        {"dropped connection", {QStringLiteral("--drop")}, nullptr, nullptr, u"autumn",
         u"Search failed. Please check your internet conection/firewall.", nullptr},
        {"no service", {}, "http://127.0.0.1:1/services/rest/", nullptr, u"autumn",
         u"Search failed. Please check your internet conection/firewall.", nullptr},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        std::optional<TServiceProcess> service;
        if (!item.Switches.isEmpty()) {
            service.emplace(item.Switches);
            PointAt(service->RestUrl, service->StaticUrl);
        } else {
            PointAt(item.Rest != nullptr ? QByteArray(item.Rest) : FService->RestUrl, FService->StaticUrl);
        }
        Messages.Clear();
        // A fresh window per case, so no state from the previous case's outcome carries over.
        FWindow.reset();
        TfrmFlickr &window = Window();
        // The previous case's window saved its key at shut-down.
        window.edtFlikrAPI->setText(QString::fromUtf16(SampleApiKey));
        // A successful search first, so the outcome's effect on the buttons shows.
        PointAt(FService->RestUrl, FService->StaticUrl);
        Search(QStringLiteral("wallpaper"));
        ASSERT_TRUE(window.btnDownAll->isEnabled());
        // The failing address is, in turn, the case's own service, the case's Rest address, or the
        // shared service.
        PointAt(service ? service->RestUrl : item.Rest != nullptr ? QByteArray(item.Rest) : FService->RestUrl,
                FService->StaticUrl);
        // Removing page 1 means a page file found later must come from the failing search.
        QFile::remove(PageFile(1));

        if (item.Key != nullptr)
            window.edtFlikrAPI->setText(QString::fromUtf16(item.Key));
        Search(QString::fromUtf16(item.Text));

        EXPECT_EQ(window.StatusText(), QStringLiteral("Ready"));
        EXPECT_TRUE(window.btnSearch->isEnabled());
        EXPECT_FALSE(window.btnPrevious->isEnabled());
        EXPECT_FALSE(window.btnNext->isEnabled());
        EXPECT_FALSE(QFileInfo::exists(PageFile(1)));
        // The window writes failures and zero-result notices into "~temp.html" and shows that file
        // in the view.
        const QString messagePage = ReadText(window.AppTempFolder + QStringLiteral("~temp.html"));
        if (item.ErrorBox != nullptr) {
            ASSERT_EQ(Messages.Messages().size(), 1u);
            EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Error);
            EXPECT_EQ(Messages.Messages()[0].Text, QString::fromUtf16(item.ErrorBox));
            // The failure stays on show instead of the loading animation.
            EXPECT_TRUE(messagePage.contains(QString::fromUtf16(item.ErrorBox))) << messagePage.toStdString();
            ASSERT_TRUE(WaitForDocument(QStringLiteral("~temp.html")));
        } else {
            // Cases with no expected error box must show none; any box shown is reported by its
            // text.
            for (const auto &message : Messages.Messages())
                ADD_FAILURE() << "message: " << message.Text.toStdString();
            EXPECT_TRUE(messagePage.contains(QString::fromUtf16(item.MessagePage))) << messagePage.toStdString();
            ASSERT_TRUE(WaitForDocument(QStringLiteral("~temp.html")));
        }
        // Only a search with no results turns the download buttons off.
        EXPECT_EQ(window.btnDownAll->isEnabled(), QString::fromUtf16(item.Text) != u"qqqq");
    }
}

namespace {

// Hidden and system files are listed too, sorted by name.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Records every text the window's status line shows.
class TStatusRecorder {
public:
    // The connection has no context object, so the destructor disconnects it before `this` goes
    // away; copies are forbidden because the lambda captures `this`.
    explicit TStatusRecorder(TfrmFlickr &window)
    {
        FConnection = QObject::connect(&window, &TfrmFlickr::StatusChanged, [this](const QString &text) { Texts << text; });
    }
    ~TStatusRecorder() { QObject::disconnect(FConnection); }
    TStatusRecorder(const TStatusRecorder &) = delete;
    TStatusRecorder &operator=(const TStatusRecorder &) = delete;

    QStringList Texts;

private:
    QMetaObject::Connection FConnection;
};

// A window pointed at its own stand-in service, with the output folder in the test's folder.
class PixhaulDownloadTest : public PixhaulWindowTest {
protected:
    // Starts a service just for this test, replacing any earlier one, sets the output folder, and
    // runs a first search so the download buttons are enabled. An ASSERT here only leaves Start,
    // so the test goes on after a failed one.
    void Start(const QStringList &switches)
    {
        FOwnService.emplace(switches);
        PointAt(FOwnService->RestUrl, FOwnService->StaticUrl);
        ASSERT_TRUE(FOutput.isValid());
        Window().edtOutput->setText(Output());
        Search(QStringLiteral("wallpaper"));
        ASSERT_TRUE(Window().btnDownloadPage->isEnabled());
    }
    QString Output() const { return FOutput.path() + u'/'; }
    // The log's plain text, one entry per line, starting with the "Log" heading line.
    QStringList LogLines() const { return FWindow->Log->toPlainText().split(u'\n'); }

    // Runs `action` once, as soon as the status line shows a text that starts with `status`.
    void WhenStatus(TfrmFlickr &window, const QString &status, std::function<void()> action)
    {
        // The connection lives in shared storage so the lambda can disconnect itself on the first
        // matching text. With the window as context, the lambda is also dropped if the window is
        // destroyed first.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&window, &TfrmFlickr::StatusChanged, &window,
                                       [connection, status, action](const QString &text) {
                                           // Texts that do not start with `status` leave the hook
                                           // armed for later ones.
                                           if (!text.startsWith(status))
                                               return;
                                           QObject::disconnect(*connection);
                                           // Acts from the event loop, as a user's click would.
                                           QTimer::singleShot(0, action);
                                       });
    }

    std::optional<TServiceProcess> FOwnService;
    QTemporaryDir FOutput;
};

} // namespace

TEST_F(PixhaulDownloadTest, DownloadThisPageSavesLogsAndSummarises)
{
    // The service's own set has 12 photos, all on one result page.
    Start({QStringLiteral("--photos"), QStringLiteral("12")});
    TfrmFlickr &window = Window();
    // Recording starts after Start's search, so only the texts of this run are caught.
    TStatusRecorder statuses(window);
    QTest::mouseClick(window.btnDownloadPage, Qt::LeftButton);

    EXPECT_EQ(FilesIn(Output()).size(), 12);
    ASSERT_GE(statuses.Texts.size(), 4);
    EXPECT_EQ(statuses.Texts.first(), QStringLiteral("Getting ready to download..."));
    EXPECT_EQ(statuses.Texts[1], QStringLiteral("Downloading image: 0 of 100"));
    EXPECT_EQ(statuses.Texts.mid(statuses.Texts.size() - 2),
              QStringList({QStringLiteral("Operation canceled"), QStringLiteral("Done downloading.")}));
    EXPECT_TRUE(window.btnDownloadPage->isEnabled());
    EXPECT_TRUE(window.btnDownAll->isEnabled());
    EXPECT_TRUE(window.btnSearch->isEnabled());
    EXPECT_FALSE(window.btnStop->isEnabled());
    // One page of results: there is no next page, also after the run.
    EXPECT_FALSE(window.btnNext->isEnabled());
    EXPECT_FALSE(window.ProgressBar->isVisible());

    // The log: the first line, then time-stamped lines of every kind the run writes, a blank
    // line before each picture, and the summary.
    const QStringList lines = LogLines();
    EXPECT_EQ(lines.first(), QStringLiteral("Log"));
    // Time-stamped lines: 1 "Output folder", 12 "Downloading" and 12 "Success", so 25 in all.
    const QRegularExpression timed(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d.* (Output folder|Downloading|Success): "));
    EXPECT_EQ(lines.filter(timed).size(), 1 + 12 + 12);
    // The blank line written before each picture holds a single space.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^ $"))).size(), 12);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Pictures saved: 12, already there: 0, filtered out: 0, failed: 0")))
        << lines.last().toStdString();

    // Again with Overwrite off: every picture is there already.
    QTest::mouseClick(window.btnDownloadPage, Qt::LeftButton);
    EXPECT_EQ(LogLines().filter(QStringLiteral(" File exists: ") + Output()).size(), 12);
    EXPECT_TRUE(LogLines().last().endsWith(QStringLiteral("Pictures saved: 0, already there: 12, filtered out: 0, failed: 0")));
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(PixhaulDownloadTest, StopDuringASlowTransfer)
{
    // Pictures arrive slowly, so the run is still on its first picture when the hook below acts.
    Start({QStringLiteral("--photos"), QStringLiteral("4"), QStringLiteral("--slow-pictures"), QStringLiteral("20")});
    TfrmFlickr &window = Window();
    TStatusRecorder statuses(window);
    bool busyWhileRunning = false;
    bool buttonsHeldAfterStop = false;
    WhenStatus(window, QStringLiteral("Downloading image: 0"), [&] {
        // While running, Stop is the only enabled action button and IsBusy reports true.
        busyWhileRunning = window.IsBusy() && window.btnStop->isEnabled() && !window.btnSearch->isEnabled()
            && !window.btnDownloadPage->isEnabled() && !window.btnDownAll->isEnabled() && !window.btnNext->isEnabled();
        QTest::mouseClick(window.btnStop, Qt::LeftButton);
        // The download buttons come back only once the run has unwound.
        buttonsHeldAfterStop = !window.btnDownloadPage->isEnabled() && !window.btnStop->isEnabled();
    });
    QTest::mouseClick(window.btnDownloadPage, Qt::LeftButton);

    EXPECT_TRUE(busyWhileRunning);
    EXPECT_TRUE(buttonsHeldAfterStop);
    EXPECT_TRUE(FilesIn(Output()).isEmpty()) << FilesIn(Output()).join(u',').toStdString();
    ASSERT_GE(statuses.Texts.size(), 3);
    // The last three statuses: the aborted picture's error, then the cancel notice, then the run's
    // end.
    const QStringList tail = statuses.Texts.mid(statuses.Texts.size() - 3);
    EXPECT_TRUE(tail[0].startsWith(QStringLiteral("Cannot download file ") + Output())) << tail[0].toStdString();
    EXPECT_EQ(tail[1], QStringLiteral("Operation canceled"));
    EXPECT_EQ(tail[2], QStringLiteral("Done downloading."));
    EXPECT_TRUE(window.btnDownloadPage->isEnabled());
    EXPECT_FALSE(window.btnStop->isEnabled());
    EXPECT_FALSE(window.IsBusy());

    // Download all after a stop: the stop shows as such, not as a finished run.
    statuses.Texts.clear();
    // The next run is stopped at its first picture, so no file is saved and the run must not
    // report that all pictures were downloaded.
    WhenStatus(window, QStringLiteral("Downloading image: 0"), [&] { QTest::mouseClick(window.btnStop, Qt::LeftButton); });
    QTest::mouseClick(window.btnDownAll, Qt::LeftButton);
    EXPECT_EQ(statuses.Texts.first(), QStringLiteral("Downloading..."));
    EXPECT_EQ(statuses.Texts.last(), QStringLiteral("Operation canceled"));
    EXPECT_FALSE(statuses.Texts.contains(QStringLiteral("All pictures downloaded.")));
    EXPECT_TRUE(FilesIn(Output()).isEmpty());
}

TEST_F(PixhaulDownloadTest, OneActionAtATimeAndAClickSaveWaitsForTheRun)
{
    Start({QStringLiteral("--photos"), QStringLiteral("2"), QStringLiteral("--slow-pictures"), QStringLiteral("5")});
    TfrmFlickr &window = Window();
    // The second photo of the service's 2-photo set; its large picture is opened in the view
    // during the run.
    const fake::TFakePhoto photo = fake::MakePhotoSet(1, 2)[1];
    // The static URL holds a "/farm{farm}" placeholder, which is removed before the picture path
    // is appended.
    const QString picture = QString::fromUtf8(FOwnService->StaticUrl).replace(QStringLiteral("/farm{farm}"), QString())
        + fake::PicturePath(photo, fake::TSizeKind::Large);
    const QString pageBefore = ReadText(PageFile(1));
    bool searchStarted = false;
    // Set up before the run starts and fired at its first "Downloading image: 0" status.
    WhenStatus(window, QStringLiteral("Downloading image: 0"), [&] {
        // Enter in the search field and a click on Search start nothing during the run.
        QTest::keyClick(window.edtSearch, Qt::Key_Return);
        QTest::mouseClick(window.btnSearch, Qt::LeftButton);
        searchStarted = window.StatusText() == QStringLiteral("Searching...");
        // A picture opened during the run is saved after it.
        window.WebBrowser->load(QUrl(picture));
    });
    TStatusRecorder statuses(window);
    QTest::mouseClick(window.btnDownloadPage, Qt::LeftButton);
    EXPECT_FALSE(searchStarted);
    EXPECT_EQ(ReadText(PageFile(1)), pageBefore);
    EXPECT_EQ(FilesIn(Output()).size(), 2);
    // The click-save happens only after the run ends, so the test waits for its status.
    ASSERT_TRUE(RunEventsUntil([&] { return window.StatusText().startsWith(QStringLiteral("Image saved as: ")); },
                               ViewWaitMilliseconds));
    const QString saved = Output() + photo.Id + QStringLiteral(".jpg");
    EXPECT_EQ(window.StatusText(), QStringLiteral("Image saved as: ") + saved);
    EXPECT_TRUE(QFileInfo(saved).isFile());
    // The click-save came after the run's end.
    EXPECT_GT(statuses.Texts.indexOf(QStringLiteral("Saving file...")), statuses.Texts.indexOf(QStringLiteral("Done downloading.")));
    EXPECT_TRUE(window.btnPrevious->isEnabled());
    EXPECT_FALSE(window.btnNext->isEnabled());
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(PixhaulDownloadTest, ClickSaveOfAPictureOnShow)
{
    Start({QStringLiteral("--photos"), QStringLiteral("3")});
    TfrmFlickr &window = Window();
    const fake::TFakePhoto photo = fake::MakePhotoSet(1, 3)[0];
    // Strips "/services/rest/" from the REST address to get the service's base address for picture
    // paths.
    const QString base = QString::fromUtf8(FOwnService->RestUrl).remove(QStringLiteral("/services/rest/"));
    // Loading a picture URL in the view saves it; the "?zoom=1" query does not change the name
    // "<id>.jpg".
    window.WebBrowser->load(QUrl(base + fake::PicturePath(photo, fake::TSizeKind::Original) + QStringLiteral("?zoom=1")));
    ASSERT_TRUE(RunEventsUntil([&] { return window.StatusText().startsWith(QStringLiteral("Image saved as: ")); },
                               ViewWaitMilliseconds));
    const QString saved = Output() + photo.Id + QStringLiteral(".jpg");
    EXPECT_EQ(window.StatusText(), QStringLiteral("Image saved as: ") + saved);
    EXPECT_EQ(FilesIn(Output()), QStringList{photo.Id + QStringLiteral(".jpg")});

    // An address that names no file saves nothing and says so.
    window.WebBrowser->load(QUrl(base + QStringLiteral("/farm1/")));
    ASSERT_TRUE(RunEventsUntil([&] { return window.StatusText().startsWith(QStringLiteral("Cannot download file ")); },
                               ViewWaitMilliseconds));
    EXPECT_EQ(window.StatusText(), QStringLiteral("Cannot download file ") + Output());
    EXPECT_EQ(FilesIn(Output()).size(), 1);
}

TEST_F(PixhaulDownloadTest, OutputFolderChecks)
{
    Start({QStringLiteral("--photos"), QStringLiteral("2")});
    TfrmFlickr &window = Window();
    const struct {
        const char *Name;
        QString Folder;
        MessageKind Kind;
        QString Text;
    } cases[] = {
        {"relative", QStringLiteral("relative/folder"), MessageKind::Error,
         QStringLiteral("A relative path was provided instead of a full path!")},
        {"missing", Output() + QStringLiteral("missing"), MessageKind::Warning,
         QStringLiteral("Please insert a valid path in \"Output folder\" field")},
        {"empty", QString(), MessageKind::Warning, QStringLiteral("Please insert a valid path in \"Output folder\" field")},
    };
    // Each bad folder is tried with both download buttons. The Main tab is made current first,
    // because a refusal is expected to switch to Settings, as the check after the loop confirms.
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        for (QPushButton *button : {window.btnDownloadPage, window.btnDownAll}) {
            Messages.Clear();
            window.pgCrtl->setCurrentWidget(window.tabMain);
            window.edtOutput->setText(item.Folder);
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_EQ(Messages.Messages().size(), 1u);
            EXPECT_EQ(Messages.Messages()[0].Kind, item.Kind);
            EXPECT_TRUE(Messages.Messages()[0].Text.startsWith(item.Text)) << Messages.Messages()[0].Text.toStdString();
            EXPECT_TRUE(FilesIn(Output()).isEmpty());
            // A relative folder must not be created relative to the working directory.
            EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative")));
            EXPECT_TRUE(window.btnDownloadPage->isEnabled());
        }
    }
    EXPECT_EQ(window.pgCrtl->currentWidget(), window.tabSettings);
}

TEST_F(PixhaulDownloadTest, ClosingDuringARunStopsItFirst)
{
    Start({QStringLiteral("--photos"), QStringLiteral("4"), QStringLiteral("--slow-pictures"), QStringLiteral("20")});
    TfrmFlickr &window = Window();
    bool keptOpen = false;
    // Closing during the run is held back: the window stays visible until the run has stopped.
    WhenStatus(window, QStringLiteral("Downloading image: 0"), [&] {
        window.close();
        keptOpen = window.isVisible();
    });
    QTest::mouseClick(window.btnDownloadPage, Qt::LeftButton);
    EXPECT_TRUE(keptOpen);
    // Once the run has unwound, the window closes.
    ASSERT_TRUE(RunEventsUntil([&] { return !window.isVisible(); }, ViewWaitMilliseconds));
    EXPECT_TRUE(FilesIn(Output()).isEmpty());
    EXPECT_FALSE(window.IsBusy());
    // Destroyed here so its shut-down work runs while the test's service and folders still exist.
    FWindow.reset();
}

TEST_F(PixhaulDownloadTest, AServiceThatFailsDuringARun)
{
    const struct {
        const char *Name;
        QStringList Switches;
        bool AllPages;
        // Stop is needed because, with pictures that never answer, the run would not end by
        // itself.
        bool Stop;              // click Stop once the first picture is under way
        const char16_t *Error;  // the error box, or nullptr
        const char16_t *Status; // the last status text
        int Saved;
    } cases[] = {
        // The window stays live while a picture server takes the request and never answers.
        {"pictures never come", {QStringLiteral("--photos"), QStringLiteral("2"), QStringLiteral("--silent-pictures")},
         false, true, nullptr, u"Done downloading.", 0},
        {"500 from the second result page",
         {QStringLiteral("--photos"), QStringLiteral("120"), QStringLiteral("--search-status"), QStringLiteral("500"),
          QStringLiteral("--fail-from-page"), QStringLiteral("2")},
         true, false, u"Cannot get result page.", u"Download failed.", 100},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.Name);
        // Each case starts from an empty output folder; Start then replaces the previous case's
        // service and searches again in the same window.
        QDir(Output()).removeRecursively();
        QDir().mkpath(Output());
        Start(item.Switches);
        TfrmFlickr &window = Window();
        Messages.Clear();
        bool busyAtStop = false;
        if (item.Stop)
            WhenStatus(window, QStringLiteral("Downloading image: 0"), [&] {
                busyAtStop = window.IsBusy();
                QTest::mouseClick(window.btnStop, Qt::LeftButton);
            });
        TStatusRecorder statuses(window);
        QTest::mouseClick(item.AllPages ? window.btnDownAll : window.btnDownloadPage, Qt::LeftButton);
        // The hook fires only in cases that stop, and the window must be busy at that moment.
        EXPECT_EQ(busyAtStop, item.Stop);
        ASSERT_FALSE(statuses.Texts.isEmpty());
        EXPECT_EQ(statuses.Texts.last(), QString::fromUtf16(item.Status));
        if (item.Error != nullptr) {
            ASSERT_EQ(Messages.Messages().size(), 1u);
            EXPECT_EQ(Messages.Messages()[0].Kind, MessageKind::Error);
            EXPECT_EQ(Messages.Messages()[0].Text, QString::fromUtf16(item.Error));
        } else {
            EXPECT_TRUE(Messages.Messages().empty());
        }
        EXPECT_EQ(FilesIn(Output()).size(), item.Saved);
        EXPECT_FALSE(window.IsBusy());
        EXPECT_TRUE(window.btnDownloadPage->isEnabled());
    }
}

namespace {

QString SettingsText(const QString &home)
{
    // The settings file the window keeps under the redirected config folder; empty when it does
    // not exist yet.
    QFile file(home + QStringLiteral("/config/Lumora Pixhaul/Lumora Pixhaul.ini"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteSettings(const QString &home, const QByteArray &text)
{
    // Writes the file before the window is built, so the window reads it at start; the folder is
    // created first.
    QDir().mkpath(home + QStringLiteral("/config/Lumora Pixhaul"));
    QFile file(home + QStringLiteral("/config/Lumora Pixhaul/Lumora Pixhaul.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

TEST_F(PixhaulWindowTest, SettingsAreReadAndWrittenWithEveryKey)
{
    // The two minimum-size fields are read twice; the "Download" values stay. A stored height
    // below the window's minimum gives the minimum.
    WriteSettings(FHome.path(), "[Window]\nTop=40\nLeft=30\nHeight=300\nWidth=700\n"
                                "[Search]\nspnMinResWidth=1920\nspnMinResHeight=1200\nchkResFilter=1\nedtSearch=lake night\n"
                                "[Download]\nspnMinResWidth=1280\nspnMinResHeight=900\nchkOverwrite=1\nedtOutput=/pictures/\n"
                                "[Key]\nAPIKey=0123456789abcdef0123456789abcdef\n[Mine]\nkept=1\n");
    // Height 300 comes out as 454, the window's minimum. Width 700 is kept.
    TfrmFlickr &window = Window();
    EXPECT_EQ(window.spnMinResWidth->value(), 1280);
    EXPECT_EQ(window.spnMinResHeight->value(), 900);
    EXPECT_TRUE(window.chkResFilter->isChecked());
    EXPECT_TRUE(window.spnMinResWidth->isEnabled());
    EXPECT_FALSE(window.Label2->isVisible());
    EXPECT_EQ(window.edtSearch->text(), QStringLiteral("lake night"));
    EXPECT_TRUE(window.chkOverwrite->isChecked());
    EXPECT_EQ(window.edtOutput->text(), QStringLiteral("/pictures/"));
    EXPECT_EQ(window.edtFlikrAPI->text(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(window.height(), 454);
    EXPECT_EQ(window.width(), 700);

    // Everything is written back at shut-down, in the order of the sections and keys.
    window.edtSearch->setText(QStringLiteral("snow"));
    window.spnMinResWidth->setValue(1600);
    window.chkOverwrite->setChecked(false);
    FWindow.reset();
    const QString text = SettingsText(FHome.path());
    const QStringList expected = {
        QStringLiteral("[Window]"), QStringLiteral("Top="), QStringLiteral("Left="), QStringLiteral("Height=454"),
        QStringLiteral("Width=700"), QStringLiteral("[Search]"), QStringLiteral("spnMinResWidth=1600"),
        QStringLiteral("spnMinResHeight=900"), QStringLiteral("chkResFilter=1"), QStringLiteral("edtSearch=snow"),
        QStringLiteral("[Download]"), QStringLiteral("spnMinResWidth=1600"), QStringLiteral("spnMinResHeight=900"),
        QStringLiteral("chkOverwrite=0"), QStringLiteral("edtOutput=/pictures/"), QStringLiteral("[Key]"),
        QStringLiteral("APIKey=0123456789abcdef0123456789abcdef"), QStringLiteral("[Mine]"), QStringLiteral("kept=1"),
    };
    // Each part is searched from where the previous one was found, so the parts must appear in
    // this order. The unknown [Mine] section must survive the rewrite.
    qsizetype at = 0;
    for (const QString &part : expected) {
        const qsizetype found = text.indexOf(part, at);
        EXPECT_GE(found, 0) << part.toStdString() << "\n" << text.toStdString();
        // A missing part leaves the position unchanged, so the parts after it are still checked.
        if (found >= 0)
            at = found;
    }
    // A new window reads what the old one wrote.
    TfrmFlickr &again = Window();
    EXPECT_EQ(again.edtSearch->text(), QStringLiteral("snow"));
    EXPECT_EQ(again.spnMinResWidth->value(), 1600);
    EXPECT_FALSE(again.chkOverwrite->isChecked());
}

TEST_F(PixhaulWindowTest, ValuesOutOfRangeAndAPositionOnNoScreen)
{
    WriteSettings(FHome.path(), "[Window]\nTop=-90000\nLeft=-90000\nHeight=600\nWidth=800\n"
                                "[Download]\nspnMinResWidth=99999\nspnMinResHeight=0\n");
    TfrmFlickr &window = Window();
    // Stored values outside the spin boxes' ranges are clamped: 99999 to the 6000 maximum and 0 to
    // the 1 minimum.
    EXPECT_EQ(window.spnMinResWidth->value(), 6000);
    EXPECT_EQ(window.spnMinResHeight->value(), 1);
    // The window is not put where nobody could reach it.
    EXPECT_NE(QGuiApplication::screenAt(window.frameGeometry().center()), nullptr);
}

TEST_F(PixhaulWindowTest, TerminationSignalClosesTheWindowAndItsSettingsAreSaved)
{
    // Sets up closing of the program's windows on termination signals before the signal is raised
    // below.
    quarn::CloseWindowsOnTerminationSignals();
    TfrmFlickr &window = Window();
    window.edtSearch->setText(QStringLiteral("harbour"));
    ::raise(SIGTERM);
    // The close arrives through the event loop, so the test waits for the window to hide.
    ASSERT_TRUE(RunEventsUntil([&] { return !window.isVisible(); }, ViewWaitMilliseconds));
    // The program's window is destroyed once its event loop ends; that saves.
    FWindow.reset();
    EXPECT_TRUE(SettingsText(FHome.path()).contains(QStringLiteral("edtSearch=harbour")));
}

namespace {

// Runs `action` on the modal folder dialog once it is open.
void WhenFolderDialogOpens(std::function<void(quarn::TSelectDirForm *)> action, int triesLeft = 200)
{
    // Polls every 10 ms, up to 200 times, for the active modal widget. The folder dialog's own
    // event loop runs these timers while click() is blocked inside it.
    QTimer::singleShot(10, [action = std::move(action), triesLeft]() mutable {
        auto *dialog = qobject_cast<quarn::TSelectDirForm *>(QApplication::activeModalWidget());
        if (dialog)
            action(dialog);
        else if (triesLeft > 0)
            WhenFolderDialogOpens(std::move(action), triesLeft - 1);
        else
            ADD_FAILURE() << "the folder dialog did not open";
    });
}

} // namespace

TEST_F(PixhaulWindowTest, BrowseChoosesAndMakesTheOutputFolder)
{
    TfrmFlickr &window = Window();
    const QString chosen = FHome.path() + QStringLiteral("/chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    window.edtOutput->setText(FHome.path() + QStringLiteral("/somewhere"));
    QString opened;
    WhenFolderDialogOpens([&](quarn::TSelectDirForm *dialog) {
        opened = dialog->Directory();
        dialog->SetDirectory(chosen);
        dialog->accept();
    });
    // click() returns only after the dialog has been closed by the action set up above.
    window.btnBrowser->click();
    // The dialog opens at the folder part of the text.
    EXPECT_EQ(quarn::Trail(opened), FHome.path() + u'/');
    EXPECT_EQ(window.edtOutput->text(), chosen + u'/');

    // A folder typed and then confirmed without a choice is made; an empty field makes nothing
    // and says nothing.
    window.edtOutput->setText(FHome.path() + QStringLiteral("/typed/deep"));
    // Cancelling still creates the typed folder, including its missing parent.
    WhenFolderDialogOpens([](quarn::TSelectDirForm *dialog) { dialog->reject(); });
    window.btnBrowser->click();
    EXPECT_TRUE(QFileInfo(FHome.path() + QStringLiteral("/typed/deep")).isDir());
    window.edtOutput->clear();
    // With an empty field, cancelling creates nothing and shows no message.
    WhenFolderDialogOpens([](quarn::TSelectDirForm *dialog) { dialog->reject(); });
    window.btnBrowser->click();
    EXPECT_TRUE(window.edtOutput->text().isEmpty());
    EXPECT_TRUE(Messages.Messages().empty());
}

using quarn::testing::DropOn;
using quarn::testing::GivenName;
using quarn::testing::SpokenName;
using quarn::testing::TabOrderAfter;
using quarn::testing::UnnamedControlsOf;

TEST_F(PixhaulWindowTest, EveryControlHasAnAccessibleName)
{
    // Fails with the list of every control that has no accessible name.
    const QStringList unnamed = UnnamedControlsOf(&Window());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral("\n")).toStdString();

    const struct {
        QWidget *Control;
        const char *Name;
    } cases[] = {
        {Window().edtSearch, "Search"},
        {Window().spnMinResWidth, "Minimum width"},
        {Window().spnMinResHeight, "Minimum height"},
        {Window().edtOutput, "Output folder"},
        {Window().edtFlikrAPI, "Your Flickr key"},
        {Window().btnDownAll, "Download all"},
    };
    // Each listed control must carry exactly the name in the table.
    for (const auto &row : cases)
        EXPECT_EQ(GivenName(row.Control), QString::fromUtf8(row.Name)) << row.Name;
    EXPECT_EQ(Window().btnStop->accessibleDescription(), QStringLiteral("Stop from downloading any more pictures"));
}

int main(int argc, char **argv)
{
    // Set before the web engine starts, which is when it reads this variable.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Runs offscreen unless the caller chose a platform, so the tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // application object is built.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // QApplication takes its own options out of argc/argv before GoogleTest reads the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
