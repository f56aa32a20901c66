#pragma once

#include "platform/Text.h"

#include <QString>

namespace Zandole::Helpers {

// The artist-image cache: one picture file per artist in the local folder, named
// after the artist with ".png", holding the bytes as served.
class ArtistImageCache {
public:
    // The cache file of `artist` in `folder`; absent when the artist text cannot be a
    // file name of its own there (empty, "." or "..", or holding '/' or NUL), so that
    // no artist text reaches outside the folder or names another file.
    static platform::OptionalText FileFor(const QString& folder, const QString& artist);

    // Copies the shipped "default.png" into `folder`, replacing an existing copy.
    static bool CopyDefaultImage(const QString& folder);

    // The shipped default image.
    static QString DefaultImageResource();
};

} // namespace Zandole::Helpers
