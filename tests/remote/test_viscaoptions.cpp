// SPDX-License-Identifier: MIT
// The VISCA and headless options as a command line gives them.

#include "viscamodule.h"
#include "viscaoptions.h"

#include <QHostAddress>

#include <QtTest>

namespace {

// The server module's reading of the address, as the program has it.
ViscaOptionsRead readOptions(const QCommandLineParser &parser)
{
    // The options reader gets the address parser as a callback, so the test judges addresses by
    // the same module that serves them.
    return readViscaOptions(parser, [](const QString &text) {
        return linkedViscaModule().canonicalAddress(text);
    });
}

} // namespace

// Qt Test pairs each slot here with the slot of the same name plus _data: that one fills a table,
// and the test slot then runs once per row, fetching its columns by name. Options take one path
// throughout: addViscaOptions, expandViscaShorthand, parse, readOptions.
class TestViscaOptions : public QObject
{
    Q_OBJECT

private slots:
    void readsOptions_data()
    {
        QTest::addColumn<QString>("args");
        // "serve address udp tcp raw headless camera" or "error: ..."
        QTest::addColumn<QString>("expected");
        // The command line doubles as the row's name, so a failure shows the arguments that caused
        // it.
        auto row = [](const char *args, const char *expected) {
            QTest::newRow(args) << QString::fromLatin1(args) << QString::fromLatin1(expected);
        };
        // With no arguments serving is off, yet the address and ports still hold their defaults.
        row("", "off 127.0.0.1 52381 5678 1259 window -");
        row("--visca", "on 127.0.0.1 52381 5678 1259 window -");
        row("--visca=0.0.0.0", "on 0.0.0.0 52381 5678 1259 window -");
        row("--visca=192.168.1.7 --visca-tcp-port 5679", "on 192.168.1.7 52381 5679 1259 window -");
        // Port 0 switches an endpoint off instead of asking for a free port; TCP, not mentioned
        // here, keeps its default 5678.
        row("--visca --visca-udp-port=0 --visca-raw-udp-port=0", "on 127.0.0.1 off 5678 off window -");
        row("--visca=::1", "on ::1 52381 5678 1259 window -");
        // The address is stored in canonical form, so the long spelling and ::1 in the row above
        // give the same text.
        row("--visca=0:0:0:0:0:0:0:1", "on ::1 52381 5678 1259 window -");
        row("--headless --visca", "on 127.0.0.1 52381 5678 1259 headless -");
        row("--headless --visca --camera 1", "on 127.0.0.1 52381 5678 1259 headless #1");
        row("--headless --visca --camera=PTZ Camera B", "on 127.0.0.1 52381 5678 1259 headless 'PTZ Camera B'");
        row("--visca --camera 0", "error: --camera goes with --headless");
        row("--visca=camera.local", "error: --visca takes an IP address, not \"camera.local\"");
        // 65536 is one more than a quint16 can hold; it must be refused, not wrapped to 0, which
        // would mean off.
        row("--visca --visca-tcp-port 65536", "error: --visca-tcp-port takes a port from 0 (off) to 65535");
        row("--visca --visca-udp-port x", "error: --visca-udp-port takes a port");
        // The parser takes -1 as the option's value, so the refusal has to come from the options
        // reader.
        row("--visca --visca-raw-udp-port -1", "error: --visca-raw-udp-port takes a port");
        row("--headless", "error: --headless serves VISCA");
        row("--headless --visca --camera -1", "error: --camera takes a camera's number (from 0) or name");
    }
    void readsOptions()
    {
        QFETCH(QString, args);
        QFETCH(QString, expected);
        QCommandLineParser parser;
        addViscaOptions(parser);
        // one argument per space, but a --camera=NAME keeps its spaces
        QStringList arguments{"ptz-panel"};
        // For "--headless --visca --camera=PTZ Camera B" the match is at 19: the text before it
        // splits into two arguments and the rest stays one. Hence --camera= must come last in a
        // row. "--camera 1" has no equals sign and is split like the others.
        const int name = args.indexOf("--camera=");
        arguments << (name < 0 ? args : args.left(name)).split(' ', Qt::SkipEmptyParts);
        if (name >= 0)
            arguments << args.mid(name);
        // The expansion must come before parsing: --visca takes a value, so a bare one would
        // swallow the argument after it. Rows that expect an error must still pass this step,
        // since their errors come from reading the options.
        QVERIFY2(parser.parse(expandViscaShorthand(arguments)), qPrintable(parser.errorText()));
        const ViscaOptionsRead read = readOptions(parser);
        // The mid(7) drops "error: ". Just the start of the message is compared, so a row may give
        // a shortened text.
        if (expected.startsWith("error: ")) {
            QVERIFY2(read.error.startsWith(expected.mid(7)), qPrintable(read.error));
            return;
        }
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const ViscaOptions &o = read.options;
        auto port = [](const std::optional<quint16> &p) {
            return p ? QString::number(*p) : QStringLiteral("off");
        };
        // The # and the quotes keep a camera chosen by number apart from one whose name is made of
        // digits.
        const QString camera = o.cameraNumber ? QStringLiteral("#%1").arg(*o.cameraNumber)
                               : o.cameraName ? QStringLiteral("'%1'").arg(*o.cameraName)
                                              : QStringLiteral("-");
        QCOMPARE(QStringList({o.serve ? "on" : "off", o.endpoints.address,
                              port(o.endpoints.ipUdpPort), port(o.endpoints.tcpPort),
                              port(o.endpoints.rawUdpPort), o.headless ? "headless" : "window", camera})
                     .join(' '),
                 expected);
    }

