// SPDX-License-Identifier: MIT
// A stand-in for libuvc that test_uvcruntime loads in its place: two of
// its functions, answering so that a test sees its arguments arrive in
// order, and none of the others.

#include <libuvc/libuvc.h>

uvc_error_t uvc_init(uvc_context_t **ctx, struct libusb_context *usb_ctx)
{
    *ctx = reinterpret_cast<uvc_context_t *>(usb_ctx);
    return UVC_ERROR_BUSY;
}

int uvc_get_ctrl(uvc_device_handle_t *, uint8_t unit, uint8_t ctrl, void *data, int len, enum uvc_req_code req_code)
{
    static_cast<unsigned char *>(data)[0] = 42;
    return unit * 1000 + ctrl * 100 + len * 10 + (req_code == UVC_GET_MAX ? 1 : 0);
}
