// SPDX-License-Identifier: MIT
// VISCA bytes to commands, replies to bytes, Sony's header and raw-stream
// splitting. The requests are those real controllers put on the wire.

#include "recordingtarget.h"
#include "viscaframing.h"
#include "viscaprotocol.h"

#include <QtTest>

using namespace visca;

namespace {

// Flattens a parse result into one line of text, so that tables can state the expected command as
// a string and a failure shows both readings. Speeds and numbers are printed in decimal, though
// the messages are written in hex.
QString describe(const Parsed &p)
{
    if (!p.command)
        return QStringLiteral("error: ") + errorName(p.error);
    const Command &c = *p.command;
    // Worked out for every command, but printed just for focus mode and the switched functions.
    // Any state other than On or Off reads as "toggle".
    const char *state = c.state == Switch::On ? "on" : c.state == Switch::Off ? "off" : "toggle";
    // There is no default case, so a compiler that checks enum switches can point out an action
    // added without a text here.
    switch (c.action) {
    case Action::PanTiltDrive:
        // Directions are signed: 1 is right or up, -1 is left or down, and 0 is an axis at rest.
        return QString::asprintf("drive pan %d/%d tilt %d/%d", c.panDirection, c.panSpeed,
                                 c.tiltDirection, c.tiltSpeed);
    case Action::PanTiltStop: return "stop";
    case Action::PanTiltHome: return "home";
    case Action::PresetSpeed: return "preset speed";
    case Action::Zoom: return QString::asprintf("zoom %d/%d", c.direction, c.speed);
    case Action::Focus: return QString::asprintf("focus %d/%d", c.direction, c.speed);
    case Action::FocusMode: return QString::asprintf("focus mode %s", state);
    case Action::FocusOnePush: return "one-push AF";
    case Action::PresetRecall: return QString::asprintf("recall %d", c.number);
    case Action::PresetStore: return QString::asprintf("store %d", c.number);
    case Action::PresetClear: return QString::asprintf("clear %d", c.number);
    case Action::SetFunction: return QString::asprintf("%s %s", functionName(c.function), state);
    case Action::WhiteBalanceAuto: return "WB auto";
    case Action::WhiteBalanceOnePush: return "WB one-push";
    case Action::IfClear: return "IF_Clear";
    case Action::IfClearBroadcast: return "IF_Clear broadcast";
    case Action::AddressSet: return "address set";
    case Action::Cancel: return QString::asprintf("cancel %d", c.number);
    case Action::InquirePower: return "inquire power";
    case Action::InquireFocusMode: return "inquire focus mode";
    case Action::InquireZoomPosition: return "inquire zoom";
    case Action::InquireFocusPosition: return "inquire focus";
    case Action::InquireVersion: return "inquire version";
    }
    // Reached when the action matches no case; no row expects "?", so such a command fails its
    // test.
    return "?";
}

} // namespace

