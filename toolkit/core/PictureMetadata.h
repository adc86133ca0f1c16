#pragma once

// Carrying a picture's metadata over to a resized JPEG copy: the EXIF data (camera, date,
// orientation and the rest, with the pixel size brought to the copy's) and the ICC colour profile.
// Viewers turn a picture upright by its EXIF orientation and show its colours through its
// profile, so a copy without them comes out on its side or in wrong colours.

#include <QByteArray>
#include <QString>

namespace quarn {

struct TMetadataResult {
    QByteArray Data;   // the JPEG with the metadata added; the input unchanged when there is none
    QString ErrorText; // why the metadata could not be read or written; Data is then empty
};

// Reads the EXIF data and the ICC profile of the picture file at `sourcePath` (JPEG APP1/APP2,
// PNG eXIf/iCCP, and whatever else the metadata library reads) and writes them into `jpeg`, a
// complete JPEG file of `width` × `height` pixels. XMP and IPTC data are not copied. The
// orientation tag is kept as it is (the pixels are not turned); the EXIF pixel size
// (PixelXDimension/PixelYDimension, added when missing) and ImageWidth/ImageLength (when present)
// become `width` and `height`. A source without EXIF data and profile, or of a kind the library
// reads no metadata from, gives `jpeg` back unchanged. A damaged or unreadable source, or `jpeg`
// not being a JPEG, gives an error text. Safe to call from several threads at once.
TMetadataResult AddSourceMetadata(const QString &sourcePath, const QByteArray &jpeg, int width,
                                  int height);

} // namespace quarn