    void choosesTheCameraAsked_data()
    {
        QTest::addColumn<QString>("camera");   // --camera's value, empty: not given
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("position");
        const QStringList two{"PTZ Camera A", "PTZ Camera B"};
        // Position is an index into the listed names, and -1 means no camera matches.
        QTest::newRow("the first by default") << "" << two << 0;
        QTest::newRow("none listed") << "" << QStringList{} << -1;
        QTest::newRow("number 1") << "1" << two << 1;
        // Numbers count from 0, so a list of two ends at 1. A number beyond it must not fall back
        // to the first camera.
        QTest::newRow("number beyond the list") << "2" << two << -1;
        QTest::newRow("by name") << "PTZ Camera B" << two << 1;
        QTest::newRow("name not listed") << "PTZ Camera C" << two << -1;
        QTest::newRow("name is exact") << "ptz camera b" << two << -1;
        QTest::newRow("the first of two alike") << "Twin" << QStringList{"Twin", "Twin"} << 0;
    }
    void choosesTheCameraAsked()
    {
        QFETCH(QString, camera);
        QFETCH(QStringList, listed);
        QFETCH(int, position);
        QCommandLineParser parser;
        addViscaOptions(parser);
        QStringList arguments{"ptz-panel", "--headless", "--visca"};
        // The value goes in as an argument of its own, so a name with spaces needs no splitting
        // care here. --headless is already there because --camera is refused without it.
        if (!camera.isEmpty())
            arguments << "--camera" << camera;
        QVERIFY(parser.parse(expandViscaShorthand(arguments)));
        const ViscaOptionsRead read = readOptions(parser);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(cameraAsked(read.options, listed), position);
    }

    void bareViscaBeforeAnAddressLeavesItStray()
    {
        QCOMPARE(expandViscaShorthand({"ptz-panel", "--visca", "0.0.0.0", "--", "--visca"}),
                 (QStringList{"ptz-panel", "--visca=127.0.0.1", "0.0.0.0", "--", "--visca"}));
    }

    void warnsOnlyOffLoopback_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tcpOnly");
        QTest::addColumn<QString>("warning");
        QTest::newRow("loopback") << "127.0.0.1" << false << "";
        QTest::newRow("IPv6 loopback") << "::1" << false << "";
        QTest::newRow("every interface")
            << "0.0.0.0" << false
            << "VISCA on 0.0.0.0 (UDP 52381, TCP 5678, UDP 1259): anyone who can reach these ports "
               "can move the camera; VISCA has no authentication";
        QTest::newRow("one interface, TCP only")
            << "192.168.1.7" << true
            << "VISCA on 192.168.1.7 (TCP 5678): anyone who can reach these ports can move the "
               "camera; VISCA has no authentication";
    }
    void warnsOnlyOffLoopback()
    {
        QFETCH(QString, address);
        QFETCH(bool, tcpOnly);
        QFETCH(QString, warning);
        ViscaEndpoints endpoints;
        endpoints.address = linkedViscaModule().canonicalAddress(address);
        // An endpoint without a port must vanish from the warning's list as well, leaving "TCP
        // 5678" alone.
        if (tcpOnly)
            endpoints.ipUdpPort = endpoints.rawUdpPort = std::nullopt;
        QCOMPARE(exposureWarning(endpoints), warning);
        // The notice's wording is not checked, just that it appears exactly when the warning does.
        QCOMPARE(exposureNotice(endpoints).isEmpty(), warning.isEmpty());
    }

    // The program tells loopback from the address's text, without the
    // network library: it must agree with that library on every form the
    // server writes.
    void loopbackAsTheNetworkLibrarySeesIt_data()
    {
        QTest::addColumn<QString>("address");
        for (const char *address : {"127.0.0.1", "127.255.0.9", "128.0.0.1", "0.0.0.0", "10.127.0.1",
                                    "::1", "::", "::2", "0:0::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1",
                                    "fe80::1", "1.2.7.127"})
            QTest::newRow(address) << QString::fromLatin1(address);
    }
    void loopbackAsTheNetworkLibrarySeesIt()
    {
        QFETCH(QString, address);
        const QString canonical = linkedViscaModule().canonicalAddress(address);
        // An empty result would make the comparison below meaningless, so every address in the
        // table must be one the module accepts.
        QVERIFY(!canonical.isEmpty());
        QCOMPARE(isLoopbackAddress(canonical), QHostAddress(address).isLoopback());
    }
};

QTEST_GUILESS_MAIN(TestViscaOptions)
#include "test_viscaoptions.moc"
