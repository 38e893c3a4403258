// SPDX-License-Identifier: MIT
#include "dpiscale.h"

namespace {

// Scales each number separately, so edges can shift: at 1.5, x 3 and width 3 become 4 and 4,
// ending at 8, not 9.
int scaled(int value, double scale)
{
    return static_cast<int>(value * scale);
}

} // namespace

QRect scaledRect(const QRect &design, double scale)
{
    return QRect(scaled(design.x(), scale), scaled(design.y(), scale),
                 scaled(design.width(), scale), scaled(design.height(), scale));
}

QSize scaledSize(const QSize &design, double scale)
{
    return QSize(scaled(design.width(), scale), scaled(design.height(), scale));
}
