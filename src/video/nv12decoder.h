// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_NV12DECODER_H
#define PTZ_VIDEO_NV12DECODER_H

// MJPEG frames decoded to NV12 (a full-size Y plane, then U and V
// interleaved at half width and half height) with libjpeg-turbo, whatever
// chroma subsampling the camera's JPEG uses.

#include <cstddef>
#include <cstdint>
#include <vector>

class Nv12Decoder {
public:
    Nv12Decoder();
    ~Nv12Decoder();
    Nv12Decoder(const Nv12Decoder &) = delete;
    Nv12Decoder &operator=(const Nv12Decoder &) = delete;

    // Decodes one frame into out, which holds width * height * 3 / 2 bytes.
    // False, with out untouched, when the frame does not decode or is not
    // of that size (width and height even).
    bool decode(const std::uint8_t *jpeg, std::size_t bytes, int width, int height, std::uint8_t *out);

private:
    void *handle_ = nullptr;
    std::vector<std::uint8_t> planes_[3];
};

#endif
