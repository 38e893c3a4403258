// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_REQUESTLOG_H
#define PTZ_TESTS_REQUESTLOG_H

// The libuvc fake's log as text, for comparing the requests that reached
// the camera as whole lists.

#include <QString>
#include <QStringList>

#include "fake_uvc.h"

// The control requests since the last clear, as "function(arg,arg,...)".
// Left out: the camera layer's presence check before it closes a camera (a
// generic uvc_get_ctrl read that changes nothing), which no panel input
// causes.
inline QStringList requests()
{
    QStringList out;
    for (const fake_uvc::Call &call : fake_uvc::control_calls()) {
        if (call.function == "uvc_get_ctrl")
            continue;
        QStringList args;
        for (long arg : call.args)
            args << QString::number(arg);
        out << QString::fromStdString(call.function) + '(' + args.join(',') + ')';
    }
    return out;
}

// How often libuvc's `function` was called since the last clear.
inline int callsNamed(const char *function)
{
    int count = 0;
    for (const fake_uvc::Call &call : fake_uvc::calls())
        count += call.function == function;
    return count;
}

inline QString roll(int code) { return QStringLiteral("uvc_set_roll_abs(%1)").arg(code); }

inline QString pantilt(int pan, int panSpeed, int tilt, int tiltSpeed)
{
    return QStringLiteral("uvc_set_pantilt_rel(%1,%2,%3,%4)")
        .arg(pan).arg(panSpeed).arg(tilt).arg(tiltSpeed);
}

inline QString zoom(int direction, int speed)
{
    return QStringLiteral("uvc_set_zoom_rel(%1,1,%2)").arg(direction).arg(speed);
}

inline QString focus(int direction, int speed)
{
    return QStringLiteral("uvc_set_focus_rel(%1,%2)").arg(direction).arg(speed);
}

// What the camera layer sends for each stop.
const QString kPanTiltStop = pantilt(0, 0, 0, 0);
const QString kZoomStop = zoom(0, 5);
const QString kFocusStop = focus(0, 0);

#endif
