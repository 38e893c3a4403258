// SPDX-License-Identifier: MIT
// VISCA over loopback to the real window (and to the headless service) on
// the emulated camera over the real libuvc: what each message puts on the
// camera's wire, what comes back, and what the window shows. Runs under
// umockdev-wrapper; every socket is on 127.0.0.1.

#include "panelrig.h"
#include "viscaframing.h"
#include "viscaservice.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QUdpSocket>

using namespace emucam;
using namespace rig;

namespace {

constexpr int kWaitMs = 3000;

QByteArray hx(const char *text) { return QByteArray::fromHex(text); }
QString hex(const QByteArray &b) { return visca::hex(b); }

QStringList hexes(const QStringList &spaced)
{
    QStringList out;
    for (const QString &s : spaced)
        out << hex(hx(s.toLatin1().constData()));
    return out;
}

// The replies of a raw stream, split at each FF.
QStringList replies(const QByteArray &stream)
{
    visca::RawSplitter splitter;
    QStringList out;
    for (const QByteArray &m : splitter.feed(stream))
        out << hex(m);
    return out;
}

class TcpClient
{
public:
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(kWaitMs);
    }
    // Sends and collects replies until `count` have come (or the wait ends);
    // the server lives on this thread, so the loop is spun while waiting.
    QStringList send(const QByteArray &data, int count)
    {
        socket.write(data);
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (replies(got).size() < count && clock.elapsed() < kWaitMs) {
            QTest::qWait(2);
            got += socket.readAll();
        }
        QTest::qWait(20);   // nothing more is to come
        got += socket.readAll();
        return replies(got);
    }
    QTcpSocket socket;
};

class UdpClient
{
public:
    UdpClient() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    QStringList send(const QByteArray &datagram, quint16 port, int count)
    {
        socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
        QStringList got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < count && clock.elapsed() < kWaitMs) {
            QTest::qWait(2);
            while (socket.hasPendingDatagrams())
                got << hex(socket.receiveDatagram().data());
        }
        QTest::qWait(20);
        while (socket.hasPendingDatagrams())
            got << hex(socket.receiveDatagram().data());
        return got;
    }
    QUdpSocket socket;
};

const QStringList kDone{"90 41 FF", "90 51 FF"};
const QStringList kNotExecutable{"90 61 41 FF"};
const QStringList kSyntaxError{"90 60 02 FF"};

} // namespace

class TestE2EVisca : public QObject
{
    Q_OBJECT

public:
    explicit TestE2EVisca(EmulatedBus &bus) : rig_(bus) {}

private slots:
    // One window and one camera for all: every window a test process makes
    // keeps the camera's device node open (the program never deletes its
    // camera object), and the umockdev preload tracks only so many.
    void initTestCase()
    {
        cam_ = rig_.addCamera();
        rig_.start();
        startServer(rig_.window->cameraController());
    }
    void init() { rig_.bus.clearLogs(); }
    void cleanupTestCase()
    {
        service_.reset();
        rig_.finish();
    }

    void commandsOnTheWire_data();
    void commandsOnTheWire();
    void zoomAndFocusPositions();
    void networkCommandsShowInTheWindow();
    void sonyFramingSequencesAndReset();
    void malformedInputs_data();
    void malformedInputs();
    void twoTcpClients();
    void clientGoneMidMove();
    void ptzctlAgainstThePanel_data();
    void ptzctlAgainstThePanel();
    void silentCamera();
    void unpluggedCamera();
    void headlessReopensAReturningCamera();

private:
    int runPtzctl(const QStringList &args, QString *out = nullptr, QString *err = nullptr);
    void startServer(CameraController &controller)
    {
        service_ = std::make_unique<ViscaService>(controller, linkedViscaModule());
        QString error;
        QVERIFY2(service_->start({QStringLiteral("127.0.0.1"), 0, 0, 0}, &error), qPrintable(error));
    }
    quint16 tcpPort() { return service_->server().tcpPort(); }

    PanelRig rig_;
    int cam_ = -1;
    std::unique_ptr<ViscaService> service_;
};

