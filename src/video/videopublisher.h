// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_VIDEOPUBLISHER_H
#define PTZ_VIDEO_VIDEOPUBLISHER_H

// The open camera's video, shared as a PipeWire camera: one Video/Source
// node (media.role Camera) per camera, named after the camera's identity,
// offering the camera's YUYV and MJPEG frames untouched and its MJPEG
// decoded to NV12. The camera streams only while a consumer is linked and
// in the mode the consumer chose; with no consumer nothing streams.
//
// It learns of the camera as the camera layer's handle observer (or from
// the observer that forwards to it), so it works whoever opens the camera.
// A camera closed or unplugged keeps its node until another camera is
// opened: when it is opened again, a consumer still linked gets its video
// again.

#include "videosource.h"
#include "videostream.h"

#include <cstdint>
#include <memory>
#include <string>

class VideoPublisher : public VideoSource {
public:
    enum class Sharing { Try, Off };
    // Connects to the PipeWire of the session (with Sharing::Off, or without
    // PipeWire, it shares nothing: shared() is false, the reason in
    // whyNotShared, in English and marked for translation in the context
    // VideoOptions) and serves the preview; nullptr only when not even that
    // can run. The caller makes it the camera layer's handle observer, or
    // hands it every handle itself.
    static std::unique_ptr<VideoPublisher> start(std::string *whyNotShared, Sharing sharing = Sharing::Try);
    bool shared() const override;

    // While a preview is set the camera streams even without a consumer (in
    // a small mode of its own, or in the consumer's while one is linked).
    void setPreview(FrameSink *sink) override;
    // Stops the video, removes the node and disconnects. It must be the
    // camera layer's observer no more, and no camera be opening or closing
    // meanwhile.
    ~VideoPublisher() override;

    VideoPublisher(const VideoPublisher &) = delete;
    VideoPublisher &operator=(const VideoPublisher &) = delete;

    void handleOpened(uvc_device_handle *devh) override;
    void handleClosing(uvc_device_handle *devh) override;

    // The node's name while there is one, else empty.
    std::string nodeName() const;
    // Whether the camera streams now (a consumer is linked and the camera
    // took its mode).
    bool cameraStreaming() const;

    struct Counts {
        std::uint64_t published = 0;      // frames handed to PipeWire
        std::uint64_t noBuffer = 0;       // frames with no free buffer to go in
        std::uint64_t decodeFailed = 0;   // MJPEG frames that did not decode
        std::uint64_t decodeSkipped = 0;  // replaced by a newer frame before decoding
        std::uint64_t cameraDropped = 0;  // short, long or broken frames from the camera
    };
    Counts counts() const;

    class Impl;

private:
    VideoPublisher();
    std::unique_ptr<Impl> d;
};

#endif
