// SPDX-License-Identifier: MIT
// The dispatch of VISCA messages onto the camera side, with their replies,
// and the server's three sockets over loopback, against a recording
// stand-in for the camera side.

#include "recordingtarget.h"
#include "viscadispatcher.h"
#include "viscaframing.h"
#include "viscaserver.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using Result = ViscaTarget::Result;
using visca::hex;

namespace {

// Both sides of a comparison end up in the same text form through this overload and the next one,
// so a failed QCOMPARE prints readable bytes and the exact reply that differs.
QStringList hexList(const QList<QByteArray> &list)
{
    QStringList out;
    for (const QByteArray &b : list)
        out << hex(b);
    return out;
}

// Expected replies are written by hand with spaces. Parsing them with hx() and printing them again
// with hex() means that only the byte values count in a comparison, not how the test spelled them.
QStringList hexList(const QStringList &spaced)
{
    QStringList out;
    for (const QString &s : spaced)
        out << hex(hx(s.toLatin1().constData()));
    return out;
}

// Upper bound for one wait, in milliseconds. The helpers below return as soon as they have what
// they need, so raising it mainly makes failing tests slower.
constexpr int kWaitMs = 3000;

// Reads from a TCP socket until `bytes` bytes have come or the wait ends.
QByteArray readTcp(QTcpSocket &socket, int bytes)
{
    // The result can be shorter than asked for when time runs out, and longer when more has
    // arrived, because readAll() takes everything. Callers compare the whole array, so both cases
    // show up as a failure.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < bytes && clock.elapsed() < kWaitMs) {
        // qWait() keeps this thread's event loop running. The server object lives in this thread
        // too, so a plain sleep here would hold up the very traffic being waited for.
        if (socket.bytesAvailable() == 0)
            QTest::qWait(5);
        got += socket.readAll();
    }
    return got;
}

// Datagrams that reach `socket` until `count` have come or the wait ends.
QList<QNetworkDatagram> readUdp(QUdpSocket &socket, int count)
{
    QList<QNetworkDatagram> got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && clock.elapsed() < kWaitMs) {
        if (!socket.hasPendingDatagrams())
            QTest::qWait(5);
        // Draining the whole queue before looking at the count again can return more than `count`
        // datagrams. A surplus reply is therefore seen by the caller instead of being left in the
        // socket.
        while (socket.hasPendingDatagrams())
            got << socket.receiveDatagram();
    }
    return got;
}

// Gives a connected socket owned by the caller, or null when the connection fails or times out;
// callers check for null before using it.
std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    // Success means only that the system completed the connection. The server may not have
    // accepted it yet, which is why tests that depend on the number of clients also wait for
    // tcpClientCount().
    if (!socket->waitForConnected(kWaitMs))
        return nullptr;
    return socket;
}

