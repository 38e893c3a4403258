// SPDX-License-Identifier: MIT
// ptzctl: its command line as VISCA messages, its reading of answers, and
// the program itself against the server on loopback, with its exit statuses.

#include "ptzctlplan.h"
#include "recordingtarget.h"
#include "viscaserver.h"

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using visca::hex;

// The tests go from the inside out. The first ones call plan(), formatAnswer() and kindOf()
// directly, with no socket or process. The later ones start the built program at PTZCTL_PATH;
// where a server is needed it runs in this process with a RecordingTarget behind it, so the calls
// on the camera side can be compared along with the exit status and the printed text.
class TestPtzctl : public QObject
{
    Q_OBJECT

private slots:
    void plansMessages_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("expected");   // messages joined with " | ", "usage: ..." or "help"
        // The argument line doubles as the row's name, so a failure shows the command that caused
        // it.
        auto row = [](const char *args, const char *expected) {
            QTest::newRow(args) << QString::fromLatin1(args) << QString::fromLatin1(expected);
        };
        // After 81 01 06 01 come pan speed, tilt speed, pan direction and tilt direction. Without
        // --speed both speeds are 12 (0C); pan 03 means no pan, and tilt 01 is up.
        row("move up", "81 01 06 01 0C 0C 03 01 FF");
        row("move down-right --speed 24", "81 01 06 01 18 18 02 02 FF");
        // --for adds a second message, the same one that the stop command sends.
        row("move left --speed=3 --for 250", "81 01 06 01 03 03 01 03 FF | 81 01 06 01 01 01 03 03 FF");
        row("stop", "81 01 06 01 01 01 03 03 FF");
        row("home", "81 01 06 04 FF");
        row("zoom in", "81 01 04 07 02 FF");
        // A given speed goes in the low nibble beside the direction: 3 for out and 7 for the speed
        // make 37. Without --speed the plain form is sent, like the 02 for in above.
        row("zoom out --speed 7", "81 01 04 07 37 FF");
        row("zoom stop", "81 01 04 07 00 FF");
        row("focus near", "81 01 04 08 03 FF");
        row("focus far", "81 01 04 08 02 FF");
        row("focus stop", "81 01 04 08 00 FF");
        row("focus auto", "81 01 04 38 02 FF");
        row("focus manual", "81 01 04 38 03 FF");
        row("focus push", "81 01 04 18 01 FF");
        row("preset recall 3", "81 01 04 3F 02 03 FF");
        // The highest preset number; it travels as one binary byte, so 39 becomes 27 in hex.
        row("preset store 39", "81 01 04 3F 01 27 FF");
        row("preset clear 0", "81 01 04 3F 00 00 FF");
        row("flip on", "81 01 04 66 02 FF");
        row("mirror off", "81 01 04 61 03 FF");
        row("menu on", "81 01 06 06 02 FF");
        row("power off", "81 01 04 00 03 FF");
        row("get zoom", "81 09 04 47 FF");
        row("get focus --json", "81 09 04 48 FF");
        row("get power", "81 09 04 00 FF");
        row("get focus-mode", "81 09 04 38 FF");
        row("get version", "81 09 00 02 FF");
        // Host and port change where the message goes, not its bytes.
        row("--host 10.0.0.5 --port 1259 home", "81 01 06 04 FF");
        row("--help", "help");
        row("home --help", "help");
        row("", "usage: no command given");
        row("dance", "usage: unknown command dance");
        row("move sideways", "usage: unknown direction sideways");
        row("move", "usage: move takes one direction");
        row("move up --speed 25", "usage: --speed takes 1 to 24");
        row("move up --speed 0", "usage: --speed takes 1 to 24");
        row("move up --for 0", "usage: --for takes");
        // The speed range depends on the command: 8 would do for move, which goes up to 24, but
        // zoom ends at 7.
        row("zoom in --speed 8", "usage: --speed takes 1 to 7");
        row("zoom stop --speed 2", "usage: zoom stop takes no --speed");
        row("zoom sideways", "usage: zoom takes in, out or stop");
        row("focus blur", "usage: unknown focus command blur");
        row("preset recall 40", "usage: preset numbers are 0 to 39");
        row("preset recall x", "usage: preset numbers are 0 to 39");
        row("preset move 3", "usage: preset takes recall, store or clear");
        row("flip", "usage: flip takes on or off");
        row("power maybe", "usage: power takes on or off");
        row("get colour", "usage: nothing called colour to get");
        row("home --json", "usage: --json does not go with home");
        row("get zoom --speed 3", "usage: --speed does not go with get");
        row("stop --for 10", "usage: --for does not go with stop");
        row("--port 0 home", "usage: --port takes 1 to 65535");
        row("--port 70000 home", "usage: --port takes 1 to 65535");
        row("--host", "usage: --host needs a value");
        row("--verbose home", "usage: unknown option --verbose");
        row("stop now", "usage: stop takes no argument");
    }
    void plansMessages()
    {
        QFETCH(QString, args);
        QFETCH(QString, expected);
        // SkipEmptyParts turns the empty row into an empty list; without it plan() would get one
        // empty argument instead of no command.
        const ptzctl::Plan plan = ptzctl::plan(args.split(' ', Qt::SkipEmptyParts));
        QString got;
        if (plan.help) {
            got = "help";
        } else if (!plan.error.isEmpty()) {
            got = "usage: " + plan.error;
        } else {
            QStringList steps;
            for (const ptzctl::Step &step : plan.steps)
                steps << hex(step.message);
            got = steps.join(" | ");
        }
        // Usage rows match by prefix, so a row may give just the start of the message, as "--for
        // takes" does. Message rows and help must be equal as a whole.
        if (expected.startsWith("usage: "))
            QVERIFY2(got.startsWith(expected), qPrintable(got));
        else
            QCOMPARE(got, expected);
    }

    void hostPortAndPause()
    {
        const ptzctl::Plan plan = ptzctl::plan({"--host=cam.local", "--port=1259", "move", "up", "--for", "250"});
        QCOMPARE(plan.host, QString("cam.local"));
        QCOMPARE(plan.port, quint16(1259));
        QCOMPARE(plan.steps.size(), 2);
        // The pause belongs to the move step, so it falls between the move and the stop that
        // follows.
        QCOMPARE(plan.steps[0].pauseAfterMs, 250);
        const ptzctl::Plan defaults = ptzctl::plan({"home"});
        QCOMPARE(defaults.host, QString("127.0.0.1"));
        QCOMPARE(defaults.port, quint16(5678));
    }

    void formatsAnswers_data()
    {
        // The enum travels through the table as an int and is cast back in the test function.
        QTest::addColumn<int>("query");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("expected");   // empty: the answer does not fit
        using Q = ptzctl::Query;
        // Each of the four data bytes carries one hex digit in its low nibble: 01 02 03 04 is
        // 0x1234, which is 4660.
        QTest::newRow("zoom") << int(Q::Zoom) << hx("90 50 01 02 03 04 FF") << false << "4660";
        QTest::newRow("zoom json") << int(Q::Zoom) << hx("90 50 01 02 03 04 FF") << true << R"({"zoom":4660})";
        QTest::newRow("focus json") << int(Q::Focus) << hx("90 50 00 00 0A 0B FF") << true << R"({"focus":171})";
        // 12 has its high nibble set, so it is not a single digit, and the whole answer is turned
        // down instead of being read as some number.
        QTest::newRow("zoom, a byte over a nibble") << int(Q::Zoom) << hx("90 50 01 12 03 04 FF") << false << "";
        QTest::newRow("zoom, short") << int(Q::Zoom) << hx("90 50 02 FF") << false << "";
        QTest::newRow("power on") << int(Q::Power) << hx("90 50 02 FF") << false << "on";
        QTest::newRow("power standby json") << int(Q::Power) << hx("90 50 03 FF") << true << R"({"power":"standby"})";
        // 02 reads as on and 03 as standby; 04 is neither, so the text stays empty.
        QTest::newRow("power 04") << int(Q::Power) << hx("90 50 04 FF") << false << "";
        QTest::newRow("focus mode auto") << int(Q::FocusMode) << hx("90 50 02 FF") << false << "auto";
        QTest::newRow("focus mode manual json") << int(Q::FocusMode) << hx("90 50 03 FF") << true
                                                << R"({"focus-mode":"manual"})";
        // After 90 50 come two bytes each for vendor, model and rom, then one for sockets. The
        // first three print as four hex digits, sockets as a plain number.
        QTest::newRow("version") << int(Q::Version) << hx("90 50 00 00 88 88 00 01 02 FF") << false
                                 << "vendor 0000 model 8888 rom 0001 sockets 2";
        // The comparison is on the exact string, so the order of the keys counts: alphabetical
        // here, unlike in the plain text.
        QTest::newRow("version json") << int(Q::Version) << hx("90 50 00 01 05 19 01 02 02 FF") << true
                                      << R"({"model":"0519","rom":"0102","sockets":2,"vendor":"0001"})";
    }
    void formatsAnswers()
    {
        QFETCH(int, query);
        QFETCH(QByteArray, answer);
        QFETCH(bool, json);
        QFETCH(QString, expected);
        QCOMPARE(ptzctl::formatAnswer(ptzctl::Query(query), answer, json), expected);
    }

    void readsReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        using K = ptzctl::ReplyKind;
        // The high nibble of the second byte tells the kind: 4 is an ACK, 5 a Completion or an
        // answer, 6 an error. The low nibble is the socket.
        QTest::newRow("ACK") << hx("90 41 FF") << int(K::Ack);
        QTest::newRow("Completion") << hx("90 51 FF") << int(K::Completion);
        QTest::newRow("answer") << hx("90 50 02 FF") << int(K::Answer);
        // A 5 with socket 0 counts as an answer even when it carries no data; the Completion above
        // has socket 1.
        QTest::newRow("bare 90 50") << hx("90 50 FF") << int(K::Answer);
        QTest::newRow("syntax error") << hx("90 60 02 FF") << int(K::Error);
        QTest::newRow("not executable") << hx("90 61 41 FF") << int(K::Error);
        QTest::newRow("other address") << hx("88 30 02 FF") << int(K::Other);
        // The bytes of the ACK row without the closing FF: an incomplete message must not pass for
        // an ACK.
        QTest::newRow("no terminator") << hx("90 41") << int(K::Other);
    }
    void readsReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, kind);
        QCOMPARE(int(ptzctl::kindOf(reply)), kind);
    }

    // ---- the program against the server ------------------------------------

    void exitStatuses_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("result");      // what the camera side answers commands with
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");     // a part of standard error
        QTest::addColumn<QStringList>("calls");
        using R = ViscaTarget::Result;
        // Left is pan -1 and up is tilt 1, both at the given speed.
        QTest::newRow("move") << "move up-left --speed 20" << int(R::Done) << 0 << "" << ""
                              << QStringList{"move(-1,20,1,20)"};
        // The axis that does not move reaches the camera side with speed 0, while the moving one
        // has the default 12.
        QTest::newRow("move for") << "move right --for 100" << int(R::Done) << 0 << "" << ""
                                  << QStringList{"move(1,12,0,0)", "stopMove()"};
        QTest::newRow("preset") << "preset store 7" << int(R::Done) << 0 << "" << ""
                                << QStringList{"storePreset(7)"};
        QTest::newRow("get zoom") << "get zoom" << int(R::Done) << 0 << "4660\n" << ""
                                  << QStringList{"readZoom()"};
        // The version is answered without a logged call on the target, so the list stays empty.
        QTest::newRow("get version json") << "get version --json" << int(R::Done) << 0
                                          << "{\"model\":\"8888\",\"rom\":\"0001\",\"sockets\":2,\"vendor\":\"0000\"}\n"
                                          << "" << QStringList{};
        // Failed comes back as 90 61 41 FF and Unsupported, in the next row, as 90 60 02 FF; both
        // end in status 1.
        QTest::newRow("refused") << "home" << int(R::Failed) << 1 << ""
                                 << "not executable: no camera open, or the camera refused (90 61 41 FF)"
                                 << QStringList{"home()"};
        QTest::newRow("unsupported") << "focus push" << int(R::Unsupported) << 1 << ""
                                     << "syntax error: not understood or not supported (90 60 02 FF)"
                                     << QStringList{"focusOnePush()"};
        // A refused move leaves nothing to stop, so the program ends with status 1 and stopMove()
        // must not appear.
        QTest::newRow("move for, refused, no stop") << "move up --for 100" << int(R::Failed) << 1 << ""
                                                    << "90 61 41 FF" << QStringList{"move(0,0,1,12)"};
        // The usage error is found before anything is sent: status 2 and no call.
        QTest::newRow("usage") << "zoom in --speed 9" << int(R::Done) << 2 << ""
                               << "Try 'ptzctl --help'." << QStringList{};
    }
    void exitStatuses()
    {
        QFETCH(QString, args);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, calls);
        RecordingTarget target;
        target.result = ViscaTarget::Result(result);
        ViscaServer server(target);
        // Port 0 lets the system pick a free port, so the test does not depend on a fixed one;
        // tcpPort() then tells the program where to connect.
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), std::nullopt, 0, std::nullopt}));
        QProcess ptzctl;
        ptzctl.start(PTZCTL_PATH, QStringList{"--port", QString::number(server.tcpPort())}
                                      + args.split(' '));
        // A program that could not be started is NotRunning as well, and would pass the wait
        // below.
        QVERIFY(ptzctl.waitForStarted());
        // The server runs on this thread's event loop: wait by spinning it.
        QTRY_VERIFY_WITH_TIMEOUT(ptzctl.state() == QProcess::NotRunning, 10000);
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(ptzctl.exitStatus(), QProcess::NormalExit);
        const QString stderrText = QString::fromUtf8(ptzctl.readAllStandardError());
        // An empty err is contained in any text, so such rows leave standard error open; standard
        // output is compared whole.
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
        QCOMPARE(ptzctl.exitCode(), status);
        QCOMPARE(QString::fromUtf8(ptzctl.readAllStandardOutput()), out);
        QCOMPARE(target.calls, calls);
    }

    // Ctrl+C during the pause of move --for: the stop goes out at once.
    void interruptedMoveStillStops()
    {
        RecordingTarget target;
        ViscaServer server(target);
        QVERIFY(server.listen({QStringLiteral("127.0.0.1"), std::nullopt, 0, std::nullopt}));
        QProcess ptzctl;
        // A pause of 60 seconds is far beyond the 5 second limit below, so the program can end in
        // time only if the signal cuts the pause short.
        ptzctl.start(PTZCTL_PATH, {"--port", QString::number(server.tcpPort()), "move", "down",
                                   "--for", "60000"});
        QVERIFY(ptzctl.waitForStarted());
        // The signal may go out only after the move has arrived, or there would be nothing to
        // stop. Down is tilt -1, at the default speed 12.
        QTRY_COMPARE_WITH_TIMEOUT(target.calls, QStringList{"move(0,0,-1,12)"}, 5000);
        // qWait keeps the event loop running, so the server can still send its replies to the
        // program meanwhile.
        QTest::qWait(100);   // into the pause
        kill(pid_t(ptzctl.processId()), SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(ptzctl.state() == QProcess::NotRunning, 5000);
        QCOMPARE(ptzctl.exitStatus(), QProcess::NormalExit);
        // An interrupted move that got its stop counts as a success.
        QCOMPARE(ptzctl.exitCode(), 0);
        QCOMPARE(target.calls, (QStringList{"move(0,0,-1,12)", "stopMove()"}));
    }

    // A failed connection has its own status, 3, apart from 1 for an error reply and 2 for wrong
    // usage.
    void nothingListening()
    {
        // Binding a port and closing it again gives a number on which nothing was listening a
        // moment ago.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess ptzctl;
        ptzctl.start(PTZCTL_PATH, {"--port", QString::number(port), "home"});
        // Blocking is fine here, since no server depends on this thread's event loop.
        QVERIFY(ptzctl.waitForFinished(10000));
        QCOMPARE(ptzctl.exitCode(), 3);
        QCOMPARE(QString::fromUtf8(ptzctl.readAllStandardError()),
                 QString("ptzctl: no PTZ Panel listening on 127.0.0.1:%1: start ptz-panel --visca\n").arg(port));
    }
};

// Without widgets a QCoreApplication is enough; it provides the event loop that the server's
// sockets and QProcess need.
QTEST_GUILESS_MAIN(TestPtzctl)
#include "test_ptzctl.moc"
