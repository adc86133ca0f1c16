#pragma once

// Owners of OpenJPEG's three separately freed handles: the codec, the stream and the image.

#include <openjpeg.h>

#include <memory>

namespace quarn {

struct TOpjCodecDeleter {
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct TOpjStreamDeleter {
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct TOpjImageDeleter {
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};

using TOpjCodecPointer = std::unique_ptr<opj_codec_t, TOpjCodecDeleter>;
using TOpjStreamPointer = std::unique_ptr<opj_stream_t, TOpjStreamDeleter>;
using TOpjImagePointer = std::unique_ptr<opj_image_t, TOpjImageDeleter>;

} // namespace quarn