void TestE2EVisca::commandsOnTheWire_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QStringList>("replies");
    const QStringList fourStops{stop(), stop(), stop(), stop()};
    auto row = [](const char *name, const char *bytes, const QStringList &wire,
                  const QStringList &replies) {
        QTest::newRow(name) << hx(bytes) << wire << replies;
    };
    row("up", "81 01 06 01 0C 0C 03 01 FF", {panTilt(0, 0, 1, 12)}, kDone);
    row("down", "81 01 06 01 0C 0C 03 02 FF", {panTilt(0, 0, -1, 12)}, kDone);
    row("left", "81 01 06 01 0C 0C 01 03 FF", {panTilt(-1, 12, 0, 0)}, kDone);
    row("right", "81 01 06 01 0C 0C 02 03 FF", {panTilt(1, 12, 0, 0)}, kDone);
    row("up-left, tilt clamped", "81 01 06 01 18 24 01 01 FF", {panTilt(-1, 24, 1, 20)}, kDone);
    row("up-right", "81 01 06 01 05 06 02 01 FF", {panTilt(1, 5, 1, 6)}, kDone);
    row("down-left", "81 01 06 01 18 14 01 02 FF", {panTilt(-1, 24, -1, 20)}, kDone);
    row("down-right, speed 0 as 1", "81 01 06 01 00 00 02 02 FF", {panTilt(1, 1, -1, 1)}, kDone);
    row("stop", "81 01 06 01 00 00 03 03 FF", fourStops, kDone);
    row("home", "81 01 06 04 FF", {roll(9)}, kDone);
    row("preset speed", "81 01 06 01 01 0C FF", {}, kDone);
    row("zoom tele", "81 01 04 07 02 FF", {zoom(1, 4)}, kDone);
    row("zoom wide var 7", "81 01 04 07 37 FF", {zoom(-1, 7)}, kDone);
    row("zoom tele var 0", "81 01 04 07 20 FF", {zoom(1, 1)}, kDone);
    row("zoom stop", "81 01 04 07 00 FF", {zoom(0, 5)}, kDone);
    row("focus far var 5", "81 01 04 08 25 FF", {focus(-1, 5)}, kDone);
    row("focus near", "81 01 04 08 03 FF", {focus(1, 4)}, kDone);
    row("focus stop", "81 01 04 08 00 FF", {focus(0, 0)}, kDone);
    row("focus manual", "81 01 04 38 03 FF", {roll(8)}, kDone);
    row("focus auto", "81 01 04 38 02 FF", {roll(7)}, kDone);
    row("focus toggle from auto", "81 01 04 38 10 FF", {roll(8)}, kDone);
    row("focus toggle from manual", "81 01 04 38 10 FF", {roll(7)}, kDone);
    row("one-push AF", "81 01 04 18 01 FF", {}, kSyntaxError);
    row("recall 3", "81 01 04 3F 02 03 FF", {roll(103)}, kDone);
    row("store 39", "81 01 04 3F 01 27 FF", {roll(59)}, kDone);
    row("clear 0", "81 01 04 3F 00 00 FF", {roll(60)}, kDone);
    row("recall 40", "81 01 04 3F 02 28 FF", {}, kNotExecutable);
    row("flip on", "81 01 04 66 02 FF", {roll(3)}, kDone);
    row("flip off", "81 01 04 66 03 FF", {roll(4)}, kDone);
    row("mirror on", "81 01 04 61 02 FF", {roll(1)}, kDone);
    row("mirror off", "81 01 04 61 03 FF", {roll(2)}, kDone);
    // the rows run in order on one window: the menu is left closed
    row("recall 95 opens the menu", "81 01 04 3F 02 5F FF", {roll(10)}, kDone);
    row("a diagonal while the menu is open", "81 01 06 01 0C 0C 01 01 FF", {}, kDone);
    row("a straight move steers the menu", "81 01 06 01 0E 0E 03 02 FF", {panTilt(0, 0, -1, 14)}, kDone);
    row("stop while the menu is open", "81 01 06 01 00 00 03 03 FF", {}, kDone);
    row("menu off", "81 01 06 06 03 FF", {roll(11)}, kDone);
    row("menu toggle from off", "81 01 06 06 10 FF", {roll(10)}, kDone);
    row("menu on", "81 01 06 06 02 FF", {roll(10)}, kDone);
    row("menu toggle from on", "81 01 06 06 10 FF", {roll(11)}, kDone);
    row("mute on", "81 01 04 75 02 FF", {roll(6)}, kDone);
    row("mute off", "81 01 04 75 03 FF", {roll(5)}, kDone);
    row("freeze on", "81 01 04 62 02 FF", {roll(18)}, kDone);
    row("freeze off", "81 01 04 62 03 FF", {roll(19)}, kDone);
    row("backlight on", "81 01 04 33 02 FF", {unitSet(0x01, 1)}, kDone);
    row("backlight off", "81 01 04 33 03 FF", {unitSet(0x01, 0)}, kDone);
    row("WB auto", "81 01 04 35 00 FF", {unitSet(0x0B, 1, 1)}, kDone);
    row("one-push WB", "81 01 04 10 05 FF", {}, kSyntaxError);
    row("power on", "81 01 04 00 02 FF", {}, kSyntaxError);
    row("power inquiry", "81 09 04 00 FF", {}, {"90 50 02 FF"});
    row("focus mode inquiry", "81 09 04 38 FF", {}, {"90 50 02 FF"});
    row("version inquiry", "81 09 00 02 FF", {}, {"90 50 00 00 88 88 00 01 02 FF"});
    row("pan-tilt position inquiry", "81 09 06 12 FF", {}, kSyntaxError);
    row("IF_Clear", "81 01 00 01 FF", {}, {"90 50 FF"});
    row("category 0A", "81 0A 04 68 02 FF", {}, kSyntaxError);
}

