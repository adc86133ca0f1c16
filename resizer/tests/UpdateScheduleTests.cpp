/*
 * Tests the update-check rules: when an automatic check is due, how the last check date is read
 * and written in settings, and the exact status and question texts. Each table-driven test runs
 * every case, even after a failure, and reports it by name. Everything is measured against one
 * fixed day, so the results never depend on the clock.
 */
#include "UpdateSchedule.h"

#include <gtest/gtest.h>

using namespace scalewise;

namespace {

// Every date in the cases is built relative to this day. For example, Today.addDays(-3) is
// 2024-05-07.
const QDate Today(2024, 5, 10);

} // namespace

// The cases pin the rule: a check is due once at least Interval days have passed. Interval 3 with
// a check on 05-07 is due, and one on 05-08 is not. A null or future last check counts as due. An
// interval of zero or less never is.
TEST(UpdateSchedule, WhenAnAutomaticCheckIsDue)
{
    const struct {
        const char *Name;
        int Interval;
        QDate LastCheck;
        // False makes every case not due, whatever the interval or date.
        bool HaveProductPage;
        bool Due;
    } cases[] = {
        {"interval 3, checked 3 days ago", 3, Today.addDays(-3), true, true},
        {"interval 3, checked 2 days ago", 3, Today.addDays(-2), true, false},
        {"interval 3, checked 4 days ago", 3, Today.addDays(-4), true, true},
        {"interval 1, checked yesterday", 1, Today.addDays(-1), true, true},
        {"interval 1, checked today", 1, Today, true, false},
        {"interval 365, a year ago", 365, Today.addDays(-365), true, true},
        {"interval 365, a day short of it", 365, Today.addDays(-364), true, false},
        {"never checked", 4, QDate(), true, true},
        {"last check in the future", 4, Today.addDays(1), true, true},
        {"last check years ahead", 4, QDate(2099, 1, 1), true, true},
        {"interval 0", 0, Today.addDays(-1000), true, false},
        {"interval 0, never checked", 0, QDate(), true, false},
        {"negative interval", -1, QDate(), true, false},
        {"no product page, never checked", 4, QDate(), false, false},
        {"no product page, long ago", 4, Today.addDays(-1000), false, false},
        {"no product page, in the future", 4, Today.addDays(1), false, false},
    };
    // The streamed Name labels the failing case in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(IsUpdateCheckDue(c.Interval, c.LastCheck, Today, c.HaveProductPage), c.Due) << c.Name;
}

// ISO year-month-day is tried first, after trimming surrounding whitespace, and the locale's short
// form second. Text that is empty, garbled, names a nonexistent day or uses another locale's form
// gives a null QDate.
TEST(UpdateSchedule, LastCheckIsReadInTheStoredFormThenTheLocalShortForm)
{
    const QLocale unitedStates(QLocale::English, QLocale::UnitedStates);   // M/d/yy
    const QLocale germany(QLocale::German, QLocale::Germany);             // dd.MM.yy
    const QLocale unitedKingdom(QLocale::English, QLocale::UnitedKingdom); // dd/MM/yyyy
    const struct {
        const char *Text;
        QLocale Locale;
        QDate Date;
    } cases[] = {
        {"2024-03-05", unitedStates, QDate(2024, 3, 5)},
        {"2024-03-05", germany, QDate(2024, 3, 5)},
        {"  2024-03-05 \r\n", germany, QDate(2024, 3, 5)},
        {"1999-12-31", unitedStates, QDate(1999, 12, 31)},
        // The locale's short form, as older settings files hold it; two-digit years are this
        // century's.
        {"3/5/24", unitedStates, QDate(2024, 3, 5)},
        {"05.03.24", germany, QDate(2024, 3, 5)},
        {"05/03/2024", unitedKingdom, QDate(2024, 3, 5)},
        // Garbage, and dates that do not exist.
        {"", unitedStates, QDate()},
        {"   ", unitedStates, QDate()},
        {"yesterday", unitedStates, QDate()},
        {"2024-13-01", unitedStates, QDate()},
        {"2023-02-29", germany, QDate()},
        {"05.03.24", unitedStates, QDate()},
        {"3/5/24", germany, QDate()},
    };
    // The message shows the text in quotes and the locale's name, since the same text parses
    // differently per locale.
    for (const auto &c : cases)
        EXPECT_EQ(ReadLastCheck(QString::fromLatin1(c.Text), c.Locale), c.Date)
            << '"' << c.Text << "\" in " << c.Locale.name().toStdString();
}

TEST(UpdateSchedule, LastCheckIsWrittenAsYearMonthDay)
{
    EXPECT_EQ(WriteLastCheck(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(WriteLastCheck(QDate(2031, 12, 31)), QStringLiteral("2031-12-31"));
    // A null date is written as an empty string.
    EXPECT_TRUE(WriteLastCheck(QDate()).isEmpty());
    // What is written is read back as the same day in any locale.
    for (const QDate date : {QDate(2024, 2, 29), QDate(2000, 1, 1), Today})
        for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::Japanese, QLocale::Japan)})
            EXPECT_EQ(ReadLastCheck(WriteLastCheck(date), locale), date) << date.toString(Qt::ISODate).toStdString();
}

// The texts are compared exactly, including the three and four spaces around the bar and the
// "\r\n" line breaks.
TEST(UpdateSchedule, StatusTextsAndTheQuestionAfterADownload)
{
    EXPECT_EQ(UpdateAvailableText(QStringLiteral("1.8.0.0"), QStringLiteral("1.7.0.0")),
              QStringLiteral("A new version was found: 1.8.0.0   |    Your current version is: 1.7.0.0"));
    // These constants are UTF-16 strings, converted before comparing.
    EXPECT_EQ(QString::fromUtf16(CheckingText), QStringLiteral("Checking for updates..."));
    EXPECT_EQ(QString::fromUtf16(NoUpdateText), QStringLiteral("Updating: no updates available at this time."));
    EXPECT_EQ(QString::fromUtf16(UpdateErrorText),
              QStringLiteral("Updating: error contacting the web site. Please manually check for updates."));
    // The folder path is placed on its own line, indented five spaces, between two "\r\n".
    EXPECT_EQ(DownloadedQuestion(QStringLiteral("/home/ana/.config/Scalewise/Updates/")),
              QStringLiteral("Update has been downloaded to \r\n     /home/ana/.config/Scalewise/Updates/\r\n"
                             "Don't forget to close this program, before running the update!\r\n\r\n"
                             "Do you want to open this folder for you?"));
}
