#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <optional>

namespace scalewise {

// The kinds of picture Scalewise lists, in the order of its file-type list.
enum class PictureType { Jpeg, Bitmap, Png, Gif };

struct TPictureExtension {
    const char *Extension; // lower case, without the point
    PictureType Type;
    // The pattern's place in the file mask of its own type (the masks list the JPEG
    // extensions in another order than the mask of all pictures does).
    int PlaceInTypeMask;
    // Whether Scalewise decodes it; a listed picture that is not decoded is logged as one
    // that cannot be opened.
    bool Decoded;
};

// Every extension Scalewise lists, in the order of the mask of all pictures.
inline constexpr std::array<TPictureExtension, 6> PictureExtensions = {{
    {"jp", PictureType::Jpeg, 2, false},
    {"jpeg", PictureType::Jpeg, 0, true},
    {"jpg", PictureType::Jpeg, 1, true},
    {"gif", PictureType::Gif, 0, true},
    {"bmp", PictureType::Bitmap, 0, true},
    {"png", PictureType::Png, 0, true},
}};

// The file mask of every listed picture ("*.jp;*.jpeg;*.jpg;*.gif;*.bmp;*.png"), or of one
// type ("*.jpeg;*.jpg;*.jp" for JPEG), patterns separated by ";".
QString PictureMask(std::optional<PictureType> type = std::nullopt);

struct TDecodedPicture {
    QImage Image;        // null when the picture could not be decoded
    QString ErrorText;   // why, for diagnostics; empty on success
    QString WarningText; // a picture that decoded with a flaw, such as data ending early
};

// Decodes the picture at `path` by its extension, compared without regard to case: .jpg and
// .jpeg as JPEG, .bmp as BMP, .gif as GIF (first frame), .png as PNG. Any other extension, and
// content that the chosen decoder cannot read, is a failure. A JPEG whose data ends early is
// decoded as far as it goes (the rest grey, as picture viewers show it), with the decoder's
// warning in WarningText.
TDecodedPicture DecodePictureByExtension(const QString &path);

// Whether the extension of `path` is one that DecodePictureByExtension handles.
bool HasDecodableExtension(const QString &path);

} // namespace scalewise
