// SPDX-License-Identifier: MIT
#include "handleobserver.h"

#include <libuvc/libuvc.h>

#include <atomic>

namespace {
// Passes the opening and closing of camera handles to the one registered observer, and separately
// reads a camera's identity from an open handle. The observer pointer is atomic, so one thread may
// set it while another reads it.
std::atomic<CameraHandleObserver *> observer{nullptr};
}

void setCameraHandleObserver(CameraHandleObserver *o)
{
    observer = o;
}

void notifyHandleOpened(uvc_device_handle *devh)
{
    // One load serves both the test and the call, so a removal in between cannot turn the pointer
    // null.
    if (CameraHandleObserver *o = observer.load())
        o->handleOpened(devh);
}

void notifyHandleClosing(uvc_device_handle *devh)
{
    if (CameraHandleObserver *o = observer.load())
        o->handleClosing(devh);
}

CameraIdentity identityOf(uvc_device_handle *devh)
{
    CameraIdentity identity;
    if (!devh)
        return identity;
    uvc_device_t *device = uvc_get_device(devh);   // one more reference, given back below
    uvc_device_descriptor_t *descriptor = nullptr;
    const bool read = uvc_get_device_descriptor(device, &descriptor) == UVC_SUCCESS && descriptor;
    identity.bus = uvc_get_bus_number(device);
    identity.address = uvc_get_device_address(device);
    uvc_unref_device(device);
    // Bus and address are already filled in, so a failed descriptor read still returns the
    // camera's place.
    if (!read)
        return identity;
    identity.vendor_id = descriptor->idVendor;
    identity.product_id = descriptor->idProduct;
    identity.serial = descriptor->serialNumber ? descriptor->serialNumber : "";
    identity.product = descriptor->product ? descriptor->product : "";
    uvc_free_device_descriptor(descriptor);
    return identity;
}
