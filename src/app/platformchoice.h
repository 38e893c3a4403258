// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_PLATFORMCHOICE_H
#define PTZ_APP_PLATFORMCHOICE_H

#include <QByteArray>

// What the session offers and what the user asked for, as the environment
// tells it.
struct SessionEnvironment {
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM
    QByteArray sessionType;     // XDG_SESSION_TYPE
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray x11Display;      // DISPLAY
};

SessionEnvironment currentSessionEnvironment();

// The platform plugin to run on when the user chose none: "xcb" on a Wayland
// session that also offers X11, where the frameless window can place itself
// (Wayland gives a client no say over its window's position, so dragging and
// docking would do nothing); empty to leave Qt's own choice alone.
QByteArray preferredPlatform(const SessionEnvironment &env);

#endif
