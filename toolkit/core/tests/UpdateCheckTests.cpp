/*
 * Tests the update check in three layers. Table tests cover the pure helpers: CompareVersions,
 * ReadVersionTags, SafeUpdateFileName and IsAllowedUpdateAddress. The UpdateCheckerTest fixture
 * then drives a TUpdateChecker against a local HTTP site and a temporary folder. Await connects to
 * a checker signal, runs the starting call and spins an event loop until the result or a timeout
 * arrives. A download is only possible after a check that reported UpdateAvailable. The last tests
 * repeat the check over https with TLocalSecureServer to cover certificates and https-only links.
 */
#include "FakeUpdatePage.h"
#include "UpdateCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace quarn;
using namespace quarn::testing;

namespace {

// How long a test waits for a result before it gives up; a check against 127.0.0.1 takes a
// fraction of this.
constexpr int ResultWaitMilliseconds = 20000;

// Reads the literal as UTF-8, so byte escapes in the tables become characters.
QString Text(const char *text)
{
    return QString::fromUtf8(text);
}

// Percent-encodes everything except letters, digits and " ./-_", so line breaks and control
// characters print readably in failure messages.
std::string Printable(const QString &text)
{
    return text.toUtf8().toPercentEncoding(" ./-_").toStdString();
}

} // namespace

// ---- Versions, tags, names and addresses ----

TEST(UpdateVersions, CompareFieldByFieldAsNumbers)
{
    const struct {
        const char *A, *B;
        int Order;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.7.0.0", "1.7", 0},
        {"2", "1.99.99", 1},
        {"1.8.0.0", "1.7.0.0", 1},
        {"1.7.0.1", "1.7", 1},
        {"1.07", "1.7", 0},
        {"1.0.0.10", "1.0.0.9", 1},
        // Longer than any integer type: compared digit by digit, never overflowing.
        {"100000000000000000000000", "99999999999999999999999", 1},
        {"1.99999999999999999999", "1.99999999999999999999", 0},
        // A field that is not a number sorts after every number; two such compare as text.
        {"1.7beta", "1.7", 1},
        {"1.x", "1.99", 1},
        {"1.a", "1.b", -1},
        // Blanks around fields, empty and missing fields.
        {" 1.8 ", "1.8", 0},
        {"1..2", "1.0.2", 0},
        {"", "0.0", 0},
        {"", "0.1", -1},
    };
    // Each pair is checked both ways, so the result must be exactly -1, 0 or 1 and flip sign when
    // the arguments swap.
    for (const auto &c : cases) {
        EXPECT_EQ(CompareVersions(Text(c.A), Text(c.B)), c.Order) << c.A << " vs " << c.B;
        EXPECT_EQ(CompareVersions(Text(c.B), Text(c.A)), -c.Order) << c.B << " vs " << c.A;
    }
}

TEST(UpdateTags, ReadFromAnywhereInThePage)
{
    // The tags sit inside ordinary markup, one in a hidden paragraph and wrapped in blanks, and
    // the version appears twice.
    const QByteArray page =
        "<html><body><h1>Scalewise</h1>\n"
        "<p style=\"display:none\"><QuarnVersion>\n  1.8.0.0 \t</QuarnVersion></p>"
        "<QuarnAuthor>Ana Pop</QuarnAuthor><QuarnEmail>ana@example.com</QuarnEmail>"
        "<QuarnDownload>files/get?name=a&amp;kind=b</QuarnDownload>"
        "<QuarnClientSideName>Scalewise 1.8 \xc3\xa9t\xc3\xa9.tar.gz</QuarnClientSideName>"
        "<QuarnProduct>Scalewise</QuarnProduct><QuarnRedirection>https://example.com/p</QuarnRedirection>"
        "<QuarnRunParameters>/S</QuarnRunParameters>"
        "<QuarnVersion>9.9</QuarnVersion></body></html>";
    const TVersionTags tags = ReadVersionTags(page);
    EXPECT_EQ(tags.Version, Text("1.8.0.0")); // trimmed, and the first of two wins
    EXPECT_EQ(tags.Author, Text("Ana Pop"));
    EXPECT_EQ(tags.Email, Text("ana@example.com"));
    // The escaped ampersand in the page comes back decoded.
    EXPECT_EQ(tags.Download, Text("files/get?name=a&kind=b"));
    EXPECT_EQ(tags.ClientSideName, Text("Scalewise 1.8 \xc3\xa9t\xc3\xa9.tar.gz"));
    EXPECT_EQ(tags.Product, Text("Scalewise"));
    EXPECT_EQ(tags.Redirection, Text("https://example.com/p"));
    EXPECT_EQ(tags.RunParameters, Text("/S"));
}

