// SPDX-License-Identifier: MIT
#include "joystickmath.h"

#include <algorithm>
#include <cmath>

namespace Joystick {

namespace {
// Design units of the 100-unit joystick square.
constexpr double kCentreUnits = 50.0;
constexpr double kKnobRadiusUnits = 8.0;
constexpr double kDeadBandUnits = 5.0;
constexpr double kSpeedStepUnits = 5.0;

int axisClass(int coordinate, const DeadBand &band)
{
    // With bounds 45 and 55 (scale 1), 45 gives 0, 46 to 54 give 1 and 55 gives 2.
    if (coordinate <= band.lower)
        return 0;
    if (coordinate >= band.upper)
        return 2;
    return 1;
}
} // namespace

double pointDistance(int x1, int y1, int x2, int y2)
{
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

int knobRadius(double scale)
{
    return static_cast<int>(kKnobRadiusUnits * scale);
}

QPoint knobPosition(QPoint mouse, QSize size, double scale)
{
    const int r = std::min(size.width(), size.height()) / 2;
    // Shortened by the knob's radius so that the whole knob stays inside the square.
    const int travel = r - knobRadius(scale);
    const double d = pointDistance(r, r, mouse.x(), mouse.y());
    if (d <= travel)
        return mouse;
    // A 100-pixel square at scale 1 has r 50 and travel 42, so a pointer at (150, 50), 100 away,
    // puts the knob at (92, 50).
    return QPoint(static_cast<int>((mouse.x() - r) * travel / d + r),
                  static_cast<int>((mouse.y() - r) * travel / d + r));
}

DeadBand deadBand(double scale)
{
    return {static_cast<int>(kCentreUnits * scale - kDeadBandUnits * scale),
            static_cast<int>(kDeadBandUnits * scale + kCentreUnits * scale)};
}

int keyNum(QPoint knob, double scale)
{
    const DeadBand band = deadBand(scale);
    return kColumns * axisClass(knob.y(), band) + axisClass(knob.x(), band);
}

int speedLevel(int knobCoordinate, double scale)
{
    // The cast drops the fraction: at scale 1, 54 is level 0, 55 is level 1 and 92 is level 8.
    return static_cast<int>(std::abs(knobCoordinate - kCentreUnits * scale)
                            / (kSpeedStepUnits * scale));
}

std::optional<Motion> motion(int keyNum, int panLevel, int tiltLevel)
{
    // Checked first, since 9 would otherwise give row 3 and tilt -2.
    if (keyNum < UpLeft || keyNum > DownRight)
        return std::nullopt;
    const int row = keyNum / kColumns;
    const int column = keyNum % kColumns;
    // Rows count downwards but tilt is positive upwards, hence 1 - row. UpRight (2) with levels 8
    // and 3 gives pan 1 at 24, tilt 1 at 6.
    return Motion{column - 1, panLevel * kPanSpeedPerLevel, 1 - row, tiltLevel * kTiltSpeedPerLevel};
}

} // namespace Joystick
