// SPDX-License-Identifier: MIT
// The demo launcher as a user meets it: the exit status it passes on, the
// signals and commands it takes, and the real panel on a headless X server
// driven by real pointer clicks, with the lines that the clicks produce;
// and the program's VISCA start, with and without a window, as a user
// meets it.
//
// Every process started here (Xvfb, ptz-sim and what ptz-sim started) is
// ended by its pid when a test ends, also when it fails.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include "proctree.h"

#include <memory>

#include <signal.h>

namespace {

constexpr int kStartMs = 10000;
constexpr int kLoadedMs = 60000;   // start-up under the preload on a slow machine
constexpr int kLineMs = 10000;
constexpr int kEndMs = 20000;

const QString kLoaded = QStringLiteral("camera A: image settings read (36 requests)");
const QString kTwoCameras =
    QStringLiteral("ptz-sim: emulated cameras \"PTZ Camera A\", \"PTZ Camera B\"");
const QString kCommands = QStringLiteral("; commands: unplug A, plug A, quit");


// Ends a process of ours and what it started, by pid.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    for (qint64 child : childrenOf(process.processId()))
        kill(static_cast<pid_t>(child), SIGKILL);
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// One run of ptz-sim with its output gathered line by line.
class SimRun {
public:
    SimRun(const QStringList &arguments, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PTZ_SIM), arguments);
    }
    ~SimRun() { end(process); }

    bool started() { return process.waitForStarted(kStartMs); }

    // Waits for `line` among the lines printed at or after line `from`.
    bool waitForLine(const QString &line, int ms, int from = 0)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            take();
            if (lines.indexOf(line, from) >= 0)
                return true;
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        }
    }

    // The panel opens and loads the camera twice at start-up. An unplug
    // that lands inside the second close can still crash it (libusb 1.0.26
    // aborts in uvc_close once it has seen the removal, and nothing can
    // close the gap between the presence check and the close), so gestures
    // wait until both loads are done.
    bool waitForStartUp()
    {
        if (!waitForLine(kLoaded, kLoadedMs))
            return false;
        return waitForLine(kLoaded, kLoadedMs, lines.indexOf(kLoaded) + 1);
    }

    // ptz-sim's own exit code once it ended by itself; -1 otherwise.
    int exitCode(int ms = kEndMs)
    {
        const bool ended = process.waitForFinished(ms);
        take();
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString transcript() const { return lines.join('\n') + "\n--- stderr:\n" + errors_; }
    QString firstError() const { return errors_.section('\n', 0, 0); }

    QProcess process;
    QStringList lines;

private:
    void take()
    {
        pending_ += process.readAllStandardOutput();
        errors_ += QString::fromLocal8Bit(process.readAllStandardError());
        for (int end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1))
            lines << QString::fromUtf8(pending_.left(end));
    }

    QByteArray pending_;
    QString errors_;
};

// A headless X server at 72 DPI, the design resolution, so that the form's
// numbers are the window's pixels.
class Display {
public:
    ~Display() { end(xvfb); }

    // Empty when the server does not start.
    QString start()
    {
        // -displayfd: the server picks a free display and prints its number
        // once it accepts clients. -noreset: the resources set below would
        // go with the server's reset when xrdb, its only client, leaves.
        xvfb.start(QStringLiteral(XVFB_PROGRAM), {"-displayfd", "1", "-screen", "0",
                                                   "1280x800x24", "-nolisten", "tcp", "-noreset"});
        if (!xvfb.waitForStarted(kStartMs))
            return {};
        QByteArray number;
        while (!number.contains('\n') && xvfb.waitForReadyRead(kStartMs))
            number += xvfb.readAllStandardOutput();
        if (!number.contains('\n'))
            return {};
        name = ":" + QString::fromLatin1(number.trimmed());

        QProcess xrdb;
        xrdb.setProcessEnvironment(environment());
        xrdb.start(QStringLiteral(XRDB_PROGRAM), {"-nocpp", "-merge"});
        xrdb.write("Xft.dpi: 72\n");
        xrdb.closeWriteChannel();
        if (!xrdb.waitForFinished(kStartMs) || xrdb.exitCode() != 0)
            return {};
        return name;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The DPI comes from the X resources, as on a user's desktop.
        for (const char *var : {"QT_FONT_DPI", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY"})
            env.remove(var);
        return env;
    }

    // Runs xdotool on this display; true when it succeeded.
    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral(XDOTOOL_PROGRAM), arguments);
        const bool finished = tool.waitForFinished(kStartMs);
        if (!finished || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            lastError = QStringLiteral("xdotool %1: %2, exit %3: %4")
                            .arg(arguments.join(' '), finished ? "finished" : "timed out")
                            .arg(tool.exitCode())
                            .arg(QString::fromLocal8Bit(tool.readAllStandardError()));
            return false;
        }
        if (output)
            *output = tool.readAllStandardOutput().trimmed();
        return true;
    }

