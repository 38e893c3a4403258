#ifndef PTZ_TESTS_MOUSE_H
#define PTZ_TESTS_MOUSE_H

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Left-button mouse events at exact positions. QTest's helpers will not do
// here: they take (0, 0) to mean "the widget's centre", and their move event
// carries no held button, so a drag never happens.
namespace Mouse {

inline void send(QWidget *widget, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget *widget, QPoint pos) { send(widget, QEvent::MouseButtonPress, pos); }
inline void drag(QWidget *widget, QPoint pos) { send(widget, QEvent::MouseMove, pos); }
inline void release(QWidget *widget, QPoint pos) { send(widget, QEvent::MouseButtonRelease, pos); }

} // namespace Mouse

#endif
