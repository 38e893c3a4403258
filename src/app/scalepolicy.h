#ifndef PTZ_APP_SCALEPOLICY_H
#define PTZ_APP_SCALEPOLICY_H

#include <QByteArray>

// Qt scales a screen by its exact factor (1.5 at 144 DPI, where rounding
// makes it 2 and the window taller than a 1080p laptop's screen) only with
// the PassThrough rounding policy. That policy also lets factors below 1
// through (0.75 at 72 DPI), and at those Qt paints the window's contents at
// the wrong scale; such a screen has to run with Qt's ordinary rounding,
// which keeps 1.

// The environment variable through which Qt takes the rounding policy; it
// wins over the program's own choice.
constexpr char kScaleRoundingVariable[] = "QT_SCALE_FACTOR_ROUNDING_POLICY";

// Whether to ask for PassThrough, from the variables that decide it before
// any screen is known: none when the rounding variable is set (the user's
// choice, or the program's on its second start), nor when QT_FONT_DPI
// (`fontDpi`) gives a DPI below the 96 that Qt takes as factor 1.
bool wantExactScaleFactors(const QByteArray &roundingVariable, const QByteArray &fontDpi);

// True when some screen got a factor below 1.
bool anyScreenBelowFactorOne();

#endif
