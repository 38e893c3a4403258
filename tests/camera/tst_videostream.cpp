// SPDX-License-Identifier: MIT
// The camera layer's video: modes read from the streaming descriptors, the
// checks every frame passes, and starting and stopping a stream against the
// libuvc fake, also beside control requests and across an unplug.

#include "fake_uvc.h"
#include "usbdevice.h"
#include "videostream.h"

#include <libuvc/libuvc.h>

#include <QtTest>

#include <mutex>
#include <thread>

using fake_uvc::StreamFormat;
using fake_uvc::StreamFrame;
using Formats = std::vector<StreamFormat>;
using Modes = std::vector<VideoMode>;
using Bytes = std::vector<std::uint8_t>;

// QTest::addColumn and QFETCH carry a row's values by their metatype, so a type of the program can
// only be a data column once it is declared here. The declarations stand outside any namespace
// because the macro specialises a template of Qt's own.
Q_DECLARE_METATYPE(Formats)
Q_DECLARE_METATYPE(Modes)
Q_DECLARE_METATYPE(VideoMode)
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(FrameFault)

namespace {

// Frame intervals count units of 100 ns, as the streaming descriptors do, so a rate is 10,000,000
// divided by the interval with the rest dropped: 333333 gives 30 and 666666 gives 15.
constexpr std::uint32_t k30fps = 333333;
constexpr std::uint32_t k15fps = 666666;

const VideoMode kYuyvSmall{PixelFormat::Yuyv, 4, 2, 30};
const VideoMode kMjpeg{PixelFormat::Mjpeg, 1280, 720, 30};

// The camera of most tests: a tiny YUYV size (so a whole frame is a few
// bytes) at 30 and 15 fps, and MJPEG HD at 30.
Formats smallCamera()
{
    // The order of formats and rates counts: the first row of modesFromDescriptors_data() expects
    // the modes in just this order.
    return {{StreamFormat::Yuyv, {{4, 2, {k30fps, k15fps}}}},
            {StreamFormat::Mjpeg, {{1280, 720, {k30fps}}}}};
}

// Builds the smallest thing that passes for a JPEG picture: start marker, body, end marker. The
// default body gives FF D8 01 02 03 FF D9, an empty one FF D8 FF D9.
Bytes jpeg(Bytes body = {0x01, 0x02, 0x03})
{
    // Filling with 0xFF puts the first byte of both markers in place already, so only their second
    // bytes, D8 and D9, are written below.
    Bytes bytes(body.size() + 4, 0xFF);
    bytes[1] = 0xD8;
    std::copy(body.begin(), body.end(), bytes.begin() + 2);
    bytes.back() = 0xD9;
    return bytes;
}

Bytes yuyv(const VideoMode &mode, std::uint8_t fill)
{
    // Round brackets are needed: they ask for that many bytes of this value, where braces would
    // make a vector of two elements. At two bytes a pixel the 4x2 mode gives 16 bytes.
    return Bytes(uncompressedFrameBytes(mode), fill);
}

QString describe(const VideoMode &mode)
{
    return QStringLiteral("%1 %2x%3@%4")
        .arg(QString::fromStdString(pixelFormatName(mode.format)))
        .arg(mode.width)
        .arg(mode.height)
        .arg(mode.fps);
}

// Modes are compared as text so that a failed QCOMPARE prints the first one that differs, which it
// could not do for a plain struct.
QStringList describe(const Modes &modes)
{
    QStringList list;
    for (const VideoMode &mode : modes)
        list << describe(mode);
    return list;
}

QStringList streamCalls()
{
    QStringList list;
    for (const fake_uvc::Call &call : fake_uvc::calls()) {
        // Matches the probe as well as start and stop, since all three names contain "stream";
        // control requests and the opening of the device drop out.
        if (call.function.find("stream") == std::string::npos)
            continue;
        QStringList args;
        for (long arg : call.args)
            args << QString::number(arg);
        // A call without arguments keeps its empty brackets, as in "uvc_stop_streaming()"; the
        // expected lists rely on that form.
        list << QStringLiteral("%1(%2)").arg(QString::fromStdString(call.function), args.join(','));
    }
    return list;
}

// Owns its bytes, so that a test can look at a frame long after the callback that brought it has
// returned.
struct Received {
    VideoMode mode;
    Bytes bytes;
    std::uint32_t sequence = 0;
    std::int64_t arrivalNs = 0;
};

// Keeps a copy of every frame, as a real sink must: the bytes are libuvc's.
class RecordingSink : public FrameSink {
public:
    // Runs on whichever thread delivers the frame, which in
    // controlsKeepTheirOrderWhileFramesFlow() is not the test's own, hence the lock.
    void frameArrived(const VideoFrame &frame) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back({frame.mode, Bytes(frame.data, frame.data + frame.bytes), frame.sequence, frame.arrivalNs});
    }
    std::vector<Received> frames() const
    {
        // Hands out a copy made under the lock; a reference would let the caller read the vector
        // while a delivery makes it grow.
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    // Mutable because frames() is const and still has to lock it.
    mutable std::mutex mutex_;
    std::vector<Received> frames_;
};

// One camera, open through USBDevice as the program opens it.
struct OpenCamera {
    OpenCamera(const Formats &formats = smallCamera())
    {
        // The fake is emptied first and given its camera and formats before the device is opened.
        // The calls are cleared last, so that a test's expected calls start with its own and not
        // with those of the opening.
        fake_uvc::reset();
        fake_uvc::add_camera(fake_uvc::Camera{});
        fake_uvc::set_stream_formats(0, formats);
        opened = device.OpenDevice(0);
        fake_uvc::clear_calls();
    }
    // A VideoStream made from this device's handle must be declared after the OpenCamera, so that
    // it is destroyed while the device still exists.
    USBDevice device;
    // Kept for the test to check: a QVERIFY in the constructor would only return from the
    // constructor, and the test would go on without a camera.
    bool opened = false;
};

} // namespace

