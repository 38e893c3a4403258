// SPDX-License-Identifier: MIT
#ifndef PTZ_EMUCAM_DESCRIPTORS_H
#define PTZ_EMUCAM_DESCRIPTORS_H

// USB descriptors of the emulated devices, as the device would send them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emucam {

using Bytes = std::vector<std::uint8_t>;

struct DeviceLayout {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    bool hasManufacturer = false;
    bool hasProduct = false;
    bool hasSerial = false;
    bool processingUnit = true;
    std::uint32_t cameraControls = 0;      // camera terminal bmControls
    std::uint16_t processingControls = 0;  // processing unit bmControls
};

// String descriptor indexes; 0 means "no string".
constexpr std::uint8_t kManufacturerIndex = 1;
constexpr std::uint8_t kProductIndex = 2;
constexpr std::uint8_t kSerialIndex = 3;

Bytes deviceDescriptor(const DeviceLayout &layout);
Bytes configurationDescriptor(const DeviceLayout &layout);
// String descriptor 0 (the language list) or a UTF-16LE string.
Bytes languageDescriptor();
Bytes stringDescriptor(const std::string &text);

} // namespace emucam

#endif
