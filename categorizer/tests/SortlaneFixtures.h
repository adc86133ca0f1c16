#pragma once

// Small generated pictures for Sortlane's tests.

#include "TestPictures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <ostream>

// Failure messages show texts as text.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

namespace sortlane::testing {

using quarn::testing::GradientPicture;
using quarn::testing::ReadBytes;
using quarn::testing::Sha256Of;
using quarn::testing::WriteBytes;
using quarn::testing::WriteJpeg;

// The keys of `section` in a settings file's text, in the order the text holds them.
inline QStringList SectionKeys(const QString &text, const QString &section)
{
    QStringList keys;
    bool inside = false;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'['))
            inside = trimmed == u'[' + section + u']';
        else if (inside && trimmed.contains(u'='))
            keys << trimmed.section(u'=', 0, 0);
    }
    return keys;
}

// Processes window events until `done` holds, for at most ten seconds; returns whether it held.
template <typename Condition> bool RunEventsUntil(Condition done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

} // namespace sortlane::testing
