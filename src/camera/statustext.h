// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_STATUSTEXT_H
#define PTZ_CAMERA_STATUSTEXT_H

// The plain words in which the status line (and standard error) tells why
// the panel cannot use a camera. They are English; their translations are
// under the context "StatusText" (QCoreApplication::translate), except
// libuvc's own texts, which have none.

#include <string>

struct UnreadableDevices;

// After an enumeration that listed no camera: "No PTZ camera found (USB
// product id 8888)", unless devices were present that could not be read
// or libuvc did not start, in which case the reason libuvc gave.
std::string NoCameraText(const UnreadableDevices &unreadable);

// A libuvc status (negative) of a failed open or request: permission,
// camera in use, UVC 1.5 camera, "camera disconnected" for a device that
// is gone, else libuvc's own text for the code.
std::string StatusText(int status);

#endif
