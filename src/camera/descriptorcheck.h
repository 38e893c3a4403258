// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_DESCRIPTORCHECK_H
#define PTZ_CAMERA_DESCRIPTORCHECK_H

// libuvc 0.0.6 trusts the configuration descriptor that uvc_open parses: an
// interface number out of range, a missing endpoint array or a unit whose
// sizes run past its bLength makes it crash or read past its buffers. The
// check here reads the same parsed configuration before uvc_open and says
// what is wrong with it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace descriptorcheck {

// The first alternate setting of one interface, as libusb parsed it.
struct InterfaceView {
    bool hasSetting = true;            // false: libusb holds no setting for it
    std::uint8_t interfaceClass = 0;
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t numEndpoints = 0;     // bNumEndpoints
    bool endpointsPresent = true;      // false: the endpoint array is missing
    // The class-specific descriptors between the interface descriptor and
    // its first endpoint, as they came from the camera.
    std::vector<std::uint8_t> extra;
};

// The configuration's interfaces in libusb's order: libuvc takes each
// baInterfaceNr of the VideoControl header as an index into this list.
struct ConfigurationView {
    std::vector<InterfaceView> interfaces;
};

// Empty when libuvc can take the configuration apart safely; otherwise
// what is wrong with it, in words for the user.
std::string configurationFault(const ConfigurationView &config);

// Configuration 0 of the USB device at this bus and address, read through
// libusb without opening the device; nothing when libusb finds no device
// with this product id there or cannot read its configuration. (The
// product id keeps a device that merely shares the place, as a real one
// may with a test's stand-in for libuvc, from being judged.)
std::optional<ConfigurationView> readConfiguration(int bus, int address, std::uint16_t productId);

// Why the camera at this place must not be handed to uvc_open; empty when
// its configuration is sound or cannot be read (libuvc then decides).
std::string openRefusal(int bus, int address, std::uint16_t productId);

} // namespace descriptorcheck

#endif