// Over TCP, each message on its own connection's stream.
void TestE2EVisca::commandsOnTheWire()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, wire);
    QFETCH(QStringList, replies);
    TcpClient client;
    QVERIFY(client.connectTo(tcpPort()));
    QCOMPARE(client.send(message, replies.size()), hexes(replies));
    QCOMPARE(rig_.wire(cam_), wire);
}

// Positions come from the camera's absolute zoom and focus controls.
void TestE2EVisca::zoomAndFocusPositions()
{
    rig_.bus.setCurrent(cam_, Control::ZoomAbsolute, {0x1234});
    rig_.bus.setCurrent(cam_, Control::FocusAbsolute, {0x00AB});
    rig_.bus.clearLogs();
    TcpClient client;
    QVERIFY(client.connectTo(tcpPort()));
    QCOMPARE(client.send(hx("81 09 04 47 FF"), 1), hexes({"90 50 01 02 03 04 FF"}));
    QCOMPARE(client.send(hx("81 09 04 48 FF"), 1), hexes({"90 50 00 00 0A 0B FF"}));
    QCOMPARE(rig_.setups(cam_), (QStringList{"A1 81 0B00 0100 0002", "A1 81 0600 0100 0002"}));
}

// A network command changes the window's state as the same click would.
void TestE2EVisca::networkCommandsShowInTheWindow()
{
    TcpClient client;
    QVERIFY(client.connectTo(tcpPort()));
    auto *af = rig_.find<QAbstractButton>("BT_AF");
    QCOMPARE(af->text(), QString("AF"));
    QCOMPARE(client.send(hx("81 01 04 38 03 FF"), 2), hexes(kDone));
    QCOMPARE(af->text(), QString("MF"));
    // Flip is on now, and shows so: the window's flip button turns it off.
    buildImagePanel(rig_.window.get());
    auto *flip = rig_.find<QPushButton>("BT_Flip");
    QVERIFY(!flip->isChecked());
    QCOMPARE(client.send(hx("81 01 04 66 02 FF"), 2), hexes(kDone));
    QVERIFY(flip->isChecked());
    rig_.openImagePanel();
    rig_.bus.clearLogs();
    click(flip);
    QCOMPARE(rig_.wire(cam_), QStringList{roll(4)});
    QVERIFY(!flip->isChecked());
    // The focus inquiry reports what the window shows, whoever set it.
    QCOMPARE(client.send(hx("81 09 04 38 FF"), 1), hexes({"90 50 03 FF"}));
    rig_.bus.clearLogs();
    click(af);
    QCOMPARE(af->text(), QString("AF"));
    QCOMPARE(rig_.wire(cam_), QStringList{roll(7)});
    QCOMPARE(client.send(hx("81 09 04 38 FF"), 1), hexes({"90 50 02 FF"}));
}

