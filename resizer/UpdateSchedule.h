#pragma once

// When Scalewise checks for updates on its own, how the day of the last check is stored, and
// the texts the window shows for the update check's results.

#include <QDate>
#include <QLocale>
#include <QString>

namespace scalewise {

inline constexpr char LastCheckFormat[] = "yyyy-MM-dd";

// LastCheck as stored: yyyy-MM-dd first, then the locale's short date format; an invalid date
// when neither reads it. A short format with a two-digit year reads it as 2000 to 2099.
QDate ReadLastCheck(const QString &text, const QLocale &locale = QLocale::system());
QString WriteLastCheck(const QDate &date); // yyyy-MM-dd

// Whether an automatic check is due: never without a product page address or with an interval
// below 1; otherwise when there is no last check, when the last check lies in the future (the
// clock was set back, or the date was misread), or when LastCheck + interval days is not later
// than today.
bool IsUpdateCheckDue(int intervalDays, const QDate &lastCheck, const QDate &today, bool haveProductPage);

// "A new version was found: " + new + "   |    Your current version is: " + current
QString UpdateAvailableText(const QString &newVersion, const QString &currentVersion);
inline constexpr char16_t CheckingText[] = u"Checking for updates...";
inline constexpr char16_t NoUpdateText[] = u"Updating: no updates available at this time.";
inline constexpr char16_t UpdateErrorText[] =
    u"Updating: error contacting the web site. Please manually check for updates.";

// The question asked after a download: where the file is, a reminder to close the program
// first, and whether to open the folder.
QString DownloadedQuestion(const QString &folder);

} // namespace scalewise
