#pragma once

// JPEG 2000 pictures decoded with OpenJPEG: JP2 files and raw codestreams (J2K), told apart by
// their first bytes, never by the file name.

#include "PictureDecoding.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

namespace quarn {

// Raised by TJpeg2000Bitmap; what() is the message for the user.
class EJpeg2000Error : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

// A JPEG 2000 picture. Loading fills Bitmap() by the component count:
//  - 3 components: Format_BGR888, components 0, 1, 2 as red, green, blue;
//  - 4 components: Format_ARGB32 (not premultiplied), the fourth component as alpha;
//  - any other count: Format_Indexed8 with a 256-entry grey palette, from the first component.
// Every sample becomes 8 bits: signed components are moved up by 2^(p-1), precision 8 is kept,
// any other precision p is scaled by 255 / (2^p - 1) in integer arithmetic. A subsampled
// component is repeated over its subsampling block. Colours marked sYCC (3 or 4 components) are
// converted to RGB. The bitmap covers the image area of the reference grid.
class TJpeg2000Bitmap {
public:
    TJpeg2000Bitmap() = default;

    // Decode from memory or from a file (read whole into memory first, so the file is opened
    // once). Failures raise EJpeg2000Error: "Unknown JPEG 2000 file type" when the first 8 bytes
    // are neither the JP2 signature box nor the start of a codestream, "JPEG 2000 image decoding
    // failed" when OpenJPEG gives no image, and the limit's text for a picture too large for
    // memory. After a failure the bitmap keeps its previous picture.
    void LoadFromData(QByteArrayView data);
    void LoadFromFile(const QString &path);

    const QImage &Bitmap() const { return FBitmap; }
    QImage TakeBitmap();

    // The errors and warnings OpenJPEG reported during the last load, for diagnostics; they are
    // not shown to the user.
    const QStringList &DecoderMessages() const { return FDecoderMessages; }

    // How the picture would be written: quality 1 ... 100 and whether losslessly. The toolkit
    // only reads JPEG 2000, so these keep their values for a writer.
    int SaveQuality() const { return FSaveQuality; }
    void SetSaveQuality(int quality) { FSaveQuality = quality; }
    bool LosslessSave() const { return FLosslessSave; }
    void SetLosslessSave(bool lossless) { FLosslessSave = lossless; }

private:
    QImage FBitmap;
    QStringList FDecoderMessages;
    int FSaveQuality = 80;
    bool FLosslessSave = false;
};

// The container that the first bytes announce.
enum class TJpeg2000Container { Unknown, Jp2, Codestream };
TJpeg2000Container Jpeg2000ContainerOf(QByteArrayView data);

} // namespace quarn