    // The panel's window once it is on screen.
    QByteArray waitForWindow() const
    {
        QDeadlineTimer deadline(kLoadedMs);
        while (!deadline.hasExpired()) {
            QByteArray ids;
            if (xdotool({"search", "--onlyvisible", "--class", "ptz-panel"}, &ids) && !ids.isEmpty())
                return ids.split('\n').first();
            QTest::qWait(100);
        }
        return {};
    }

    bool click(const QByteArray &window, QPoint at) const
    {
        return xdotool({"mousemove", "--window", window, QString::number(at.x()),
                        QString::number(at.y()), "click", "1"});
    }

    QProcess xvfb;
    QString name;
    mutable QString lastError;   // what the last failed xdotool call said
};

// A widget's rectangle as its form gives it, in its parent's coordinates.
QRect formRect(const QString &form, const QString &objectName)
{
    QFile file(form);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QString widgetName, property;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("widget"))
            widgetName = xml.attributes().value("name").toString();
        else if (xml.name() == QLatin1String("property"))
            property = xml.attributes().value("name").toString();
        else if (xml.name() == QLatin1String("rect") && property == "geometry"
                 && widgetName == objectName) {
            QRect r;
            while (xml.readNextStartElement()) {
                const QString field = xml.name().toString();
                const int v = xml.readElementText().toInt();
                if (field == "x")
                    r.moveLeft(v);
                else if (field == "y")
                    r.moveTop(v);
                else if (field == "width")
                    r.setWidth(v);
                else if (field == "height")
                    r.setHeight(v);
            }
            return r;
        }
    }
    return {};
}

// Where a button of the right panel lies in the window: the window shows
// the right panel at its place in the main form, left panel collapsed.
QPoint rightPanelPoint(const QString &button)
{
    const QRect panel = formRect(QStringLiteral(MAIN_FORM), "Win_Right");
    const QRect widget = formRect(QStringLiteral(RIGHT_FORM), button);
    if (panel.isNull() || widget.isNull())
        return {-1, -1};
    return panel.topLeft() + widget.center();
}

enum class Action { None, Terminate, Quit };

QStringList simArguments(const QStringList &program)
{
    return QStringList{"--"} + program;
}

// The real panel under ptz-sim on a headless X server of its own. The
// demo ends before the server does.
class PanelOnDisplay {
public:
    // Waits until both start-up loads are done and the window is on
    // screen; empty then, otherwise what went wrong.
    QString start()
    {
        if (display.start().isEmpty())
            return QStringLiteral("no X server (scripts/install-deps.sh installs Xvfb)");
        sim = std::make_unique<SimRun>(simArguments({PTZ_PANEL}), display.environment());
        if (!sim->started())
            return QStringLiteral("ptz-sim did not start");
        if (!sim->waitForStartUp())
            return sim->transcript();
        window = display.waitForWindow();
        return window.isEmpty() ? sim->transcript() : QString();
    }

    // A real pointer click on a button of the right panel.
    bool click(const QString &button) const
    {
        return display.click(window, rightPanelPoint(button));
    }
    // What the last failed click and the demo said.
    QString report() const { return display.lastError + '\n' + sim->transcript(); }

