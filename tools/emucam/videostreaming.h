// SPDX-License-Identifier: MIT
#ifndef PTZ_EMUCAM_VIDEOSTREAMING_H
#define PTZ_EMUCAM_VIDEOSTREAMING_H

// The emulated camera's VideoStreaming interface: the formats it offers,
// probe and commit on endpoint 0, and the frames and bulk payloads it
// sends. Knows nothing of usbfs; the bus paces the frames and hands the
// payloads to the host's transfers.

#include "cameramodel.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace emucam {

enum class VideoFormat { Yuyv, Mjpeg };

struct StreamFrameSpec {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint32_t> intervals;   // 100 ns units, the first is the default
};

struct StreamFormatSpec {
    VideoFormat format = VideoFormat::Mjpeg;
    std::vector<StreamFrameSpec> frames;
};

// The formats of every emulated camera, in descriptor order (format and
// frame indexes count from 1 in this order).
const std::vector<StreamFormatSpec> &streamFormats();

// One payload of a bulk transfer carries at most this many bytes, header
// included; the probe reports it as dwMaxPayloadTransferSize.
constexpr std::uint32_t kMaxPayloadBytes = 128 * 1024;
constexpr std::size_t kPayloadHeaderBytes = 12;

// What probe and commit settle: indexes into streamFormats() from 1.
struct StreamSettings {
    std::uint8_t formatIndex = 1;
    std::uint8_t frameIndex = 1;
    std::uint32_t interval = 0;
    VideoFormat format() const;
    const StreamFrameSpec &frame() const;
    std::uint32_t maxVideoFrameSize() const;
};

// The probe and commit controls (VS interface, selectors 1 and 2).
class StreamingControls {
public:
    StreamingControls();
    Answer handle(const Setup &setup, const Bytes &out, Event &event);
    // A commit since the last call: the settings to stream with.
    std::optional<StreamSettings> takeCommit();

private:
    Bytes block(const StreamSettings &settings, std::uint16_t length) const;
    std::optional<StreamSettings> parse(const Bytes &out) const;

    StreamSettings probe_;
    StreamSettings commit_;
    std::optional<StreamSettings> pendingCommit_;
};

// The pictures the camera sends: a fixed test image per format and size,
// each frame carrying its tag (see emucam.h). Building an MJPEG image the
// first time takes a few milliseconds; later frames only patch the tag.
class FrameSource {
public:
    Bytes frame(const StreamSettings &settings, const FrameTag &tag);

private:
    std::map<std::pair<int, std::pair<int, int>>, Bytes> images_;
};

// The bulk payloads of one frame, each at most kMaxPayloadBytes with its
// 12-byte header (EOH, FID, EOF on the last, PTS and SCR).
std::vector<Bytes> bulkPayloads(const Bytes &frame, bool fid, std::uint32_t pts);

std::string describe(const StreamSettings &settings);   // "MJPEG 1280x720 30 fps"

} // namespace emucam

#endif
