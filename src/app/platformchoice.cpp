// SPDX-License-Identifier: MIT
#include "platformchoice.h"

#include <QtGlobal>

// Reads the session's environment into a plain value, so that the platform choice depends on its
// argument alone.
SessionEnvironment currentSessionEnvironment()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"),
            qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")};
}

QByteArray preferredPlatform(const SessionEnvironment &env)
{
    // Either variable alone marks the session as Wayland; an unset one reads as empty.
    const bool wayland = env.sessionType == "wayland" || !env.waylandDisplay.isEmpty();
    if (env.qpaPlatform.isEmpty() && wayland && !env.x11Display.isEmpty())
        return QByteArrayLiteral("xcb");
    return QByteArray();
}
