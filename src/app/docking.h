// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_DOCKING_H
#define PTZ_APP_DOCKING_H

#include <vector>

// The arithmetic of the docked window's slide and of the left panel's
// animation, kept apart from the window so that it can be checked by table.

// The width of the whole desktop, every screen together: the window docks
// against its right edge.
int desktopWidth();

// Width of the strip that stays on screen while the docked window is slid
// out, in window units.
constexpr int kDockStrip = 10;

// The moves, in units, that slide a docked window out of sight once it has
// been placed with its right edge kDockStrip beyond the desktop's edge: a
// run of 10-unit steps and a last step of span mod 10 (left out when that
// is 0, since it would not move the window). span is the width that has to
// disappear: the whole window, or the right panel alone while the left panel
// is collapsed and see-through.
std::vector<int> slideOutSteps(int span);

// The moves that bring a slid-out window back flush with the desktop's edge.
std::vector<int> slideInSteps(int span);

// One rectangle of the left panel and its frame during the animation:
// horizontal start and width; the height is always the window's.
struct PanelSpan {
    int x;
    int width;
    bool operator==(const PanelSpan &other) const
    {
        return x == other.x && width == other.width;
    }
};

// The rectangles the left panel passes through when it is expanded (growing
// leftwards from its right edge) or collapsed (its left edge moving right),
// 20 units at a time; the last entry is the end state.
std::vector<PanelSpan> panelAnimation(int fullWidth, bool expand);

#endif
