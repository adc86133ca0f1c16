#pragma once

// The names of saved pictures: the name a picture of a result page is saved under, the name a
// click-save gives the picture on show, and the fitting of a name to what the file system
// allows. Nothing here touches the network or needs a window.

#include "PhotoSearch.h"

#include <QString>

namespace pixhaul {

inline constexpr QChar FileNameReplacement = u'_';

// The text after the last "/" of `url`; the whole address when it has none.
QString ExtractUrlFileName(const QString &url);

// `url` without its query ("?" on) and fragment ("#" on).
QString UrlWithoutQuery(const QString &url);

// A name made from remote text, cleaned for the file system: the characters no file name may
// hold and every control character become "_", and so do dots at its start, which would hide
// the file from the user's file manager.
QString CleanRemoteFileName(const QString &name);

// The name of a result page's photo: title, blank, id and ".jpg", cleaned.
QString PictureFileName(const TPhotoDetail &detail);

// The click-save name of a picture address: the address's file name (query and fragment left
// out) up to its first "_", blank or control character, followed by that file name's extension
// (from its last "." on), cleaned. Empty when nothing is left of it.
QString ClickSaveFileName(const QString &url);

// The longest name in bytes a file in `folder` may have (NAME_MAX of its file system).
int MaxFileNameBytes(const QString &folder);
// The longest path in bytes the system accepts.
int MaxPathBytes();

// `folder` (with trail) + the photo's file name, with the title cut at a character boundary
// so the name fits in `maxNameBytes` and the whole path in `maxPathBytes` (UTF-8 bytes, as the
// file system counts them). Empty when even an empty title would not fit.
QString FittedPicturePath(const QString &folder, const TPhotoDetail &detail, int maxNameBytes,
                          int maxPathBytes);

} // namespace pixhaul