// The exchanges of the two UDP clients whose packets the notes record.
void TestE2EVisca::sonyFramingSequencesAndReset()
{
    const quint16 port = service_->server().ipUdpPort();
    UdpClient sony;
    QCOMPARE(sony.send(hx("02 00 00 01 00 00 00 00 01"), port, 1),
             hexes({"02 01 00 01 00 00 00 00 01"}));
    QCOMPARE(sony.send(hx("01 00 00 09 00 00 00 01 81 01 06 01 0C 0C 01 03 FF"), port, 2),
             hexes({"01 11 00 03 00 00 00 01 90 41 FF", "01 11 00 03 00 00 00 01 90 51 FF"}));
    QCOMPARE(sony.send(hx("01 10 00 06 00 00 00 02 81 09 7E 7E 00 FF"), port, 1),
             hexes({"01 11 00 04 00 00 00 02 90 60 02 FF"}));
    QCOMPARE(rig_.wire(cam_), QStringList{panTilt(-1, 12, 0, 0)});

    rig_.bus.clearLogs();
    UdpClient voip;   // RESET with 1, then 2, 3, ...; inquiries as commands
    QCOMPARE(voip.send(hx("02 00 00 01 00 00 00 01 01"), port, 1),
             hexes({"02 01 00 01 00 00 00 01 01"}));
    QCOMPARE(voip.send(hx("01 00 00 05 00 00 00 02 81 01 00 01 FF"), port, 1),
             hexes({"01 11 00 03 00 00 00 02 90 50 FF"}));
    QCOMPARE(voip.send(hx("01 00 00 05 00 00 00 03 81 09 04 38 FF"), port, 1),
             hexes({"01 11 00 04 00 00 00 03 90 50 02 FF"}));
    // The same number twice is executed twice: numbering is not enforced.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(voip.send(hx("01 00 00 05 00 00 00 04 81 01 06 04 FF"), port, 2),
                 hexes({"01 11 00 03 00 00 00 04 90 41 FF", "01 11 00 03 00 00 00 04 90 51 FF"}));
    QCOMPARE(rig_.wire(cam_), (QStringList{roll(9), roll(9)}));
}

void TestE2EVisca::malformedInputs_data()
{
    QTest::addColumn<int>("transport");   // 0 Sony UDP, 1 TCP, 2 raw UDP
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("replies");
    auto row = [](const char *name, int transport, const QByteArray &input, const QStringList &replies) {
        QTest::newRow(name) << transport << input << replies;
    };
    row("TCP too short", 1, hx("81 FF"), kSyntaxError);
    row("TCP too long", 1, QByteArray(40, '\x01') + hx("FF"), kSyntaxError);
    row("TCP garbage", 1, hx("DE AD BE EF FF"), kSyntaxError);
    row("TCP a reply", 1, hx("90 41 FF"), {});
    row("TCP a kilobyte of zeros", 1, QByteArray(1024, '\0') + hx("FF"), kSyntaxError);
    row("raw UDP no terminator", 2, hx("81 01 06 04"), kSyntaxError);
    row("raw UDP too long", 2, QByteArray(17, '\x81') + hx("FF"), kSyntaxError);
    row("Sony shorter than a header", 0, hx("01 00 00"), {});
    row("Sony wrong header length", 0, hx("01 00 00 07 00 00 00 07 81 01 06 04 FF"),
        {"02 00 00 02 00 00 00 07 0F 02"});
    row("Sony unknown payload type", 0, hx("05 00 00 05 00 00 00 08 81 01 06 04 FF"),
        {"02 00 00 02 00 00 00 08 0F 02"});
    row("Sony payload over 16", 0, hx("01 00 00 11 00 00 00 09") + QByteArray(16, '\x01') + hx("FF"),
        {"02 00 00 02 00 00 00 09 0F 02"});
    row("Sony no terminator", 0, hx("01 00 00 04 00 00 00 0A 81 01 06 04"),
        {"01 11 00 04 00 00 00 0A 90 60 02 FF"});
    row("Sony raw VISCA", 0, hx("81 01 06 04 FF"), {});
}

