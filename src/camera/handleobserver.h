#ifndef PTZ_CAMERA_HANDLEOBSERVER_H
#define PTZ_CAMERA_HANDLEOBSERVER_H

// Lets a part of the program that works on the open camera beside USBDevice
// (the video) know when a camera handle comes and goes, whoever opens it.

#include <cstdint>
#include <string>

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

// Who a camera is, from its device descriptor.
struct CameraIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;     // empty when the camera has none
    std::string product;    // empty when the camera has none
};
CameraIdentity identityOf(uvc_device_handle *devh);

#endif
