#include "scalepolicy.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The DPI at which Qt's factor is 1 on the desktop platforms.
constexpr int kFactorOneDpi = 96;

} // namespace

bool wantExactScaleFactors(const QByteArray &roundingVariable, const QByteArray &fontDpi)
{
    if (!roundingVariable.isEmpty())
        return false;
    bool given = false;
    const int dpi = fontDpi.toInt(&given);
    return !given || dpi >= kFactorOneDpi;
}

bool anyScreenBelowFactorOne()
{
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() < 1.0)
            return true;
    return false;
}