// Nothing reaches the camera, the answer is the one shown, and the server
// goes on serving.
void TestE2EVisca::malformedInputs()
{
    QFETCH(int, transport);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, replies);
    const QByteArray home = hx("81 01 06 04 FF");
    if (transport == 1) {
        TcpClient client;
        QVERIFY(client.connectTo(tcpPort()));
        QCOMPARE(client.send(input, replies.size()), hexes(replies));
        QCOMPARE(client.send(home, 2), hexes(kDone));
    } else {
        UdpClient client;
        const quint16 port = transport == 0 ? service_->server().ipUdpPort()
                                            : service_->server().rawUdpPort();
        QCOMPARE(client.send(input, port, replies.size()), hexes(replies));
        const QByteArray next = transport == 0 ? hx("01 00 00 05 00 00 00 10") + home : home;
        QCOMPARE(client.send(next, port, 2).size(), 2);
    }
    QCOMPARE(rig_.wire(cam_), QStringList{roll(9)});
}

void TestE2EVisca::twoTcpClients()
{
    TcpClient a, b;
    QVERIFY(a.connectTo(tcpPort()));
    QVERIFY(b.connectTo(tcpPort()));
    QCOMPARE(a.send(hx("81 01 06 01 0C 0C 02 03 FF"), 2), hexes(kDone));
    QCOMPARE(rig_.bus.state(cam_).pan, (Motion{1, 12}));
    QCOMPARE(b.send(hx("81 01 06 01 0C 0C 03 03 FF 81 09 04 00 FF"), 3),
             hexes({"90 41 FF", "90 51 FF", "90 50 02 FF"}));
    QCOMPARE(rig_.bus.state(cam_).pan, (Motion{0, 0}));
    QCOMPARE(a.send(hx("81 01 04 3F 02 02 FF"), 2), hexes(kDone));
    QCOMPARE(rig_.wire(cam_), (QStringList{panTilt(1, 12, 0, 0), stop(), stop(), stop(), stop(), roll(102)}));
}

