// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_SCALEPOLICY_H
#define PTZ_APP_SCALEPOLICY_H

// Chooses how Qt rounds a screen's scale factor; call it before the
// QApplication exists. Qt's default rounds half up, so a 144 DPI screen (a
// 1080p laptop at 150 %) gets a factor of 2 and the window its 200 % size,
// taller than that screen. Rounding half down keeps factor 1 there and lets
// the window's own DPI scaling give 150 %; it also keeps factor 1 below
// 96 DPI, where an exact factor under 1 would paint the window's contents at
// the wrong scale. QT_SCALE_FACTOR_ROUNDING_POLICY still overrides it.
void useDesktopScaleRounding();

#endif
