// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_VIDEOFORMAT_H
#define PTZ_CAMERA_VIDEOFORMAT_H

// What a camera can stream, as its VideoStreaming descriptors say, and the
// checks a frame passes before anyone gets it. Pure functions over libuvc's
// descriptor records: nothing here talks to a camera.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct uvc_format_desc;

// The pixel formats passed on; a camera's other formats are not offered.
enum class PixelFormat { Yuyv, Mjpeg };

std::string pixelFormatName(PixelFormat format);   // "YUYV", "MJPEG"

// One way the camera can stream: a format, a frame size and a rate.
struct VideoMode {
    PixelFormat format = PixelFormat::Yuyv;
    int width = 0;
    int height = 0;
    int fps = 0;
    bool operator==(const VideoMode &other) const
    {
        return format == other.format && width == other.width && height == other.height && fps == other.fps;
    }
    bool operator!=(const VideoMode &other) const { return !(*this == other); }
};

// Every mode of a camera's format list (uvc_get_format_descs), in the
// descriptors' order, rates highest first within a size. The rates are
// whole frames per second as libuvc matches them when it probes
// (10000000 / interval, in integer division), so every mode listed here is
// one uvc_get_stream_ctrl_format_size finds again.
std::vector<VideoMode> videoModesOf(const uvc_format_desc *formats);

// The whole rates a continuous frame interval range allows (all in 100 ns
// units), highest first, as libuvc accepts them: the interval 10000000 / fps
// must lie in [min, max] and on the step from min.
std::vector<int> continuousRates(std::uint32_t minInterval, std::uint32_t maxInterval, std::uint32_t step);

// Why a frame is not passed on. libuvc drops a payload that carries the
// error bit and still delivers its frame without that payload's bytes, so
// a frame hit by the error bit arrives as a short one (or, for MJPEG,
// usually without its end marker).
enum class FrameFault {
    None,
    Short,           // uncompressed, fewer bytes than the frame size needs
    Long,            // uncompressed, more bytes: two frames ran together
    NoJpegMarkers,   // MJPEG that does not start with SOI and end with EOI
};

FrameFault checkFrame(const VideoMode &mode, const std::uint8_t *data, std::size_t bytes);

// Bytes of one uncompressed frame of the mode; 0 for MJPEG.
std::size_t uncompressedFrameBytes(const VideoMode &mode);

#endif
