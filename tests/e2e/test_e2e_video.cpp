// SPDX-License-Identifier: MIT
// The panel's camera as a PipeWire camera, end to end: the real window over
// the real libuvc in front of a streaming emulated camera, publishing into a
// PipeWire of the test's own, and GStreamer's pipewiresrc as the consumer
// in another process. Runs under umockdev-wrapper.

#include "panelrig.h"
#include "privatepipewire.h"
#include "previewfeed.h"
#include "videomodule.h"
#include "videoondemand.h"
#include "videopublisher.h"
#include "videosharing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>

#include <chrono>

using namespace std::chrono_literals;
using emucam::CameraConfig;
using emucam::EmulatedBus;

namespace {

// A pipewiresrc pipeline taking a number of frames from the node and
// writing them to a file (to read the camera's frame tags back) or telling
// each buffer on its standard output (to read the sequence numbers).
class Consumer {
public:
    Consumer(const PrivatePipeWire &pipewire, const QString &node, const QString &caps, int frames, bool toFile)
    {
        file_ = dir_.filePath("frames");
        QStringList args{"pipewiresrc", "target-object=" + node, QStringLiteral("num-buffers=%1").arg(frames),
                         "!", caps, "!"};
        if (toFile)
            args << "filesink" << "location=" + file_;
        else
            args = QStringList{"-v"} + args + QStringList{"fakesink", "silent=false"};
        process_.setProcessEnvironment(pipewire.environment());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // Bounded on its own as well, should the test die before it.
        process_.start("timeout", QStringList{"--kill-after=5", "90", "gst-launch-1.0"} + args);
    }
    ~Consumer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();   // timeout hands it on to the pipeline
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }

    // True when the pipeline ended on its own with success within ms.
    bool finish(int ms)
    {
        const bool ended = PrivatePipeWire::waitFor([this] { return process_.state() == QProcess::NotRunning; }, ms);
        output_ += process_.readAll();
        return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    bool running() const { return process_.state() == QProcess::Running; }
    QByteArray output() const { return output_; }

    // The camera's frame numbers, from the tags in the frames received.
    std::vector<std::int64_t> tags() const
    {
        QFile f(file_);
        std::vector<std::int64_t> numbers;
        if (!f.open(QIODevice::ReadOnly))
            return numbers;
        const QByteArray bytes = f.readAll();
        for (int at = bytes.indexOf("PTZFTAG1"); at >= 0; at = bytes.indexOf("PTZFTAG1", at + 1)) {
            const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData() + at);
            if (auto tag = emucam::readFrameTag(p, static_cast<std::size_t>(bytes.size() - at)))
                numbers.push_back(static_cast<std::int64_t>(tag->number));
        }
        return numbers;
    }

    // The buffers fakesink told of: their sequence numbers and sizes.
    std::vector<std::int64_t> sequences(std::vector<int> *sizes) const
    {
        std::vector<std::int64_t> numbers;
        static const QRegularExpression chain(R"(chain.*\((\d+) bytes,.* offset: (\d+),)");
        auto it = chain.globalMatch(QString::fromUtf8(output_));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            sizes->push_back(m.captured(1).toInt());
            numbers.push_back(m.captured(2).toLongLong());
        }
        return numbers;
    }

private:
    QTemporaryDir dir_;
    QString file_;
    QProcess process_;
    QByteArray output_;
};

int gaps(const std::vector<std::int64_t> &numbers)
{
    int count = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i)
        count += numbers[i] != numbers[i - 1] + 1;
    return count;
}

QString listed(const std::vector<std::int64_t> &numbers)
{
    QStringList out;
    for (std::int64_t n : numbers)
        out << QString::number(n);
    return out.join(' ');
}

} // namespace

class TestE2EVideo : public QObject {
    Q_OBJECT

public:
    TestE2EVideo(EmulatedBus &bus, PrivatePipeWire &pipewire) : rig(bus), pipewire(pipewire) {}

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void nodeIsACameraAndIdleWithoutConsumer();
    void consumerGetsEveryFrame_data();
    void consumerGetsEveryFrame();
    void controlRequestsReachTheCameraWhileItStreams();
    void headlessPanelSharesItsCamera();
    void previewStreamsOnlyWhileShown();
    void cameraOpenedAgainWhileStreaming_data();
    void cameraOpenedAgainWhileStreaming();

private:
    // A camera of a serial of its own, the window open on it, and its node
    // seen by PipeWire.
    int startWithCamera()
    {
        CameraConfig config;
        config.serial = "VIDEO" + std::to_string(++serials);
        config.product = std::string("PTZ Video Camera");
        const int cam = rig.addCamera(config);
        rig.start();
        node = publisher() ? QString::fromStdString(publisher()->nodeName()) : QString();
        const bool seen = PrivatePipeWire::waitFor([this] { return pipewire.query({"ls", "Node"}).contains(node); }, 5000);
        if (!seen)
            qWarning("node %s not seen by PipeWire", qPrintable(node));
        return cam;
    }

