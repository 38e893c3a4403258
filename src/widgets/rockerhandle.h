// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_ROCKERHANDLE_H
#define PTZ_WIDGETS_ROCKERHANDLE_H

#include <QWidget>

class QTimer;

// The on-screen joystick. While a button is held it reports, every 100 ms,
// the direction number keyNum (3 * row + column, 4 = centre) and a pan and a
// tilt speed level; on release it reports direction 4 once.
class RockerHandle : public QWidget
{
    Q_OBJECT

public:
    explicit RockerHandle(QWidget *parent = nullptr);

    // Sets the scale (logical DPI / 72) that the centre, the bounds, the knob
    // radius and the speed levels are computed with. The main window calls
    // it whenever it rescales the widget.
    void setScale(double scale);
    double scale() const { return scale_; }

    static double Pointdis(int x1, int y1, int x2, int y2);

signals:
    void keyNumchanged(int num);
    void Speed_Pan(int num);
    void Speed_Tilt(int num);

public slots:
    void getKeyNum();
    void SpeedChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Last pointer position from a press or move; the centre while idle.
    int mouse_x_;
    int mouse_y_;
    // The knob as last painted. The ticks report this point rather than the
    // raw pointer, so what the user sees is what the camera is told.
    int knob_x_ = 0;
    int knob_y_ = 0;
    bool pressed_ = false;
    QTimer *key_timer_;
    QTimer *speed_timer_;
    double scale_;
};

#endif