    Display display;
    std::unique_ptr<SimRun> sim;
    QByteArray window;
};

} // namespace

Q_DECLARE_METATYPE(Action)

class TestSimLauncher : public QObject {
    Q_OBJECT

private slots:
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("banner");   // the first line; empty: not checked
        QTest::addColumn<QString>("complaint"); // the first line on stderr; empty: not checked

        QTest::newRow("program's status passed on")
            << simArguments({"/bin/sh", "-c", "exit 3"}) << Action::None << 3
            << "ptz-sim: /bin/sh ended with exit status 3" << kTwoCameras + kCommands << QString();
        QTest::newRow("program killed: 128 + signal")
            << simArguments({"/bin/sh", "-c", "kill -KILL $$"}) << Action::None << 128 + SIGKILL
            << "ptz-sim: /bin/sh killed by signal 9" << QString() << QString();
        QTest::newRow("SIGTERM forwarded to the program")
            << simArguments({"/bin/sleep", "60"}) << Action::Terminate << 128 + SIGTERM
            << "ptz-sim: /bin/sleep killed by signal 15" << QString() << QString();
        QTest::newRow("quit command ends the program")
            << simArguments({"/bin/sleep", "60"}) << Action::Quit << 128 + SIGTERM
            << "ptz-sim: /bin/sleep killed by signal 15" << QString() << QString();
        QTest::newRow("one camera")
            << QStringList{"--cameras", "1", "--", "/bin/true"} << Action::None << 0
            << "ptz-sim: /bin/true ended with exit status 0"
            << "ptz-sim: emulated cameras \"PTZ Camera A\"" + kCommands << QString();
        QTest::newRow("program not found") << simArguments({"/nonexistent/program"})
                                           << Action::None << 127 << "" << QString() << QString();
        // A mistake in the arguments is named before the usage.
        QTest::newRow("no program") << QStringList{"--"} << Action::None << 2 << "" << QString()
                                    << "ptz-sim: no program after --";
        QTest::newRow("unknown option") << QStringList{"--bogus", "--", "/bin/true"}
                                        << Action::None << 2 << "" << QString()
                                        << "ptz-sim: unknown option \"--bogus\"";
        QTest::newRow("no camera") << QStringList{"--cameras", "0", "--", "/bin/true"}
                                   << Action::None << 2 << "" << QString()
                                   << "ptz-sim: --cameras takes a number from 1 to 9, not \"0\"";
        QTest::newRow("camera count not a number") << QStringList{"--cameras", "2x", "--", "/bin/true"}
                                                   << Action::None << 2 << "" << QString()
                                                   << "ptz-sim: --cameras takes a number from 1 to 9, not \"2x\"";
        QTest::newRow("camera count missing") << QStringList{"--cameras"} << Action::None << 2 << ""
                                              << QString() << "ptz-sim: --cameras needs a number from 1 to 9";
        QTest::newRow("program without --") << QStringList{"/bin/true"} << Action::None << 2 << "" << QString()
                                            << "ptz-sim: unexpected argument \"/bin/true\" (the program goes after --)";
        QTest::newRow("no arguments") << QStringList{} << Action::None << 2 << "" << QString()
                                      << "ptz-sim: no program given (the program goes after --)";
    }

    void exitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(int, code);
        QFETCH(QString, lastLine);
        QFETCH(QString, banner);
        QFETCH(QString, complaint);

        SimRun sim(arguments, QProcessEnvironment::systemEnvironment());
        QVERIFY(sim.started());
        if (action != Action::None) {
            // Once the banner is out, signals are taken and passed on.
            QVERIFY2(sim.waitForLine(kTwoCameras + kCommands, kLineMs), qPrintable(sim.transcript()));
            if (action == Action::Terminate)
                sim.process.terminate();
            else
                sim.process.write("quit\n");
        }
        QCOMPARE(sim.exitCode(), code);
        if (!lastLine.isEmpty()) {
            QVERIFY2(!sim.lines.isEmpty(), qPrintable(sim.transcript()));
            QCOMPARE(sim.lines.last(), lastLine);
        }
        if (!banner.isEmpty())
            QCOMPARE(sim.lines.value(0), banner);
        if (!complaint.isEmpty())
            QCOMPARE(sim.firstError(), complaint);
    }

    // Keypad "3" recalls preset 3; the close button ends the panel with
    // status 0, and the camera goes back to its kernel driver.
    void presetRecallAndClose()
    {
        PanelOnDisplay panel;
        const QString failure = panel.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        SimRun &sim = *panel.sim;

        QVERIFY2(panel.click("BT_3"), qPrintable(panel.report()));
        QVERIFY2(sim.waitForLine("camera A: preset 3 recalled", kLineMs),
                 qPrintable(sim.transcript()));

        const int beforeClose = sim.lines.size();
        QVERIFY2(panel.click("BT_Close"), qPrintable(panel.report()));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY2(sim.lines.indexOf("camera A: kernel driver attached again", beforeClose) >= 0,
                 qPrintable(sim.transcript()));
        QCOMPARE(sim.lines.last(), QString("ptz-sim: " PTZ_PANEL " ended with exit status 0"));
    }

    // The open camera unplugged: the close button still ends the panel
    // cleanly, with status 0.
    void closeAfterUnplug()
    {
        PanelOnDisplay panel;
        const QString failure = panel.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        SimRun &sim = *panel.sim;

        sim.process.write("unplug A\n");
        QVERIFY2(sim.waitForLine("camera A: unplugged", kLineMs), qPrintable(sim.transcript()));
        QVERIFY2(panel.click("BT_Close"), qPrintable(panel.report()));
        QCOMPARE(sim.exitCode(), 0);
        QCOMPARE(sim.lines.last(), QString("ptz-sim: " PTZ_PANEL " ended with exit status 0"));
    }

    // The open camera unplugged and plugged in again during the run: the
    // panel says so, opens and loads it again, and the keypad reaches it.
    void replugOpensTheCameraAgain()
    {
        Display display;
        QVERIFY2(!display.start().isEmpty(), "no X server (scripts/install-deps.sh installs Xvfb)");
        SimRun sim(simArguments({PTZ_PANEL}), display.environment());
        QVERIFY(sim.started());
        QVERIFY2(sim.waitForStartUp(), qPrintable(sim.transcript()));
        const QByteArray window = display.waitForWindow();
        QVERIFY2(!window.isEmpty(), qPrintable(sim.transcript()));

        sim.process.write("unplug A\n");
        QVERIFY2(sim.waitForLine("camera A: unplugged", kLineMs), qPrintable(sim.transcript()));
        const int unplugged = sim.lines.size();
        sim.process.write("plug A\n");
        QVERIFY2(sim.waitForLine("camera A: plugged in", kLineMs, unplugged), qPrintable(sim.transcript()));
        QVERIFY2(sim.waitForLine(kLoaded, kLoadedMs, unplugged), qPrintable(sim.transcript()));
        QVERIFY2(sim.transcript().contains("camera disconnected")
                     && sim.transcript().contains("camera reconnected"),
                 qPrintable(sim.transcript()));

        const int reopened = sim.lines.size();
        QVERIFY2(display.click(window, rightPanelPoint("BT_3")),
                 qPrintable(display.lastError + '\n' + sim.transcript()));
        QVERIFY2(sim.waitForLine("camera A: preset 3 recalled", kLineMs, reopened),
                 qPrintable(sim.transcript()));
        QVERIFY2(display.click(window, rightPanelPoint("BT_Close")),
                 qPrintable(display.lastError + '\n' + sim.transcript()));
        QCOMPARE(sim.exitCode(), 0);
    }

    // A VISCA port that cannot be opened ends the program before it starts,
    // saying which; so does an option value it cannot take.
    void viscaStartFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");   // %1: a taken TCP port
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("window, port taken")
            << QStringList{"--visca", "--visca-udp-port=0", "--visca-raw-udp-port=0", "--visca-tcp-port=%1"}
            << 1 << "ptz-panel: cannot listen on TCP 127.0.0.1:%1: ";
        QTest::newRow("headless, port taken")
            << QStringList{"--headless", "--visca", "--visca-udp-port=0", "--visca-raw-udp-port=0",
                           "--visca-tcp-port=%1"}
            << 1 << "ptz-panel: cannot listen on TCP 127.0.0.1:%1: ";
        QTest::newRow("headless without --visca") << QStringList{"--headless"} << 2
                                                  << "ptz-panel: --headless serves VISCA";
        QTest::newRow("not an address") << QStringList{"--visca=localhost"} << 2
                                        << "ptz-panel: --visca takes an IP address, not \"localhost\"";
    }
    void viscaStartFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(squatter.serverPort());
        for (QString &argument : arguments)
            argument = argument.arg(port);
        QProcess panel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        panel.setProcessEnvironment(env);
        panel.start(PTZ_PANEL, arguments);
        QVERIFY(panel.waitForFinished(kEndMs));
        const QString stderrText = QString::fromLocal8Bit(panel.readAllStandardError());
        QCOMPARE(panel.exitCode(), status);
        QVERIFY2(stderrText.contains(error.arg(port)), qPrintable(stderrText));
    }

    // The program without a window and without a display: it serves VISCA
    // on loopback, follows the camera out and back in, and on SIGTERM hands
    // it back and ends with status 0.
    void headlessProgram()
    {
        QTcpServer probe;   // a free port for the panel
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(probe.serverPort());
        probe.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        SimRun sim({"--cameras", "1", "--", PTZ_PANEL, "--headless", "--visca", "--visca-udp-port",
                    "0", "--visca-raw-udp-port", "0", "--visca-tcp-port", port},
                   env);
        QVERIFY(sim.started());
        QVERIFY2(sim.waitForLine(kLoaded, kLoadedMs), qPrintable(sim.transcript()));

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
        QVERIFY(client.waitForConnected(kLineMs));
        auto exchange = [&](const QByteArray &request, int replyBytes) {
            client.write(request);
            QByteArray got;
            QDeadlineTimer deadline(kLineMs);
            while (got.size() < replyBytes && client.waitForReadyRead(int(deadline.remainingTime())))
                got += client.readAll();
            return got.toHex(' ');
        };
        QCOMPARE(exchange(QByteArray::fromHex("8101060106060103ff"), 6), QByteArray("90 41 ff 90 51 ff"));
        QVERIFY2(sim.waitForLine("camera A: pan left, speed 6", kLineMs), qPrintable(sim.transcript()));

        sim.process.write("unplug A\n");
        QVERIFY2(sim.waitForLine("camera A: unplugged", kLineMs), qPrintable(sim.transcript()));
        sim.process.write("plug A\n");
        QVERIFY2(sim.waitForLine(kLoaded, kLoadedMs, sim.lines.indexOf(kLoaded) + 1),
                 qPrintable(sim.transcript()));
        QCOMPARE(exchange(QByteArray::fromHex("8101043f0203ff"), 6), QByteArray("90 41 ff 90 51 ff"));
        QVERIFY2(sim.waitForLine("camera A: preset 3 recalled", kLineMs), qPrintable(sim.transcript()));

        kill(static_cast<pid_t>(sim.process.processId()), SIGTERM);   // passed on to the panel
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY2(sim.lines.contains("camera A: kernel driver attached again"), qPrintable(sim.transcript()));
        QCOMPARE(sim.lines.last(), QString("ptz-sim: " PTZ_PANEL " ended with exit status 0"));
        const QString transcript = sim.transcript();
        for (const char *said : {"ptz-panel: camera 0 \"PTZ Camera A\" open",
                                 "ptz-panel: camera gone (unplugged?); waiting for it to come back",
                                 "ptz-panel: camera handed back"})
            QVERIFY2(transcript.contains(QLatin1String(said)), qPrintable(transcript));
    }
};

QTEST_GUILESS_MAIN(TestSimLauncher)
#include "test_sim_launcher.moc"
