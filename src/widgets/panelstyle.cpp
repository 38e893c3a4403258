// SPDX-License-Identifier: MIT
#include "panelstyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStyleOption>

namespace {

// Paints a panel's push buttons, tool buttons, horizontal sliders and lines from fixed colours and
// pixel sizes, and passes other elements on to the proxied style. applyTo puts one shared style on
// a panel's direct children, and Qt calls the overridden draw methods when such a widget repaints.
// Those take their rectangles from subElementRect and subControlRect, then paint through
// fillRounded for the body and drawKeyFrame for the border over it. No state is kept between
// calls: colours follow from each option's flags, and painter settings are restored after use.
const QColor kLabel(226, 222, 222);

// Push buttons' backgrounds: at rest, checked, under the pointer (which
// wins over checked).
const QColor kKeyRest(39, 39, 39);
const QColor kKeyChecked(65, 65, 65);
const QColor kKeyHover(54, 54, 54);
// Tool buttons' backgrounds: off, and on or under the pointer.
const QColor kToggleOff(65, 65, 65);
const QColor kToggleOn(110, 110, 110);

const QColor kGroove(164, 164, 164);

// All widths in device pixels: the frame stays one pixel at every DPI,
// as the panel's geometry grows around it.
struct Edges
{
    int left, top, right, bottom;
};

// The key's frame: a pixel on three sides and two on the right, each side
// a colour of its own; its corners are rounded by a pixel.
constexpr Edges kKeyFrame{1, 1, 2, 1};
const QColor kFrameTopLeft(0x42, 0x42, 0x42);
const QColor kFrameBottom(27, 27, 27);
const QColor kFrameRight(0x1c, 0x1c, 0x1c);
constexpr int kKeyCorner = 1;

// The groove runs from two pixels inside the slider's ends; its rectangle,
// five pixels high, holds the three visible ones between a pixel's margin
// above and below.
constexpr int kGrooveInset = 2;
constexpr int kGrooveBox = 5;
constexpr int kGrooveCorner = 1;
// The handle is 15 by 11 pixels, three pixels above and below the groove's
// rectangle; it travels over the groove less 13 pixels, from a pixel left
// of the groove's start.
constexpr int kHandleWidth = 15;
constexpr int kHandleHeight = 11;
constexpr int kHandleRise = 3;
constexpr int kHandleTravelLoss = 13;
constexpr int kHandleCorner = 5;

QLinearGradient handleGradient(bool enabled)
{
    QLinearGradient gradient(0, 0, 0, 1);
    // Makes 0 and 1 mean the top and bottom of whatever shape is filled, so the gradient need not
    // know where the handle is. In the default mode they would span a single pixel row at the
    // painter's origin.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, enabled ? QColor(0xa4, 0xc4, 0xf8) : QColor(0xcc, 0xcc, 0xcc));
    gradient.setColorAt(1, enabled ? QColor(0x68, 0xa3, 0xed) : QColor(0xbf, 0xbf, 0xbf));
    return gradient;
}

// The outline a background fills: the middle line of each side of the
// frame, each corner a quarter ellipse inside those lines, as wide as twice
// the radius less the widths of the sides it joins. Its anti-aliased edge is
// what shows between a frame's corner pixels.
QPainterPath backgroundOutline(const QRect &rect, const Edges &e, int radius)
{
    // QRectF's right() and bottom() are the true edges, x + width and y + height; QRect's are one
    // less. A 20 by 10 key at (0, 0) with kKeyFrame and radius 1 gives top 0.5, right 19, bottom
    // 9.5 and left 0.5.
    const QRectF r(rect);
    const qreal d = 2 * radius;
    const qreal top = r.top() + e.top / 2.0;
    const qreal right = r.right() - e.right / 2.0;
    const qreal bottom = r.bottom() - e.bottom / 2.0;
    const qreal left = r.left() + e.left / 2.0;
    // Twice the radius must be at least the widest side, or a size turns negative; the key's right
    // side is just at that limit, 2 - 2 = 0.
    const qreal rightWidth = d - e.right, leftWidth = d - e.left;
    const qreal topHeight = d - e.top, bottomHeight = d - e.bottom;
    QPainterPath path;
    // The path runs clockwise, while arc angles count counter-clockwise from three o'clock: hence
    // the sweeps of -90.
    path.moveTo(r.left() + radius, top);
    path.lineTo(r.right() - radius, top);
    path.arcTo(right - rightWidth, top, rightWidth, topHeight, 90, -90);
    path.lineTo(right, r.bottom() - radius);
    path.arcTo(right - rightWidth, bottom - bottomHeight, rightWidth, bottomHeight, 0, -90);
    path.lineTo(r.left() + radius, bottom);
    path.arcTo(left, bottom - bottomHeight, leftWidth, bottomHeight, 270, -90);
    path.lineTo(left, r.top() + radius);
    path.arcTo(left, top, leftWidth, topHeight, 180, -90);
    path.closeSubpath();
    return path;
}

// Antialiasing is set between save and restore because the painter is the caller's, whose later
// drawing would otherwise inherit it.
void fillRounded(QPainter *painter, const QRect &rect, const Edges &e, int radius,
                 const QBrush &brush)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(backgroundOutline(rect, e, radius), brush);
    painter->restore();
}

