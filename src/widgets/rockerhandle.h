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
    double scale() const { return m_scale; }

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
    int m_mouseX;
    int m_mouseY;
    // The knob as last painted. The ticks report this point rather than the
    // raw pointer, so what the user sees is what the camera is told.
    int m_knobX = 0;
    int m_knobY = 0;
    bool m_pressed = false;
    QTimer *m_keyTimer;
    QTimer *m_speedTimer;
    double m_scale;
};

#endif
