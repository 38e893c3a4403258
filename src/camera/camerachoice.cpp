// SPDX-License-Identifier: MIT
#include "camerachoice.h"

namespace {

// The present camera at the listed camera's place that still says the same
// about itself, or -1. A camera at that place saying something else sits at
// an address the bus gave out again.
int atListedPlace(const CameraIdentity &listed, const std::vector<CameraIdentity> &present)
{
    for (std::size_t i = 0; i < present.size(); ++i)
        if (present[i].samePlace(listed) && present[i].sameCamera(listed))
            return static_cast<int>(i);
    return -1;
}

} // namespace

int ChooseCamera(const std::vector<CameraIdentity> &listed, int index,
                 const std::vector<CameraIdentity> &present)
{
    if (index < 0)
        return -1;
    const auto at = static_cast<std::size_t>(index);
    if (listed.empty())
        return at < present.size() ? index : -1;
    if (at >= listed.size())
        return -1;

    const CameraIdentity &wanted = listed[at];
    if (const int position = atListedPlace(wanted, present); position >= 0)
        return position;

    // The wanted camera has left its place. Present cameras that other
    // listed cameras still hold are not it; listed cameras that also left
    // and say the same would have an equal claim on what is left.
    std::vector<bool> held(present.size(), false);
    int claimants = 0;
    for (const CameraIdentity &other : listed) {
        if (const int position = atListedPlace(other, present); position >= 0)
            held[static_cast<std::size_t>(position)] = true;
        else if (other.sameCamera(wanted))
            ++claimants;
    }
    if (claimants != 1)
        return -1;

    int found = -1;
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (held[i] || !present[i].sameCamera(wanted))
            continue;
        if (found >= 0)
            return -1;
        found = static_cast<int>(i);
    }
    return found;
}
