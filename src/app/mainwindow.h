// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_MAINWINDOW_H
#define PTZ_APP_MAINWINDOW_H

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cameracontroller.h"
#include "statusline.h"

class QAction;
class QComboBox;
class QLineEdit;
class QSlider;
class QTimer;

namespace Ui { class MainWindow; }
// The generated record keeps the class name MainWindow, so that uic's
// translation context stays "MainWindow".
using MainWindowForm = Ui::MainWindow;

// The one top-level window: it builds and scales the two panels, forwards
// their signals to the camera controller as commands, shows what the
// controller reports (whoever commanded it), and moves, docks and hides
// itself (it is frameless, so nothing else can).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // For the other clients of the window's camera (the VISCA server).
    CameraController &cameraController() { return *controller; }
    // The window title names the open camera: "PTZ Panel - <name>", or
    // "PTZ Panel" alone for an empty name (no camera open).
    void setCameraTitle(const QString &cameraName);
    // The status line of the right panel (and standard error): what keeps
    // the panel from using a camera; empty when all is well.
    void setStatusText(const QString &text);
    // Offers the camera's live picture in the window, left of the panels:
    // Ctrl+Shift+V and the window's context menu show and hide it. make
    // builds it, as a child of the given parent, the first time it shows.
    void offerPreview(std::function<QWidget *(QWidget *parent)> make);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void TimerInit();
    void IPCAMChange(int flag);
    void Setting_Press(int flag);

    void MovePlace(int num);
    void SpeedX(int num);
    void SpeedY(int num);
    void FocusChange();
    void ZoomChange();
    void FucusStop();
    void ZoomStop();
    void AF_MF_Push(int num);
    void ChangePresetno(int num);
    void RWin_BT_Pressed(int flag);

    void LWin_BT_Pressed(int flag);
    void FlickerChange();
    void Brightness_Change(int position);
    void Contrast_Change(int position);
    void Hue_Change(int position);
    void Saturation_Change(int position);
    void Sharpness_Change(int position);
    void Gamma_Change(int position);
    void BLC_Change(int position);
    void WB_Change(int position);

    void Tool_Show(bool flag);
    void showPreview(bool shown);

    void onLogicalDotsPerInchChanged(double dpi);
    void releaseCamera();
    void changeObjectSize(const QObject &o, double objectRate);

    // What the controller reports, shown whoever gave the command.
    void cameraOpened();
    void cameraClosed();
    void loadDone(const ImageLoad &load);
    void flagChanged(CameraFlag flag, bool on);
    void focusModeChanged(FocusMode mode);
    void imageValueChanged(ImageControlId control, int value);

    // The image panel's form has just been made (it opens for the first
    // time): its widgets join the window.
    void imageSettingsBuilt();

private:
    // Everything the window knows of one image control, in the order of
    // ImageControlId: the object names of its slider and value field in the
    // image panel, the members they are kept in, the slot of the slider's
    // sliderMoved, and the program-wide variables of its loaded range.
    struct ImageControlWidgets {
        const char *sliderName;
        const char *fieldName;
        QSlider *MainWindow::*slider;
        QLineEdit *MainWindow::*field;
        void (MainWindow::*moved)(int);
        int *cur;
        int *min;
        int *max;
        int *def;
        int *step;
    };
    static const ImageControlWidgets kImageControls[];
    static const ImageControlWidgets &widgetsOf(ImageControlId control);

    void InitValue();
    void InitWindows();
    void InitFindChild();
    void InitConnect();
    void refreshDPI();
    bool Screen_edge();
    void Warn_NoDev();
    void Value_Reset();
    void followController();
    void followStatus();

    // The joystick's three reports as one: the move they stand for, to the
    // controller, which drops a report equal to the last one.
    void steerJoystick();
    void imageSliderMoved(ImageControlId control, int position);
    void showImageValue(ImageControlId control);
    void showLoad(const ImageLoad &load);
    void applyScale(double scale);
    void setProgramIcon();
    void setLeftPanel(int x, int width);
    void updateInputShape();
    int slideSpan() const;
    bool slidOut() const;
    void setPreviewRoom(int room);
    void placePreview();
    void keepPreviewInView();

    MainWindowForm *ui;
    QPoint press_pos;
    bool move_flag = false;
    bool edge_flag = false;
    bool left_flag = false;
    bool icon_requested = false;
    QTimer *timer = nullptr;
    std::vector<DeviceInfo> dev_list;
    // Owns the camera object; the window reaches the camera through it only.
    CameraController *controller = nullptr;
    std::unique_ptr<StatusLine> status_line;
    // Follows the controller: true exactly while a camera is open.
    bool dev_flag = false;
    // The image panel's widgets: null until its form is made.
    QComboBox *ComboBox_Flicker = nullptr;
    QSlider *Slider_Brightness = nullptr;
    QSlider *Slider_Contrast = nullptr;
    QSlider *Slider_Hue = nullptr;
    QSlider *Slider_Saturation = nullptr;
    QSlider *Slider_Sharpness = nullptr;
    QSlider *Slider_Gamma = nullptr;
    QSlider *Slider_BLC = nullptr;
    QSlider *Slider_WB = nullptr;
    QLineEdit *v_brightness = nullptr;
    QLineEdit *v_contrast = nullptr;
    QLineEdit *v_hue = nullptr;
    QLineEdit *v_saturation = nullptr;
    QLineEdit *v_sharpness = nullptr;
    QLineEdit *v_gamma = nullptr;
    QLineEdit *v_blc = nullptr;
    QLineEdit *v_wb = nullptr;
    // What the image sliders are to hold when the panel's form is made:
    // the last load and the values reported after it. The form's own
    // values stand until a camera has been loaded.
    std::optional<ImageLoad> unbuilt_load;
    std::array<std::optional<int>, kImageControlCount> unbuilt_values{};
    QSlider *Slider_Fucus = nullptr;
    QSlider *Slider_Zoom = nullptr;
    int focus_near = 0;
    int focus_far = 0;
    int zoom_wide = 0;
    int zoom_tele = 0;
    int preset_no = 0;
    // The joystick's last reports. No direction at first: the first key
    // that arrives always acts.
    int move_key = -1;
    // Speed level 0, so that the first level that arrives is either dropped
    // harmlessly (0) or sent; never a negative speed.
    int speed_x = 0;
    int speed_y = 0;
    QComboBox *Box_Camera_USB = nullptr;
    int left_width = 0;
    // Follow the controller's flags.
    qint64 flip_flag = 0;
    qint64 mirror_flag = 0;
    qint64 menu_flag = 0;

    // The window's size as the form draws it, taken on the first scaling;
    // each widget keeps its own design rectangle alongside (see
    // changeObjectSize), so every scaling starts from the design values.
    QSize design_size;
    // The scale of the last scaling, for widgets made after it.
    double current_scale = 1.0;

    // The preview: offered (preview_action) when there is video, made on
    // its first showing. While the user wants it the window is wider on its
    // left by preview_room, its width; the panels keep their place.
    std::function<QWidget *(QWidget *)> make_preview;
    QAction *preview_action = nullptr;
    QWidget *preview = nullptr;
    int preview_room = 0;
};

#endif
