#pragma once

#include "FileStamp.h"

#include <QImage>
#include <QString>

#include <future>
#include <optional>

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

// Decodes one picture ahead on a worker thread, so that decoding the next picture of a batch
// overlaps with resizing the current one. The result is the same as decoding in place: a file
// that appeared, vanished or changed since the early read is decoded again.
class TPicturePrefetch {
public:
    TPicturePrefetch() = default;
    TPicturePrefetch(const TPicturePrefetch &) = delete;
    TPicturePrefetch &operator=(const TPicturePrefetch &) = delete;
    ~TPicturePrefetch();

    void Start(const QString &path);
    // Waits until the picture started ahead has been decoded.
    void Wait();
    // The picture at `path`: the one decoded ahead when it is that one, otherwise decoded now.
    TDecodedPicture Take(const QString &path);

private:
    QString FPath;
    std::optional<quarn::TFileStamp> FStamp; // the file as it was when the early read began
    std::future<TDecodedPicture> FPending;
};

} // namespace scalewise
