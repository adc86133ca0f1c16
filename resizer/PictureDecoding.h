#pragma once

#include <QImage>
#include <QString>

namespace scalewise {

struct TDecodedPicture {
    QImage Image;      // null when the picture could not be decoded
    QString ErrorText; // why, for diagnostics; empty on success
};

// Decodes the picture at `path` by its extension, compared without regard to case: .jpg and
// .jpeg as JPEG, .bmp as BMP, .gif as GIF (first frame), .png as PNG. Any other extension, and
// content that the chosen decoder cannot read, is a failure.
TDecodedPicture DecodePictureByExtension(const QString &path);

// Whether the extension of `path` is one that DecodePictureByExtension handles.
bool HasDecodableExtension(const QString &path);

} // namespace scalewise