// One side of the key's frame: its straight part between the corners, and
// at each end a short arc, stroked with a square cap at the side's width,
// that rounds the corner.
struct Side
{
    QRectF straight;
    QRectF arcBoxes[2];
    // Whole degrees, counter-clockwise from three o'clock; drawArc wants sixteenths, hence the
    // factor 16 there. Two sides share each corner, 45 degrees apiece: at the top left the left
    // side sweeps from 135 to 180 and the top side from 135 to 90.
    int arcStart[2];
    int arcSpan[2];
    int width;
    QColor colour;
};

void drawKeyFrame(QPainter *painter, const QRect &rect)
{
    const QRectF r(rect);
    const Edges &e = kKeyFrame;
    const qreal c = kKeyCorner;
    // The corner's circle, 2 * c across, shrunk by the stroke's width. Callers shift it by half
    // that width, which keeps the stroke's outer edge on the key's edge. A one-pixel side gets a 1
    // by 1 box, the two-pixel right side 2 - 2 = 0.
    const auto box = [c](qreal x, qreal y, int width) {
        return QRectF(x, y, 2 * c - width, 2 * c - width);
    };
    const qreal x1 = r.left() + c, x2 = r.right() - c;
    const qreal y1 = r.top() + c, y2 = r.bottom() - c;
    // Later sides paint over earlier ones where they meet.
    const Side sides[] = {
        {QRectF(x1, r.bottom() - e.bottom, x2 - x1, e.bottom),
         {box(x1 - c + e.bottom / 2.0, r.bottom() - 2 * c + e.bottom / 2.0, e.bottom),
          box(x2 - c + e.bottom / 2.0, r.bottom() - 2 * c + e.bottom / 2.0, e.bottom)},
         {-90, -90}, {-45, 45}, e.bottom, kFrameBottom},
        {QRectF(r.right() - e.right, y1, e.right, y2 - y1),
         {box(r.right() - 2 * c + e.right / 2.0, y1 - c + e.right / 2.0, e.right),
          box(r.right() - 2 * c + e.right / 2.0, y2 - c + e.right / 2.0, e.right)},
         {45, 315}, {-45, 45}, e.right, kFrameRight},
        {QRectF(r.left(), y1, e.left, y2 - y1),
         {box(r.left() + e.left / 2.0, y1 - c + e.left / 2.0, e.left),
          box(r.left() + e.left / 2.0, y2 - c + e.left / 2.0, e.left)},
         {135, 180}, {45, 45}, e.left, kFrameTopLeft},
        {QRectF(x1, r.top(), x2 - x1, e.top),
         {box(x1 - c + e.top / 2.0, r.top() + e.top / 2.0, e.top),
          box(x2 - c + e.top / 2.0, r.top() + e.top / 2.0, e.top)},
         {135, 45}, {-45, 45}, e.top, kFrameTopLeft},
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Side &side : sides) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(side.colour);
        painter->drawRect(side.straight);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(side.colour, side.width, Qt::SolidLine, Qt::SquareCap));
        for (int i = 0; i < 2; ++i)
            painter->drawArc(side.arcBoxes[i], side.arcStart[i] * 16, side.arcSpan[i] * 16);
    }
    painter->restore();
}