// Qt Test runs each private slot as a test, calling the slot of the same name with "_data" first,
// if there is one, and then the test once for each row. Tests that use the fake make their own
// OpenCamera, which resets it, so they do not depend on the order they run in.
class TestVideoStream : public QObject {
    Q_OBJECT

private slots:
    void modesFromDescriptors_data();
    void modesFromDescriptors();
    void frameCheck_data();
    void frameCheck();
    void goodFramesPassBadOnesAreCounted();
    void startFailures_data();
    void startFailures();
    void startAgainStopsFirst();
    void controlsKeepTheirOrderWhileFramesFlow();
    void unplugWhileStreaming();
};

void TestVideoStream::modesFromDescriptors_data()
{
    QTest::addColumn<Formats>("formats");
    QTest::addColumn<Modes>("expected");

    QTest::newRow("yuyv two rates, mjpeg one")
        << smallCamera()
        << Modes{{PixelFormat::Yuyv, 4, 2, 30}, {PixelFormat::Yuyv, 4, 2, 15}, {PixelFormat::Mjpeg, 1280, 720, 30}};
    // 666667 divides to 14; listed lowest first and twice, shown once, highest first.
    QTest::newRow("rates reordered and merged")
        << Formats{{StreamFormat::Yuyv, {{640, 480, {666667, k30fps, k30fps}}}}}
        << Modes{{PixelFormat::Yuyv, 640, 480, 30}, {PixelFormat::Yuyv, 640, 480, 14}};
    QTest::newRow("other uncompressed formats are not offered")
        << Formats{{StreamFormat::OtherUncompressed, {{640, 480, {k30fps}}}},
                   {StreamFormat::Yuyv, {{320, 240, {k30fps}}, {640, 480, {k15fps}}}}}
        << Modes{{PixelFormat::Yuyv, 320, 240, 30}, {PixelFormat::Yuyv, 640, 480, 15}};
    // 10,000,000 divided by 20,000,000 is 0 in whole numbers, and a mode of 0 fps must not be
    // offered.
    QTest::newRow("slower than a frame a second")
        << Formats{{StreamFormat::Mjpeg, {{640, 480, {20000000}}}}} << Modes{};
    // Intervals 333333, 666666 and 999999 are in the range; 10 fps asks for
    // 1000000, which is off the step.
    QTest::newRow("continuous range on a step")
        << Formats{{StreamFormat::Mjpeg, {{640, 480, {}, k30fps, 1000000, k30fps}}}}
        << Modes{{PixelFormat::Mjpeg, 640, 480, 30}, {PixelFormat::Mjpeg, 640, 480, 15}};
    // Shortest and longest interval are both 333333, so only 30 fps lies in the range. The step of
    // 0 must not be divided by.
    QTest::newRow("continuous range without a step")
        << Formats{{StreamFormat::Yuyv, {{640, 480, {}, k30fps, k30fps, 0}}}}
        << Modes{{PixelFormat::Yuyv, 640, 480, 30}};
    // A camera without formats gives an empty list, not an error.
    QTest::newRow("no streaming formats") << Formats{} << Modes{};
}

