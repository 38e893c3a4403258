// SPDX-License-Identifier: MIT
#include "viscaoptions.h"

#include <QCoreApplication>

namespace {

// Defines the command line options for serving VISCA and turns their values into ViscaOptions or
// an error text. The order matters: expandViscaShorthand() rewrites the raw arguments and
// addViscaOptions() registers the options before parsing, and readViscaOptions() reads the parsed
// result. The endpoints it fills in then decide whether exposureWarning() and exposureNotice()
// have anything to say, and cameraAsked() matches the chosen camera against a list of names.
const QString kVisca = QStringLiteral("visca");
const QString kIpUdpPort = QStringLiteral("visca-udp-port");
const QString kTcpPort = QStringLiteral("visca-tcp-port");
const QString kRawUdpPort = QStringLiteral("visca-raw-udp-port");
const QString kHeadless = QStringLiteral("headless");
const QString kCamera = QStringLiteral("camera");

} // namespace

void addViscaOptions(QCommandLineParser &parser)
{
    // The descriptions are looked up now, so the help is in the user's
    // language when the translations are installed before this runs.
    const auto text = [](const char *source) {
        return QCoreApplication::translate("ViscaOptions", source);
    };
    parser.addOption({kVisca,
                      text(QT_TRANSLATE_NOOP("ViscaOptions",
                                             "Serve VISCA over IP: --visca alone on 127.0.0.1, "
                                             "--visca=ADDRESS on another address (0.0.0.0: every "
                                             "interface). VISCA has no authentication.")),
                      QStringLiteral("ADDRESS")});
    parser.addOption({kIpUdpPort,
                      text(QT_TRANSLATE_NOOP("ViscaOptions", "UDP port for VISCA with Sony's header "
                                                             "(default 52381, 0: off).")),
                      QStringLiteral("PORT")});
    parser.addOption({kTcpPort,
                      text(QT_TRANSLATE_NOOP("ViscaOptions",
                                             "TCP port for raw VISCA (default 5678, 0: off).")),
                      QStringLiteral("PORT")});
    parser.addOption({kRawUdpPort,
                      text(QT_TRANSLATE_NOOP("ViscaOptions",
                                             "UDP port for raw VISCA (default 1259, 0: off).")),
                      QStringLiteral("PORT")});
    parser.addOption({kHeadless,
                      text(QT_TRANSLATE_NOOP("ViscaOptions",
                                             "No window and no display: open the camera and serve "
                                             "VISCA until SIGTERM or SIGINT."))});
    parser.addOption({kCamera,
                      text(QT_TRANSLATE_NOOP("ViscaOptions",
                                             "With --headless, the camera to open: its number in "
                                             "the list, from 0, or its name (USB product string).")),
                      QStringLiteral("N|NAME")});
}

QStringList expandViscaShorthand(const QStringList &arguments)
{
    QStringList out;
    out.reserve(arguments.size());
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--"))   // the rest is not options
            return out + arguments.mid(i);
        out << (arg == QLatin1String("--visca") || arg == QLatin1String("-visca")
                    ? QStringLiteral("--visca=127.0.0.1")
                    : arg);
    }
    return out;
}

bool viscaAsked(const QCommandLineParser &parser)
{
    return parser.isSet(kVisca);
}

