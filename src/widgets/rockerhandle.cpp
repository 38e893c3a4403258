// SPDX-License-Identifier: MIT
#include "rockerhandle.h"

#include "designdpi.h"
#include "joystickmath.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
// Turns mouse input on a small square pad into direction and speed signals, and paints the knob.
// Press and move store the pointer; paintEvent turns it into the knob's point through
// Joystick::knobPosition, and the timer slots read that point, so a tick reports a new position
// only after a paint has run. Release stops both timers and goes back to the centre.
constexpr int kTickMs = 100;
constexpr int kSizeUnits = 100;

const QColor kKnobLeft(117, 165, 249);
const QColor kKnobRight(86, 133, 215);

// Repainting on every second move event is enough to keep the knob under the
// pointer; the flag is shared by all joysticks, as there is only one pointer.
bool s_repaintOnNextMove = false;
} // namespace

// Needs a running QGuiApplication with at least one screen, since the first screen's DPI gives the
// scale.
RockerHandle::RockerHandle(QWidget *parent)
    : QWidget(parent),
      scale_(QGuiApplication::screens().constFirst()->logicalDotsPerInch() / kDesignDpi)
{
    // Only the knob is painted; the pad picture under the widget shows
    // through a fully transparent background.
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(QColor(0, 255, 0, 0)));
    setPalette(pal);

    // At 96 DPI the scale is 96 / 72 = 1.33, so the side is cut to 133 pixels and the centre below
    // is 66.
    const int side = static_cast<int>(kSizeUnits * scale_);
    resize(side, side);
    mouse_x_ = width() / 2;
    mouse_y_ = height() / 2;

    key_timer_ = new QTimer(this);
    speed_timer_ = new QTimer(this);
    connect(key_timer_, &QTimer::timeout, this, &RockerHandle::getKeyNum);
    connect(speed_timer_, &QTimer::timeout, this, &RockerHandle::SpeedChange);
}

// Leaves the widget's size alone; the repaint works out the knob again with the new scale.
void RockerHandle::setScale(double scale)
{
    scale_ = scale;
    update();
}

double RockerHandle::Pointdis(int x1, int y1, int x2, int y2)
{
    return Joystick::pointDistance(x1, y1, x2, y2);
}

void RockerHandle::getKeyNum()
{
    emit keyNumchanged(Joystick::keyNum(QPoint(knob_x_, knob_y_), scale_));
}

void RockerHandle::SpeedChange()
{
    emit Speed_Pan(Joystick::speedLevel(knob_x_, scale_));
    emit Speed_Tilt(Joystick::speedLevel(knob_y_, scale_));
}

void RockerHandle::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    mouse_x_ = pos.x();
    mouse_y_ = pos.y();
    key_timer_->start(kTickMs);
    speed_timer_->start(kTickMs);
    pressed_ = true;
    update();
}

void RockerHandle::mouseReleaseEvent(QMouseEvent *)
{
    mouse_x_ = width() / 2;
    mouse_y_ = height() / 2;
    key_timer_->stop();
    speed_timer_->stop();
    pressed_ = false;
    // Sent as a constant because knob_x_ and knob_y_ hold the dragged point until the next paint.
    emit keyNumchanged(Joystick::Centre);
    update();
}

void RockerHandle::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    mouse_x_ = pos.x();
    mouse_y_ = pos.y();
    if (s_repaintOnNextMove) {
        update();
        s_repaintOnNextMove = false;
    } else {
        s_repaintOnNextMove = true;
    }
}

void RockerHandle::paintEvent(QPaintEvent *)
{
    // An idle knob is centred from the present size, so it follows a resize.
    if (!pressed_) {
        const int r = std::min(width(), height()) / 2;
        mouse_x_ = r;
        mouse_y_ = r;
    }
    const QPoint knob = Joystick::knobPosition(QPoint(mouse_x_, mouse_y_), size(), scale_);
    knob_x_ = knob.x();
    knob_y_ = knob.y();

    const int k = Joystick::knobRadius(scale_);
    // Runs from the knob's left edge to its right one: a radius of 20 around x = 50 gives 30 to
    // 70.
    QLinearGradient gradient(knob_x_ - k, knob_y_, knob_x_ + k, knob_y_);
    gradient.setColorAt(0, kKnobLeft);
    gradient.setColorAt(1, kKnobRight);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(knob_x_ - k, knob_y_ - k, 2 * k, 2 * k);
}