// Polls until the condition holds. It is tested before the clock, so a condition that is already
// true returns at once, and events are processed between two polls.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > kWaitMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The tests build their own RecordingTarget, and a dispatcher or server on top of it,
// so recorded calls never carry over from one test or row to another.
class TestViscaServer : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives one raw message, the calls the camera side must see and the replies in order.
    // An empty call list is a check too: the message must not reach the camera side at all.
    void dispatchesCommands_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("replies");
        // The three common outcomes: acknowledged then completed, refused as not executable, and
        // rejected as a syntax error. The last two are a single message, with no acknowledgement
        // before them.
        const QStringList done{"90 41 FF", "90 51 FF"};
        const QStringList notExecutable{"90 61 41 FF"};
        const QStringList syntax{"90 60 02 FF"};
        // The values must be streamed in the order in which the columns were added, with the same
        // types, or Qt Test stops on the row.
        auto row = [](const char *name, const char *bytes, const QStringList &calls,
                      const QStringList &replies) {
            QTest::newRow(name) << hx(bytes) << calls << replies;
        };
        // Speeds are hexadecimal on the wire: pan 0x18 is 24 and passes unchanged, while tilt 0x24
        // is 36 and must be limited to 20. Direction 01 means left on the first axis and up on the
        // second, giving -1 and 1.
        row("drive up-left", "81 01 06 01 18 24 01 01 FF", {"move(-1,24,1,20)"}, done);
        // Direction 03 means no motion on that axis, and its speed must then be passed as 0 even
        // though the message carries 0C. With 03 on both axes, as in the next row, stopMove() is
        // expected instead of a move with zeros.
        row("drive down", "81 01 06 01 0C 0C 03 02 FF", {"move(0,0,-1,12)"}, done);
        row("stop", "81 01 06 01 00 00 03 03 FF", {"stopMove()"}, done);
        row("home", "81 01 06 04 FF", {"home()"}, done);
        row("preset speed is taken and ignored", "81 01 06 01 01 0C FF", {}, done);
        // The plain form carries no speed, so the default of 4 is expected. In the variable form
        // of the next row the byte 36 splits into 3 for the direction (wide) and 6 for the speed.
        row("zoom tele", "81 01 04 07 02 FF", {"zoom(1,4)"}, done);
        row("zoom wide var 6", "81 01 04 07 36 FF", {"zoom(-1,6)"}, done);
        row("zoom stop", "81 01 04 07 00 FF", {"zoom(0,0)"}, done);
        row("focus near var 5", "81 01 04 08 35 FF", {"focus(-1,5)"}, done);
        row("focus stop", "81 01 04 08 00 FF", {"focus(0,0)"}, done);
        row("focus auto", "81 01 04 38 02 FF", {"setFocusAuto(1)"}, done);
        row("focus manual", "81 01 04 38 03 FF", {"setFocusAuto(0)"}, done);
        row("focus toggle", "81 01 04 38 10 FF", {"toggleFocusMode()"}, done);
        row("one-push AF", "81 01 04 18 01 FF", {"focusOnePush()"}, done);
        row("recall 3", "81 01 04 3F 02 03 FF", {"recallPreset(3)"}, done);
        // Preset numbers are hexadecimal on the wire, so 27 is 39. The rows below show that 40 is
        // refused, and that 95 is accepted for recall alone, where it opens the menu and does not
        // touch a preset.
        row("store 39", "81 01 04 3F 01 27 FF", {"storePreset(39)"}, done);
        row("clear 0", "81 01 04 3F 00 00 FF", {"clearPreset(0)"}, done);
        row("recall 95 opens the menu", "81 01 04 3F 02 5F FF", {"setFunction(Menu,1)"}, done);
        row("recall 40", "81 01 04 3F 02 28 FF", {}, notExecutable);
        row("store 95", "81 01 04 3F 01 5F FF", {}, notExecutable);
        row("clear 255", "81 01 04 3F 00 FF FF", {}, syntax);   // FF ends the message early
        // FE is the largest value this byte can carry, since FF always ends a message. It has to
        // be refused as a preset number, not reported as a syntax error.
        row("clear 254", "81 01 04 3F 00 FE FF", {}, notExecutable);
        row("flip on", "81 01 04 66 02 FF", {"setFunction(Flip,1)"}, done);
        row("mirror off", "81 01 04 61 03 FF", {"setFunction(Mirror,0)"}, done);
        row("menu toggle", "81 01 06 06 10 FF", {"toggleFunction(Menu)"}, done);
        row("power standby", "81 01 04 00 03 FF", {"setFunction(Power,0)"}, done);
        row("mute on", "81 01 04 75 02 FF", {"setFunction(Mute,1)"}, done);
        row("freeze off", "81 01 04 62 03 FF", {"setFunction(Freeze,0)"}, done);
        row("backlight on", "81 01 04 33 02 FF", {"setFunction(Backlight,1)"}, done);
        row("WB auto", "81 01 04 35 00 FF", {"whiteBalanceAuto()"}, done);
        row("one-push WB", "81 01 04 10 05 FF", {"whiteBalanceOnePush()"}, done);
        row("IF_Clear", "81 01 00 01 FF", {}, {"90 50 FF"});
        row("IF_Clear broadcast comes back", "88 01 00 01 FF", {}, {"88 01 00 01 FF"});
        // The address comes back raised by one, 01 to 02, as a device in a VISCA chain does when
        // it takes an address for itself.
        row("address set over raw", "88 30 01 FF", {}, {"88 30 02 FF"});
        row("cancel: no command is running", "81 22 FF", {}, {"90 62 05 FF"});
        row("power inquiry", "81 09 04 00 FF", {}, {"90 50 02 FF"});
        row("focus mode inquiry", "81 09 04 38 FF", {}, {"90 50 02 FF"});
        // Positions travel one hexadecimal digit per byte: 0x1234 goes out as 01 02 03 04, and
        // 0x0ABC in the next row as 00 0A 0B 0C.
        row("zoom position", "81 09 04 47 FF", {"readZoom()"}, {"90 50 01 02 03 04 FF"});
        row("focus position", "81 09 04 48 FF", {"readFocus()"}, {"90 50 00 0A 0B 0C FF"});
        row("version", "81 09 00 02 FF", {}, {"90 50 00 00 88 88 00 01 02 FF"});
        row("pan-tilt position", "81 09 06 12 FF", {}, syntax);
        row("block inquiry", "81 09 7E 7E 00 FF", {}, syntax);
        row("category 0A", "81 0A 04 68 02 FF", {}, syntax);
        row("garbage", "DE AD BE EF FF", {}, syntax);
        row("no terminator", "81 01 06 04", {}, syntax);
        row("too short", "81 FF", {}, syntax);
        // Answering a reply could set two devices answering each other without end, so silence is
        // required here, not a syntax error.
        row("a reply gets no reply", "90 41 FF", {}, {});
    }
    void dispatchesCommands()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, replies);
        RecordingTarget target;
        ViscaDispatcher dispatcher(target);
        const QList<QByteArray> got
            = dispatcher.handleMessage(message, ViscaDispatcher::Transport::Raw);
        // The lists are compared whole, so an extra call or a changed order fails as well as a
        // missing one.
        QCOMPARE(target.calls, calls);
        QCOMPARE(hexList(got), hexList(replies));
    }

    // The camera side's answer decides the reply; an error replaces the ACK.
    void replyFollowsTheOutcome_data()
    {
        // The outcome travels as an int because a test column needs a type known to Qt's meta-type
        // system; the test casts it back to Result.
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("replies");
        QTest::newRow("done") << int(Result::Done) << QStringList{"90 41 FF", "90 51 FF"};
        // From the controller's point of view an ignored command looks exactly like one carried
        // out.
        QTest::newRow("ignored by the menu rule") << int(Result::Ignored)
                                                  << QStringList{"90 41 FF", "90 51 FF"};
        QTest::newRow("unsupported") << int(Result::Unsupported) << QStringList{"90 60 02 FF"};
        QTest::newRow("no camera or refused") << int(Result::Failed) << QStringList{"90 61 41 FF"};
    }
    void replyFollowsTheOutcome()
    {
        QFETCH(int, result);
        QFETCH(QStringList, replies);
        RecordingTarget target;
        target.result = Result(result);
        ViscaDispatcher dispatcher(target);
        // Four commands that reach different methods of the target (move, setFunction, storePreset
        // and whiteBalanceOnePush), so the mapping from outcome to reply is checked for each of
        // these paths.
        for (const char *message : {"81 01 06 01 0C 0C 01 03 FF", "81 01 04 66 02 FF",
                                    "81 01 04 3F 01 02 FF", "81 01 04 10 05 FF"})
            QCOMPARE(hexList(dispatcher.handleMessage(hx(message), ViscaDispatcher::Transport::Raw)),
                     hexList(replies));
    }

    // Inquiries are never answered 90 6y 41: a PTZOptics controller drops
    // the connection on it.
    void inquiriesWithoutACamera()
    {
        RecordingTarget target;
        // With the camera closed, power must read as standby (03), and the two position inquiries,
        // which have no value to give, must answer with a syntax error. The version answer stays
        // the same as with a camera.
        target.open = false;
        target.autoFocus = false;
        ViscaDispatcher dispatcher(target);
        auto ask = [&](const char *m) {
            return hexList(dispatcher.handleMessage(hx(m), ViscaDispatcher::Transport::Raw));
        };
        QCOMPARE(ask("81 09 04 00 FF"), hexList(QStringList{"90 50 03 FF"}));
        QCOMPARE(ask("81 09 04 38 FF"), hexList(QStringList{"90 50 03 FF"}));
        QCOMPARE(ask("81 09 04 47 FF"), hexList(QStringList{"90 60 02 FF"}));
        QCOMPARE(ask("81 09 04 48 FF"), hexList(QStringList{"90 60 02 FF"}));
        QCOMPARE(ask("81 09 00 02 FF"), hexList(QStringList{"90 50 00 00 88 88 00 01 02 FF"}));
    }

    // Each datagram starts with eight bytes: two for the payload type, two for the payload length
    // and four for the sequence number. In the drive row 01 00 is the type, 00 09 announces nine
    // bytes and 2A is the sequence, which both replies must repeat.
    void answersSonyFraming_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("replies");
        auto row = [](const char *name, const char *bytes, const QStringList &calls,
                      const QStringList &replies) {
            QTest::newRow(name) << hx(bytes) << calls << replies;
        };
        row("Sony module RESET", "02 00 00 01 00 00 00 00 01", {}, {"02 01 00 01 00 00 00 00 01"});
        row("visca_over_ip RESET", "02 00 00 01 00 00 00 01 01", {}, {"02 01 00 01 00 00 00 01 01"});
        row("drive, sequence copied into both replies",
            "01 00 00 09 00 00 00 2A 81 01 06 01 0C 0C 03 01 FF", {"move(0,0,1,12)"},
            {"01 11 00 03 00 00 00 2A 90 41 FF", "01 11 00 03 00 00 00 2A 90 51 FF"});
        // This row and the next swap the payload types for commands and inquiries. The VISCA
        // message itself decides what happens, so a controller that labels them wrongly still gets
        // its answer.
        row("inquiry sent as a command", "01 00 00 05 00 00 00 1E 81 09 04 38 FF", {},
            {"01 11 00 04 00 00 00 1E 90 50 02 FF"});
        row("command sent as an inquiry", "01 10 00 05 00 00 00 1F 81 01 06 04 FF", {"home()"},
            {"01 11 00 03 00 00 00 1F 90 41 FF", "01 11 00 03 00 00 00 1F 90 51 FF"});
        row("largest sequence", "01 00 00 05 FF FF FF FF 81 01 06 04 FF", {"home()"},
            {"01 11 00 03 FF FF FF FF 90 41 FF", "01 11 00 03 FF FF FF FF 90 51 FF"});
        row("unknown payload", "01 00 00 05 00 00 00 03 81 09 06 12 FF", {},
            {"01 11 00 04 00 00 00 03 90 60 02 FF"});
        row("IF_Clear", "01 00 00 05 00 00 00 02 81 01 00 01 FF", {}, {"01 11 00 03 00 00 00 02 90 50 FF"});
        // The same message is answered on the raw transport, in the table further up; here neither
        // a call nor a reply may result.
        row("address set is not answered over IP", "01 20 00 04 00 00 00 05 88 30 01 FF", {}, {});
        row("a reply is not answered", "01 11 00 03 00 00 00 05 90 41 FF", {}, {});
        row("a control reply is not answered", "02 01 00 01 00 00 00 05 01", {}, {});
        row("control other than RESET", "02 00 00 01 00 00 00 05 02", {}, {"02 00 00 02 00 00 00 05 0F 02"});
        row("unknown payload type", "03 00 00 05 00 00 00 06 81 01 06 04 FF", {},
            {"02 00 00 02 00 00 00 06 0F 02"});
        // The header announces seven bytes but five follow. The message inside is a valid home
        // command, yet it must not be carried out.
        row("wrong header length", "01 00 00 07 00 00 00 07 81 01 06 04 FF", {},
            {"02 00 00 02 00 00 00 07 0F 02"});
        row("header without payload", "01 00 00 00 00 00 00 08", {}, {"02 00 00 02 00 00 00 08 0F 02"});
        // The length is consistent this time: 0x11 is 17 and 17 bytes follow. It is refused for
        // its size alone, one byte over the limit.
        row("payload over 16", "01 00 00 11 00 00 00 09 81 01 04 07 00 00 00 00 00 00 00 00 00 00 00 00 FF",
            {}, {"02 00 00 02 00 00 00 09 0F 02"});
        // With fewer than eight bytes there is no complete sequence number to put in an error
        // reply, so the datagram is dropped silently. The raw message in the next row has five
        // bytes and meets the same fate.
        row("shorter than a header", "01 00 00 05", {}, {});
        row("raw VISCA on the Sony port", "81 01 06 04 FF", {}, {});
    }
    void answersSonyFraming()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, replies);
        RecordingTarget target;
        ViscaDispatcher dispatcher(target);
        const QList<QByteArray> got = dispatcher.handleDatagram(datagram);
        QCOMPARE(target.calls, calls);
        QCOMPARE(hexList(got), hexList(replies));
    }

    // ---- sockets, over loopback ---------------------------------------------

    void sonyUdpRepliesToTheSender()
    {
        RecordingTarget target;
        ViscaServer server(target);
        // After the address come the ports for Sony UDP, TCP and raw UDP, in that order. Port 0
        // lets the system pick a free one, so test runs cannot collide on a fixed port, and
        // nullopt leaves that socket closed.
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), 0, std::nullopt, std::nullopt}));
        QVERIFY(server.ipUdpPort() != 0);
        QCOMPARE(server.tcpPort(), quint16(0));
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
        client.writeDatagram(hx("02 00 00 01 00 00 00 00 01"), QHostAddress::LocalHost, server.ipUdpPort());
        client.writeDatagram(hx("01 00 00 09 00 00 00 01 81 01 06 01 0C 0C 02 03 FF"),
                             QHostAddress::LocalHost, server.ipUdpPort());
        // One reply to the RESET and two to the drive command make three.
        const QList<QNetworkDatagram> got = readUdp(client, 3);
        QStringList data;
        for (const QNetworkDatagram &d : got) {
            data << hex(d.data());
            // Replies must leave from the port the client wrote to, since a controller may drop
            // datagrams that come from any other.
            QCOMPARE(d.senderPort(), int(server.ipUdpPort()));
        }
        QCOMPARE(data, hexList(QStringList{"02 01 00 01 00 00 00 00 01", "01 11 00 03 00 00 00 01 90 41 FF",
                                           "01 11 00 03 00 00 00 01 90 51 FF"}));
        QCOMPARE(target.calls, QStringList{"move(1,12,0,0)"});
    }

    void rawUdpSplitsDatagrams()
    {
        RecordingTarget target;
        ViscaServer server(target);
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), std::nullopt, std::nullopt, 0}));
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // Two whole messages and an unfinished one in a single datagram. Four replies are due: two
        // for the home command, one for the power inquiry and a syntax error for the tail, which
        // is not held back for the next datagram.
        client.writeDatagram(hx("81 01 06 04 FF 81 09 04 00 FF 81 01"), QHostAddress::LocalHost,
                             server.rawUdpPort());
        QStringList data;
        for (const QNetworkDatagram &d : readUdp(client, 4))
            data << hex(d.data());
        QCOMPARE(data, hexList(QStringList{"90 41 FF", "90 51 FF", "90 50 02 FF", "90 60 02 FF"}));
        QCOMPARE(target.calls, QStringList{"home()"});
    }

    void tcpReassemblesAndServesTwoClients()
    {
        RecordingTarget target;
        ViscaServer server(target);
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), std::nullopt, 0, std::nullopt}));
        auto a = connectTo(server.tcpPort());
        auto b = connectTo(server.tcpPort());
        QVERIFY(a && b);
        QVERIFY(waitFor([&] { return server.tcpClientCount() == 2; }));
        // a: one message in three pieces, then two in one write
        a->write(hx("81 01 06"));
        a->flush();
        // The pause lets the server read this piece by itself. Without it the pieces could merge
        // into one read and the reassembly would go untested.
        QTest::qWait(20);
        a->write(hx("01 0C 0C"));
        a->flush();
        QTest::qWait(20);
        // This arrives while the other client's message is still incomplete, so it would corrupt
        // that message if the two connections shared a buffer.
        b->write(hx("81 09 04 47 FF"));
        a->write(hx("01 03 FF 81 01 06 04 FF 81 09 00 02 FF"));
        QCOMPARE(hex(readTcp(*b, 7)), hex(hx("90 50 01 02 03 04 FF")));
        // 22 bytes: acknowledgement and completion for the drive and for the home command, 3 bytes
        // each, then the 10-byte version reply.
        QCOMPARE(hex(readTcp(*a, 22)),
                 hex(hx("90 41 FF 90 51 FF 90 41 FF 90 51 FF 90 50 00 00 88 88 00 01 02 FF")));
        // Only the presence of the calls is checked, because the second client's zoom inquiry is
        // recorded in the same list and its place there depends on timing.
        QVERIFY(target.calls.contains("move(-1,12,0,0)"));
        QVERIFY(target.calls.contains("home()"));
        a->disconnectFromHost();
        QVERIFY(waitFor([&] { return server.tcpClientCount() == 1; }));
        b->write(hx("81 09 04 00 FF"));
        QCOMPARE(hex(readTcp(*b, 4)), hex(hx("90 50 02 FF")));
    }

    // A controller that goes away leaves the camera as it commanded it, and
    // the server serves the next one.
    void tcpClientGoneMidMove()
    {
        RecordingTarget target;
        ViscaServer server(target);
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), std::nullopt, 0, std::nullopt}));
        auto client = connectTo(server.tcpPort());
        QVERIFY(client);
        client->write(hx("81 01 06 01 0C 0C 02 01 FF 81 01 06"));   // and half a message
        QCOMPARE(hex(readTcp(*client, 6)), hex(hx("90 41 FF 90 51 FF")));
        // abort() drops the connection at once, without the orderly close that
        // disconnectFromHost() performs.
        client->abort();
        QVERIFY(waitFor([&] { return server.tcpClientCount() == 0; }));
        // No stopMove() may follow the move: losing the connection is not treated as a stop
        // command.
        QCOMPARE(target.calls, QStringList{"move(1,12,1,12)"});
        auto next = connectTo(server.tcpPort());
        QVERIFY(next);
        // If the first client's 81 01 06 were still buffered, these first bytes would be joined to
        // it. On a fresh buffer 01 03 FF is a syntax error by itself, and the stop command after
        // it must still work: 4 + 3 + 3 bytes of replies.
        next->write(hx("01 03 FF 81 01 06 01 00 00 03 03 FF"));   // the rest is not the next one's
        QCOMPARE(hex(readTcp(*next, 10)), hex(hx("90 60 02 FF 90 41 FF 90 51 FF")));
        QCOMPARE(target.calls, (QStringList{"move(1,12,1,12)", "stopMove()"}));
    }

    // A client flooding the server without reading slows only itself down:
    // another client is still answered, and all of it stays bounded.
    void floodLeavesOthersServed()
    {
        RecordingTarget target;
        ViscaServer server(target);
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), 0, 0, std::nullopt}));
        auto flooder = connectTo(server.tcpPort());
        auto other = connectTo(server.tcpPort());
        QVERIFY(flooder && other);
        QByteArray flood;
        // 20000 commands of 9 bytes are 180000 bytes, queued in the client socket and sent as the
        // event loop runs. The other client's inquiry below therefore competes with them.
        for (int i = 0; i < 20000; ++i)
            flood += hx("81 01 06 01 0C 0C 03 03 FF");
        flood += QByteArray(100000, '\x01');   // and garbage with no terminator
        flooder->write(flood);
        QUdpSocket udp;
        QVERIFY(udp.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // Each datagram repeats one byte value 200 times; char(i) wraps, so all 256 values occur.
        for (int i = 0; i < 2000; ++i)
            udp.writeDatagram(QByteArray(200, char(i)), QHostAddress::LocalHost, server.ipUdpPort());
        other->write(hx("81 09 04 00 FF"));
        QCOMPARE(hex(readTcp(*other, 4)), hex(hx("90 50 02 FF")));
        udp.writeDatagram(hx("01 10 00 05 00 00 00 63 81 09 04 00 FF"), QHostAddress::LocalHost,
                          server.ipUdpPort());
        bool answered = false;
        // 2001 is one possible reply for each flood datagram plus the one to the inquiry. UDP may
        // lose some, in which case the wait runs to its end, so the loop searches for the one
        // reply that matters and does not check the count.
        for (const QNetworkDatagram &d : readUdp(udp, 2001))
            answered = answered || d.data() == hx("01 11 00 04 00 00 00 63 90 50 02 FF");
        QVERIFY(answered);
        // Each flood command can cause one call at most, and the garbage and the power inquiries
        // none. How many were handled by now depends on timing, so only the upper bound is fixed.
        QVERIFY(target.calls.size() <= 20000);
    }

    void refusesClientsBeyondTheLimit()
    {
        RecordingTarget target;
        ViscaServer server(target);
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), std::nullopt, 0, std::nullopt}));
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // The vector keeps the sockets open; a client destroyed here would free its place and the
        // limit would never be reached.
        for (int i = 0; i < ViscaServer::kMaxTcpClients; ++i) {
            clients.push_back(connectTo(server.tcpPort()));
            QVERIFY(clients.back());
        }
        QVERIFY(waitFor([&] { return server.tcpClientCount() == ViscaServer::kMaxTcpClients; }));
        // Connecting still succeeds, because the system completes the connection before the server
        // decides. The refusal shows only afterwards, when the server closes it.
        auto extra = connectTo(server.tcpPort());
        QVERIFY(extra);
        QVERIFY(waitFor([&] { return extra->state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(server.tcpClientCount(), ViscaServer::kMaxTcpClients);
        // Turning the extra client away must not disturb those already connected.
        clients.front()->write(hx("81 09 04 00 FF"));
        QCOMPARE(hex(readTcp(*clients.front(), 4)), hex(hx("90 50 02 FF")));
    }

    // All or nothing: a port already taken leaves no socket open.
    void listenFailsOnATakenPort()
    {
        QUdpSocket squatter;
        QVERIFY(squatter.bind(QHostAddress(QHostAddress::LocalHost), 0));
        RecordingTarget target;
        ViscaServer server(target);
        QString error;
        // The taken port is given for the raw UDP socket, while the other two ask for any free
        // port and could open. This makes the test cover undoing sockets that were opened, not
        // just reporting the error.
        QVERIFY(!server.listen({QStringLiteral("127.0.0.1"), 0, 0, squatter.localPort()}, &error));
        QVERIFY2(error.contains(QString::number(squatter.localPort())), qPrintable(error));
        // A socket that is not open reports port 0, so the three zeros show that nothing was left
        // listening.
        QCOMPARE(server.ipUdpPort(), quint16(0));
        QCOMPARE(server.tcpPort(), quint16(0));
        QCOMPARE(server.rawUdpPort(), quint16(0));
    }
};

// Creates a QCoreApplication, which gives the sockets their event loop without needing a display.
// The .moc include after it is required because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestViscaServer)
#include "test_viscaserver.moc"