TEST(UpdateTags, OneTagTable)
{
    // Each page's version tag text after reading; an empty string means no value was found.
    const struct {
        const char *Page;
        const char *Version;
    } cases[] = {
        {"", ""},
        {"<html>no tags here</html>", ""},
        {"<QuarnVersion>1.8</QuarnVersion>", "1.8"},
        // Tag names are case-sensitive.
        {"<quarnversion>1.8</quarnversion>", ""},
        {"<QUARNVERSION>1.8</QUARNVERSION><QuarnVersion>1.9</QuarnVersion>", "1.9"},
        // An opening tag without its closing tag holds nothing.
        {"<QuarnVersion>1.8", ""},
        {"</QuarnVersion>1.8<QuarnVersion>", ""},
        {"<QuarnVersion></QuarnVersion>", ""},
        {"<QuarnVersion>   </QuarnVersion>", ""},
        // Entities are decoded; an unknown or broken one stays as written.
        {"<QuarnVersion>&lt;1&gt; &quot;&apos;&#49;&#x32;</QuarnVersion>", "<1> \"'12"},
        {"<QuarnVersion>a&nbsp;b &#; &#xZZ; &#-1; &#0; &amp</QuarnVersion>", "a&nbsp;b &#; &#xZZ; &#-1; &#0; &amp"},
        // Inner line breaks stay: a name holding one must be refused later, not silently joined.
        {"<QuarnVersion>a\nb</QuarnVersion>", "a\nb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadVersionTags(QByteArray(c.Page)).Version, Text(c.Version)) << c.Page;
}

TEST(UpdateFileNames, OnlySafeBaseNames)
{
    // 255 single-byte letters fill the limit exactly; one more is refused.
    const QString longest(255, u'a');
    const struct {
        QString Name;
        bool Safe;
    } cases[] = {
        {Text("Scalewise-1.8.0.0.tar.gz"), true},
        {Text("Scalewise Setup 1.8.exe"), true},
        {Text(".hidden"), true},
        {Text("..."), true},
        {Text("\xc3\xa9t\xc3\xa9.bin"), true},
        {longest, true},
        {QString(), false},
        {Text("."), false},
        {Text(".."), false},
        {Text("../../evil.sh"), false},
        {Text("/etc/passwd"), false},
        {Text("a/b"), false},
        {Text("a\\b"), false},
        {Text("..\\evil.exe"), false},
        {Text("a\nb"), false},
        {Text("a\rb"), false},
        {Text("a\tb"), false},
        {Text("a\x7f"), false},
        {QStringLiteral("a\u0085b"), false},
        {QStringLiteral("a\u2028b"), false},
        {QStringLiteral("a\u2029b"), false},
        {QString(QChar(0)) + Text("a"), false},
        {QString(QChar(0xD800)) + Text("a"), false},
        {longest + u'a', false},
        // 128 two-byte letters: 128 characters but 256 bytes.
        {QString(128, QChar(0xE9)), false},
    };
    // A safe name comes back unchanged and an unsafe one comes back empty.
    for (const auto &c : cases)
        EXPECT_EQ(SafeUpdateFileName(c.Name), c.Safe ? c.Name : QString()) << Printable(c.Name);
}

TEST(UpdateAddresses, HttpsOrLoopbackHttpOnly)
{
    // https is allowed to any host. Plain http is allowed only to the loopback address or
    // localhost, with case ignored. Look-alike hosts, a user part naming another host, IPv6
    // loopback, other schemes, and leading blanks are all refused.
    const struct {
        const char *Url;
        bool Allowed;
    } cases[] = {
        {"https://example.com/scalewise.html", true},
        {"HTTPS://Example.COM/p", true},
        {"https://example.com:8443/p?x=1#top", true},
        {"https://user@example.com/p", true},
        {"http://127.0.0.1/p", true},
        {"http://127.0.0.1:8080/p", true},
        {"http://localhost:8080/p", true},
        {"HTTP://LOCALHOST/p", true},
        {"http://example.com/p", false},
        {"http://127.0.0.2/p", false},
        {"http://localhost.example.com/p", false},
        {"http://127.0.0.1.example.com/p", false},
        {"http://localhost@example.com/p", false},
        {"http://127.0.0.1\\@example.com/p", false},
        {"http://[::1]/p", false},
        {"file:///etc/hostname", false},
        {"ftp://example.com/p", false},
        {"ftp://127.0.0.1/p", false},
        {"gopher://127.0.0.1/p", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"example.com/p", false},
        {"//example.com/p", false},
        {" https://example.com/p", false},
        {"https://example.com/a b", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsAllowedUpdateAddress(Text(c.Url)), c.Allowed) << c.Url;
}

// ---- The checker against a stand-in site ----

namespace {

// Each test gets an application for the queued results, a stand-in site, a temporary folder
// and a checker (destroyed first, while the site still answers).
class UpdateCheckerTest : public ::testing::Test {
protected:
    // Creates a QCoreApplication only if none exists yet. argc and argv are static because the
    // application keeps referring to them while it lives. FApplication is declared first, so it
    // outlives the site, the folder and the checker.
    UpdateCheckerTest()
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argumentCount = 1;
            static char name[] = "toolkit_core_tests";
            static char *arguments[] = {name, nullptr};
            FApplication = std::make_unique<QCoreApplication>(argumentCount, arguments);
        }
        Checker = std::make_unique<TUpdateChecker>();
    }
    // Members are destroyed in reverse order anyway; the reset makes the checker's early end
    // explicit.
    ~UpdateCheckerTest() override { Checker.reset(); }

    // Runs `start` and waits for the signal `signal` of the checker.
    template <typename TSignal> std::optional<TUpdateResult> Await(TSignal signal, const std::function<void()> &start)
    {
        // Empty when the timeout ended the loop before the signal came.
        std::optional<TUpdateResult> received;
        QEventLoop loop;
        // The loop is the connection's context, so the lambda is disconnected when the loop goes
        // away and cannot write to a dead local.
        QObject::connect(Checker.get(), signal, &loop, [&](const TUpdateResult &result) {
            received = result;
            loop.quit();
        });
        // Gives up after ResultWaitMilliseconds, so a lost signal fails the test instead of
        // hanging it.
        QTimer::singleShot(ResultWaitMilliseconds, &loop, &QEventLoop::quit);
        // Called only after the connection and timer exist, so no result can slip past.
        start();
        // Results are queued, never delivered inside the call that started the job.
        EXPECT_FALSE(received.has_value());
        loop.exec();
        return received;
    }

    TUpdateResult Check(const QString &page, const QString &current = Text("1.7.0.0"))
    {
        const std::optional<TUpdateResult> result =
            Await(&TUpdateChecker::Checked, [&] { Checker->Check(page, current); });
        EXPECT_TRUE(result.has_value()) << "no result for " << page.toStdString();
        // A missing result has already failed the test; the empty result lets the caller's checks
        // run on.
        return result.value_or(TUpdateResult{});
    }

    TUpdateResult Download(const QString &folder)
    {
        const std::optional<TUpdateResult> result =
            Await(&TUpdateChecker::Downloaded, [&] { Checker->Download(folder); });
        EXPECT_TRUE(result.has_value()) << "no download result for " << folder.toStdString();
        return result.value_or(TUpdateResult{});
    }

    // Every file and folder below the temporary folder, hidden ones included, relative to it.
    QStringList Contents() const
    {
        QStringList entries;
        QDirIterator iterator(Dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
        while (iterator.hasNext())
            entries << QDir(Dir.path()).relativeFilePath(iterator.next());
        // Sorted, so comparisons do not depend on the order the iterator visits entries.
        entries.sort();
        return entries;
    }

    std::unique_ptr<QCoreApplication> FApplication;
    TFakeUpdatePage Site;
    QTemporaryDir Dir;
    std::unique_ptr<TUpdateChecker> Checker;
};

bool IsExecutable(const QString &path)
{
    struct stat status {};
    // True if any of the owner, group or other execute bits is set.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & 0111) != 0;
}

QByteArray FileContents(const QString &path)
{
    QFile file(path);
    // A marker instead of empty bytes, so a missing file never matches an expected empty body.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST_F(UpdateCheckerTest, VersionOnThePageAgainstTheRunningOne)
{
    const struct {
        const char *PageVersion, *Current;
        TUpdateOutcome Outcome;
    } cases[] = {
        {"1.8.0.0", "1.7.0.0", TUpdateOutcome::UpdateAvailable},
        {"1.10", "1.9.0.0", TUpdateOutcome::UpdateAvailable},
        {"1.7", "1.7.0.0", TUpdateOutcome::NoUpdate},
        {"1.7.0.0", "1.7.0.0", TUpdateOutcome::NoUpdate},
        {"1.6.9", "1.7.0.0", TUpdateOutcome::NoUpdate},
    };
    for (const auto &c : cases) {
        Site.SetPage(UpdatePageHtml(Text(c.PageVersion)));
        const TUpdateResult result = Check(Site.Url("/product"), Text(c.Current));
        // NewVersion is reported even without an update, so a page at the same or an older version
        // still shows what it held.
        EXPECT_EQ(result.Outcome, c.Outcome) << c.PageVersion << " vs " << c.Current << ": " << result.Error.toStdString();
        EXPECT_EQ(result.NewVersion, Text(c.PageVersion));
        EXPECT_EQ(result.CurrentVersion, Text(c.Current));
        EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
        EXPECT_FALSE(Checker->IsRunning());
    }
}

TEST_F(UpdateCheckerTest, PagesThatGiveNoVersionAreErrors)
{
    // The port of a server already destroyed, so the check meets nothing listening there.
    int closedPort = 0;
    {
        TLocalServer closed;
        closedPort = closed.Port();
    }
    quarn::TVersionTags otherProduct;
    otherProduct.Version = Text("9.0");
    otherProduct.Product = Text("Sortlane");
    const struct {
        const char *Name;
        std::string Page;
        QString Address;
    } cases[] = {
        {"no tags", "<html><body>Nothing to see</body></html>", Site.Url("/product")},
        {"empty page", "", Site.Url("/product")},
        {"404 page holding a version", UpdatePageHtml(Text("99.0")), Site.Url("/missing")},
        {"no server", UpdatePageHtml(Text("99.0")), QStringLiteral("http://127.0.0.1:%1/product").arg(closedPort)},
        {"redirect to a refused address", UpdatePageHtml(Text("99.0")), Site.Url("/away")},
        {"another product", UpdatePageHtml(otherProduct), Site.Url("/product")},
        {"plain http elsewhere", UpdatePageHtml(Text("99.0")), Text("http://example.com/product")},
    };
    for (const auto &c : cases) {
        Site.SetPage(c.Page);
        // The page is served but its version must not be used, so a 404 or foreign page counts as
        // having no version.
        const TUpdateResult result = Check(c.Address);
        EXPECT_EQ(result.Outcome, TUpdateOutcome::Error) << c.Name;
        EXPECT_FALSE(result.Error.isEmpty()) << c.Name;
        EXPECT_EQ(result.CurrentVersion, Text("1.7.0.0")) << c.Name;
    }
}

TEST_F(UpdateCheckerTest, EmptyPageAddressIsAnErrorWithoutNetwork)
{
    const TUpdateResult result = Check(QString());
    EXPECT_EQ(result.Outcome, TUpdateOutcome::Error);
    EXPECT_FALSE(result.Error.isEmpty());
    // A request count of zero shows the empty address was refused before any fetch.
    EXPECT_EQ(Site.Requests(), 0);
}

TEST_F(UpdateCheckerTest, RefusedRedirectIsNeverFollowed)
{
    Site.SetPage(UpdatePageHtml(Text("9.0")));
    const TUpdateResult result = Check(Site.Url("/away"));
    EXPECT_EQ(result.Outcome, TUpdateOutcome::Error);
    // Refused by the check itself, not by a failed connection to that address.
    EXPECT_TRUE(result.Error.contains(Text("not allowed: http://127.0.0.2:"))) << result.Error.toStdString();
}

TEST_F(UpdateCheckerTest, HttpRedirectAndPageRedirectionAreFollowed)
{
    // The first page's own version is not used, and the second page's redirection is not
    // followed again.
    quarn::TVersionTags first;
    first.Version = Text("1.0");
    first.Redirection = Text("second");
    quarn::TVersionTags second;
    second.Version = Text("3.0");
    second.Redirection = Text("/missing");
    Site.SetPage(UpdatePageHtml(first));
    Site.SetSecondPage(UpdatePageHtml(second));
    const TUpdateResult result = Check(Site.Url("/moved"));
    EXPECT_EQ(result.Outcome, TUpdateOutcome::UpdateAvailable) << result.Error.toStdString();
    // 3.0 comes from the second page. Its redirection leads to the 404 page, which would have
    // turned the result into an error had it been followed.
    EXPECT_EQ(result.NewVersion, Text("3.0"));
}

TEST_F(UpdateCheckerTest, OversizedPageIsAnError)
{
    TUpdateLimits limits;
    limits.Page.MaxBodyBytes = 1000;
    Checker->SetLimits(limits);
    // The padding pushes the page past the 1000-byte cap; the same page without it then succeeds,
    // so the cap and not the content caused the error.
    Site.SetPage(UpdatePageHtml(Text("9.0")) + std::string(2000, ' '));
    EXPECT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::Error);
    Site.SetPage(UpdatePageHtml(Text("9.0")));
    EXPECT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::UpdateAvailable);
}

TEST_F(UpdateCheckerTest, DownloadSavesTheFileInTheUpdatesFolder)
{
    // Does not exist yet; Download creates it.
    const QString updates = Dir.filePath(Text("Updates"));
    const struct {
        const char *Download, *ClientSideName, *SavedAs;
    } cases[] = {
        {"files/Scalewise-1.8.tar.gz", "", "Scalewise-1.8.tar.gz"},
        {"/files/get.bin", "Scalewise Setup 1.8.bin", "Scalewise Setup 1.8.bin"},
        {"files/Scalewise%201.8%20%C3%A9.bin", "", "Scalewise 1.8 \xc3\xa9.bin"},
    };
    const std::string body = Body(100000);
    Site.SetFile(body);
    for (const auto &c : cases) {
        quarn::TVersionTags tags;
        tags.Version = Text("1.8.0.0");
        tags.Download = Text(c.Download);
        tags.ClientSideName = Text(c.ClientSideName);
        Site.SetPage(UpdatePageHtml(tags));
        ASSERT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::UpdateAvailable);
        const TUpdateResult result = Download(updates);
        const QString expected = QDir(updates).absoluteFilePath(Text(c.SavedAs));
        EXPECT_EQ(result.Outcome, TUpdateOutcome::Downloaded) << c.Download << ": " << result.Error.toStdString();
        EXPECT_EQ(result.FilePath, expected);
        EXPECT_EQ(result.NewVersion, Text("1.8.0.0"));
        EXPECT_EQ(result.CurrentVersion, Text("1.7.0.0"));
        EXPECT_EQ(FileContents(expected), QByteArray::fromStdString(body)) << c.SavedAs;
        // A saved file never gets execute permission.
        EXPECT_FALSE(IsExecutable(expected)) << c.SavedAs;
    }
    // Nothing but the saved files: no temporary file is left behind.
    EXPECT_EQ(Contents(), (QStringList{Text("Updates"), Text("Updates/Scalewise 1.8 \xc3\xa9.bin"),
                                       Text("Updates/Scalewise Setup 1.8.bin"), Text("Updates/Scalewise-1.8.tar.gz")}));
}

TEST_F(UpdateCheckerTest, DownloadReplacesAnExistingFileAndNeverKeepsItsExecuteBits)
{
    const QString updates = Dir.filePath(Text("Updates"));
    ASSERT_TRUE(QDir().mkdir(updates));
    const QString target = QDir(updates).absoluteFilePath(Text("setup.bin"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old version");
    }
    // The old file is executable first, to show the replacement drops those bits.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    Site.SetPage(UpdatePageHtml(Text("2.0"), Text("files/setup.bin")));
    Site.SetFile("new version");
    ASSERT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::UpdateAvailable);
    const TUpdateResult result = Download(updates);
    EXPECT_EQ(result.Outcome, TUpdateOutcome::Downloaded) << result.Error.toStdString();
    EXPECT_EQ(FileContents(target), QByteArray("new version"));
    EXPECT_FALSE(IsExecutable(target));
}

TEST_F(UpdateCheckerTest, HostileFileNamesAreRefusedBeforeAnythingIsWritten)
{
    // The updates folder lies two levels down, so that a name climbing out of it would still
    // land inside the test's own folder, where the listing below sees it.
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(Text("a/b"))));
    const QString updates = Dir.filePath(Text("a/b/Updates"));
    const QString absoluteInside = Dir.filePath(Text("evil.sh"));
    const struct {
        QString ClientSideName;
        const char *Download;
    } cases[] = {
        {Text("../../evil.sh"), "files/setup.bin"},
        {absoluteInside, "files/setup.bin"},
        {Text("."), "files/setup.bin"},
        {Text(".."), "files/setup.bin"},
        {Text("a\nb"), "files/setup.bin"}, // survives trimming: the break is inside
        {Text("..\\evil.sh"), "files/setup.bin"},
        // Without a client-side name the address's last part is used, decoded.
        {QString(), "files/"},
        {QString(), "files/..%2F..%2Fevil.sh"},
        {QString(), "files/%2E%2E"},
    };
    Site.SetFile("payload");
    for (const auto &c : cases) {
        quarn::TVersionTags tags;
        tags.Version = Text("2.0");
        tags.Download = Text(c.Download);
        tags.ClientSideName = c.ClientSideName;
        Site.SetPage(UpdatePageHtml(tags));
        ASSERT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::UpdateAvailable) << Printable(c.ClientSideName);
        const TUpdateResult result = Download(updates);
        EXPECT_EQ(result.Outcome, TUpdateOutcome::Error) << Printable(c.ClientSideName) << " " << c.Download;
        EXPECT_TRUE(result.FilePath.isEmpty());
    }
    // The download address was never requested, so every name was refused before the transfer
    // began.
    EXPECT_EQ(Site.FileRequests(), 0);
    // Only the folders made above exist: nothing escaped, and the Updates folder was not even
    // created.
    EXPECT_EQ(Contents(), (QStringList{Text("a"), Text("a/b")}));
}

