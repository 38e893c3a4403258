// SPDX-License-Identifier: MIT
#include "camerapresence.h"

#include <libuvc/libuvc.h>

#include <cstdint>

namespace {
// The request-error-code control of the VideoControl interface (entity 0):
// reading it changes nothing on the camera.
constexpr std::uint8_t kRequestErrorCodeControl = 0x02;
}

bool cameraRemoved(uvc_device_handle *devh)
{
    if (!devh)
        return true;
    std::uint8_t code = 0;
    return uvc_get_ctrl(devh, 0, kRequestErrorCodeControl, &code, sizeof code, UVC_GET_CUR)
        == UVC_ERROR_NO_DEVICE;
}