// Every mode listed is one that the probe finds again with libuvc's own
// matching rule (which the fake follows).
void TestVideoStream::modesFromDescriptors()
{
    QFETCH(Formats, formats);
    QFETCH(Modes, expected);
    OpenCamera camera(formats);
    QVERIFY(camera.opened);
    VideoStream stream(camera.device.devh);
    const Modes modes = stream.modes();
    QCOMPARE(describe(modes), describe(expected));
    for (const VideoMode &mode : modes) {
        // Zeroed for each mode, so that nothing of the previous probe's answer is left in it.
        uvc_stream_ctrl_t ctrl{};
        const uvc_frame_format format = mode.format == PixelFormat::Mjpeg ? UVC_FRAME_FORMAT_MJPEG : UVC_FRAME_FORMAT_YUYV;
        // The rule divides the interval and compares rates, which is why the 14 of the merged row
        // is found: 10,000,000 / 666667 gives 14, whereas 10,000,000 / 14 gives 714285, an
        // interval the camera does not list.
        QCOMPARE(uvc_get_stream_ctrl_format_size(camera.device.devh, &ctrl, format, mode.width, mode.height, mode.fps),
                 UVC_SUCCESS);
    }
}

void TestVideoStream::frameCheck_data()
{
    QTest::addColumn<VideoMode>("mode");
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<FrameFault>("fault");

    const VideoMode yuyv640{PixelFormat::Yuyv, 640, 480, 30};
    // Whole means exactly 640 * 480 * 2 = 614400 bytes; the rows below miss that by one byte, by
    // everything, and by a whole second frame.
    QTest::newRow("yuyv whole") << yuyv640 << Bytes(640 * 480 * 2, 0x80) << FrameFault::None;
    QTest::newRow("yuyv one byte short") << yuyv640 << Bytes(640 * 480 * 2 - 1, 0x80) << FrameFault::Short;
    QTest::newRow("yuyv empty") << yuyv640 << Bytes{} << FrameFault::Short;
    QTest::newRow("yuyv two frames run together") << yuyv640 << Bytes(640 * 480 * 4, 0x80) << FrameFault::Long;
    QTest::newRow("mjpeg whole") << kMjpeg << jpeg() << FrameFault::None;
    // Four bytes, FF D8 FF D9, are the least that is accepted, as the content between the markers
    // is not looked at.
    QTest::newRow("mjpeg markers only") << kMjpeg << jpeg({}) << FrameFault::None;
    Bytes padded = jpeg();
    // The end marker is now followed by 16 zeros, so the check has to look past trailing zeros to
    // find it.
    padded.insert(padded.end(), 16, 0x00);
    QTest::newRow("mjpeg zero padding after the end") << kMjpeg << padded << FrameFault::None;
    Bytes noEnd = jpeg();
    // Cuts off FF D9 and leaves FF D8 01 02 03, a picture that begins well and breaks off.
    noEnd.resize(noEnd.size() - 2);
    QTest::newRow("mjpeg cut before its end") << kMjpeg << noEnd << FrameFault::NoJpegMarkers;
    Bytes noStart = jpeg();
    noStart[1] = 0x00;
    QTest::newRow("mjpeg without a start") << kMjpeg << noStart << FrameFault::NoJpegMarkers;
    // Two markers of two bytes each cannot fit in three bytes, even though the first and the last
    // bytes look right.
    QTest::newRow("mjpeg three bytes") << kMjpeg << Bytes{0xFF, 0xD8, 0xD9} << FrameFault::NoJpegMarkers;
    // Skipping trailing zeros must stop at the front of the buffer here, since there is no other
    // byte to stop it.
    QTest::newRow("mjpeg all zeros") << kMjpeg << Bytes(64, 0x00) << FrameFault::NoJpegMarkers;
}

