// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCAOPTIONS_H
#define PTZ_REMOTE_VISCAOPTIONS_H

// The program's options for serving VISCA and for running without a window:
// added to the program's command-line parser before it parses, read back
// from it afterwards.

#include "viscaserver.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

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

struct ViscaOptionsRead {
    ViscaOptions options;
    QString error;   // a value that does not fit; the options are not to be used
};
ViscaOptionsRead readViscaOptions(const QCommandLineParser &parser);

// Which of the listed cameras (their names in the list's order) --camera
// names: its position, -1 when none is; the first one without --camera.
int cameraAsked(const ViscaOptions &options, const QStringList &listedNames);

// The warning for an address other computers can reach, empty for loopback:
// in full for standard error, and short enough for the window's status line.
QString exposureWarning(const ViscaEndpoints &endpoints);
QString exposureNotice(const ViscaEndpoints &endpoints);

#endif
