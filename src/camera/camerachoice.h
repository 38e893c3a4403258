// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_CAMERACHOICE_H
#define PTZ_CAMERA_CAMERACHOICE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What tells one camera from another: where it sits on the USB bus, which
// changes when it is plugged in again, and what it says about itself, which
// does not.
struct CameraIdentity {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::string serial;    // empty when the camera has none
    std::string product;   // the USB product string, empty when it has none

    bool samePlace(const CameraIdentity &other) const
    {
        return bus == other.bus && address == other.address;
    }
    bool sameCamera(const CameraIdentity &other) const
    {
        return vendor_id == other.vendor_id && product_id == other.product_id && serial == other.serial
            && product == other.product;
    }
};

// Which of the cameras present now is the listed camera `listed[index]`:
// its position in `present`, or -1 when none can be told to be it.
//
// - The camera still at its listed place, saying the same about itself, is
//   the one.
// - Otherwise it was plugged in again (or replaced): the one present camera
//   that says the same about itself and that no other listed camera still
//   holds by its place is taken. When two present cameras could be it, or
//   another listed camera that also left its place could claim the same
//   one, nothing tells them apart and nothing is chosen: opening another
//   camera than the one the user picked is worse than opening none.
// - With nothing listed, the index counts the present cameras.
int ChooseCamera(const std::vector<CameraIdentity> &listed, int index,
                 const std::vector<CameraIdentity> &present);

#endif