void TestVideoStream::frameCheck()
{
    QFETCH(VideoMode, mode);
    QFETCH(Bytes, bytes);
    QFETCH(FrameFault, fault);
    // For the empty row data() may be null, so the length has to be judged before a byte is read.
    QCOMPARE(checkFrame(mode, bytes.data(), bytes.size()), fault);
}

void TestVideoStream::goodFramesPassBadOnesAreCounted()
{
    OpenCamera camera;
    // Declared before the stream and so destroyed after it: the stream keeps a pointer to the
    // sink.
    RecordingSink sink;
    VideoStream stream(camera.device.devh);

    QCOMPARE(stream.start(kYuyvSmall, &sink), 0);
    QVERIFY(stream.isStreaming());
    QCOMPARE(streamCalls(), (QStringList{QStringLiteral("uvc_get_stream_ctrl_format_size(%1,4,2,30)").arg(UVC_FRAME_FORMAT_YUYV),
                                         "uvc_start_streaming(1,1,333333)"}));
    const Bytes whole = yuyv(kYuyvSmall, 0x11);
    // The result says whether a stream was running to take the frame, not whether the frame
    // passed; the two bad ones that follow return true as well.
    QVERIFY(fake_uvc::deliver_frame(0, whole, 1));
    // 14 of 16 bytes, counted as short; the next frame has 32 and is counted as long.
    QVERIFY(fake_uvc::deliver_frame(0, Bytes(whole.begin(), whole.end() - 2), 2));
    QVERIFY(fake_uvc::deliver_frame(0, Bytes(whole.size() * 2, 0x22), 3));
    QVERIFY(fake_uvc::deliver_frame(0, yuyv(kYuyvSmall, 0x33), 4));

    // A new mode: the stream is stopped and started again.
    QCOMPARE(stream.start(kMjpeg, &sink), 0);
    QVERIFY(fake_uvc::deliver_frame(0, jpeg({0x44}), 5));
    // Starts like a JPEG but has no end marker, so it is counted in badJpeg.
    QVERIFY(fake_uvc::deliver_frame(0, Bytes{0xFF, 0xD8, 0x44}, 6));
    stream.stop();
    QVERIFY(!stream.isStreaming());
    QVERIFY(!fake_uvc::streaming(0));
    QVERIFY(!fake_uvc::deliver_frame(0, jpeg(), 7));

    const std::vector<Received> frames = sink.frames();
    QCOMPARE(frames.size(), std::size_t(3));
    QCOMPARE(frames[0].bytes, whole);
    QCOMPARE(frames[0].sequence, 1u);
    QCOMPARE(frames[0].mode, kYuyvSmall);
    QCOMPARE(frames[1].bytes, yuyv(kYuyvSmall, 0x33));
    // The number is the one the frame was delivered with, so the two rejected frames show as a gap
    // from 1 to 4.
    QCOMPARE(frames[1].sequence, 4u);
    QCOMPARE(frames[2].bytes, jpeg({0x44}));
    QCOMPARE(frames[2].mode, kMjpeg);
    QVERIFY(frames[0].arrivalNs > 0 && frames[0].arrivalNs <= frames[2].arrivalNs);

    const FrameCounts counts = stream.counts();
    // Two YUYV frames and one MJPEG frame: the counts run on when start() is called again for a
    // new mode.
    QCOMPARE(counts.passed, 3u);
    QCOMPARE(counts.shortFrames, 1u);
    QCOMPARE(counts.longFrames, 1u);
    QCOMPARE(counts.badJpeg, 1u);
}

