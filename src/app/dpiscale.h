// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_DPISCALE_H
#define PTZ_APP_DPISCALE_H

#include "designdpi.h"

#include <QRect>
#include <QSize>

// A design rectangle or size at a scale, each value truncated toward zero
// on its own (654.67 becomes 654), so that a value never grows past what the
// scale allows.
QRect scaledRect(const QRect &design, double scale);
QSize scaledSize(const QSize &design, double scale);

#endif
