#pragma once

// Small generated picture folders for the resize job's tests.

#include "TestPictures.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace scalewise::testing {

using quarn::testing::GradientPicture;
using quarn::testing::WriteBytes;
using quarn::testing::WriteJpeg;

// A 1 x 1 red GIF picture; Qt reads GIF files but cannot write them.
inline QByteArray TinyGif()
{
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

} // namespace scalewise::testing
