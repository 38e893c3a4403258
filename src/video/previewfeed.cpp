// SPDX-License-Identifier: MIT
#include "previewfeed.h"

#include <turbojpeg.h>

#include <algorithm>

namespace {

// Turns camera frames into small RGB pictures on a thread of its own. frameArrived picks frames by
// their spacing in time and copies the chosen one into a single slot; run takes it from there,
// decodes it through previewPicture and emits pictureReady. The mutex guards the slot, the time of
// the last frame taken and the flags, and is not held while decoding. A newer frame replaces one
// that run has not yet taken.
std::uint8_t clamp(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// BT.601, studio range, in integers.
void yuvToRgb(int y, int u, int v, std::uint8_t *rgb)
{
    // The factors are scaled by 256, and adding 128 before the shift rounds. With u = v = 128, y =
    // 235 gives (298 * 219 + 128) >> 8 = 255, and y = 16 gives 0.
    const int c = 298 * (y - 16), d = u - 128, e = v - 128;
    rgb[0] = clamp((c + 409 * e + 128) >> 8);
    rgb[1] = clamp((c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clamp((c + 516 * d + 128) >> 8);
}

QImage fromYuyv(const VideoFrame &frame, int maxWidth)
{
    const int w = frame.mode.width, h = frame.mode.height;
    // Rounded up, so that the picture never gets wider than maxWidth: with 320, a width of 1920
    // gives step 6 and 320 pixels, 800 gives step 3 and 266.
    const int step = std::max(1, (w + maxWidth - 1) / maxWidth);
    QImage picture(w / step, h / step, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t *row = frame.data + static_cast<std::size_t>(y) * step * w * 2;
        std::uint8_t *out = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int sx = x * step;
            // Two pixels share one U and V. For sx = 5 the pair starts at byte 8: U and V are
            // bytes 9 and 11, and Y is byte 10.
            const std::uint8_t *pair = row + (sx & ~1) * 2;   // Y0 U Y1 V
            yuvToRgb(row[sx * 2], pair[1], pair[3], out + 3 * x);
        }
    }
    return picture;
}

QImage fromMjpeg(const VideoFrame &frame, int maxWidth)
{
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    QImage picture;
    if (handle && tjDecompressHeader3(handle, frame.data, static_cast<unsigned long>(frame.bytes), &w, &h,
                                      &subsampling, &colorspace) == 0) {
        // The largest of libjpeg-turbo's scales that fits the width.
        int count = 0;
        const tjscalingfactor *factors = tjGetScalingFactors(&count);
        tjscalingfactor chosen{1, 8};
        for (int i = 0; i < count; ++i) {
            const int scaled = TJSCALED(w, factors[i]);
            if (scaled <= maxWidth && scaled > TJSCALED(w, chosen))
                chosen = factors[i];
        }
        picture = QImage(TJSCALED(w, chosen), TJSCALED(h, chosen), QImage::Format_RGB888);
        if (tjDecompress2(handle, frame.data, static_cast<unsigned long>(frame.bytes), picture.bits(),
                          picture.width(), picture.bytesPerLine(), picture.height(), TJPF_RGB, 0)
            != 0)
            picture = QImage();
    }
    if (handle)
        tjDestroy(handle);
    return picture;
}

} // namespace

bool takeForPreview(std::int64_t lastNs, std::int64_t nowNs, int maxFps)
{
    // At 15 fps the spacing is 66.7 ms and a gap of 60 ms is enough: of frames 33.3 ms apart, the
    // first after a taken one is passed over and the second goes.
    const std::int64_t spacing = 1000000000LL / maxFps;
    return lastNs == 0 || nowNs - lastNs >= spacing - spacing / 10;
}

QImage previewPicture(const VideoFrame &frame, int maxWidth)
{
    if (!frame.data || frame.mode.width <= 0 || frame.mode.height <= 0 || maxWidth <= 0)
        return {};
    if (frame.mode.format == PixelFormat::Mjpeg)
        return fromMjpeg(frame, maxWidth);
    if (frame.bytes < uncompressedFrameBytes(frame.mode))
        return {};
    return fromYuyv(frame, maxWidth);
}

// thread_ is declared last in the class, so the mutex, the condition variable and the flags exist
// before run uses them.
PreviewFeed::PreviewFeed(QObject *parent) : QObject(parent), thread_([this] { run(); }) {}

PreviewFeed::~PreviewFeed()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quitting_ = true;
    }
    ready_.notify_all();
    thread_.join();
}

void PreviewFeed::frameArrived(const VideoFrame &frame)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!takeForPreview(lastTakenNs_, frame.arrivalNs, kMaxFps))
            return;
        lastTakenNs_ = frame.arrivalNs;
        bytes_.assign(frame.data, frame.data + frame.bytes);
        frame_ = frame;
        pending_ = true;
    }
    ready_.notify_one();
}

void PreviewFeed::run()
{
    std::vector<std::uint8_t> bytes;
    for (;;) {
        VideoFrame frame;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return quitting_ || pending_; });
            if (quitting_)
                return;
            bytes.swap(bytes_);
            frame = frame_;
            pending_ = false;
        }
        // The copied frame_ still carries the pointer of frameArrived's caller, which may no
        // longer be valid; the bytes are in the copy.
        frame.data = bytes.data();
        const QImage picture = previewPicture(frame, kMaxWidth);
        if (!picture.isNull())
            emit pictureReady(picture);
    }
}
