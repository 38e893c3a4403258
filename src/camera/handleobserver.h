// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_HANDLEOBSERVER_H
#define PTZ_CAMERA_HANDLEOBSERVER_H

// Lets a part of the program that works on the open camera beside USBDevice
// (the video) know when a camera handle comes and goes, whoever opens it.

#include "camerachoice.h"

struct uvc_device_handle;

class CameraHandleObserver {
public:
    virtual ~CameraHandleObserver() = default;
    // A camera was opened; the handle stays valid until handleClosing.
    // Called on the thread that opened it.
    virtual void handleOpened(uvc_device_handle *devh) = 0;
    // The handle is about to be closed, or let go if the camera was
    // unplugged; whatever uses it must be done with it on return.
    virtual void handleClosing(uvc_device_handle *devh) = 0;
};

// One observer per process; nullptr removes it. Set it before a camera is
// opened and remove it only while none is.
void setCameraHandleObserver(CameraHandleObserver *observer);
void notifyHandleOpened(uvc_device_handle *devh);
void notifyHandleClosing(uvc_device_handle *devh);

// Who the camera of an open handle is: its place on the bus and its device
// descriptor (reading the strings makes six requests to the camera).
CameraIdentity identityOf(uvc_device_handle *devh);

#endif
