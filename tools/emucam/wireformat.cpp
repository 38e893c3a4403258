// SPDX-License-Identifier: MIT
#include "wireformat.h"

namespace emucam {

std::optional<std::int32_t> readField(const std::vector<std::uint8_t> &bytes, std::size_t at,
                                      int size, bool isSigned)
{
    // The whole field is checked before any byte is read, so a truncated one gives no value, not a
    // partial one. A field may end exactly at the last byte: two bytes at offset 2 need a length
    // of 4.
    if (bytes.size() < at + size)
        return std::nullopt;
    std::uint32_t u = 0;
    for (int i = 0; i < size; ++i)
        u |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    // A single byte 0xFF read as signed has bit 7 set, so the bits above are filled and the result
    // is -1. Four-byte fields are left out because they already occupy all 32 bits, and shifting
    // by 32 would be undefined.
    if (isSigned && size < 4 && (u & (1u << (8 * size - 1))))
        u |= ~0u << (8 * size);
    return static_cast<std::int32_t>(u);
}

RollAction readRollCode(int code)
{
    using Kind = RollAction::Kind;
    struct Switch {
        int code;
        bool CameraState::*flag;
        bool value;
        const char *words;
    };
    // Mute runs the other way round from its neighbours: the lower code switches it off.
    static const Switch switches[] = {
        {1, &CameraState::mirror, true, "mirror on"},
        {2, &CameraState::mirror, false, "mirror off"},
        {3, &CameraState::flip, true, "flip on"},
        {4, &CameraState::flip, false, "flip off"},
        {5, &CameraState::mute, false, "mute off"},
        {6, &CameraState::mute, true, "mute on"},
        {7, &CameraState::focusAuto, true, "auto focus"},
        {8, &CameraState::focusAuto, false, "manual focus"},
        {10, &CameraState::menu, true, "menu opened"},
        {11, &CameraState::menu, false, "menu closed"},
        {16, &CameraState::ai, true, "AI tracking on"},
        {17, &CameraState::ai, false, "AI tracking off"},
        {18, &CameraState::freeze, true, "freeze on"},
        {19, &CameraState::freeze, false, "freeze off"},
    };
    RollAction action;
    for (const Switch &s : switches)
        if (s.code == code) {
            action.kind = Kind::Switch;
            action.flag = s.flag;
            action.value = s.value;
            action.words = s.words;
            return action;
        }
    constexpr int kHome = 9;
    if (code == kHome) {
        action.kind = Kind::Home;
        action.words = "home position";
        return action;
    }
    struct Range {
        int base;
        Kind kind;
        const char *words;
    };
    static const Range ranges[] = {{kStorePresetBase, Kind::StorePreset, " stored"},
                                   {kClearPresetBase, Kind::ClearPreset, " cleared"},
                                   {kRecallPresetBase, Kind::RecallPreset, " recalled"}};
    // The ranges are half-open and adjoin without overlapping: 20 to 59, 60 to 99 and 100 to 139.
    // Code 103 is therefore preset 3 recalled.
    for (const Range &r : ranges)
        if (code >= r.base && code < r.base + kPresetCount) {
            action.kind = r.kind;
            action.preset = code - r.base;
            action.words = "preset " + std::to_string(action.preset) + r.words;
            return action;
        }
    // The kind keeps its default of Unknown here, with a null flag and preset -1, so callers must
    // check the kind before using either. Negative codes end up here too.
    action.words = "unknown command " + std::to_string(code);
    return action;
}

} // namespace emucam
