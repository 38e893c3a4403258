// SPDX-License-Identifier: MIT
#include "videooffer.h"

#include <cctype>
#include <cstdio>

namespace {

// Translates between the camera's modes and the formats offered to consumers. offersFor groups the
// modes into one offer per format and size; choiceFor goes the other way and finds the camera mode
// behind a consumer's pick, with a flag when its MJPEG has to be decoded to NV12. The other
// functions pick the preview's mode, size the buffers and name the node. Nothing is kept between
// calls.
OfferedFormat passedThrough(PixelFormat format)
{
    return format == PixelFormat::Mjpeg ? OfferedFormat::Mjpeg : OfferedFormat::Yuy2;
}

// Adds the mode's rate to the offer of its size, making the offer when it
// is the first mode of that size.
void addTo(std::vector<VideoOffer> &offers, OfferedFormat format, const VideoMode &mode)
{
    for (VideoOffer &offer : offers) {
        if (offer.format == format && offer.width == mode.width && offer.height == mode.height) {
            // Rates keep the order of the modes, and the first one becomes the default that the
            // publisher offers.
            offer.rates.push_back(mode.fps);
            return;
        }
    }
    offers.push_back({format, mode.width, mode.height, {mode.fps}});
}

} // namespace

std::vector<VideoOffer> offersFor(const std::vector<VideoMode> &modes)
{
    std::vector<VideoOffer> offers;
    for (OfferedFormat wanted : {OfferedFormat::Yuy2, OfferedFormat::Mjpeg, OfferedFormat::Nv12})
        for (const VideoMode &mode : modes) {
            const OfferedFormat own = passedThrough(mode.format);
            const bool decoded = wanted == OfferedFormat::Nv12 && own == OfferedFormat::Mjpeg;
            if (own == wanted || decoded)
                addTo(offers, wanted, mode);
        }
    return offers;
}

std::optional<CameraChoice> choiceFor(OfferedFormat format, int width, int height, int fps,
                                      const std::vector<VideoMode> &modes)
{
    const PixelFormat needed = format == OfferedFormat::Yuy2 ? PixelFormat::Yuyv : PixelFormat::Mjpeg;
    std::optional<CameraChoice> best;
    for (const VideoMode &mode : modes) {
        if (mode.format != needed || mode.width != width || mode.height != height)
            continue;
        // With a rate given, only an equal one will do; with 0 the highest wins, as best is
        // replaced by each faster mode.
        if (fps > 0 ? mode.fps == fps : (!best || mode.fps > best->mode.fps))
            best = CameraChoice{mode, format == OfferedFormat::Nv12};
        if (fps > 0 && best)
            break;
    }
    return best;
}

VideoMode previewModeFor(const std::vector<VideoMode> &modes)
{
    // True when a is strictly better than b, so that of equal modes the first listed stays.
    const auto better = [](const VideoMode &a, const VideoMode &b) {
        if (a.format != b.format)
            return a.format == PixelFormat::Mjpeg;
        const long areaA = static_cast<long>(a.width) * a.height, areaB = static_cast<long>(b.width) * b.height;
        if (areaA != areaB)
            return areaA < areaB;
        return a.fps > b.fps;
    };
    VideoMode best = modes.front();
    for (const VideoMode &mode : modes)
        if (better(mode, best))
            best = mode;
    return best;
}

std::size_t offeredFrameBytes(OfferedFormat format, int width, int height)
{
    // 1280x720 has 921600 pixels: 1382400 bytes as NV12, 1843200 as YUY2 or MJPEG.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // An MJPEG frame is no larger than the same frame uncompressed at 4:2:2.
    return format == OfferedFormat::Nv12 ? pixels * 3 / 2 : pixels * 2;
}

std::string nodeNameFor(const CameraIdentity &identity)
{
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x-%04x", identity.vendor_id, identity.product_id);
    std::string name = std::string("ptz-panel.camera-") + ids;
    if (!identity.serial.empty()) {
        name += '-';
        // Taken as unsigned char, because isalnum is undefined for negative values other than EOF.
        // A serial "A1 /7" becomes "A1__7".
        for (unsigned char c : identity.serial)
            name += std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(c) : '_';
    }
    return name;
}
