// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_CAMERAPRESENCE_H
#define PTZ_CAMERA_CAMERAPRESENCE_H

struct uvc_device_handle;

// True when the camera behind the handle has been unplugged. libusb 1.0.26
// aborts the process when an interface of a device it has seen go away is
// set back (uvc_close and uvc_stop_streaming both do that), so a camera
// must be known to be present first. A read of the request-error-code
// control fails with UVC_ERROR_NO_DEVICE on a removed device, also before
// libusb has processed the removal; a camera that merely rejects the read
// is still there. A null handle counts as removed.
bool cameraRemoved(uvc_device_handle *devh);

#endif
