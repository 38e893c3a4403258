// SPDX-License-Identifier: MIT
#include "docking.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kSlideStep = 10;
constexpr int kPanelStep = 20;

// A run of 10-unit steps while the running total, counted from the first
// step, stays within limit, then the remainder of span.
std::vector<int> slideSteps(int span, int limit)
{
    std::vector<int> steps;
    for (int counter = kSlideStep; counter <= limit; counter += kSlideStep)
        steps.push_back(kSlideStep);
    if (span % kSlideStep != 0)
        steps.push_back(span % kSlideStep);
    return steps;
}

} // namespace

int desktopWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().width() : 0;
}

std::vector<int> slideOutSteps(int span)
{
    // The window already starts kDockStrip beyond the edge, and kDockStrip
    // must stay visible at the end: span - 2 * kDockStrip in all.
    return slideSteps(span, span - 2 * kDockStrip);
}

std::vector<int> slideInSteps(int span)
{
    return slideSteps(span, span - kDockStrip);
}

std::vector<PanelSpan> panelAnimation(int fullWidth, bool expand)
{
    std::vector<PanelSpan> spans;
    for (int k = kPanelStep; k <= fullWidth; k += kPanelStep) {
        if (expand)
            spans.push_back({fullWidth - k, k});
        else
            spans.push_back({k, fullWidth - k});
    }
    spans.push_back(expand ? PanelSpan{0, fullWidth} : PanelSpan{fullWidth, 0});
    return spans;
}
