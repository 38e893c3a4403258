// SPDX-License-Identifier: MIT
#include "nv12decoder.h"

#include <turbojpeg.h>

#include <cstring>

namespace {
// Decodes a JPEG into libjpeg-turbo's separate Y, U and V planes, then repacks them as NV12. The
// planes are members, so their memory is kept from frame to frame, and one decoder object must not
// be used by two threads at once. The caller's buffer is written after the whole decode has
// succeeded: the Y rows first, then the interleaved chroma, which is a flat 128 for a grey JPEG.
constexpr std::uint8_t kNeutralChroma = 128;
}

Nv12Decoder::Nv12Decoder() : handle_(tjInitDecompress()) {}

Nv12Decoder::~Nv12Decoder()
{
    if (handle_)
        tjDestroy(handle_);
}

bool Nv12Decoder::decode(const std::uint8_t *jpeg, std::size_t bytes, int width, int height, std::uint8_t *out)
{
    // Odd sizes are refused because NV12 holds one U and V pair for each 2x2 block of pixels.
    if (!handle_ || !jpeg || bytes == 0 || width <= 0 || height <= 0 || width % 2 || height % 2)
        return false;
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle_, jpeg, static_cast<unsigned long>(bytes), &w, &h, &subsampling, &colorspace) != 0
        || w != width || h != height)
        return false;
    const int planeCount = subsampling == TJSAMP_GRAY ? 1 : 3;
    unsigned char *planes[3] = {};
    int strides[3] = {};
    for (int c = 0; c < planeCount; ++c) {
        strides[c] = tjPlaneWidth(c, w, subsampling);
        planes_[c].resize(static_cast<std::size_t>(strides[c]) * tjPlaneHeight(c, h, subsampling));
        planes[c] = planes_[c].data();
    }
    if (tjDecompressToYUVPlanes(handle_, jpeg, static_cast<unsigned long>(bytes), planes, w, strides, h, 0) != 0)
        return false;

    // Copied row by row, as a plane's rows can be longer than the picture: tjPlaneWidth pads them
    // to suit the subsampling.
    for (int y = 0; y < h; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * w, planes[0] + static_cast<std::size_t>(y) * strides[0],
                    static_cast<std::size_t>(w));
    std::uint8_t *uv = out + static_cast<std::size_t>(w) * h;
    const int halfWidth = w / 2, halfHeight = h / 2;
    if (planeCount == 1) {
        std::memset(uv, kNeutralChroma, static_cast<std::size_t>(w) * halfHeight);
        return true;
    }
    // Nearest chroma sample of the source plane for each NV12 sample: one
    // row of two for 4:2:2, every sample for 4:2:0, one of four for 4:4:4.
    const int chromaWidth = strides[1];
    const int chromaHeight = tjPlaneHeight(1, h, subsampling);
    for (int y = 0; y < halfHeight; ++y) {
        // For 1280x720 at 4:2:2 the chroma planes are 640x720, so row y reads 2y and column x
        // reads x; at 4:4:4 both double.
        const int sy = y * chromaHeight / halfHeight;
        const std::uint8_t *u = planes[1] + static_cast<std::size_t>(sy) * strides[1];
        const std::uint8_t *v = planes[2] + static_cast<std::size_t>(sy) * strides[2];
        std::uint8_t *row = uv + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < halfWidth; ++x) {
            const int sx = x * chromaWidth / halfWidth;
            row[2 * x] = u[sx];
            row[2 * x + 1] = v[sx];
        }
    }
    return true;
}