// A disabled widget does not count as hovered, even if its option reports the mouse over it.
bool underPointer(const QStyleOption *option)
{
    return (option->state & QStyle::State_Enabled) && (option->state & QStyle::State_MouseOver);
}

bool isFlat(const QStyleOptionButton *button)
{
    return button->features & QStyleOptionButton::Flat;
}

// Takes off the uneven frame: an 80 by 24 key at (0, 0) leaves 77 by 22 at (1, 1).
QRect keyContents(const QRect &rect)
{
    return rect.adjusted(kKeyFrame.left, kKeyFrame.top, -kKeyFrame.right, -kKeyFrame.bottom);
}

// The option with the panel's light label colour in every colour group.
template <typename Option>
Option withLabelColour(const Option &option)
{
    Option copy(option);
    copy.palette.setBrush(QPalette::ButtonText, kLabel);
    return copy;
}

// Guards the static_casts to QStyleOptionSlider in drawComplexControl and subControlRect: an
// option of another type gives false, as does a vertical slider, and both go to the base style.
bool isPanelSlider(const QStyleOptionComplex *option)
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    return slider && slider->orientation == Qt::Horizontal;
}

} // namespace

// The initialiser runs once, at the first call, so the application object must exist by then to
// become the parent. QWidget::setStyle takes no ownership, so the instance needs this owner.
PanelStyle *PanelStyle::shared()
{
    static PanelStyle *style = [] {
        auto *created = new PanelStyle;
        created->setParent(qApp);
        return created;
    }();
    return style;
}

// Looks one level deep and only at children that exist now; widgets added later need another call.
void PanelStyle::applyTo(QWidget *panel)
{
    for (QObject *child : panel->children()) {
        const auto *frame = qobject_cast<QFrame *>(child);
        const bool line = frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
        // QAbstractButton also matches check boxes and radio buttons, whose elements drawControl's
        // default case sends to the base style. Each of the three tests implies a QWidget, which
        // makes the static_cast valid.
        if (line || qobject_cast<QAbstractButton *>(child) || qobject_cast<QSlider *>(child))
            static_cast<QWidget *>(child)->setStyle(shared());
    }
}

