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
constexpr int kTickMs = 100;
constexpr int kSizeUnits = 100;

const QColor kKnobLeft(117, 165, 249);
const QColor kKnobRight(86, 133, 215);

// Repainting on every second move event is enough to keep the knob under the
// pointer; the flag is shared by all joysticks, as there is only one pointer.
bool s_repaintOnNextMove = false;
} // namespace

RockerHandle::RockerHandle(QWidget *parent)
    : QWidget(parent),
      m_scale(QGuiApplication::screens().constFirst()->logicalDotsPerInch() / kDesignDpi)
{
    // Only the knob is painted; the pad picture under the widget shows
    // through a fully transparent background.
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(QColor(0, 255, 0, 0)));
    setPalette(pal);

    const int side = static_cast<int>(kSizeUnits * m_scale);
    resize(side, side);
    m_mouseX = width() / 2;
    m_mouseY = height() / 2;

    m_keyTimer = new QTimer(this);
    m_speedTimer = new QTimer(this);
    connect(m_keyTimer, &QTimer::timeout, this, &RockerHandle::getKeyNum);
    connect(m_speedTimer, &QTimer::timeout, this, &RockerHandle::SpeedChange);
}

void RockerHandle::setScale(double scale)
{
    m_scale = scale;
    update();
}

double RockerHandle::Pointdis(int x1, int y1, int x2, int y2)
{
    return Joystick::pointDistance(x1, y1, x2, y2);
}

void RockerHandle::getKeyNum()
{
    emit keyNumchanged(Joystick::keyNum(QPoint(m_knobX, m_knobY), m_scale));
}

void RockerHandle::SpeedChange()
{
    emit Speed_Pan(Joystick::speedLevel(m_knobX, m_scale));
    emit Speed_Tilt(Joystick::speedLevel(m_knobY, m_scale));
}

void RockerHandle::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    m_mouseX = pos.x();
    m_mouseY = pos.y();
    m_keyTimer->start(kTickMs);
    m_speedTimer->start(kTickMs);
    m_pressed = true;
    update();
}

void RockerHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_mouseX = width() / 2;
    m_mouseY = height() / 2;
    m_keyTimer->stop();
    m_speedTimer->stop();
    m_pressed = false;
    emit keyNumchanged(Joystick::Centre);
    update();
}

void RockerHandle::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    m_mouseX = pos.x();
    m_mouseY = pos.y();
    if (s_repaintOnNextMove) {
        update();
        s_repaintOnNextMove = false;
    } else {
        s_repaintOnNextMove = true;
    }
}

void RockerHandle::paintEvent(QPaintEvent *)
{
    if (!m_pressed) {
        const int r = std::min(width(), height()) / 2;
        m_mouseX = r;
        m_mouseY = r;
    }
    const QPoint knob = Joystick::knobPosition(QPoint(m_mouseX, m_mouseY), size(), m_scale);
    m_knobX = knob.x();
    m_knobY = knob.y();

    const int k = Joystick::knobRadius(m_scale);
    QLinearGradient gradient(m_knobX - k, m_knobY, m_knobX + k, m_knobY);
    gradient.setColorAt(0, kKnobLeft);
    gradient.setColorAt(1, kKnobRight);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(m_knobX - k, m_knobY - k, 2 * k, 2 * k);
}