    rig::PanelRig rig;
    PrivatePipeWire &pipewire;
    // The program's video: started by the first camera opened.
    VideoPublisher *publisher() const { return static_cast<VideoPublisher *>(video->source()); }
    bool streaming() const { return publisher() && publisher()->cameraStreaming(); }

    std::unique_ptr<VideoOnDemand> video;
    QString node;
    int serials = 0;
};

void TestE2EVideo::initTestCase()
{
    QCommandLineParser commandLine;
    addVideoOptions(commandLine);
    commandLine.parse({"ptz-panel"});
    const VideoPlan plan = planVideo(commandLine);
    QVERIFY2(plan.share, qPrintable(plan.offMessage));
    video = std::make_unique<VideoOnDemand>(plan, [](QString *) { return &linkedVideoModule(); });
    // Nothing of the video runs before a camera opens.
    QVERIFY(!video->source());
}

void TestE2EVideo::cleanup()
{
    // The camera stops streaming a little after its consumer has gone; an
    // unplug in the middle of that stop would abort in libusb 1.0.26.
    QVERIFY(PrivatePipeWire::waitFor([this] { return !streaming(); }, 5000));
    rig.finish();
}

void TestE2EVideo::cleanupTestCase()
{
    video.reset();
}

void TestE2EVideo::nodeIsACameraAndIdleWithoutConsumer()
{
    const int cam = startWithCamera();
    QCOMPARE(node, QStringLiteral("ptz-panel.camera-1209-8888-VIDEO%1").arg(serials));

    QProcess dump;
    dump.setProcessEnvironment(pipewire.environment());
    dump.start("pw-dump", QStringList{});
    QVERIFY(dump.waitForFinished(5000));
    QJsonObject props;
    for (const QJsonValue &object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array()) {
        const QJsonObject p = object.toObject()["info"].toObject()["props"].toObject();
        if (p["node.name"].toString() == node)
            props = p;
    }
    QCOMPARE(props["media.class"].toString(), QStringLiteral("Video/Source"));
    QCOMPARE(props["media.role"].toString(), QStringLiteral("Camera"));
    QCOMPARE(props["node.description"].toString(), QStringLiteral("PTZ Video Camera"));

    // No consumer: the camera sends nothing and nothing waits for it.
    QTest::qWait(500);
    const emucam::CameraState state = rig.bus.state(cam);
    QVERIFY(!state.streaming);
    QCOMPARE(state.framesSent, 0u);
    QVERIFY(!streaming());
}

void TestE2EVideo::consumerGetsEveryFrame_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("cameraMode");
    QTest::addColumn<bool>("tagged");
    QTest::addColumn<int>("frameBytes");   // 0: any
    QTest::newRow("yuyv passed through") << "video/x-raw,format=YUY2,width=640,height=480" << "YUYV 640x480 30 fps"
                                         << true << 640 * 480 * 2;
    QTest::newRow("mjpeg passed through") << "image/jpeg,width=1280,height=720" << "MJPEG 1280x720 30 fps" << true << 0;
    QTest::newRow("mjpeg decoded to nv12") << "video/x-raw,format=NV12,width=1280,height=720"
                                           << "MJPEG 1280x720 30 fps" << false << 1280 * 720 * 3 / 2;
    QTest::newRow("nv12 at 15 fps") << "video/x-raw,format=NV12,width=640,height=480,framerate=15/1"
                                    << "MJPEG 640x480 15 fps" << false << 640 * 480 * 3 / 2;
}

