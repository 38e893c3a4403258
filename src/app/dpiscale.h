#ifndef PTZ_APP_DPISCALE_H
#define PTZ_APP_DPISCALE_H

#include <QRect>
#include <QSize>

// The forms are drawn for this logical DPI; a screen with another DPI scales
// every geometry by its DPI divided by this.
constexpr double kDesignDpi = 72.0;

// A design rectangle or size at a scale, each value truncated toward zero
// on its own (654.67 becomes 654), so that a value never grows past what the
// scale allows.
QRect scaledRect(const QRect &design, double scale);
QSize scaledSize(const QSize &design, double scale);

#endif
