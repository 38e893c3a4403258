// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_UIDRIVER_H
#define PTZ_TESTS_UIDRIVER_H

// Driving the real window as a user does: mouse input through the window's
// handle, slider drags, and modal boxes closed and remembered.

#include <QApplication>
#include <QMessageBox>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest>

#include "winleft.h"

// Closes every modal box as soon as it is up and remembers what it said.
class WarningCatcher : public QObject
{
public:
    WarningCatcher()
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            titles << box->windowTitle();
            texts << box->text();
            box->done(QMessageBox::Ok);
        });
        poll_.start(5);
    }
    int count() const { return titles.size(); }
    // Each box as "title / text".
    QStringList boxes() const
    {
        QStringList result;
        for (int i = 0; i < titles.size(); ++i)
            result << titles[i] + " / " + texts[i];
        return result;
    }
    // True when every box caught was the no-camera warning.
    bool allNoDevice() const
    {
        return titles.count(QStringLiteral("Warning")) == titles.size()
            && texts.count(QStringLiteral("No device open!")) == texts.size();
    }
    QStringList titles;
    QStringList texts;

private:
    QTimer poll_;
};

// The child of this type and name; the test program ends at once when there
// is none, since every step after would go through a null pointer.
template <class T> T *childNamed(const QObject *parent, const char *name)
{
    T *child = parent->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no widget %s", name);
    return child;
}

// The image settings panel ("Win_Left") makes its form when it first opens.
// A test that reaches into the form without opening the panel makes it
// first, as the opening would: the form then shows what the window was told
// meanwhile. Does nothing to a form already made.
inline WinLeft *buildImagePanel(const QObject *window)
{
    auto *panel = childNamed<WinLeft>(window, "Win_Left");
    panel->ensureBuilt();
    return panel;
}

// Mouse input goes through the window, as the platform delivers it, so that
// a press grabs the widget under the pointer and moves carry the held button.
// QTest takes the window point (0, 0) for "the window's centre", so a point
// meant for a window's very corner would silently land in its middle.
inline QPoint inWindow(QWidget *widget, QPoint local)
{
    const QPoint point = widget->mapTo(widget->window(), local);
    if (point.isNull())
        qFatal("mouse input at a window's point (0, 0) would go to its centre");
    return point;
}

inline void press(QWidget *widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(widget->window()->windowHandle(), button, {}, inWindow(widget, local));
}

inline void moveTo(QWidget *widget, QPoint local)
{
    QTest::mouseMove(widget->window()->windowHandle(), inWindow(widget, local));
}

inline void release(QWidget *widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(widget->window()->windowHandle(), button, {}, inWindow(widget, local));
}

inline void click(QWidget *widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(widget, widget->rect().center()));
}

inline QPoint handleCentre(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderHandle;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// Grabs a slider's handle and moves it pixel by pixel until the value
// reaches or passes target (or the pointer leaves the groove by 20 pixels);
// the button stays down. Returns where the pointer is.
inline QPoint grabAndDrag(QSlider *slider, int target)
{
    QPoint point = handleCentre(slider);
    press(slider, point);
    const int step = target > slider->value() ? 1 : -1;
    const auto reached = [&] { return step > 0 ? slider->value() >= target : slider->value() <= target; };
    while (!reached() && point.x() > -20 && point.x() < slider->width() + 20) {
        point.rx() += step;
        moveTo(slider, point);
    }
    return point;
}

// Drags a slider's handle to target, then lets go.
inline void dragSlider(QSlider *slider, int target)
{
    release(slider, grabAndDrag(slider, target));
}

#endif
