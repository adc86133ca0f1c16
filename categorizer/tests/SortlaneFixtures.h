#pragma once

// Small generated pictures for Sortlane's tests.

#include "TestPictures.h"

#include <QString>

#include <ostream>

// Failure messages show texts as text.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

namespace sortlane::testing {

using quarn::testing::GradientPicture;
using quarn::testing::ReadBytes;
using quarn::testing::WriteBytes;
using quarn::testing::WriteJpeg;

} // namespace sortlane::testing
