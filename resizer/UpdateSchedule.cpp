/*
 * Reads and writes the stored day of the last update check, decides whether an automatic check is
 * due, and builds the texts shown for an update check's results. ReadLastCheck tries the fixed
 * yyyy-MM-dd form first and then the locale's short format. WriteLastCheck always writes the fixed
 * form, so a value it wrote reads back through the first branch.
 */
#include "UpdateSchedule.h"

namespace scalewise {

namespace {

// Qt reads a two-digit year as 1900 to 1999; a program's last update check lies in this
// century, so such a date is moved on by this many years.
constexpr int TwoDigitYearShift = 100;
constexpr int TwoDigitYearCentury = 2000;

} // namespace

QDate ReadLastCheck(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QDate stored = QDate::fromString(trimmed, QString::fromLatin1(LastCheckFormat));
    if (stored.isValid())
        return stored;
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const QDate local = locale.toDate(trimmed, shortFormat);
    // Applies only when the short format lacks "yyyy". With "dd/MM/yy", the text "05/03/24" reads
    // as 1924 and becomes 2024, while a four-digit-year format keeps 1999 as it is.
    if (local.isValid() && !shortFormat.contains(QStringLiteral("yyyy")) && local.year() < TwoDigitYearCentury)
        return local.addYears(TwoDigitYearShift);
    return local;
}

QString WriteLastCheck(const QDate &date)
{
    return date.toString(QString::fromLatin1(LastCheckFormat));
}

bool IsUpdateCheckDue(int intervalDays, const QDate &lastCheck, const QDate &today, bool haveProductPage)
{
    if (!haveProductPage || intervalDays < 1)
        return false;
    // A last check dated after today counts as due, so a clock set back cannot put checks off.
    if (!lastCheck.isValid() || lastCheck > today)
        return true;
    // With an interval of 7 and a last check on the 1st, the check is due from the 8th on.
    return lastCheck.addDays(intervalDays) <= today;
}

QString UpdateAvailableText(const QString &newVersion, const QString &currentVersion)
{
    return QStringLiteral("A new version was found: ") + newVersion + QStringLiteral("   |    Your current version is: ")
        + currentVersion;
}

QString DownloadedQuestion(const QString &folder)
{
    return QStringLiteral("Update has been downloaded to \r\n     ") + folder + QStringLiteral("\r\n")
        + QStringLiteral("Don't forget to close this program, before running the update!") + QStringLiteral("\r\n\r\n")
        + QStringLiteral("Do you want to open this folder for you?");
}

} // namespace scalewise
