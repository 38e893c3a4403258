// SPDX-License-Identifier: MIT
#include "videostream.h"

#include "camerapresence.h"

#include <libuvc/libuvc.h>

#include <ctime>
#include <memory>
#include <mutex>

namespace {

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

uvc_frame_format uvcFormatOf(PixelFormat format)
{
    return format == PixelFormat::Mjpeg ? UVC_FRAME_FORMAT_MJPEG : UVC_FRAME_FORMAT_YUYV;
}

} // namespace

// What libuvc's callback reaches: the sink, the mode and the counts, behind
// one lock so that stop() can cut the sink off while a frame is on its way.
class VideoStream::Relay {
public:
    Relay(const VideoMode &mode, FrameSink *sink) : mode_(mode), sink_(sink) {}

    static void onFrame(uvc_frame_t *frame, void *user)
    {
        static_cast<Relay *>(user)->deliver(*frame);
    }

    void deliver(const uvc_frame_t &frame)
    {
        const std::int64_t arrival = monotonicNs();
        const auto *data = static_cast<const std::uint8_t *>(frame.data);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sink_)
            return;
        switch (checkFrame(mode_, data, frame.data_bytes)) {
        case FrameFault::Short: ++counts_.shortFrames; return;
        case FrameFault::Long: ++counts_.longFrames; return;
        case FrameFault::NoJpegMarkers: ++counts_.badJpeg; return;
        case FrameFault::None: break;
        }
        ++counts_.passed;
        sink_->frameArrived({mode_, data, frame.data_bytes, frame.sequence, arrival});
    }

    // After this no frame reaches the sink.
    void cutOff()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sink_ = nullptr;
    }

    FrameCounts counts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_;
    }

private:
    mutable std::mutex mutex_;
    const VideoMode mode_;
    FrameSink *sink_;
    FrameCounts counts_;
};

VideoStream::VideoStream(uvc_device_handle *devh) : devh_(devh) {}

VideoStream::~VideoStream()
{
    stop();
}

std::vector<VideoMode> VideoStream::modes() const
{
    return devh_ ? videoModesOf(uvc_get_format_descs(devh_)) : std::vector<VideoMode>{};
}

int VideoStream::start(const VideoMode &mode, FrameSink *sink)
{
    stop();
    if (!devh_ || !sink)
        return UVC_ERROR_INVALID_PARAM;
    uvc_stream_ctrl_t ctrl{};
    int status = uvc_get_stream_ctrl_format_size(devh_, &ctrl, uvcFormatOf(mode.format), mode.width,
                                                 mode.height, mode.fps);
    if (status != UVC_SUCCESS)
        return status;
    auto *relay = new Relay(mode, sink);
    status = uvc_start_streaming(devh_, &ctrl, &Relay::onFrame, relay, 0);
    if (status != UVC_SUCCESS) {
        delete relay;
        return status;
    }
    relay_ = relay;
    mode_ = mode;
    return UVC_SUCCESS;
}

void VideoStream::stop()
{
    if (!relay_)
        return;
    if (cameraRemoved(devh_)) {
        abandon();
        return;
    }
    relay_->cutOff();
    retired_ += relay_->counts();
    uvc_stop_streaming(devh_);   // joins libuvc's thread: the relay is free now
    delete relay_;
    relay_ = nullptr;
}

void VideoStream::abandon()
{
    if (!relay_)
        return;
    relay_->cutOff();
    retired_ += relay_->counts();
    // libuvc's streaming thread still holds the relay (for an unplugged
    // camera it waits for a frame that will not come): it stays, a few
    // bytes, and is kept where it can be found rather than lost.
    static std::mutex keptMutex;
    static std::vector<std::unique_ptr<Relay>> kept;
    std::lock_guard<std::mutex> lock(keptMutex);
    kept.emplace_back(relay_);
    relay_ = nullptr;
}

bool VideoStream::isStreaming() const
{
    return relay_ != nullptr;
}

FrameCounts VideoStream::counts() const
{
    FrameCounts all = retired_;
    if (relay_)
        all += relay_->counts();
    return all;
}
