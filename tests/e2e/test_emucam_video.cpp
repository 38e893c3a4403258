// SPDX-License-Identifier: MIT
// The emulated camera's video through the real libuvc and libusb, taken by
// the camera layer's VideoStream: the modes its descriptors offer, every
// frame of a stream arriving whole and in order, control requests beside
// the stream, and an unplug while it streams. Runs under umockdev-wrapper.

#include "emucam.h"
#include "usbdevice.h"
#include "videostream.h"

#include <QtTest>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using Modes = std::vector<VideoMode>;

Q_DECLARE_METATYPE(VideoMode)

namespace {

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 5s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

QString describe(const VideoMode &mode)
{
    return QStringLiteral("%1 %2x%3 %4 fps")
        .arg(QString::fromStdString(pixelFormatName(mode.format)))
        .arg(mode.width)
        .arg(mode.height)
        .arg(mode.fps);
}

// The tags of the frames received, and whether each passed the frame check
// again on this side (so that a fault of the relay would show).
class TagSink : public FrameSink {
public:
    void frameArrived(const VideoFrame &frame) override
    {
        const std::optional<emucam::FrameTag> tag = emucam::readFrameTag(frame.data, frame.bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        numbers_.push_back(tag ? static_cast<std::int64_t>(tag->number) : -1);
        whole_ = whole_ && checkFrame(frame.mode, frame.data, frame.bytes) == FrameFault::None
                 && frame.mode.width > 0;
        if (tag)
            latencyNs_.push_back(frame.arrivalNs - tag->captureNs);
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return numbers_.size();
    }
    std::vector<std::int64_t> numbers() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return numbers_;
    }
    bool allWhole() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return whole_;
    }
    std::vector<std::int64_t> latencies() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return latencyNs_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::int64_t> numbers_;
    std::vector<std::int64_t> latencyNs_;
    bool whole_ = true;
};

// Frame numbers that do not follow on from the one before.
int gaps(const std::vector<std::int64_t> &numbers)
{
    int count = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i)
        count += numbers[i] != numbers[i - 1] + 1;
    return count;
}

} // namespace

class TestEmucamVideo : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void modesAsLibuvcReadsThem();
    void everyFrameArrivesWholeAndInOrder_data();
    void everyFrameArrivesWholeAndInOrder();
    void framesHitByTheErrorBitAreDropped();
    void controlRequestsGoOnWhileStreaming();
    void unplugWhileStreamingThenPlugBackIn();

private:
    // A fresh camera, listed and opened through USBDevice.
    bool openFresh(USBDevice &device)
    {
        camera_ = bus_.addCamera();
        std::vector<DeviceInfo> listed;
        return USBDevice::EnumDevices(listed) && listed.size() == 1 && device.OpenDevice(0);
    }

    emucam::EmulatedBus bus_;
    int camera_ = -1;
};

void TestEmucamVideo::cleanup()
{
    if (camera_ >= 0)
        bus_.unplug(camera_);
    camera_ = -1;
    bus_.clearLogs();
}

void TestEmucamVideo::modesAsLibuvcReadsThem()
{
    USBDevice device;
    QVERIFY(openFresh(device));
    VideoStream stream(device.devh);
    QStringList modes;
    for (const VideoMode &mode : stream.modes())
        modes << describe(mode);
    QCOMPARE(modes, (QStringList{"MJPEG 1280x720 30 fps", "MJPEG 1280x720 15 fps", "MJPEG 640x480 30 fps",
                                 "MJPEG 640x480 15 fps", "YUYV 640x480 30 fps", "YUYV 640x480 15 fps",
                                 "YUYV 320x240 30 fps"}));
}

void TestEmucamVideo::everyFrameArrivesWholeAndInOrder_data()
{
    QTest::addColumn<VideoMode>("mode");
    QTest::addColumn<QString>("committed");
    // YUYV 640x480 takes five bulk payloads a frame, the others one.
    QTest::newRow("yuyv 640x480 at 30") << VideoMode{PixelFormat::Yuyv, 640, 480, 30} << "YUYV 640x480 30 fps";
    QTest::newRow("yuyv 320x240 at 30") << VideoMode{PixelFormat::Yuyv, 320, 240, 30} << "YUYV 320x240 30 fps";
    QTest::newRow("mjpeg 1280x720 at 30") << VideoMode{PixelFormat::Mjpeg, 1280, 720, 30} << "MJPEG 1280x720 30 fps";
    QTest::newRow("mjpeg 640x480 at 15") << VideoMode{PixelFormat::Mjpeg, 640, 480, 15} << "MJPEG 640x480 15 fps";
}

void TestEmucamVideo::everyFrameArrivesWholeAndInOrder()
{
    QFETCH(VideoMode, mode);
    QFETCH(QString, committed);
    USBDevice device;
    QVERIFY(openFresh(device));
    TagSink sink;
    VideoStream stream(device.devh);
    QCOMPARE(stream.start(mode, &sink), 0);
    QVERIFY(bus_.waitForText(camera_, "streaming " + committed.toStdString(), 2s));
    constexpr std::size_t kFrames = 20;
    QVERIFY2(waitUntil([&] { return sink.count() >= kFrames; }), qPrintable(QString::number(sink.count())));
    // Frames made between the cancel of libuvc's transfers and the interface
    // reset of a stop are missed; none may be before.
    QCOMPARE(bus_.state(camera_).framesMissed, 0u);
    stream.stop();
    QVERIFY(bus_.waitForText(camera_, "streaming stopped: interface reset", 2s));
    QVERIFY(!bus_.state(camera_).streaming);

    const std::vector<std::int64_t> numbers = sink.numbers();
    QVERIFY(sink.allWhole());
    QCOMPARE(stream.counts().dropped(), 0u);
    QCOMPARE(stream.counts().passed, numbers.size());
    QCOMPARE(gaps(numbers), 0);
    QVERIFY2(numbers.front() >= 0, "the frames carry no tag");
    for (std::int64_t latency : sink.latencies())
        QVERIFY(latency > 0);

    // Stopped means stopped: no frame arrives later.
    const std::size_t after = sink.count();
    std::this_thread::sleep_for(100ms);
    QCOMPARE(sink.count(), after);
}

