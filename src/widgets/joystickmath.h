// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_JOYSTICKMATH_H
#define PTZ_WIDGETS_JOYSTICKMATH_H

#include <QPoint>
#include <QSize>

#include <optional>

// The joystick's arithmetic, kept free of widgets so that it can be checked
// with plain numbers. The scale s is logical DPI / 72: the joystick is laid
// out as a 100-unit square with an 8-unit knob and a 5-unit step per speed
// level, and every one of those units is multiplied by s.
namespace Joystick {

// Direction numbers: kColumns * row + column, row 0 up, column 0 left.
constexpr int kColumns = 3;
enum KeyNum : int {
    UpLeft = 0, Up = 1, UpRight = 2,
    Left = 3, Centre = 4, Right = 5,
    DownLeft = 6, Down = 7, DownRight = 8,
};

// Knob coordinates at or beyond these count as off centre.
struct DeadBand {
    int lower;
    int upper;
};

// Distance between two points, the sum of squares formed in int.
double pointDistance(int x1, int y1, int x2, int y2);

int knobRadius(double scale);

// Where the knob is drawn for a pointer at `mouse` on a widget of `size`:
// the pointer itself, or its projection onto the travel circle when it lies
// beyond it. The travel circle is centred in the widget's largest square.
QPoint knobPosition(QPoint mouse, QSize size, double scale);

DeadBand deadBand(double scale);

// The direction number of a knob position. A coordinate equal to a bound
// counts as outside the dead band.
int keyNum(QPoint knob, double scale);

// Speed level along one axis: 0 at the centre, one level per 5 units of
// knob offset from it.
int speedLevel(int knobCoordinate, double scale);

// What a direction number and two speed levels ask the camera for: each
// direction -1, 0 or 1 (pan -1 left, tilt 1 up), each speed the level times
// its axis's factor, so that the full travel of 8 levels gives the camera's
// pan speed 24 and tilt speed 16.
constexpr int kPanSpeedPerLevel = 3;
constexpr int kTiltSpeedPerLevel = 2;
struct Motion {
    int pan = 0;
    int panSpeed = 0;
    int tilt = 0;
    int tiltSpeed = 0;
};
// The inverse of keyNum; nullopt for a number that names no direction.
std::optional<Motion> motion(int keyNum, int panLevel, int tiltLevel);

} // namespace Joystick

#endif