// A controller gone in the middle of a move (half a message sent) leaves
// the camera moving and the server serving: the next one stops it.
void TestE2EVisca::clientGoneMidMove()
{
    {
        TcpClient gone;
        QVERIFY(gone.connectTo(tcpPort()));
        QCOMPARE(gone.send(hx("81 01 06 01 0C 0C 01 01 FF 81 01 06 01"), 2), hexes(kDone));
        gone.socket.abort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(service_->server().tcpClientCount(), 0, kWaitMs);
    QCOMPARE(rig_.bus.state(cam_).pan, (Motion{-1, 12}));
    TcpClient next;
    QVERIFY(next.connectTo(tcpPort()));
    QCOMPARE(next.send(hx("81 01 06 01 0C 0C 03 03 FF"), 2), hexes(kDone));
    QCOMPARE(rig_.bus.state(cam_).pan, (Motion{0, 0}));
    QCOMPARE(rig_.wire(cam_), (QStringList{panTilt(-1, 12, 1, 12), stop(), stop(), stop(), stop()}));
}

int TestE2EVisca::runPtzctl(const QStringList &args, QString *out, QString *err)
{
    QProcess ptzctl;
    ptzctl.start(PTZCTL_PATH, QStringList{"--port", QString::number(tcpPort())} + args);
    if (!ptzctl.waitForStarted())
        return -1;
    // The server runs on this thread: spin the loop while ptzctl talks to it.
    QElapsedTimer clock;
    clock.start();
    while (ptzctl.state() != QProcess::NotRunning && clock.elapsed() < 10000)
        QTest::qWait(5);
    if (ptzctl.state() != QProcess::NotRunning) {
        ptzctl.kill();
        ptzctl.waitForFinished();
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(ptzctl.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(ptzctl.readAllStandardError());
    return ptzctl.exitCode();
}

void TestE2EVisca::ptzctlAgainstThePanel_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("wire");
    QTest::newRow("move for") << "move up-right --speed 6 --for 100" << 0 << ""
                              << QStringList{panTilt(1, 6, 1, 6), stop(), stop(), stop(), stop()};
    QTest::newRow("preset") << "preset recall 8" << 0 << "" << QStringList{roll(108)};
    QTest::newRow("get power") << "get power --json" << 0 << "{\"power\":\"on\"}\n" << QStringList{};
    QTest::newRow("not supported") << "power off" << 1 << "" << QStringList{};
    QTest::newRow("usage") << "preset recall 40" << 2 << "" << QStringList{};
}

void TestE2EVisca::ptzctlAgainstThePanel()
{
    QFETCH(QString, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, wire);
    QString got, err;
    QCOMPARE(runPtzctl(args.split(' '), &got, &err), status);
    QCOMPARE(got, out);
    if (status == 1)
        QVERIFY2(err.startsWith("ptzctl: the camera side answered "), qPrintable(err));
    QCOMPARE(rig_.wire(cam_), wire);
}

// A camera that stops answering holds a command no longer than the
// controller's deadline: the command is refused, so is the next one at
// once, and an inquiry is answered with a syntax error, never 41.
void TestE2EVisca::silentCamera()
{
    rig_.bus.setFault(cam_, Control::PanTiltRelative, Fault::NoAnswer);
    TcpClient client;
    QVERIFY(client.connectTo(tcpPort()));
    QCOMPARE(client.send(hx("81 01 06 01 0C 0C 01 03 FF"), 1), hexes(kNotExecutable));
    QCOMPARE(client.send(hx("81 01 06 04 FF"), 1), hexes(kNotExecutable));
    QCOMPARE(client.send(hx("81 09 04 47 FF"), 1), hexes(kSyntaxError));
    // The one request that reached the camera, still waiting (so without data).
    QCOMPARE(rig_.wire(cam_), QStringList{"21 01 0E00 0100 0004 [] pending"});
}

// Unplugged (after the silent camera: the unplug ends its stuck request):
// every command is refused (ptzctl says so), a position cannot be asked
// for, and nothing reaches a camera. Last, as it takes the window's camera.
void TestE2EVisca::unpluggedCamera()
{
    QVERIFY(rig_.unplugAndWait(cam_));
    rig_.bus.clearLogs();
    QString err;
    QCOMPARE(runPtzctl({"home"}, nullptr, &err), 1);
    QCOMPARE(err, QString("ptzctl: the camera side answered not executable: no camera open, or "
                          "the camera refused (90 61 41 FF)\n"));
    TcpClient client;
    QVERIFY(client.connectTo(tcpPort()));
    QCOMPARE(client.send(hx("81 01 06 01 0C 0C 01 03 FF"), 1), hexes(kNotExecutable));
    QCOMPARE(client.send(hx("81 01 04 3F 02 01 FF"), 1), hexes(kNotExecutable));
    QCOMPARE(client.send(hx("81 09 04 47 FF"), 1), hexes(kSyntaxError));
    QCOMPARE(rig_.bus.requests().size(), std::size_t(0));
}

// Without the window: the service opens the camera it was given by name,
// lets it go when it is unplugged, and opens it again once it is back.
void TestE2EVisca::headlessReopensAReturningCamera()
{
    CameraConfig config;
    config.product = std::string("Headless Camera");
    const int cam = rig_.addCamera(config);
    CameraController controller;
    ViscaOptions options;
    options.serve = true;
    options.headless = true;
    options.cameraName = QStringLiteral("Headless Camera");
    options.endpoints = {QStringLiteral("127.0.0.1"), std::nullopt, 0, std::nullopt};
    auto headless = std::make_unique<HeadlessService>(controller, options, linkedViscaModule());
    QString error;
    QVERIFY2(headless->start(&error), qPrintable(error));
    QVERIFY(controller.isOpen());
    const quint16 port = headless->server().tcpPort();
    TcpClient client;
    QVERIFY(client.connectTo(port));
    rig_.bus.clearLogs();
    QCOMPARE(client.send(hx("81 01 04 3F 02 01 FF"), 2), hexes(kDone));
    QCOMPARE(rig_.wire(cam), QStringList{roll(101)});

    QVERIFY(rig_.unplugAndWait(cam));
    // The bus watcher tells: no command is needed to notice.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isOpen(), 5000);
    QCOMPARE(client.send(hx("81 01 06 04 FF"), 1), hexes(kNotExecutable));
    rig_.bus.plug(cam);
    QTRY_VERIFY_WITH_TIMEOUT(controller.isOpen(), 5000);
    rig_.bus.clearLogs();
    QCOMPARE(client.send(hx("81 01 06 04 FF"), 2), hexes(kDone));
    QCOMPARE(rig_.wire(cam), QStringList{roll(9)});
    headless->stop();
    QVERIFY(!controller.isOpen());
    QVERIFY(rig_.bus.state(cam).kernelDriverAttached);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    EmulatedBus bus;
    TestE2EVisca test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_visca.moc"