void TestVideoStream::startFailures_data()
{
    QTest::addColumn<VideoMode>("mode");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("calls");

    const QString probe = QStringLiteral("uvc_get_stream_ctrl_format_size(%1,4,2,30)").arg(UVC_FRAME_FORMAT_YUYV);
    // The forced column names the libuvc function made to fail; start() must hand back that status
    // unchanged and go no further.
    QTest::newRow("probe refused") << kYuyvSmall << "uvc_get_stream_ctrl_format_size"
                                   << int(UVC_ERROR_PIPE) << QStringList{probe};
    QTest::newRow("start refused") << kYuyvSmall << "uvc_start_streaming" << int(UVC_ERROR_NO_MEM)
                                   << QStringList{probe, "uvc_start_streaming(1,1,333333)"};
    // Nothing is forced here: the camera offers 30 and 15 fps, so the probe itself refuses 25 and
    // no start follows.
    QTest::newRow("a rate the camera lacks") << VideoMode{PixelFormat::Yuyv, 4, 2, 25} << QString()
                                             << int(UVC_ERROR_INVALID_MODE)
                                             << QStringList{QStringLiteral("uvc_get_stream_ctrl_format_size(%1,4,2,25)").arg(UVC_FRAME_FORMAT_YUYV)};
}

void TestVideoStream::startFailures()
{
    QFETCH(VideoMode, mode);
    QFETCH(QString, forced);
    QFETCH(int, status);
    QFETCH(QStringList, calls);
    OpenCamera camera;
    if (!forced.isEmpty())
        fake_uvc::camera(0).status[forced.toStdString()] = status;
    RecordingSink sink;
    {
        // The inner scope destroys the stream before the calls are compared, so a stop sent by its
        // destructor would show up too.
        VideoStream stream(camera.device.devh);
        QCOMPARE(stream.start(mode, &sink), status);
        QVERIFY(!stream.isStreaming());
        QVERIFY(!fake_uvc::streaming(0));
    }
    // Nothing was started, so nothing is stopped either.
    QCOMPARE(streamCalls(), calls);
}

void TestVideoStream::startAgainStopsFirst()
{
    OpenCamera camera;
    RecordingSink first, second;
    VideoStream stream(camera.device.devh);
    QCOMPARE(stream.start(kYuyvSmall, &first), 0);
    QCOMPARE(stream.start({PixelFormat::Yuyv, 4, 2, 15}, &second), 0);
    // A frame's size does not depend on the rate, so the 30 fps mode can build a whole frame for
    // the 15 fps stream.
    QVERIFY(fake_uvc::deliver_frame(0, yuyv(kYuyvSmall, 0x55), 1));
    QCOMPARE(first.frames().size(), std::size_t(0));
    QCOMPARE(second.frames().size(), std::size_t(1));
    const QString yuyvCode = QString::number(UVC_FRAME_FORMAT_YUYV);
    // The stop has to stand before the second probe: the running stream ends before the new mode
    // is negotiated.
    QCOMPARE(streamCalls(), (QStringList{"uvc_get_stream_ctrl_format_size(" + yuyvCode + ",4,2,30)",
                                         "uvc_start_streaming(1,1,333333)", "uvc_stop_streaming()",
                                         "uvc_get_stream_ctrl_format_size(" + yuyvCode + ",4,2,15)",
                                         "uvc_start_streaming(1,1,666666)"}));
}

