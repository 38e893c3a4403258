// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCAOPTIONS_H
#define PTZ_REMOTE_VISCAOPTIONS_H

// The program's options for serving VISCA and for running without a window:
// added to the program's command-line parser before it parses, read back
// from it afterwards.

#include "viscaendpoints.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ViscaOptions {
    bool serve = false;              // --visca given
    ViscaEndpoints endpoints;        // address and ports, 0 turning one off
    bool headless = false;
    // --camera: a listed camera's number (counted from 0) or its name.
    std::optional<int> cameraNumber;
    std::optional<QString> cameraName;
};

void addViscaOptions(QCommandLineParser &parser);

// QCommandLineParser has no options with an optional value: a bare --visca
// becomes --visca=127.0.0.1 before parsing.
QStringList expandViscaShorthand(const QStringList &arguments);

// Whether the command line asks for the server (--visca, also under
// --headless): then the server's module is needed to read the address.
bool viscaAsked(const QCommandLineParser &parser);

struct ViscaOptionsRead {
    ViscaOptions options;
    QString error;   // a value that does not fit; the options are not to be used
};
// canonicalAddress (ViscaModule's) is called only when viscaAsked.
using AddressCheck = std::function<QString(const QString &text)>;
ViscaOptionsRead readViscaOptions(const QCommandLineParser &parser, const AddressCheck &canonicalAddress);

// Whether an address, as canonicalAddress writes it, is the machine's own
// loopback (127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6).
bool isLoopbackAddress(const QString &canonical);

// Which of the listed cameras (their names in the list's order) --camera
// names: its position, -1 when none is; the first one without --camera.
int cameraAsked(const ViscaOptions &options, const QStringList &listedNames);

// The warning for an address other computers can reach, empty for loopback:
// in full for standard error, and short enough for the window's status line.
QString exposureWarning(const ViscaEndpoints &endpoints);
QString exposureNotice(const ViscaEndpoints &endpoints);

#endif
