// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_UVCRUNTIME_H
#define PTZ_CAMERA_UVCRUNTIME_H

// libuvc and libusb-1.0 loaded on their first use instead of at start-up.
//
// The program links ptz_uvc_runtime in place of the two libraries: it
// defines every libuvc and libusb function the program calls, and each of
// them loads its library (dlopen of the soname) and looks up the real
// function (dlsym) on its first call, once. A start that never reaches the
// camera maps neither library, nor libudev and libjpeg behind them.
//
// When a library cannot be loaded or lacks a function, nothing crashes:
// the call fails as a failing call of that library does (an error status,
// a null pointer, nothing for a function without a result), and
// uvc_strerror then answers with the reason, so the status line says
// why. Each failure is written to standard error once.

namespace uvcruntime {

// The libraries the first call loads, in place of "libuvc.so.0" and
// "libusb-1.0.so.0". For tests, which load stand-ins; it has an effect
// only before the first call of either library.
void setLibraryNames(const char *uvc, const char *usb);

}

#endif