// Frames arrive on another thread (libuvc's) while the panel's commands go
// out: every frame arrives and the requests reach the camera as they were made.
void TestVideoStream::controlsKeepTheirOrderWhileFramesFlow()
{
    OpenCamera camera;
    RecordingSink sink;
    VideoStream stream(camera.device.devh);
    QCOMPARE(stream.start(kYuyvSmall, &sink), 0);

    constexpr int kFrames = 300;
    std::thread camThread([] {
        // The fill wraps round after 255, which does no harm as only the sequence numbers are
        // checked.
        for (int i = 1; i <= kFrames; ++i)
            fake_uvc::deliver_frame(0, yuyv(kYuyvSmall, static_cast<std::uint8_t>(i)), static_cast<std::uint32_t>(i));
    });
    std::vector<std::string> expected;
    for (int round = 0; round < 20; ++round) {
        QVERIFY(camera.device.StartMoveLeft(round));
        QVERIFY(camera.device.StopMoveLeft());
        QVERIFY(camera.device.CallPreset(static_cast<unsigned char>(round % 9)));
        QVERIFY(camera.device.SetBrightness(round));
        // Each round adds four calls: both moves go out as uvc_set_pantilt_rel and the preset as
        // uvc_set_roll_abs.
        expected.insert(expected.end(), {"uvc_set_pantilt_rel", "uvc_set_pantilt_rel", "uvc_set_roll_abs",
                                         "uvc_set_brightness"});
    }
    // Joined before the frames are counted, so that all 300 have been delivered by then.
    camThread.join();

    std::vector<std::string> made;
    for (const fake_uvc::Call &call : fake_uvc::control_calls())
        made.push_back(call.function);
    QCOMPARE(made, expected);
    const std::vector<Received> frames = sink.frames();
    QCOMPARE(frames.size(), std::size_t(kFrames));
    for (int i = 0; i < kFrames; ++i)
        QCOMPARE(frames[static_cast<std::size_t>(i)].sequence, static_cast<std::uint32_t>(i + 1));
    // The comparison above covers names only; the brightness of the last round, 19, shows that the
    // values arrived as well.
    QCOMPARE(fake_uvc::camera(0).controls["brightness"].cur, 19L);
}

// The fake aborts, as libusb 1.0.26 does, if a removed camera's stream is
// stopped or its handle closed; the stream is let go instead and no frame
// reaches the sink after stop().
void TestVideoStream::unplugWhileStreaming()
{
    OpenCamera camera;
    RecordingSink sink;
    {
        VideoStream stream(camera.device.devh);
        QCOMPARE(stream.start(kMjpeg, &sink), 0);
        QVERIFY(fake_uvc::deliver_frame(0, jpeg(), 1));
        fake_uvc::camera(0).unplugged = true;
        // Has to cut the sink off without calling uvc_stop_streaming, so the frame delivered next
        // finds a callback but is neither passed on nor counted.
        stream.stop();
        QVERIFY(!stream.isStreaming());
        QVERIFY(fake_uvc::deliver_frame(0, jpeg(), 2));   // libuvc's side was never stopped
        QCOMPARE(stream.counts().passed, 1u);
    }
    camera.device.CloseDevice();
    QVERIFY(!streamCalls().contains("uvc_stop_streaming()"));
    QCOMPARE(sink.frames().size(), std::size_t(1));

    // Plugged in again, the camera opens and streams afresh.
    fake_uvc::camera(0).unplugged = false;
    // The camera comes back at another address, as a device that is plugged in again usually does.
    fake_uvc::camera(0).address = 9;
    QVERIFY(camera.device.OpenDevice(0));
    // A new stream is needed because the handle of the first opening is gone; this one takes the
    // handle OpenDevice() has just set.
    VideoStream again(camera.device.devh);
    QCOMPARE(again.start(kMjpeg, &sink), 0);
    QVERIFY(fake_uvc::deliver_frame(0, jpeg({0x07}), 1));
    QCOMPARE(sink.frames().size(), std::size_t(2));
    QCOMPARE(sink.frames().back().bytes, jpeg({0x07}));
}

// A QCoreApplication is enough, so no display is needed. The .moc file is included below because
// the Q_OBJECT class lives in this source file and has no header for moc.
QTEST_GUILESS_MAIN(TestVideoStream)
#include "tst_videostream.moc"