// Stops at the first problem and returns its message in error; the options may be partly filled by
// then, so look at error first. The address check comes from the caller, which keeps network code
// out of here.
ViscaOptionsRead readViscaOptions(const QCommandLineParser &parser, const AddressCheck &canonicalAddress)
{
    ViscaOptionsRead read;
    ViscaOptions &o = read.options;
    auto fail = [&](const QString &message) {
        read.error = message;
        return read;
    };
    // False means a bad value; an absent option keeps the slot's default. "5000" stores 5000, "0"
    // empties the slot, and "65536" or "abc" fails. Port 0 in ViscaEndpoints, which takes any free
    // port, therefore cannot be asked for here.
    auto port = [&](const QString &name, std::optional<quint16> &slot) {
        if (!parser.isSet(name))
            return true;
        bool ok = false;
        const uint value = parser.value(name).toUInt(&ok);
        if (!ok || value > 65535)
            return false;
        slot = value == 0 ? std::nullopt : std::optional<quint16>(quint16(value));
        return true;
    };
    o.headless = parser.isSet(kHeadless);
    if (o.headless && !parser.isSet(kVisca))
        return fail(QStringLiteral("--headless serves VISCA: add --visca or --visca=ADDRESS"));
    if (parser.isSet(kVisca)) {
        o.serve = true;
        const QString address = parser.value(kVisca);
        // Stored in canonical form because isLoopbackAddress() compares text: "0:0::1" has to
        // arrive there as "::1".
        o.endpoints.address = canonicalAddress(address);
        if (o.endpoints.address.isEmpty())
            return fail(QStringLiteral("--visca takes an IP address, not \"%1\"").arg(address));
    }
    // The pairs hold pointers so that the loop writes to the endpoints themselves. Ports are
    // checked even without --visca, so a bad one is an error then too.
    for (const auto &[name, slot] : {std::pair{kIpUdpPort, &o.endpoints.ipUdpPort},
                                     std::pair{kTcpPort, &o.endpoints.tcpPort},
                                     std::pair{kRawUdpPort, &o.endpoints.rawUdpPort}}) {
        if (!port(name, *slot))
            return fail(QStringLiteral("--%1 takes a port from 0 (off) to 65535, not \"%2\"")
                            .arg(name, parser.value(name)));
    }
    if (parser.isSet(kCamera)) {
        if (!o.headless)
            return fail(QStringLiteral("--camera goes with --headless (the window has its selector)"));
        const QString camera = parser.value(kCamera);
        bool isNumber = false;
        const int number = camera.toInt(&isNumber);
        // Text that reads as an integer is never taken as a name: "2" is camera number 2, while
        // "-1" fails, as does an empty value.
        if (isNumber && number >= 0)
            o.cameraNumber = number;
        else if (!camera.isEmpty() && !isNumber)
            o.cameraName = camera;
        else
            return fail(QStringLiteral("--camera takes a camera's number (from 0) or name, not \"%1\"")
                            .arg(camera));
    }
    return read;
}

// Expects the canonical form. The whole 127 range counts, also when written as an IPv4-mapped IPv6
// address.
bool isLoopbackAddress(const QString &canonical)
{
    return canonical.startsWith(QLatin1String("127.")) || canonical == QLatin1String("::1")
           || canonical.startsWith(QLatin1String("::ffff:127."));
}

// Empty when there is nothing to warn of: a loopback address, or every port off. With the default
// ports the list reads "UDP 52381, TCP 5678, UDP 1259".
QString exposureWarning(const ViscaEndpoints &endpoints)
{
    if (isLoopbackAddress(endpoints.address))
        return {};
    QStringList ports;
    for (const auto &[kind, port] : {std::pair{"UDP", endpoints.ipUdpPort},
                                     std::pair{"TCP", endpoints.tcpPort},
                                     std::pair{"UDP", endpoints.rawUdpPort}})
        if (port)
            ports << QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(*port);
    if (ports.isEmpty())
        return {};
    return QStringLiteral("VISCA on %1 (%2): anyone who can reach these ports can move the camera; "
                          "VISCA has no authentication")
        .arg(endpoints.address, ports.join(QStringLiteral(", ")));
}

QString exposureNotice(const ViscaEndpoints &endpoints)
{
    // Uses the warning as its test, so that both texts appear under the same conditions.
    if (exposureWarning(endpoints).isEmpty())
        return {};
    return QCoreApplication::translate("ViscaOptions",
                                       "VISCA open on %1: anyone who can reach it can move the camera")
        .arg(endpoints.address);
}

// Gives an index into listedNames, or -1 when the camera is not there. A name must match exactly,
// and the first of several equal names wins. With neither name nor number it is camera 0, which
// for an empty list gives -1.
int cameraAsked(const ViscaOptions &options, const QStringList &listedNames)
{
    if (options.cameraName)
        return int(listedNames.indexOf(*options.cameraName));
    const int number = options.cameraNumber.value_or(0);
    return number < listedNames.size() ? number : -1;
}
