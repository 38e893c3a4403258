// SPDX-License-Identifier: MIT
#include "statustext.h"

#include "usbdevice.h"

#include <QtGlobal>

#include <libuvc/libuvc.h>

// Turns libuvc status codes into user texts: NoCameraText picks between its own message and
// StatusText, which words four codes itself and leaves the rest to uvc_strerror. QT_TRANSLATE_NOOP
// only marks a literal for translation, so the English text is what returns.
std::string NoCameraText(const UnreadableDevices &unreadable)
{
    // A failed uvc_init leaves the count at 0 with a status set, so either field rules out the
    // plain message.
    if (unreadable.count > 0 || unreadable.status != 0)
        return StatusText(unreadable.status);
    return QT_TRANSLATE_NOOP("StatusText", "No PTZ camera found (USB product id 8888)");
}

std::string StatusText(int status)
{
    switch (status) {
    case UVC_ERROR_ACCESS:
        return QT_TRANSLATE_NOOP("StatusText", "permission denied: install the udev rule, see README");
    case UVC_ERROR_BUSY:
        return QT_TRANSLATE_NOOP("StatusText", "camera in use by another program");
    case UVC_ERROR_NOT_SUPPORTED:
        // libuvc 0.0.6 knows UVC 1.0, 1.0a and 1.1 only and refuses the
        // rest when it opens a camera.
        return QT_TRANSLATE_NOOP(
            "StatusText",
            "camera not supported: libuvc 0.0.6 cannot open cameras that declare UVC 1.5");
    case UVC_ERROR_NO_DEVICE:
        return QT_TRANSLATE_NOOP("StatusText", "camera disconnected");
    default:
        return uvc_strerror(static_cast<uvc_error_t>(status));
    }
}