void PanelStyle::drawControl(ControlElement element, const QStyleOption *option,
                             QPainter *painter, const QWidget *widget) const
{
    if (element == CE_ShapedFrame) {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        // The strip goes first, since the base style then draws the line on top of it.
        if (frame && (frame->frameShape == QFrame::HLine || frame->frameShape == QFrame::VLine))
            painter->fillRect(frame->rect, frame->palette.window());
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    switch (element) {
    case CE_PushButton: {
        // Calling this class's drawControl, not the base's, brings the panel's own bevel and label
        // cases into play. Bevel, label and focus frame are painted in that order, each over the
        // last.
        drawControl(CE_PushButtonBevel, button, painter, widget);
        QStyleOptionButton label(*button);
        label.rect = subElementRect(SE_PushButtonContents, button, widget);
        drawControl(CE_PushButtonLabel, &label, painter, widget);
        if (button->state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*button);
            focus.rect = subElementRect(SE_PushButtonFocusRect, button, widget);
            QProxyStyle::drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
        }
        return;
    }
    case CE_PushButtonBevel: {
        const QColor background = underPointer(button)         ? kKeyHover
                                  : button->state & State_On ? kKeyChecked
                                                             : kKeyRest;
        if (isFlat(button)) {
            fillRounded(painter, button->rect, Edges{0, 0, 0, 0}, kKeyCorner, background);
        } else {
            // The body reaches only to the middle of each side; the frame must follow it to cover
            // that soft edge.
            fillRounded(painter, button->rect, kKeyFrame, kKeyCorner, background);
            drawKeyFrame(painter, button->rect);
        }
        return;
    }
    case CE_PushButtonLabel: {
        const QStyleOptionButton label = withLabelColour(*button);
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

void PanelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                    QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ToolButton) {
        if (const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
            const bool on = tool->state & State_On || underPointer(tool);
            fillRounded(painter, tool->rect, kKeyFrame, kKeyCorner, on ? kToggleOn : kToggleOff);
            drawKeyFrame(painter, tool->rect);
            // Only the label is asked of the base style; passing CC_ToolButton on would have it
            // paint its own button over the key.
            QStyleOptionToolButton label = withLabelColour(*tool);
            label.rect = keyContents(tool->rect);
            QProxyStyle::drawControl(CE_ToolButtonLabel, &label, painter, widget);
            return;
        }
    }
    if (control == CC_Slider && isPanelSlider(option)) {
        const auto *slider = static_cast<const QStyleOptionSlider *>(option);
        if (slider->subControls & SC_SliderGroove) {
            const QRect groove = subControlRect(control, slider, SC_SliderGroove, widget);
            fillRounded(painter, groove.adjusted(0, 1, 0, -1), Edges{0, 0, 0, 0}, kGrooveCorner,
                        kGroove);
        }
        if (slider->subControls & SC_SliderHandle) {
            const QRect handle = subControlRect(control, slider, SC_SliderHandle, widget);
            fillRounded(painter, handle, Edges{0, 0, 0, 0}, kHandleCorner,
                        handleGradient(slider->state & State_Enabled));
        }
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect PanelStyle::subElementRect(SubElement element, const QStyleOption *option,
                                 const QWidget *widget) const
{
    // Both elements share one rectangle, so the focus frame runs just inside the key's frame, or
    // along the edge of a flat key.
    if (element == SE_PushButtonContents || element == SE_PushButtonFocusRect) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
            return isFlat(button) ? button->rect : keyContents(button->rect);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

// Painting takes the groove and handle from here, and QSlider asks the style for the same
// rectangles when handling the mouse, so a change here also moves the area to grab.
QRect PanelStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                 SubControl subControl, const QWidget *widget) const
{
    if (control == CC_Slider && isPanelSlider(option)) {
        const auto *slider = static_cast<const QStyleOptionSlider *>(option);
        const QRect &r = slider->rect;
        // The + 1 rounds an odd remainder up: at a height of 22 the groove starts at (22 - 5 + 1)
        // / 2 = 9 and the handle at 9 - 3 = 6.
        const QRect groove(r.x() + kGrooveInset, r.y() + (r.height() - kGrooveBox + 1) / 2,
                           r.width() - 2 * kGrooveInset, kGrooveBox);
        switch (subControl) {
        case SC_SliderGroove:
            return groove;
        case SC_SliderHandle: {
            // In a slider 100 pixels wide at x 0 the groove starts at 2 and is 96 wide, so travel
            // runs from 0 to 96 - 13 = 83 and the handle's left edge from 1 to 84. Its far edge
            // then stops at 84 + 15 = 99, one pixel past the groove's end at 98, matching the
            // pixel at the start. upsideDown swaps the ends.
            const int travel = sliderPositionFromValue(slider->minimum, slider->maximum,
                                                       slider->sliderPosition,
                                                       groove.width() - kHandleTravelLoss,
                                                       slider->upsideDown);
            return QRect(groove.x() - 1 + travel, groove.y() - kHandleRise, kHandleWidth,
                         kHandleHeight);
        }
        default:
            break;
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}
