// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_FAKE_BUS_H
#define PTZ_TESTS_FAKE_BUS_H

// Cameras of the libuvc fake coming and going as the bus watcher would
// report them, for the tests that hand its reports to the controller.

#include "camerachoice.h"
#include "fake_uvc.h"

namespace fake_uvc {

// What the watcher reports of the camera at that list position: an arrival
// carries its strings; a camera present when the watcher started leaves
// without them (withStrings false).
inline CameraIdentity identity(int position, bool withStrings = true)
{
    const Camera &c = camera(position);
    CameraIdentity identity;
    identity.bus = 1;
    identity.address = static_cast<std::uint8_t>(c.address ? c.address : position + 1);
    identity.vendor_id = c.vendor_id;
    identity.product_id = c.product_id;
    if (withStrings) {
        identity.serial = c.serial.value_or("");
        identity.product = c.product.value_or("");
    }
    return identity;
}

// The camera at `position`, unplugged before, plugged in again: a device of
// the same description at a new address. Returns its position.
inline int replug(int position, int address)
{
    Camera again = camera(position);
    again.unplugged = false;
    again.address = address;
    return add_camera(again);
}

} // namespace fake_uvc

#endif
