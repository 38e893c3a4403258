// SPDX-License-Identifier: MIT
#include "scalepolicy.h"

#include <QGuiApplication>

// Turns on Qt's high-DPI scaling with halves rounded down: 1.5 becomes 1, 1.75 becomes 2.
void useDesktopScaleRounding()
{
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}
