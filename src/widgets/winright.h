// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_WINRIGHT_H
#define PTZ_WIDGETS_WINRIGHT_H

#include <QWidget>

class QSlider;

namespace Ui { class WinRight; }
// The generated record keeps the class name WinRight, so that uic's
// translation context stays "WinRight".
using WinRightForm = Ui::WinRight;

// Codes of WinRight::BT_Pressed.
namespace WinRightCode {
enum Code : int {
    CloseApp = 1,
    PresetCall = 5,
    PresetStore = 6,
    PresetClear = 7,
    TopOn = 201,
    TopOff = 202,
};
}

// Values of WinRight::AF_MF_Push.
namespace FocusModeRequest {
enum Code : int {
    Auto = 1,
    Manual = 2,
};
}

// Focus mode last requested with BT_AF: 0 automatic (assumed at start),
// 1 manual.
extern int af_flag;

// The PTZ panel: joystick, zoom and focus sliders, focus-mode button,
// preset keypad, camera selector and window buttons. It never touches the
// camera; everything leaves it as a signal.
class WinRight : public QWidget
{
    Q_OBJECT

public:
    explicit WinRight(QWidget *parent = nullptr);
    ~WinRight() override;

    // Shows the focus mode last requested on BT_AF (its text and the name
    // a screen reader reads) and makes its next click ask for the other.
    void showFocusMode(bool manual);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void keyNumchanged(int num);
    void Speed_Pan(int num);
    void Speed_Tilt(int num);
    void IPCAMChange(int num);
    void AF_MF_Push(int num);
    void ChangePresetno(int num);
    void BT_Pressed(int flag);
    void BT_Show(bool flag);
    void Setting_Press(int flag);

private slots:
    void TP_key(int num);
    void TP_Pan(int num);
    void TP_Tilt(int num);
    void on_BT_Top_toggled(bool checked);
    void on_BT_Close_clicked();
    void on_toolButton_clicked();
    void on_Slider_Fucus_valueChanged(int value);
    void on_Slider_Zoom_valueChanged(int value);
    void on_Slider_Zoom_sliderReleased();
    void on_Slider_Fucus_sliderReleased();
    void on_BT_AF_clicked();
    void on_BT_1_clicked();
    void on_BT_2_clicked();
    void on_BT_3_clicked();
    void on_BT_4_clicked();
    void on_BT_5_clicked();
    void on_BT_6_clicked();
    void on_BT_7_clicked();
    void on_BT_8_clicked();
    void on_BT_0_clicked();
    void on_BT_Set_toggled(bool checked);
    void on_BT_Clear_toggled(bool checked);
    void on_Box_Camera_USB_currentIndexChanged(int index);

private:
    void ReSetClear();
    void presetClicked(int number);
    bool isSpringSlider(QObject *object) const;
    void letGo(QSlider *slider);

    WinRightForm *ui;
    bool panel_shown_ = false;
    bool set_mode_ = false;
    bool clear_mode_ = false;
    // The zoom or focus slider on which a key that moves a slider went down
    // and has not come up yet.
    QSlider *key_held_on_ = nullptr;
};

#endif
