// SPDX-License-Identifier: MIT
#include "videoformat.h"

#include <libuvc/libuvc.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace {

constexpr std::uint32_t kIntervalsPerSecond = 10000000;   // intervals are in 100 ns units
// No camera of ours goes faster; bounds the search of a continuous range.
constexpr int kHighestRate = 240;

// The uncompressed format GUID of YUYV ("YUY2" and the standard tail).
constexpr std::uint8_t kYuy2Guid[16] = {'Y', 'U', 'Y', '2', 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

std::optional<PixelFormat> pixelFormatOf(const uvc_format_desc_t &format)
{
    switch (format.bDescriptorSubtype) {
    case UVC_VS_FORMAT_MJPEG:
        return PixelFormat::Mjpeg;
    case UVC_VS_FORMAT_UNCOMPRESSED:
        if (std::memcmp(format.guidFormat, kYuy2Guid, sizeof kYuy2Guid) == 0)
            return PixelFormat::Yuyv;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::vector<int> discreteRates(const std::uint32_t *intervals)
{
    std::vector<int> rates;
    for (const std::uint32_t *interval = intervals; *interval; ++interval) {
        const int fps = static_cast<int>(kIntervalsPerSecond / *interval);
        // A rate below one frame a second cannot be asked for by a whole fps,
        // and two intervals that divide to the same rate are one mode.
        if (fps > 0 && std::find(rates.begin(), rates.end(), fps) == rates.end())
            rates.push_back(fps);
    }
    // Highest first, whatever order the descriptor lists them in.
    std::sort(rates.begin(), rates.end(), std::greater<int>());
    return rates;
}

bool isSoi(const std::uint8_t *p) { return p[0] == 0xFF && p[1] == 0xD8; }
bool isEoi(const std::uint8_t *p) { return p[0] == 0xFF && p[1] == 0xD9; }

// Some cameras pad an MJPEG frame with zeros after its end marker.
bool endsWithEoi(const std::uint8_t *data, std::size_t bytes)
{
    while (bytes > 2 && data[bytes - 1] == 0x00)
        --bytes;
    return bytes >= 2 && isEoi(data + bytes - 2);
}

} // namespace

std::string pixelFormatName(PixelFormat format)
{
    return format == PixelFormat::Mjpeg ? "MJPEG" : "YUYV";
}

std::vector<int> continuousRates(std::uint32_t minInterval, std::uint32_t maxInterval, std::uint32_t step)
{
    std::vector<int> rates;
    for (int fps = kHighestRate; fps >= 1; --fps) {
        const std::uint32_t interval = kIntervalsPerSecond / static_cast<std::uint32_t>(fps);
        if (interval < minInterval || interval > maxInterval)
            continue;
        const std::uint32_t offset = interval - minInterval;
        // libuvc divides by the step whenever the offset is not 0; a step of
        // 0 therefore allows the minimum interval alone.
        if (offset != 0 && (step == 0 || offset % step != 0))
            continue;
        rates.push_back(fps);
    }
    return rates;
}

std::vector<VideoMode> videoModesOf(const uvc_format_desc *formats)
{
    std::vector<VideoMode> modes;
    for (const uvc_format_desc_t *format = formats; format; format = format->next) {
        const std::optional<PixelFormat> pixels = pixelFormatOf(*format);
        if (!pixels)
            continue;
        for (const uvc_frame_desc_t *frame = format->frame_descs; frame; frame = frame->next) {
            const std::vector<int> rates = frame->intervals
                ? discreteRates(frame->intervals)
                : continuousRates(frame->dwMinFrameInterval, frame->dwMaxFrameInterval,
                                  frame->dwFrameIntervalStep);
            for (int fps : rates)
                modes.push_back({*pixels, frame->wWidth, frame->wHeight, fps});
        }
    }
    return modes;
}

std::size_t uncompressedFrameBytes(const VideoMode &mode)
{
    if (mode.format != PixelFormat::Yuyv || mode.width <= 0 || mode.height <= 0)
        return 0;
    return static_cast<std::size_t>(mode.width) * static_cast<std::size_t>(mode.height) * 2;
}

FrameFault checkFrame(const VideoMode &mode, const std::uint8_t *data, std::size_t bytes)
{
    if (mode.format == PixelFormat::Mjpeg) {
        if (!data || bytes < 4 || !isSoi(data) || !endsWithEoi(data, bytes))
            return FrameFault::NoJpegMarkers;
        return FrameFault::None;
    }
    const std::size_t expected = uncompressedFrameBytes(mode);
    if (!data || bytes < expected)
        return FrameFault::Short;
    if (bytes > expected)
        return FrameFault::Long;
    return FrameFault::None;
}