// Every frame the camera makes reaches the consumer, in the mode the
// consumer asked for, and the camera stops when the consumer goes.
void TestE2EVideo::consumerGetsEveryFrame()
{
    QFETCH(QString, caps);
    QFETCH(QString, cameraMode);
    QFETCH(bool, tagged);
    QFETCH(int, frameBytes);
    const int cam = startWithCamera();
    constexpr int kFrames = 45;
    Consumer consumer(pipewire, node, caps, kFrames, tagged);
    QVERIFY2(consumer.finish(20000), consumer.output().constData());
    QVERIFY(rig.bus.waitForText(cam, "streaming " + cameraMode.toStdString(), 0ms));

    std::vector<int> sizes;
    const std::vector<std::int64_t> numbers = tagged ? consumer.tags() : consumer.sequences(&sizes);
    QCOMPARE(numbers.size(), std::size_t(kFrames));
    QVERIFY2(gaps(numbers) == 0, qPrintable(listed(numbers)));
    for (int size : sizes)
        QCOMPARE(size, frameBytes);
    const VideoPublisher::Counts counts = publisher()->counts();
    QCOMPARE(counts.decodeFailed, 0u);
    QCOMPARE(counts.cameraDropped, 0u);

    QVERIFY(rig.bus.waitForText(cam, "streaming stopped: interface reset", 5s));
    QVERIFY(PrivatePipeWire::waitFor([this] { return !streaming(); }, 5000));
}

void TestE2EVideo::controlRequestsReachTheCameraWhileItStreams()
{
    const int cam = startWithCamera();
    rig.openImagePanel();
    Consumer consumer(pipewire, node, "image/jpeg,width=1280,height=720", 60, true);
    QVERIFY(PrivatePipeWire::waitFor([&] { return rig.bus.state(cam).framesSent >= 5; }, 10000));
    rig.bus.clearLogs();
    auto *menu = rig.find<QPushButton>("BT_Menu");
    click(menu);
    QTest::qWait(100);
    click(menu);
    QVERIFY(rig.bus.state(cam).streaming);
    QVERIFY2(consumer.finish(20000), consumer.output().constData());

    QStringList commands;
    for (const emucam::Request &r : rig.bus.requests(cam))
        if (r.bmRequestType == 0x21 && (r.wIndex & 0xFF) == 0)
            commands << rig::describe(r);
    QCOMPARE(commands.join(" | "), (QStringList{rig::roll(10), rig::roll(11)}).join(" | "));
    QVERIFY(!rig.bus.state(cam).menu);
    const std::vector<std::int64_t> numbers = consumer.tags();
    QCOMPARE(numbers.size(), std::size_t(60));
    QVERIFY2(gaps(numbers) == 0, qPrintable(listed(numbers)));
}

// The real program without a window, on the demo's emulated cameras (in the
// demo launcher's own process), shares its camera the same way.
void TestE2EVideo::headlessPanelSharesItsCamera()
{
    QProcess demo;
    demo.setProcessEnvironment(pipewire.environment());
    demo.setProcessChannelMode(QProcess::MergedChannels);
    // Bounded on its own as well, should the test die before it ends it.
    demo.start("timeout", {"--kill-after=5", "120", PTZ_SIM, "--", PTZ_PANEL, "--headless", "--visca",
                           "--visca-udp-port=0", "--visca-tcp-port=0", "--visca-raw-udp-port=0"});
    QVERIFY(demo.waitForStarted(5000));
    const QString demoNode = QStringLiteral("ptz-panel.camera-1209-8888-PTZSIM-A");
    const bool seen = PrivatePipeWire::waitFor([&] { return pipewire.query({"ls", "Node"}).contains(demoNode); }, 10000);
    bool consumed = false;
    std::vector<std::int64_t> numbers;
    std::vector<int> sizes;
    QByteArray output;
    if (seen) {
        Consumer consumer(pipewire, demoNode, "video/x-raw,format=NV12,width=1280,height=720", 30, false);
        consumed = consumer.finish(20000);
        numbers = consumer.sequences(&sizes);
        output = consumer.output();
    }
    // The consumer gone, the camera stops: the demo tells of it.
    QByteArray told;
    PrivatePipeWire::waitFor([&] {
        told += demo.readAll();
        return told.contains("camera A: streaming stopped");
    }, 5000);
    demo.terminate();
    if (!demo.waitForFinished(10000)) {
        demo.kill();
        demo.waitForFinished(2000);
    }
    told += demo.readAll();
    QVERIFY2(seen, told.constData());
    QVERIFY2(consumed, output.constData());
    QCOMPARE(numbers.size(), std::size_t(30));
    QVERIFY2(gaps(numbers) == 0, qPrintable(listed(numbers)));
    for (int size : sizes)
        QCOMPARE(size, 1280 * 720 * 3 / 2);
    QVERIFY2(told.contains("camera A: streaming MJPEG 1280x720 30 fps"), told.constData());
    QVERIFY2(told.contains("camera A: streaming stopped"), told.constData());
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
}