TEST_F(UpdateCheckerTest, FailedDownloadsLeaveNothingBehind)
{
    const QString updates = Dir.filePath(Text("Updates"));
    TUpdateLimits limits;
    // The file cap is lower than the 5000-byte body the site serves for the big-file case.
    limits.File.MaxBodyBytes = 1000;
    Checker->SetLimits(limits);
    Site.SetFile(Body(5000));
    const struct {
        const char *Name;
        const char *Download;
    } cases[] = {
        {"404", "missing"},
        {"larger than the cap", "files/big.bin"},
        {"refused address", "http://127.0.0.2:1/files/x.bin"},
        {"ftp address", "ftp://127.0.0.1/files/x.bin"},
        {"redirect to a refused address", "away"},
    };
    for (const auto &c : cases) {
        Site.SetPage(UpdatePageHtml(Text("2.0"), Text(c.Download)));
        ASSERT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::UpdateAvailable) << c.Name;
        const TUpdateResult result = Download(updates);
        EXPECT_EQ(result.Outcome, TUpdateOutcome::Error) << c.Name;
        EXPECT_FALSE(result.Error.isEmpty()) << c.Name;
        // A missing folder also lists as empty, so this passes whether or not Download created it,
        // as long as nothing is left inside.
        EXPECT_TRUE(QDir(updates).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << c.Name;
    }
}

