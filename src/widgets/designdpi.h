// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_DESIGNDPI_H
#define PTZ_WIDGETS_DESIGNDPI_H

// The forms and the joystick are drawn for this logical DPI; a screen with
// another DPI scales every geometry by its DPI divided by this.
constexpr double kDesignDpi = 72.0;

#endif
