// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_VIDEOSTREAM_H
#define PTZ_CAMERA_VIDEOSTREAM_H

// The video of an open camera through libuvc: its modes, starting and
// stopping the stream, and each checked frame handed to a sink.

#include "videoformat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct uvc_device_handle;

// One frame as the camera sent it, checked. The bytes belong to libuvc and
// are valid only during FrameSink::frameArrived.
struct VideoFrame {
    VideoMode mode;
    const std::uint8_t *data = nullptr;
    std::size_t bytes = 0;
    std::uint32_t sequence = 0;        // libuvc's frame count, grows by 1 per frame it delivers
    std::int64_t arrivalNs = 0;        // CLOCK_MONOTONIC when libuvc handed the frame over
};

// Where the frames go. frameArrived runs on libuvc's streaming thread, one
// frame at a time; it should copy what it needs and return, as libuvc skips
// the frames that complete while it runs.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void frameArrived(const VideoFrame &frame) = 0;
};

// Frames seen since the stream object was made, by outcome.
struct FrameCounts {
    std::uint64_t passed = 0;
    std::uint64_t shortFrames = 0;
    std::uint64_t longFrames = 0;
    std::uint64_t badJpeg = 0;
    std::uint64_t dropped() const { return shortFrames + longFrames + badJpeg; }
    FrameCounts &operator+=(const FrameCounts &other)
    {
        passed += other.passed;
        shortFrames += other.shortFrames;
        longFrames += other.longFrames;
        badJpeg += other.badJpeg;
        return *this;
    }
};

// The stream of one open camera handle. It does not own the handle: the
// stream must be stopped before the handle is closed (uvc_close would stop
// it as well, but the sink could be gone by then). Start and stop are
// called from one thread at a time; control requests on the same handle may
// go on from any thread meanwhile, libusb keeps them apart from the video's
// transfers.
class VideoStream {
public:
    explicit VideoStream(uvc_device_handle *devh);
    // Stops the stream, as stop() does.
    ~VideoStream();

    VideoStream(const VideoStream &) = delete;
    VideoStream &operator=(const VideoStream &) = delete;

    // The modes the camera's descriptors offer (see videoModesOf).
    std::vector<VideoMode> modes() const;

    // Probes and commits the mode with the camera and starts streaming into
    // the sink; a stream already running is stopped first. Returns libuvc's
    // status: 0 on success, negative when the camera did not take the mode
    // or could not start (then nothing streams).
    int start(const VideoMode &mode, FrameSink *sink);

    // Stops streaming; no frame reaches the sink once it returns. A camera
    // that was unplugged is not touched (libusb 1.0.26 aborts the process
    // when a removed device's interface is set back): its stream is let go
    // as it stands, and the handle with it, as USBDevice does.
    void stop();

    // Lets the stream go without a word to the camera, for a camera that may
    // not answer any more: no frame reaches the sink once it returns, and
    // libuvc's stream is left as it stands until the handle is closed.
    void abandon();

    bool isStreaming() const;
    VideoMode mode() const { return mode_; }    // of the last start
    FrameCounts counts() const;

    class Relay;

private:
    uvc_device_handle *devh_ = nullptr;
    Relay *relay_ = nullptr;                    // lives while libuvc may call it
    VideoMode mode_;
    FrameCounts retired_;                       // counts of relays let go
};

#endif