// libuvc drops the payload with the error bit and still delivers its frame,
// short: the stream counts it and passes on only the whole ones.
void TestEmucamVideo::framesHitByTheErrorBitAreDropped()
{
    USBDevice device;
    QVERIFY(openFresh(device));
    bus_.setVideoFault(camera_, emucam::EmulatedBus::VideoFault::ErrorBit);
    TagSink sink;
    VideoStream stream(device.devh);
    QCOMPARE(stream.start({PixelFormat::Yuyv, 640, 480, 30}, &sink), 0);
    QVERIFY(waitUntil([&] { return sink.count() >= 15; }));
    stream.stop();

    QVERIFY(sink.allWhole());
    const std::vector<std::int64_t> numbers = sink.numbers();
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        const std::int64_t expected = numbers[i - 1] + (numbers[i - 1] % 4 == 2 ? 2 : 1);
        QCOMPARE(numbers[i], expected);
    }
    const FrameCounts counts = stream.counts();
    QVERIFY(counts.shortFrames >= numbers.size() / 4);
    QCOMPARE(counts.longFrames + counts.badJpeg, 0u);
    QCOMPARE(counts.passed, numbers.size());
}

// Roll commands, the joystick and the sliders are sent while HD MJPEG
// streams: each reaches the camera, in the order sent, and no frame is lost
// meanwhile.
void TestEmucamVideo::controlRequestsGoOnWhileStreaming()
{
    USBDevice device;
    QVERIFY(openFresh(device));
    TagSink sink;
    VideoStream stream(device.devh);
    QCOMPARE(stream.start({PixelFormat::Mjpeg, 1280, 720, 30}, &sink), 0);
    QVERIFY(waitUntil([&] { return sink.count() >= 3; }));
    bus_.clearLogs();

    for (int round = 0; round < 10; ++round) {
        QVERIFY(device.StartMoveRight(12));
        QVERIFY(device.StopMoveRight());
        QVERIFY(device.CallPreset(static_cast<unsigned char>(round % 9)));
        QVERIFY(device.SetBrightness(round));
    }
    const std::size_t during = sink.count();
    QVERIFY(waitUntil([&] { return sink.count() >= during + 5; }));
    stream.stop();

    QStringList sets;
    for (const emucam::Event &event : bus_.events(camera_))
        if (event.op == "set" && event.control != "probe" && event.control != "commit")
            sets << QString::fromStdString(event.control);
    QStringList expected;
    for (int round = 0; round < 10; ++round)
        expected << "pantilt_rel" << "pantilt_rel" << "roll_abs" << "brightness";
    QCOMPARE(sets, expected);
    QCOMPARE(bus_.current(camera_, emucam::Control::Brightness), std::vector<std::int32_t>{9});
    QCOMPARE(gaps(sink.numbers()), 0);
    QCOMPARE(stream.counts().dropped(), 0u);
}

// Stopping the stream of a camera that libusb has seen go away would abort
// the process in libusb 1.0.26; the stream is let go instead. Plugged back
// in, the camera opens and streams again.
void TestEmucamVideo::unplugWhileStreamingThenPlugBackIn()
{
    USBDevice device;
    QVERIFY(openFresh(device));
    TagSink sink;
    const VideoMode mode{PixelFormat::Yuyv, 640, 480, 30};
    {
        VideoStream stream(device.devh);
        QCOMPARE(stream.start(mode, &sink), 0);
        QVERIFY(waitUntil([&] { return sink.count() >= 3; }));
        const int devnum = bus_.deviceNumber(camera_);
        bus_.unplug(camera_);
        // Until libusb has taken in the removal, nothing would abort yet.
        QVERIFY(waitUntil([&] {
            std::vector<DeviceInfo> listed;
            USBDevice::EnumDevices(listed);
            return listed.empty();
        }));
        QVERIFY(devnum > 0);
        stream.stop();
        QVERIFY(!stream.isStreaming());
    }
    device.CloseDevice();
    QVERIFY(!bus_.state(camera_).streaming);
    const std::size_t before = sink.count();

    bus_.plug(camera_);
    std::vector<DeviceInfo> listed;
    QVERIFY(waitUntil([&] { return USBDevice::EnumDevices(listed); }));
    QVERIFY(device.OpenDevice(0));
    VideoStream again(device.devh);
    QCOMPARE(again.start(mode, &sink), 0);
    QVERIFY(waitUntil([&] { return sink.count() >= before + 5; }));
    again.stop();
    const std::vector<std::int64_t> numbers = sink.numbers();
    // The new stream numbers its frames from 0 again.
    const std::vector<std::int64_t> replugged(numbers.begin() + static_cast<std::ptrdiff_t>(before), numbers.end());
    QCOMPARE(replugged.front(), 0);
    QCOMPARE(gaps(replugged), 0);
}

QTEST_GUILESS_MAIN(TestEmucamVideo)
#include "test_emucam_video.moc"
