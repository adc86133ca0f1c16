#pragma once

// Turning any picture into 24-bit pixels. A 24-bit picture has no transparency, so a picture
// that has some (PNG, GIF and ICO with alpha) is laid on white first, as viewers and printers
// show it; dropping the alpha instead would show the colours hidden under transparent pixels.

#include <QImage>

namespace quarn {

// `image` as Format_BGR888: the same pixels as QImage::convertToFormat for a picture without an
// alpha channel; with one, each pixel blended over white (a premultiplied colour c with alpha a
// becomes c + 255 - a per channel). A null image when `image` is null or memory runs out.
QImage ToOpaqueBgr888(const QImage &image);

} // namespace quarn
