// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_NAVIGATIONKEYS_H
#define PTZ_WIDGETS_NAVIGATIONKEYS_H

// The keys with which Qt's sliders move their handle, and combo boxes and
// line edits their current item or cursor: the arrows, Page Up and Down,
// Home and End.
bool isNavigationKey(int key);

#endif