// Tests each protocol layer by itself: parsing a message, building replies, taking the header off
// and putting it on, and cutting a byte stream into messages. The last table joins request
// building to parsing. Bytes are written as hex text, which hx turns into a QByteArray and hex
// turns back for comparison.
class TestViscaProtocol : public QObject
{
    Q_OBJECT

private slots:
    void parsesControllersRequests_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *bytes, const char *expected) {
            QTest::newRow(name) << hx(bytes) << QString::fromLatin1(expected);
        };
        // pan-tilt drive: direction bytes, speeds kept or brought into range
        row("Sony module up", "81 01 06 01 0C 0C 03 01 FF", "drive pan 0/0 tilt 1/12");
        // After 81 01 06 01 come pan speed, tilt speed, pan direction and tilt direction. Here 0C
        // is 12, pan 03 means no movement and tilt 02 is down. The resting axis reports speed 0
        // although its speed byte was 0C.
        row("Sony module down", "81 01 06 01 0C 0C 03 02 FF", "drive pan 0/0 tilt -1/12");
        row("Sony module left", "81 01 06 01 0C 0C 01 03 FF", "drive pan -1/12 tilt 0/0");
        row("Sony module right", "81 01 06 01 0C 0C 02 03 FF", "drive pan 1/12 tilt 0/0");
        // Pan 0x18 is 24 and is kept. Tilt 0x24 is 36, above the tilt limit, and comes down to 20.
        row("Sony module up-left, tilt byte 24 read as hex", "81 01 06 01 18 24 01 01 FF",
            "drive pan -1/24 tilt 1/20");
        row("PTZOptics speed 24 down-right", "81 01 06 01 18 14 02 02 FF",
            "drive pan 1/24 tilt -1/20");
        // The two axes have different limits: the same byte 0x18 stays 24 for pan but becomes 20
        // for tilt.
        row("visca_over_ip up-right 24/24", "81 01 06 01 18 18 02 01 FF", "drive pan 1/24 tilt 1/20");
        row("down-left", "81 01 06 01 05 06 01 02 FF", "drive pan -1/5 tilt -1/6");
        // FF is the terminator wherever it stands, so it can never be a speed. The message has the
        // length of a drive, but its first FF is not its last byte, and it is refused before any
        // speed is read.
        row("speed byte FF ends the message early", "81 01 06 01 FF 01 02 03 FF", "error: no terminator");
        row("pan speed 0x7F", "81 01 06 01 7F 7F 02 01 FF", "drive pan 1/24 tilt 1/20");
        // An axis told to move gets at least speed 1; a zero speed with a direction must not turn
        // into a stop.
        row("speed 0 moves at 1", "81 01 06 01 00 00 02 03 FF", "drive pan 1/1 tilt 0/0");
        // Direction 03 on both axes makes a stop whatever the speed bytes say: 00 here, 0C in the
        // next row.
        row("visca_over_ip stop", "81 01 06 01 00 00 03 03 FF", "stop");
        row("Sony module stop", "81 01 06 01 0C 0C 03 03 FF", "stop");
        row("direction byte 04", "81 01 06 01 0C 0C 04 01 FF", "error: unknown or unsupported");
        row("direction byte 00", "81 01 06 01 0C 0C 01 00 FF", "error: unknown or unsupported");
        // This shares the 06 01 prefix with the drive but has two bytes after it instead of four,
        // so the length has to tell them apart.
        row("PTZOptics preset drive speed", "81 01 06 01 01 0C FF", "preset speed");
        row("home", "81 01 06 04 FF", "home");
        row("pan-tilt reset", "81 01 06 05 FF", "error: unknown or unsupported");
        row("absolute position", "81 01 06 02 18 00 00 00 00 00 00 00 00 00 FF",
            "error: unknown or unsupported");
        // The address in the low digit is not held against a fixed camera number: 82 gives the
        // same command as 81.
        row("camera address 2", "82 01 06 04 FF", "home");
        // zoom and focus: standard speed 4, variable speed max(p, 1) up to 7
        row("zoom stop", "81 01 04 07 00 FF", "zoom 0/0");
        row("zoom tele", "81 01 04 07 02 FF", "zoom 1/4");
        row("zoom wide", "81 01 04 07 03 FF", "zoom -1/4");
        // The high digit picks the direction, 2 for tele and 3 for wide, and the low digit the
        // speed: 27 is tele at 7, 33 is wide at 3.
        row("Sony module zoom tele var 7", "81 01 04 07 27 FF", "zoom 1/7");
        row("Sony module zoom wide var 3", "81 01 04 07 33 FF", "zoom -1/3");
        // 20 asks for speed 0 and is raised to 1, because the direction still asks for movement.
        row("zoom tele var 0", "81 01 04 07 20 FF", "zoom 1/1");
        // The low digit F is 15 and comes down to 7.
        row("zoom wide var F", "81 01 04 07 3F FF", "zoom -1/7");
        row("zoom byte 04", "81 01 04 07 04 FF", "error: unknown or unsupported");
        row("visca_over_ip zoom direct", "81 01 04 47 04 00 00 00 FF", "error: unknown or unsupported");
        row("focus stop", "81 01 04 08 00 FF", "focus 0/0");
        // Focus follows zoom's byte pattern, with far as 1 and near as -1.
        row("focus far", "81 01 04 08 02 FF", "focus 1/4");
        row("focus near", "81 01 04 08 03 FF", "focus -1/4");
        row("Sony module focus near var 5", "81 01 04 08 35 FF", "focus -1/5");
        row("Sony module focus far var 5", "81 01 04 08 25 FF", "focus 1/5");
        row("visca_over_ip focus far 3", "81 01 04 08 23 FF", "focus 1/3");
        // On means automatic focus and off means manual; byte 10 flips between them.
        row("focus auto", "81 01 04 38 02 FF", "focus mode on");
        row("focus manual", "81 01 04 38 03 FF", "focus mode off");
        row("visca_over_ip focus auto/manual", "81 01 04 38 10 FF", "focus mode toggle");
        row("focus mode 04", "81 01 04 38 04 FF", "error: unknown or unsupported");
        row("one-push AF", "81 01 04 18 01 FF", "one-push AF");
        row("focus to infinity", "81 01 04 18 02 FF", "error: unknown or unsupported");
        // memory: every byte taken as sent, the range is the dispatch's
        row("PTZOptics recall 95 opens the menu", "81 01 04 3F 02 5F FF", "recall 95");
        // The byte counts from 0 while the row's name counts from 1, so preset 64 travels as 3F,
        // which is 63.
        row("Sony module store preset 64", "81 01 04 3F 01 3F FF", "store 63");
        row("clear 0", "81 01 04 3F 00 00 FF", "clear 0");
        // FE is the highest value a number byte can carry, since FF would end the message.
        row("recall 254", "81 01 04 3F 02 FE FF", "recall 254");
        row("memory sub-command 03", "81 01 04 3F 03 00 FF", "error: unknown or unsupported");
        // switched functions
        row("flip on", "81 01 04 66 02 FF", "Flip on");
        row("flip off", "81 01 04 66 03 FF", "Flip off");
        // Toggle byte 10 is accepted per function: refused for flip, taken for the menu and for
        // focus mode.
        row("flip toggle", "81 01 04 66 10 FF", "error: unknown or unsupported");
        row("mirror on", "81 01 04 61 02 FF", "Mirror on");
        row("mirror off", "81 01 04 61 03 FF", "Mirror off");
        row("power on", "81 01 04 00 02 FF", "Power on");
        row("visca_over_ip power standby", "81 01 04 00 03 FF", "Power off");
        row("mute on", "81 01 04 75 02 FF", "Mute on");
        row("mute off", "81 01 04 75 03 FF", "Mute off");
        row("freeze on", "81 01 04 62 02 FF", "Freeze on");
        row("freeze off", "81 01 04 62 03 FF", "Freeze off");
        row("backlight on", "81 01 04 33 02 FF", "Backlight on");
        row("backlight off", "81 01 04 33 03 FF", "Backlight off");
        row("menu on", "81 01 06 06 02 FF", "Menu on");
        row("PTZOptics menu off", "81 01 06 06 03 FF", "Menu off");
        row("Sony module menu toggle", "81 01 06 06 10 FF", "Menu toggle");
        // The menu code accepts 02, 03 and 10 here; a different byte such as 05 must not be read
        // as a switch.
        row("PTZOptics menu enter", "81 01 06 06 05 FF", "error: unknown or unsupported");
        row("WB auto", "81 01 04 35 00 FF", "WB auto");
        row("WB indoor", "81 01 04 35 01 FF", "error: unknown or unsupported");
        row("one-push WB trigger", "81 01 04 10 05 FF", "WB one-push");
        // interface messages
        row("visca_over_ip IF_Clear", "81 01 00 01 FF", "IF_Clear");
        // The body is the same as in the row above; just the address 88 makes it a broadcast,
        // which is reported as an action of its own.
        row("IF_Clear broadcast", "88 01 00 01 FF", "IF_Clear broadcast");
        row("obs-ptz address set", "88 30 01 FF", "address set");
        // The socket is the low digit of the second byte, so 21 cancels socket 1.
        row("cancel socket 1", "81 21 FF", "cancel 1");
        // inquiries
        row("power", "81 09 04 00 FF", "inquire power");
        // The code 04 38 is also the focus mode command; the second byte, 09 instead of 01, makes
        // it a question.
        row("focus mode", "81 09 04 38 FF", "inquire focus mode");
        row("zoom position", "81 09 04 47 FF", "inquire zoom");
        row("focus position", "81 09 04 48 FF", "inquire focus");
        row("CAM_VersionInq", "81 09 00 02 FF", "inquire version");
        row("pan-tilt position", "81 09 06 12 FF", "error: unknown or unsupported");
        row("Sony module block inquiry", "81 09 7E 7E 00 FF", "error: unknown or unsupported");
        // Being able to set something does not mean it can be asked for: 06 06 is known as a
        // command but not as an inquiry.
        row("menu inquiry", "81 09 06 06 FF", "error: unknown or unsupported");
        // outside the command set
        row("PTZOptics focus lock (category 0A)", "81 0A 04 68 02 FF", "error: unknown or unsupported");
        row("Sony module menu enter", "81 01 7E 01 02 00 01 FF", "error: unknown or unsupported");
    }
    void parsesControllersRequests()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, expected);
        QCOMPARE(describe(parse(message)), expected);
    }

    void rejectsMalformedMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("error");
        // The error is stored as an int, so the enum needs no registration as a test data type.
        auto row = [](const char *name, const QByteArray &bytes, ParseError error) {
            QTest::newRow(name) << bytes << int(error);
        };
        row("empty", QByteArray(), ParseError::TooShort);
        row("terminator alone", hx("FF"), ParseError::TooShort);
        // An address and a terminator leave no room for a kind byte, so three bytes is the
        // shortest message that gets past the length check.
        row("address and terminator", hx("81 FF"), ParseError::TooShort);
        // A message may have 16 bytes, terminator included; this one has 4 + 12 + 1 = 17.
        row("17 bytes", hx("81 01 04 07 00 00 00 00 00 00 00 00 00 00 00 00 FF"), ParseError::TooLong);
        row("a kilobyte", QByteArray(1024, '\x81') + hx("FF"), ParseError::TooLong);
        row("no terminator", hx("81 01 06 04"), ParseError::NoTerminator);
        // The last byte is FF, but an earlier one cuts the message short, and that counts as
        // NoTerminator too.
        row("terminator inside", hx("81 01 FF 06 04 FF"), ParseError::NoTerminator);
        // A reply's address byte, 90, is refused as a request.
        row("reply address", hx("90 41 FF"), ParseError::NotRequest);
        row("zero address", hx("00 01 06 04 FF"), ParseError::NotRequest);
        // Fourteen characters and the FF make 15 bytes, so the length passes and it is the first
        // byte, 'G', that gives the text away.
        row("text", QByteArray("GET / HTTP/1.0\xFF"), ParseError::NotRequest);
        row("unknown kind", hx("81 05 FF"), ParseError::Unknown);
        // Three bytes with a valid address and kind pass the earlier checks, so the empty body is
        // reported as Unknown and not as TooShort.
        row("command with no body", hx("81 01 FF"), ParseError::Unknown);
        // Known inquiries must match in length as well: one extra byte after 04 00 makes the
        // message unknown.
        row("inquiry too long", hx("81 09 04 00 00 FF"), ParseError::Unknown);
        row("cancel with a body", hx("81 21 00 FF"), ParseError::Unknown);
    }
    void rejectsMalformedMessages()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, error);
        const Parsed parsed = parse(message);
        // A failed parse must carry no command, because describe, like any such caller, tests for
        // the command first.
        QVERIFY(!parsed.command);
        QCOMPARE(int(parsed.error), error);
    }

    void repliesAreTheCamerasBytes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("expected");
        // The low digit of the second byte is the socket, and it defaults to 1: ack() gives 41 and
        // completion() gives 51, while completion(0) gives 50.
        QTest::newRow("ACK") << ack() << hx("90 41 FF");
        QTest::newRow("Completion") << completion() << hx("90 51 FF");
        QTest::newRow("IF_Clear completion") << completion(0) << hx("90 50 FF");
        QTest::newRow("syntax error") << syntaxError() << hx("90 60 02 FF");
        QTest::newRow("not executable") << notExecutable() << hx("90 61 41 FF");
        // The socket asked about comes back in the low digit, so 2 gives 62.
        QTest::newRow("no socket 2") << noSocket(2) << hx("90 62 05 FF");
        QTest::newRow("on") << onOffAnswer(true) << hx("90 50 02 FF");
        QTest::newRow("off") << onOffAnswer(false) << hx("90 50 03 FF");
        // A position is sent one hex digit per byte, highest first: 0x4A3F becomes 04 0A 03 0F. No
        // byte exceeds 0F, so a position can never contain the FF terminator.
        QTest::newRow("position") << positionAnswer(0x4A3F) << hx("90 50 04 0A 03 0F FF");
        QTest::newRow("position 0") << positionAnswer(0) << hx("90 50 00 00 00 00 FF");
        // Each of the three numbers takes two bytes, high byte first, so 0x0519 is sent as 05 19.
        QTest::newRow("version") << versionAnswer(0x0001, 0x0519, 0x0102)
                                 << hx("90 50 00 01 05 19 01 02 02 FF");
        QTest::newRow("address set") << addressSetReply(2) << hx("88 30 02 FF");
    }
    void repliesAreTheCamerasBytes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, expected);
        // Comparing hex text makes a failure print readable bytes.
        QCOMPARE(hex(reply), hex(expected));
    }

    void unframesSonyHeaders_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("type");
        // A sequence uses all 32 bits, so the column is 64 bits wide to leave -1 free as a mark.
        QTest::addColumn<qint64>("sequence");   // -1: no header to read it from
        QTest::addColumn<QByteArray>("payload");
        auto row = [](const char *name, const char *bytes, FrameError error, int type,
                      qint64 sequence, const char *payload) {
            QTest::newRow(name) << hx(bytes) << int(error) << type << sequence << hx(payload);
        };
        // The header is eight bytes: two for the type, two for the payload's length and four for
        // the sequence, high byte first. Here they are 02 00, 00 01 and 00 00 00 00, followed by
        // the one payload byte 01.
        row("Sony module RESET", "02 00 00 01 00 00 00 00 01", FrameError::None, 0x0200, 0, "01");
        row("visca_over_ip RESET", "02 00 00 01 00 00 00 01 01", FrameError::None, 0x0200, 1, "01");
        // The type comes from the header alone. The payload is an inquiry, but unframing does not
        // look into it and still reports 0x0100.
        row("visca_over_ip inquiry as a command", "01 00 00 05 00 00 00 1E 81 09 04 38 FF",
            FrameError::None, 0x0100, 30, "81 09 04 38 FF");
        row("Sony module drive", "01 00 00 09 12 34 56 78 81 01 06 01 0C 0C 03 01 FF",
            FrameError::None, 0x0100, 0x12345678, "81 01 06 01 0C 0C 03 01 FF");
        // The sequence is unsigned: read as a signed 32-bit number, FF FF FF FF would become -1.
        row("largest sequence", "01 10 00 05 FF FF FF FF 81 09 04 00 FF", FrameError::None, 0x0110,
            0xFFFFFFFFLL, "81 09 04 00 FF");
        row("3 bytes", "01 00 00", FrameError::TooShort, 0, -1, "");
        // Eight bytes hold a whole header but no payload. The frame is too short, yet its sequence
        // 7 can be read, unlike in the three-byte row above.
        row("header only", "01 00 00 05 00 00 00 07", FrameError::TooShort, 0, 7, "");
        // The length must match exactly. This row claims one byte more than was sent and the next
        // claims one byte less; neither is cut or padded to fit.
        row("header says 6, payload 5", "01 00 00 06 00 00 00 07 81 01 06 04 FF",
            FrameError::LengthMismatch, 0, 7, "");
        row("header says 4, payload 5", "01 00 00 04 00 00 00 07 81 01 06 04 FF",
            FrameError::LengthMismatch, 0, 7, "");
        // 0x0011 is 17 and agrees with the payload, so this is no mismatch; it is refused for
        // passing the 16-byte limit of a message.
        row("payload of 17", "01 00 00 11 00 00 00 08 81 01 04 07 00 00 00 00 00 00 00 00 00 00 00 00 FF",
            FrameError::BadLength, 0, 8, "");
        row("payload type 03 00", "03 00 00 05 00 00 00 09 81 01 06 04 FF", FrameError::UnknownType,
            0, 9, "");
        row("payload type 01 01", "01 01 00 05 00 00 00 09 81 01 06 04 FF", FrameError::UnknownType,
            0, 9, "");
    }
    void unframesSonyHeaders()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, error);
        QFETCH(int, type);
        QFETCH(qint64, sequence);
        QFETCH(QByteArray, payload);
        const Unframed u = unframe(datagram);
        QCOMPARE(int(u.error), error);
        // The sequence is checked apart from the error because it outlives a bad frame:
        // messageError needs one to build its answer.
        QCOMPARE(u.sequence.has_value(), sequence >= 0);
        if (sequence >= 0)
            QCOMPARE(qint64(*u.sequence), sequence);
        // A packet is there exactly when there is no error, so callers can test either one.
        QCOMPARE(u.packet.has_value(), error == int(FrameError::None));
        if (u.packet) {
            QCOMPARE(int(u.packet->type), type);
            QCOMPARE(hex(u.packet->payload), hex(payload));
        }
    }

    void framesReplies()
    {
        // The length 00 03 counts the three ACK bytes and not the header, and the sequence is
        // written high byte first.
        QCOMPARE(hex(frame(PayloadType::Reply, 0x01020304, ack())), hex(hx("01 11 00 03 01 02 03 04 90 41 FF")));
        QCOMPARE(hex(resetAck(5)), hex(hx("02 01 00 01 00 00 00 05 01")));
        QCOMPARE(hex(messageError(0xFFFFFFFF)), hex(hx("02 00 00 02 FF FF FF FF 0F 02")));
        // A reset needs both the type 02 00 and the payload 01; the next two lines change one of
        // them at a time. Each packet can be dereferenced directly because these frames have a
        // valid type and length.
        QVERIFY(isReset(*unframe(hx("02 00 00 01 00 00 00 00 01")).packet));
        QVERIFY(!isReset(*unframe(hx("02 00 00 01 00 00 00 00 02")).packet));
        QVERIFY(!isReset(*unframe(hx("01 00 00 01 00 00 00 00 01")).packet));
    }

    void splitsRawStreams_data()
    {
        // Chunks are what successive reads deliver, messages are what must come out over all of
        // them, and pending is the unfinished rest still held afterwards.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QByteArray>("pending");
        using L = QList<QByteArray>;
        QTest::newRow("one in one") << L{hx("81 01 06 04 FF")} << L{hx("81 01 06 04 FF")} << QByteArray();
        QTest::newRow("two in one") << L{hx("81 01 06 04 FF 81 09 04 00 FF")}
                                    << L{hx("81 01 06 04 FF"), hx("81 09 04 00 FF")} << QByteArray();
        // The cuts fall inside the message, so the splitter has to keep bytes from one feed to the
        // next.
        QTest::newRow("one over three")
            << L{hx("81 01"), hx("06 01 0C"), hx("0C 03 01 FF")}
            << L{hx("81 01 06 01 0C 0C 03 01 FF")} << QByteArray();
        QTest::newRow("one and a start") << L{hx("81 01 06 04 FF 81 09")} << L{hx("81 01 06 04 FF")}
                                         << hx("81 09");
        // A lone FF is passed on as a one-byte message, not dropped; parse then calls it TooShort.
        QTest::newRow("lone terminators") << L{hx("FF FF")} << L{hx("FF"), hx("FF")} << QByteArray();
        // An overlong message comes out as its first 17 bytes, one over the limit, so that parse
        // can still report TooLong. The rest is skipped up to and including the FF, and the next
        // message is read normally.
        QTest::newRow("overlong, then a good one")
            << L{QByteArray(20, '\x01') + hx("FF 81 01 06 04 FF")}
            << L{QByteArray(17, '\x01'), hx("81 01 06 04 FF")} << QByteArray();
        // The 17th byte arrives in the second chunk, and the message is passed on there. The bytes
        // that follow, through the third chunk and up to the FF, belong to the same message and
        // must not produce a second one.
        QTest::newRow("overlong over chunks is cut once")
            << L{QByteArray(10, '\x02'), QByteArray(10, '\x02'), QByteArray(100, '\x02'), hx("FF 88 30 01 FF")}
            << L{QByteArray(17, '\x02'), hx("88 30 01 FF")} << QByteArray();
        // Fifteen bytes and the terminator make 16, the longest message that comes through whole.
        QTest::newRow("exactly 16") << L{QByteArray(15, '\x03') + hx("FF")}
                                    << L{QByteArray(15, '\x03') + hx("FF")} << QByteArray();
        // Without an FF the splitter gives out its 17 bytes once and then holds nothing, so a
        // sender that never ends a message cannot make the buffer grow.
        QTest::newRow("endless garbage holds nothing") << L{QByteArray(5000, '\x04')}
                                                       << L{QByteArray(17, '\x04')} << QByteArray();
    }
    void splitsRawStreams()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QByteArray, pending);
        // One splitter takes all the chunks of a row, since its state between calls is what is
        // being tested.
        RawSplitter splitter;
        QList<QByteArray> got;
        for (const QByteArray &chunk : chunks)
            got += splitter.feed(chunk);
        QStringList gotHex, wantHex;
        for (const QByteArray &m : got)
            gotHex << hex(m);
        for (const QByteArray &m : messages)
            wantHex << hex(m);
        QCOMPARE(gotHex, wantHex);
        QCOMPARE(hex(splitter.pending()), hex(pending));
    }

    // What ptzctl and the tests send parses back to the command meant.
    void requestsParseBack_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("expected");
        // The arguments are pan direction, pan speed, tilt direction and tilt speed, the order in
        // which describe prints them.
        QTest::newRow("drive") << request::drive(-1, 24, 1, 20) << "drive pan -1/24 tilt 1/20";
        QTest::newRow("stop") << request::stop() << "stop";
        QTest::newRow("home") << request::home() << "home";
        QTest::newRow("zoom in 5") << request::zoom(1, 5) << "zoom 1/5";
        // Speed 0 with a direction asks for the standard speed, which parses back as 4; it is not
        // a stop. Direction 0, in the next row, is the stop.
        QTest::newRow("zoom out standard") << request::zoom(-1, 0) << "zoom -1/4";
        QTest::newRow("zoom stop") << request::zoom(0, 0) << "zoom 0/0";
        QTest::newRow("focus near 2") << request::focus(-1, 2) << "focus -1/2";
        QTest::newRow("focus manual") << request::focusMode(Switch::Off) << "focus mode off";
        QTest::newRow("one-push AF") << request::focusOnePush() << "one-push AF";
        QTest::newRow("store 39") << request::preset(Action::PresetStore, 39) << "store 39";
        QTest::newRow("recall 7") << request::preset(Action::PresetRecall, 7) << "recall 7";
        QTest::newRow("clear 0") << request::preset(Action::PresetClear, 0) << "clear 0";
        QTest::newRow("menu on") << request::setFunction(Function::Menu, Switch::On) << "Menu on";
        QTest::newRow("power off") << request::setFunction(Function::Power, Switch::Off) << "Power off";
        QTest::newRow("version") << request::inquiry(Action::InquireVersion) << "inquire version";
        QTest::newRow("zoom position") << request::inquiry(Action::InquireZoomPosition) << "inquire zoom";
    }
    void requestsParseBack()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, expected);
        // A round trip shows just that builder and parser agree; the fixed bytes in
        // parsesControllersRequests tie the parser to what is really sent.
        QCOMPARE(describe(parse(message)), expected);
    }
};

QTEST_GUILESS_MAIN(TestViscaProtocol)
#include "test_viscaprotocol.moc"