TEST_F(UpdateCheckerTest, NothingToDownloadWithoutAnUpdateFound)
{
    const QString updates = Dir.filePath(Text("Updates"));
    Site.SetFile("payload");
    // No check yet.
    EXPECT_EQ(Download(updates).Outcome, TUpdateOutcome::Error);
    // A check that found no newer version, though the page names a file.
    Site.SetPage(UpdatePageHtml(Text("1.7"), Text("files/setup.bin")));
    ASSERT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::NoUpdate);
    EXPECT_EQ(Download(updates).Outcome, TUpdateOutcome::Error);
    // A newer version without a download address.
    Site.SetPage(UpdatePageHtml(Text("2.0")));
    ASSERT_EQ(Check(Site.Url("/product")).Outcome, TUpdateOutcome::UpdateAvailable);
    EXPECT_EQ(Download(updates).Outcome, TUpdateOutcome::Error);
    // None of the three refused downloads asked the site for a file.
    EXPECT_EQ(Site.FileRequests(), 0);
    // A refused download does not even create the updates folder.
    EXPECT_FALSE(QFileInfo::exists(updates));
}

TEST_F(UpdateCheckerTest, OneJobAtATime)
{
    Site.SetPage(UpdatePageHtml(Text("5.0")));
    const std::optional<TUpdateResult> result = Await(&TUpdateChecker::Checked, [&] {
        // The slow page holds its answer until ReleaseSlow, so the calls below happen while the
        // first check is still running.
        Checker->Check(Site.Url("/slow"), Text("1.0"));
        ASSERT_TRUE(Site.WaitForSlowRequest(std::chrono::milliseconds(ResultWaitMilliseconds)));
        EXPECT_TRUE(Checker->IsRunning());
        // Ignored while the first check runs: it names a page that would fail.
        Checker->Check(Site.Url("/missing"), Text("1.0"));
        Checker->Download(Dir.path());
        // Lets the first check finish; its Checked signal then ends the loop in Await.
        Site.ReleaseSlow();
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Outcome, TUpdateOutcome::UpdateAvailable) << result->Error.toStdString();
    EXPECT_EQ(result->NewVersion, Text("5.0"));
    EXPECT_FALSE(Checker->IsRunning());
    EXPECT_EQ(Site.Requests(), 1);
}

TEST_F(UpdateCheckerTest, DestroyingTheCheckerStopsASlowCheck)
{
    Site.SetPage(UpdatePageHtml(Text("5.0")));
    Checker->Check(Site.Url("/slow"), Text("1.0"));
    ASSERT_TRUE(Site.WaitForSlowRequest(std::chrono::milliseconds(ResultWaitMilliseconds)));
    // The destructor returns while the server still holds its answer back: it stopped the
    // fetch instead of waiting for it.
    Checker.reset();
    EXPECT_FALSE(Site.SlowAnswered());
    // Lets the held request finish before the fixture tears the site down.
    Site.ReleaseSlow();
}

// ---- Over https ----

TEST_F(UpdateCheckerTest, CertificatesAreChecked)
{
    TLocalSecureServer secure;
    ASSERT_TRUE(secure.IsValid());
    int requests = 0;
    // Counts requests that reach the handler, to show whether the TLS handshake let any request
    // through.
    secure.Server().Get("/product", [&requests](const httplib::Request &, httplib::Response &response) {
        ++requests;
        response.set_content(UpdatePageHtml(QStringLiteral("2.0")), "text/html");
    });
    // A certificate that no authority of the system vouches for ends the check before any
    // request is sent.
    const TUpdateResult untrusted = Check(secure.Url("/product"));
    EXPECT_EQ(untrusted.Outcome, TUpdateOutcome::Error);
    // No request reached the server, so the certificate check ended the connection first.
    EXPECT_EQ(requests, 0);
    // The same server, once its certificate is trusted.
    Checker->SetCertificateAuthorities(secure.CertificateFile());
    const TUpdateResult trusted = Check(secure.Url("/product"));
    EXPECT_EQ(trusted.Outcome, TUpdateOutcome::UpdateAvailable) << trusted.Error.toStdString();
    EXPECT_EQ(requests, 1);
}

TEST_F(UpdateCheckerTest, AnHttpsPageLeadsOnlyToHttpsAddresses)
{
    TLocalSecureServer secure;
    ASSERT_TRUE(secure.IsValid());
    Checker->SetCertificateAuthorities(secure.CertificateFile());
    const std::string plainPage = Site.Url("/product").toStdString();
    const std::string plainFile = Site.Url("/files/setup.bin").toStdString();
    secure.Server().Get("/to-plain", [plainPage](const httplib::Request &, httplib::Response &response) {
        response.set_redirect(plainPage);
    });
    secure.Server().Get("/redirection-to-plain", [plainPage](const httplib::Request &, httplib::Response &response) {
        quarn::TVersionTags tags;
        tags.Version = QStringLiteral("2.0");
        tags.Redirection = QString::fromStdString(plainPage);
        response.set_content(UpdatePageHtml(tags), "text/html");
    });
    secure.Server().Get("/plain-download", [plainFile](const httplib::Request &, httplib::Response &response) {
        response.set_content(UpdatePageHtml(QStringLiteral("2.0"), QString::fromStdString(plainFile)), "text/html");
    });
    secure.Server().Get("/secure-download", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(UpdatePageHtml(QStringLiteral("2.0"), QStringLiteral("files/setup.bin")), "text/html");
    });
    secure.Server().Get("/files/setup.bin", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("secure payload", "application/octet-stream");
    });
    Site.SetPage(UpdatePageHtml(QStringLiteral("3.0")));
    Site.SetFile("plain payload");

    EXPECT_EQ(Check(secure.Url("/to-plain")).Outcome, TUpdateOutcome::Error);
    EXPECT_EQ(Check(secure.Url("/redirection-to-plain")).Outcome, TUpdateOutcome::Error);
    // Neither a server redirect nor a page redirection from https may reach the plain site.
    EXPECT_EQ(Site.Requests(), 0);

    const QString updates = Dir.filePath(Text("Updates"));
    ASSERT_EQ(Check(secure.Url("/plain-download")).Outcome, TUpdateOutcome::UpdateAvailable);
    EXPECT_EQ(Download(updates).Outcome, TUpdateOutcome::Error);
    // A plain http download named on an https page is refused before any file request.
    EXPECT_EQ(Site.FileRequests(), 0);

    ASSERT_EQ(Check(secure.Url("/secure-download")).Outcome, TUpdateOutcome::UpdateAvailable);
    const TUpdateResult saved = Download(updates);
    EXPECT_EQ(saved.Outcome, TUpdateOutcome::Downloaded) << saved.Error.toStdString();
    // The relative download address resolves against the https page, so the file comes from the
    // secure server.
    EXPECT_EQ(FileContents(saved.FilePath), QByteArray("secure payload"));
}
