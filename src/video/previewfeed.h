// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_PREVIEWFEED_H
#define PTZ_VIDEO_PREVIEWFEED_H

// The preview's pictures: frames of the camera's stream, at most fifteen a
// second (every second frame of a camera at 30 fps), decoded to small RGB pictures on a thread of the feed's own, so
// that neither libuvc's thread nor the GUI thread does the work.

#include "videostream.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Whether a frame that arrives at nowNs goes to the preview, the last one
// having gone at lastNs (0: none yet): the frames are spaced by at least
// 1/maxFps, with a tenth of that to spare for a camera's jitter.
bool takeForPreview(std::int64_t lastNs, std::int64_t nowNs, int maxFps);

// The frame as an RGB picture at most maxWidth wide (the frame's own aspect
// kept, by whole steps for YUYV, by libjpeg-turbo's scaling for MJPEG); a
// null picture when the frame does not decode.
QImage previewPicture(const VideoFrame &frame, int maxWidth);

class PreviewFeed : public QObject, public FrameSink {
    Q_OBJECT

public:
    static constexpr int kMaxFps = 15;
    static constexpr int kMaxWidth = 320;

    explicit PreviewFeed(QObject *parent = nullptr);
    ~PreviewFeed() override;

    // Any thread; copies the frame when it is one to show and returns.
    void frameArrived(const VideoFrame &frame) override;

signals:
    // From the feed's thread: connect it queued to the widget.
    void pictureReady(const QImage &picture);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable ready_;
    bool quitting_ = false;
    bool pending_ = false;
    std::int64_t lastTakenNs_ = 0;
    VideoFrame frame_;
    std::vector<std::uint8_t> bytes_;
    std::thread thread_;
};

#endif