// The preview takes the camera's video with no consumer linked, at most
// fifteen pictures a second of the camera's thirty; hidden, the camera stops.
void TestE2EVideo::previewStreamsOnlyWhileShown()
{
    const int cam = startWithCamera();
    PreviewFeed feed;
    QSignalSpy pictures(&feed, &PreviewFeed::pictureReady);
    const std::size_t from = rig.bus.events(cam).size();
    publisher()->setPreview(&feed);
    QVERIFY(rig.bus.waitForText(cam, "streaming MJPEG 640x480 30 fps", 5s, from));
    QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 6, 10000);
    publisher()->setPreview(nullptr);
    QVERIFY(rig.bus.waitForText(cam, "streaming stopped: interface reset", 5s, from));
    const std::uint64_t sent = rig.bus.state(cam).framesSent;
    QVERIFY2(static_cast<std::uint64_t>(pictures.count()) <= sent / 2 + 1,
             qPrintable(QStringLiteral("%1 pictures of %2 frames").arg(pictures.count()).arg(sent)));
    QCOMPARE(pictures.first().first().value<QImage>().size(), QSize(320, 240));

    // Hidden, it costs nothing: the camera sends no more.
    QTest::qWait(300);
    QCOMPARE(rig.bus.state(cam).framesSent, sent);
    QVERIFY(!streaming());
}

// The consumer stays linked to the node while the camera is closed or
// away; once the camera is opened again it gets video again, numbered
// afresh.
void TestE2EVideo::cameraOpenedAgainWhileStreaming_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("unplugged and plugged in again") << true;
    QTest::newRow("chosen again in the selector") << false;
}

void TestE2EVideo::cameraOpenedAgainWhileStreaming()
{
    QFETCH(bool, unplug);
    const int cam = startWithCamera();
    Consumer consumer(pipewire, node, "video/x-raw,format=YUY2,width=640,height=480", 150, true);
    QVERIFY(PrivatePipeWire::waitFor([&] { return rig.bus.state(cam).framesSent >= 10; }, 10000));
    const std::size_t from = rig.bus.events(cam).size();
    if (unplug) {
        const int devnum = rig.bus.deviceNumber(cam);
        rig.bus.unplug(cam);
        QVERIFY(rig.libusbSawRemoval(devnum));
        QTest::qWait(300);
        QVERIFY(consumer.running());
        // Back on the bus, the open camera is opened again by the panel.
        rig.bus.plug(cam);
    } else {
        // The selector's choice of the same camera: closed and opened afresh.
        QVERIFY(QMetaObject::invokeMethod(rig.window.get(), "Setting_Press", Q_ARG(int, 0)));
    }
    // The event loop runs meanwhile: the panel learns of the camera's return
    // through it.
    QVERIFY(PrivatePipeWire::waitFor([&] { return rig.bus.waitForText(cam, "streaming YUYV 640x480 30 fps", 0ms, from); },
                                     10000));
    QVERIFY2(consumer.finish(20000), consumer.output().constData());

    const std::vector<std::int64_t> numbers = consumer.tags();
    QCOMPARE(numbers.size(), std::size_t(150));
    // One break where the camera was closed, the frames on either side whole.
    QCOMPARE(gaps(numbers), 1);
    const auto restart = std::find(numbers.begin() + 1, numbers.end(), 0);
    QVERIFY2(restart != numbers.end(), qPrintable(listed(numbers)));
}

int main(int argc, char **argv)
{
    // The test's PipeWire first: the panel's video connects to the runtime
    // directory in the environment.
    PrivatePipeWire pipewire;
    QString error;
    const bool up = pipewire.start(&error);
    qputenv("XDG_RUNTIME_DIR", pipewire.runtimeDir().toLocal8Bit());
    QApplication app(argc, argv);
    if (!up) {
        std::fprintf(stderr, "FAIL: a private PipeWire did not start: %s\n", qPrintable(error));
        return 1;
    }
    // Before the window: libusb reads the bus when a context starts.
    EmulatedBus bus;
    TestE2EVideo test(bus, pipewire);
    const int status = QTest::qExec(&test, argc, argv);
    pipewire.stop();
    return status;
}

#include "test_e2e_video.moc"
