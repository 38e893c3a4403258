// SPDX-License-Identifier: MIT
#ifndef PTZ_EMUCAM_WIREFORMAT_H
#define PTZ_EMUCAM_WIREFORMAT_H

// How the emulated camera reads what arrives on the wire: control values as
// little-endian fields, and the values of its Roll (Absolute) control as
// commands. The camera model acts on this reading and the demo's narration
// puts the same reading into words, so the two cannot drift apart.

#include "emucam.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emucam {

// The `size`-byte little-endian field at byte `at`, sign-extended when
// `isSigned`; none when the bytes end before the field does.
std::optional<std::int32_t> readField(const std::vector<std::uint8_t> &bytes, std::size_t at,
                                      int size, bool isSigned);

// UVC class request codes (bRequest).
constexpr std::uint8_t kSetCur = 0x01;
constexpr std::uint8_t kGetCur = 0x81;
constexpr std::uint8_t kGetMin = 0x82;
constexpr std::uint8_t kGetMax = 0x83;
constexpr std::uint8_t kGetRes = 0x84;
constexpr std::uint8_t kGetLen = 0x85;
constexpr std::uint8_t kGetInfo = 0x86;
constexpr std::uint8_t kGetDef = 0x87;

// The Roll codes: fixed commands, then three ranges of presets.
constexpr int kPresetCount = 40;             // presets 0..39
constexpr int kStorePresetBase = 20;
constexpr int kClearPresetBase = 60;
constexpr int kRecallPresetBase = 100;
constexpr int kHighestRollCode = kRecallPresetBase + kPresetCount - 1;

struct RollAction {
    enum class Kind { Switch, Home, StorePreset, ClearPreset, RecallPreset, Unknown };
    Kind kind = Kind::Unknown;
    bool CameraState::*flag = nullptr;   // Switch: the flag it sets ...
    bool value = false;                  // ... to this
    int preset = -1;                     // the preset kinds: the preset's number
    std::string words;                   // "mirror on", "preset 3 recalled", "unknown command 12"
};

RollAction readRollCode(int code);

} // namespace emucam

#endif
