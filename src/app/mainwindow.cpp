// SPDX-License-Identifier: MIT
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <optional>

#include <libuvc/libuvc.h>

#include "cameraselector.h"
#include "docking.h"
#include "dpiscale.h"
#include "imageranges.h"
#include "joystickmath.h"
#include "panelkeys.h"
#include "pictures.h"
#include "rockerhandle.h"
#include "statustext.h"
#include "winleft.h"
#include "winright.h"

namespace {

constexpr int kStartupDelayMs = 500;

// The zoom and focus sliders rest at their centre; the distance from it is
// the speed, its side the direction.
constexpr int kSpringCentre = 7;

// Directions of the controller's zoom and focus commands.
constexpr int kZoomIn = 1;
constexpr int kZoomOut = -1;
constexpr int kFocusFar = 1;
constexpr int kFocusNear = -1;

// The left panel's collapsed rectangle right after construction: zero width
// at the left edge of the right panel, in design units.
const QRect kCollapsedLeftPanel(268, 0, 0, 417);

// Where each widget keeps the rectangle the form gave it, so that every
// rescaling starts from the design and not from an earlier result.
const char kDesignGeometry[] = "ptzDesignGeometry";

// The preview's rectangle in design units: 4:3, somewhat under half the
// window's height, scaled like every widget of the form.
const QRect kPreviewDesign(0, 0, 240, 180);

// The panel's widget of that object name, into target (null when there is
// none).
template <class Widget> void findInto(const QWidget *panel, Widget *&target, const char *name)
{
    target = panel->findChild<Widget *>(QString::fromLatin1(name), Qt::FindChildrenRecursively);
}

} // namespace

const MainWindow::ImageControlWidgets MainWindow::kImageControls[] = {
    {"Slider_BLC", "v_blc", &MainWindow::Slider_BLC, &MainWindow::v_blc, &MainWindow::BLC_Change,
     &cur_blc, &min_blc, &max_blc, &default_blc, &step_blc},
    {"Slider_Gamma", "v_gamma", &MainWindow::Slider_Gamma, &MainWindow::v_gamma,
     &MainWindow::Gamma_Change, &cur_gamma, &min_gamma, &max_gamma, &default_gamma, &step_gamma},
    {"Slider_Contrast", "v_contrast", &MainWindow::Slider_Contrast, &MainWindow::v_contrast,
     &MainWindow::Contrast_Change, &cur_contrast, &min_contrast, &max_contrast, &default_contrast,
     &step_contrast},
    {"Slider_Saturation", "v_saturation", &MainWindow::Slider_Saturation, &MainWindow::v_saturation,
     &MainWindow::Saturation_Change, &cur_saturation, &min_saturation, &max_saturation,
     &default_saturation, &step_saturation},
    {"Slider_Brightness", "v_brightness", &MainWindow::Slider_Brightness, &MainWindow::v_brightness,
     &MainWindow::Brightness_Change, &cur_brightness, &min_brightness, &max_brightness,
     &default_brightness, &step_brightness},
    {"Slider_Hue", "v_hue", &MainWindow::Slider_Hue, &MainWindow::v_hue, &MainWindow::Hue_Change,
     &cur_hue, &min_hue, &max_hue, &default_hue, &step_hue},
    {"Slider_Sharpness", "v_sharpness", &MainWindow::Slider_Sharpness, &MainWindow::v_sharpness,
     &MainWindow::Sharpness_Change, &cur_sharpness, &min_sharpness, &max_sharpness,
     &default_sharpness, &step_sharpness},
    {"Slider_WB", "v_wb", &MainWindow::Slider_WB, &MainWindow::v_wb, &MainWindow::WB_Change,
     &cur_wb, &min_wb, &max_wb, &default_wb, &step_wb},
};
const MainWindow::ImageControlWidgets &MainWindow::widgetsOf(ImageControlId control)
{
    static_assert(std::size(kImageControls) == kImageControlCount);
    return kImageControls[static_cast<std::size_t>(control)];
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new MainWindowForm), controller(new CameraController(this))
{
    ui->setupUi(this);
    refreshDPI();
    InitValue();
    InitWindows();
    InitFindChild();
    InitConnect();
    followController();
    followStatus();
    new PanelKeys(this, controller);
    new CameraSelector(*Box_Camera_USB, *controller, [this](const QString &text) { setStatusText(text); },
                       this);
    // libuvc gives the camera back to the kernel's video driver only when it
    // is closed; closing it on the way out lets it work as a webcam again
    // once the panel has quit. A camera that has gone away is let go by the
    // camera layer rather than closed, and one that stopped answering is
    // left as it is.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::releaseCamera);
}

// The camera is let go when the application quits, not here: the
// controller leaves the camera object to the end of the process.
MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::InitValue()
{
    edge_flag = false;
    left_flag = false;
    timer = new QTimer(this);
    dev_flag = false;
}

void MainWindow::InitWindows()
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setCameraTitle(QString());
    ui->frame->setGeometry(kCollapsedLeftPanel);
    ui->Win_Left->setGeometry(kCollapsedLeftPanel);
    updateInputShape();
    ui->Label_Hide_L->hide();
    ui->Label_Hide_R->hide();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
}

// The icon's pictures are decoded once the first frame is painted rather
// than before it: the task bar takes an icon that comes a moment later all
// the same.
void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!icon_requested) {
        icon_requested = true;
        QMetaObject::invokeMethod(this, &MainWindow::setProgramIcon, Qt::QueuedConnection);
    }
}

void MainWindow::setProgramIcon()
{
    // Every size the build rendered of the program's icon.
    QIcon icon;
    const QDir rendered(QStringLiteral(":/icon"));
    for (const QString &file : rendered.entryList(QDir::Files))
        icon.addPixmap(QPixmap::fromImage(decodePicture(rendered.filePath(file))));
    setWindowIcon(icon);
}

void MainWindow::setCameraTitle(const QString &cameraName)
{
    const QString program = QStringLiteral("PTZ Panel");
    setWindowTitle(cameraName.isEmpty() ? program : program + QStringLiteral(" - ") + cameraName);
}

// The image panel's widgets come with its form, in imageSettingsBuilt.
void MainWindow::InitFindChild()
{
    findInto(ui->Win_Right, Box_Camera_USB, "Box_Camera_USB");
    findInto(ui->Win_Right, Slider_Fucus, "Slider_Fucus");
    findInto(ui->Win_Right, Slider_Zoom, "Slider_Zoom");
}

void MainWindow::InitConnect()
{
    WinLeft *left = ui->Win_Left;
    WinRight *right = ui->Win_Right;
    connect(left, &WinLeft::BT_Pressed, this, &MainWindow::LWin_BT_Pressed);
    connect(left, &WinLeft::formBuilt, this, &MainWindow::imageSettingsBuilt);
    connect(right, &WinRight::BT_Show, this, &MainWindow::Tool_Show);
    connect(right, &WinRight::keyNumchanged, this, &MainWindow::MovePlace);
    connect(right, &WinRight::Speed_Pan, this, &MainWindow::SpeedX);
    connect(right, &WinRight::Speed_Tilt, this, &MainWindow::SpeedY);
    connect(right, &WinRight::BT_Pressed, this, &MainWindow::RWin_BT_Pressed);
    connect(right, &WinRight::IPCAMChange, this, &MainWindow::IPCAMChange);
    connect(Slider_Fucus, &QSlider::valueChanged, this, &MainWindow::FocusChange);
    connect(Slider_Zoom, &QSlider::valueChanged, this, &MainWindow::ZoomChange);
    connect(Slider_Fucus, &QSlider::sliderReleased, this, &MainWindow::FucusStop);
    connect(Slider_Zoom, &QSlider::sliderReleased, this, &MainWindow::ZoomStop);
    connect(right, &WinRight::AF_MF_Push, this, &MainWindow::AF_MF_Push);
    connect(right, &WinRight::ChangePresetno, this, &MainWindow::ChangePresetno);
    connect(right, &WinRight::Setting_Press, this, &MainWindow::Setting_Press);
    connect(timer, &QTimer::timeout, this, &MainWindow::TimerInit);
    timer->start(kStartupDelayMs);
}

void MainWindow::followController()
{
    connect(controller, &CameraController::cameraOpened, this, &MainWindow::cameraOpened);
    connect(controller, &CameraController::cameraClosed, this, &MainWindow::cameraClosed);
    connect(controller, &CameraController::loadDone, this, &MainWindow::loadDone);
    connect(controller, &CameraController::flagChanged, this, &MainWindow::flagChanged);
    connect(controller, &CameraController::focusModeChanged, this, &MainWindow::focusModeChanged);
    connect(controller, &CameraController::imageValueChanged, this, &MainWindow::imageValueChanged);
}

// The camera layer's texts in the user's language; libuvc's own texts have
// no translation and come through as they are.
static QString translatedStatus(const QString &text)
{
    return QCoreApplication::translate("StatusText", text.toUtf8().constData());
}

void MainWindow::setStatusText(const QString &text)
{
    status_line->show(text);
}

void MainWindow::followStatus()
{
    status_line = std::make_unique<StatusLine>(
        ui->Win_Right->findChild<QLabel *>(QStringLiteral("Label_Status")));
    connect(controller, &CameraController::cameraOpened, this,
            [this] { setStatusText(QString()); });
    connect(controller, &CameraController::openFailed, this,
            [this] { setStatusText(translatedStatus(controller->openFailureText())); });
    connect(controller, &CameraController::cameraGone, this, [this] {
        setStatusText(translatedStatus(QString::fromStdString(StatusText(UVC_ERROR_NO_DEVICE))));
    });
    const QString stuck = tr("camera not responding");
    connect(controller, &CameraController::notResponding, this,
            [this, stuck] { setStatusText(stuck); });
    connect(controller, &CameraController::answeringAgain, this, [this, stuck] {
        if (status_line->text() == stuck)
            setStatusText(QString());
    });
}

// ---- camera selection and load -------------------------------------------

void MainWindow::Warn_NoDev()
{
    QMessageBox::warning(nullptr, tr("Warning"), tr("No device open!"),
                         QMessageBox::Ok, QMessageBox::Ok);
}

void MainWindow::TimerInit()
{
    // Before the list, so that no camera arrives unseen between the two.
    controller->watchBus();
    if (controller->listCameras(dev_list) != CommandResult::Sent) {
        // Said before the box, which waits: the line tells why meanwhile.
        setStatusText(translatedStatus(controller->noCameraText()));
        Warn_NoDev();
        dev_flag = false;
    } else {
        for (const DeviceInfo &info : dev_list) {
            const QString name = QString::fromUtf8(info.name.c_str());
            qDebug() << "line 176" << name;
            // The first item makes the selector current, which reaches
            // Setting_Press through the right panel and opens the camera.
            Box_Camera_USB->addItem(name);
            qDebug() << "line 184" << info.index;
        }
        Setting_Press(0);
    }
    // Stopped only now: the warning above runs a nested event loop, and the
    // timer does not fire again while its own handler is still running.
    timer->stop();
}

void MainWindow::Setting_Press(int)
{
    controller->chooseCamera(Box_Camera_USB->currentIndex());
}

void MainWindow::releaseCamera()
{
    controller->close();
}

void MainWindow::IPCAMChange(int)
{
    controller->close();
}

void MainWindow::cameraOpened()
{
    dev_flag = true;
    setCameraTitle(Box_Camera_USB->currentText());
}

void MainWindow::cameraClosed()
{
    dev_flag = false;
    setCameraTitle(QString());
}

void MainWindow::loadDone(const ImageLoad &load)
{
    for (std::size_t i = 0; i < kImageControlCount; ++i) {
        const ImageControlWidgets &control = kImageControls[i];
        *control.cur = load[i].cur;
        *control.min = load[i].min;
        *control.max = load[i].max;
        *control.def = load[i].def;
        *control.step = 0;
    }
    if (ui->Win_Left->isBuilt()) {
        showLoad(load);
    } else {
        unbuilt_load = load;
        unbuilt_values = {};
    }
    for (std::size_t i = 0; i < kImageControlCount; ++i)
        showImageValue(static_cast<ImageControlId>(i));
}

// Range before value, so that the value is not clipped by the range the
// slider had before (the form's placeholder or the previous camera's).
// A control the camera did not answer has numbers that mean nothing: its
// slider rests on an empty range.
void MainWindow::showLoad(const ImageLoad &load)
{
    for (std::size_t i = 0; i < kImageControlCount; ++i) {
        const ImageControlWidgets &control = kImageControls[i];
        QSlider *slider = this->*control.slider;
        const bool valid = load[i].valid;
        slider->setMinimum(valid ? load[i].min : 0);
        slider->setMaximum(valid ? load[i].max : 0);
        slider->setPageStep(*control.step);
        slider->setValue(valid ? load[i].cur : 0);
    }
}

// A control the camera did not answer for shows no number and cannot be
// moved; one it did shows what its slider holds, which is the camera's value
// clamped to the camera's range.
void MainWindow::showImageValue(ImageControlId control)
{
    const ImageControlWidgets &widgets = widgetsOf(control);
    QSlider *slider = this->*widgets.slider;
    if (!slider)
        return;   // shown when the panel's form is made
    const bool valid = controller->imageValues(control).valid;
    const bool automatic = control == ImageControlId::WhiteBalance
        && controller->flag(CameraFlag::WhiteBalanceAuto);
    slider->setEnabled(valid && !automatic);
    (this->*widgets.field)->setText(valid ? QString::number(slider->value()) : QString());
}

void MainWindow::flagChanged(CameraFlag flag, bool on)
{
    WinLeft *left = ui->Win_Left;
    switch (flag) {
    case CameraFlag::Flip:
        flip_flag = on ? 1 : 0;
        left->setFlipOn(on);
        break;
    case CameraFlag::Mirror:
        mirror_flag = on ? 1 : 0;
        left->setMirrorOn(on);
        break;
    case CameraFlag::Menu:
        menu_flag = on ? 1 : 0;
        left->setMenuOn(on);
        break;
    case CameraFlag::Ai:
        left->setAiOn(on);
        break;
    case CameraFlag::WhiteBalanceAuto:
        if (auto *box = ui->Win_Left->findChild<QAbstractButton *>(QStringLiteral("Cb_WB")))
            box->setChecked(on);
        showImageValue(ImageControlId::WhiteBalance);
        break;
    case CameraFlag::Mute:
    case CameraFlag::Freeze:
    case CameraFlag::Backlight:
        break;
    }
}

void MainWindow::focusModeChanged(FocusMode mode)
{
    ui->Win_Right->showFocusMode(mode == FocusMode::Manual);
}

// Setting a slider from code emits no sliderMoved, so nothing goes back to
// the camera from here.
void MainWindow::imageValueChanged(ImageControlId control, int value)
{
    if (QSlider *slider = this->*widgetsOf(control).slider)
        slider->setValue(value);
    else
        unbuilt_values[static_cast<std::size_t>(control)] = value;
    showImageValue(control);
}

// The new widgets join the window's focus chain at its end, right after the
// right panel's; the chain is a ring, so Tab goes round the controls in the
// order it always did.
void MainWindow::imageSettingsBuilt()
{
    WinLeft *left = ui->Win_Left;
    for (const ImageControlWidgets &control : kImageControls) {
        findInto(left, this->*control.slider, control.sliderName);
        findInto(left, this->*control.field, control.fieldName);
    }
    findInto(left, ComboBox_Flicker, "ComboBox_Flicker");
    connect(ComboBox_Flicker, &QComboBox::currentTextChanged, this, &MainWindow::FlickerChange);
    for (const ImageControlWidgets &control : kImageControls)
        connect(this->*control.slider, &QSlider::sliderMoved, this, control.moved);
    // At the scale of the last DPI pass, from the form's rectangles, which
    // each widget keeps for the passes to come.
    changeObjectSize(*left, current_scale);

    // What the camera and the controller reported meanwhile, as if the
    // widgets had been there all along. A slider clamps each value to its
    // range, so the last value after the load is the one it would hold.
    if (unbuilt_load)
        showLoad(*unbuilt_load);
    for (std::size_t i = 0; i < kImageControlCount; ++i) {
        if (unbuilt_values[i])
            (this->*kImageControls[i].slider)->setValue(*unbuilt_values[i]);
    }
    unbuilt_load.reset();
    unbuilt_values = {};
    if (auto *box = left->findChild<QAbstractButton *>(QStringLiteral("Cb_WB")))
        box->setChecked(controller->flag(CameraFlag::WhiteBalanceAuto));
    // Without a camera the fields show no number, not the form's
    // placeholders.
    for (std::size_t i = 0; i < kImageControlCount; ++i)
        showImageValue(static_cast<ImageControlId>(i));
}

// ---- pan, tilt, zoom, focus, presets -------------------------------------

void MainWindow::MovePlace(int num)
{
    move_key = num;
    steerJoystick();
}

void MainWindow::SpeedX(int num)
{
    speed_x = num;
    steerJoystick();
}

void MainWindow::SpeedY(int num)
{
    speed_y = num;
    steerJoystick();
}

void MainWindow::steerJoystick()
{
    std::optional<PanTiltMove> report;
    if (const auto motion = Joystick::motion(move_key, speed_x, speed_y))
        report = PanTiltMove{motion->pan, motion->panSpeed, motion->tilt, motion->tiltSpeed};
    controller->steer(report);
}

void MainWindow::ZoomChange()
{
    const int value = Slider_Zoom->value();
    zoom_wide = kSpringCentre - value;
    zoom_tele = value - kSpringCentre;
    if (!dev_flag) {
        Warn_NoDev();
        return;
    }
    if (zoom_wide > 0)
        controller->zoom(kZoomOut, zoom_wide);
    else if (zoom_tele > 0)
        controller->zoom(kZoomIn, zoom_tele);
}

void MainWindow::ZoomStop()
{
    if (dev_flag)
        controller->stopZoom();
    else
        Warn_NoDev();
}

void MainWindow::FocusChange()
{
    const int value = Slider_Fucus->value();
    focus_near = kSpringCentre - value;
    focus_far = value - kSpringCentre;
    if (!dev_flag) {
        Warn_NoDev();
        return;
    }
    if (focus_near > 0)
        controller->focus(kFocusNear, focus_near);
    if (focus_far > 0)
        controller->focus(kFocusFar, focus_far);
}

void MainWindow::FucusStop()
{
    if (dev_flag)
        controller->stopFocus();
    else
        Warn_NoDev();
}

void MainWindow::AF_MF_Push(int num)
{
    if (num != FocusModeRequest::Auto && num != FocusModeRequest::Manual)
        return;
    if (!dev_flag) {
        Warn_NoDev();
        return;
    }
    controller->setFocusMode(num == FocusModeRequest::Auto ? FocusMode::Auto : FocusMode::Manual);
}

void MainWindow::ChangePresetno(int num)
{
    preset_no = num;
}

void MainWindow::RWin_BT_Pressed(int flag)
{
    // Without a camera the keypad stays silent: the controller sends
    // nothing and the window shows nothing.
    const int preset = static_cast<unsigned char>(preset_no);
    switch (flag) {
    case WinRightCode::CloseApp:
        QCoreApplication::exit(0);
        break;
    case WinRightCode::PresetCall:
        controller->recallPreset(preset);
        break;
    case WinRightCode::PresetStore:
        controller->storePreset(preset);
        break;
    case WinRightCode::PresetClear:
        controller->clearPreset(preset);
        break;
    default:
        break;
    }
}

// ---- image settings ------------------------------------------------------

// Without a camera these codes are dropped silently: the controller sends
// nothing and reports no change, so the window stays as it is.
void MainWindow::LWin_BT_Pressed(int flag)
{
    switch (flag) {
    case WinLeftCode::WbAutoOn:
        controller->setWhiteBalanceAuto(true);
        break;
    case WinLeftCode::WbAutoOff:
        controller->setWhiteBalanceAuto(false);
        break;
    case WinLeftCode::ToggleFlip:
        controller->toggleFlip();
        break;
    case WinLeftCode::ToggleMirror:
        controller->toggleMirror();
        break;
    case WinLeftCode::ToggleMenu:
        controller->toggleMenu();
        break;
    case WinLeftCode::Home:
        controller->home();
        break;
    case WinLeftCode::AiOn:
        controller->setAi(true);
        break;
    case WinLeftCode::AiPush:
    case WinLeftCode::AiOff:
        controller->setAi(false);
        break;
    case WinLeftCode::ResetImage:
        Value_Reset();
        break;
    default:
        break;
    }
}

void MainWindow::Value_Reset()
{
    controller->resetImage();
}

void MainWindow::FlickerChange()
{
    const QString text = ComboBox_Flicker->currentText();
    PowerLine frequency = PowerLine::Off;
    if (text == QLatin1String("50Hz"))
        frequency = PowerLine::Hz50;
    else if (text == QLatin1String("60Hz"))
        frequency = PowerLine::Hz60;
    else
        return;
    if (dev_flag)
        controller->setPowerLine(frequency);
    else
        Warn_NoDev();
}

void MainWindow::imageSliderMoved(ImageControlId control, int position)
{
    (this->*widgetsOf(control).field)->setText(QString::number(position));
    if (dev_flag)
        controller->setImageControl(control, position);
    else
        Warn_NoDev();
}

void MainWindow::Brightness_Change(int position) { imageSliderMoved(ImageControlId::Brightness, position); }
void MainWindow::Contrast_Change(int position) { imageSliderMoved(ImageControlId::Contrast, position); }
void MainWindow::Hue_Change(int position) { imageSliderMoved(ImageControlId::Hue, position); }
void MainWindow::Saturation_Change(int position) { imageSliderMoved(ImageControlId::Saturation, position); }
void MainWindow::Sharpness_Change(int position) { imageSliderMoved(ImageControlId::Sharpness, position); }
void MainWindow::Gamma_Change(int position) { imageSliderMoved(ImageControlId::Gamma, position); }
void MainWindow::BLC_Change(int position) { imageSliderMoved(ImageControlId::Backlight, position); }
void MainWindow::WB_Change(int position) { imageSliderMoved(ImageControlId::WhiteBalance, position); }

// ---- dragging, docking, the left panel -----------------------------------

bool MainWindow::Screen_edge()
{
    return x() + width() >= desktopWidth();
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    move_flag = true;
    press_pos = event->localPos().toPoint();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (move_flag)
        move(pos() + event->pos() - press_pos);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    move_flag = false;
    edge_flag = Screen_edge();
    QWidget::mouseReleaseEvent(event);
}

// What slides out of sight, leaving the hide strip at the left edge of the
// panels: both panels, or the right one alone while the left one is
// collapsed and see-through. The preview, left of the strip, is hidden
// instead: it would stay in view otherwise.
int MainWindow::slideSpan() const
{
    return left_flag ? width() - preview_room : ui->Win_Right->width();
}

bool MainWindow::slidOut() const
{
    return !ui->Label_Hide_L->isHidden() || !ui->Label_Hide_R->isHidden();
}

void MainWindow::leaveEvent(QEvent *event)
{
    // A popup of the window's own (its context menu, a selector's list)
    // takes the pointer: the window stays in view under it.
    if (edge_flag && !QApplication::activePopupWidget()) {
        const int desktop = desktopWidth();
        if (preview) {
            preview->hide();
            updateInputShape();
        }
        setGeometry(desktop - width() + kDockStrip, y(), width(), height());
        for (int step : slideOutSteps(slideSpan()))
            move(x() + step, y());
        (left_flag ? ui->Label_Hide_L : ui->Label_Hide_R)->show();
    }
    QWidget::leaveEvent(event);
}

void MainWindow::enterEvent(QEvent *event)
{
    // Only a slid-out window comes back; a pointer entering a window that is
    // in view changes nothing. Qt sends an enter when a popup of the window
    // (its context menu, a selector's list) closes over it: sliding "in"
    // then would push the docked window off the edge, and the pointer out
    // of it.
    if (slidOut()) {
        if (edge_flag) {
            for (int step : slideInSteps(slideSpan()))
                move(x() - step, y());
        }
        ui->Label_Hide_L->hide();
        ui->Label_Hide_R->hide();
        if (preview_room > 0 && preview->isHidden()) {
            preview->show();
            updateInputShape();
        }
    }
    QWidget::enterEvent(event);
}

void MainWindow::setLeftPanel(int x, int width)
{
    // Opening: the form is made before it first shows.
    if (width > 0)
        ui->Win_Left->ensureBuilt();
    const QRect rect(x, 0, width, height());
    ui->frame->setGeometry(rect);
    ui->Win_Left->setGeometry(rect);
    placePreview();
    updateInputShape();
}

// The window is as wide as both panels, but with the left one collapsed its
// left part shows nothing: without a compositor it would be painted black,
// and it would take clicks meant for what lies behind it. The shape keeps
// the window to what the panels and their frames cover; its geometry, and
// so docking and sliding, stay as they are. The preview, while it shows,
// belongs to the shape as well.
void MainWindow::updateInputShape()
{
    QRegion shown;
    const QWidget *parts[] = {ui->frame, ui->frame_2, ui->Win_Left, ui->Win_Right};
    for (const QWidget *part : parts)
        shown += QRect(part->mapTo(this, QPoint(0, 0)), part->size());
    if (preview && !preview->isHidden())
        shown += preview->geometry();
    setMask(shown & rect());
}

// ---- the camera preview --------------------------------------------------

void MainWindow::offerPreview(std::function<QWidget *(QWidget *)> make)
{
    make_preview = std::move(make);
    preview_action = new QAction(tr("Camera preview"), this);
    preview_action->setObjectName(QStringLiteral("Action_Preview"));
    preview_action->setCheckable(true);
    preview_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    preview_action->setShortcutContext(Qt::WindowShortcut);
    addAction(preview_action);
    // The form has no free spot for a button: the window's context menu
    // (a right click on any background) holds the action instead.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(preview_action, &QAction::toggled, this, &MainWindow::showPreview);
}

// The window grows on its left by the preview's width, so that the panels
// stay where they are on screen; it shrinks back when the preview goes.
void MainWindow::showPreview(bool shown)
{
    if (shown && !preview) {
        preview = make_preview(this);
        // No video to show (the reason has been told): the action goes off.
        if (!preview) {
            preview_action->setChecked(false);
            return;
        }
        preview->setObjectName(QStringLiteral("Preview"));
        preview->setAccessibleDescription(
            tr("The camera's live picture. Ctrl+Shift+V or the window's context menu shows and hides "
               "it; a click on it does not move the camera."));
        preview->setProperty(kDesignGeometry, kPreviewDesign);
        preview->setGeometry(scaledRect(kPreviewDesign, current_scale));
    }
    if (!preview)
        return;
    setPreviewRoom(shown ? preview->width() : 0);
    // A window slid out of sight shows the preview when it comes back.
    preview->setVisible(shown && !slidOut());
    updateInputShape();
    keepPreviewInView();
}

// A preview that would start left of the screen (the window near the
// screen's left edge, or the left panel opened there) moves the window
// right until it is in view.
void MainWindow::keepPreviewInView()
{
    if (!preview || preview->isHidden())
        return;
    const QScreen *here = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenLeft = here ? here->availableVirtualGeometry().left() : 0;
    const int previewLeft = x() + preview->x();
    if (previewLeft < screenLeft)
        move(x() + screenLeft - previewLeft, y());
}

void MainWindow::setPreviewRoom(int room)
{
    const int growth = room - preview_room;
    preview_room = room;
    setContentsMargins(room, 0, 0, 0);
    setGeometry(x() - growth, y(), width() + growth, height());
    // The layout places the central widget at once, not on its next
    // request: the shape is taken from where the panels are.
    layout()->invalidate();
    layout()->activate();
    placePreview();
}

// Directly left of what shows of the panels: the right panel, or the left
// one as far as it is open, riding its edge while it opens and closes.
void MainWindow::placePreview()
{
    if (!preview)
        return;
    const QWidget *right = ui->Win_Right;
    const QWidget *left = ui->frame;
    const int panelsLeft = left->width() > 0 ? std::min(left->x(), right->x()) : right->x();
    preview->move(preview_room + panelsLeft - preview->width(), 0);
}

void MainWindow::Tool_Show(bool flag)
{
    const std::vector<PanelSpan> spans = panelAnimation(left_width, flag);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        setLeftPanel(spans[i].x, spans[i].width);
        // Each intermediate width is shown at once: the animation runs
        // inside this call, with no event loop in between.
        if (i + 1 < spans.size())
            repaint();
    }
    left_flag = flag;
    keepPreviewInView();
}

// ---- DPI scaling ---------------------------------------------------------

void MainWindow::changeObjectSize(const QObject &o, double objectRate)
{
    for (int i = 0; i < o.children().size(); ++i) {
        auto *child = qobject_cast<QWidget *>(o.children().at(i));
        if (!child)
            continue;
        QVariant design = child->property(kDesignGeometry);
        if (!design.isValid()) {
            design = child->geometry();
            child->setProperty(kDesignGeometry, design);
        }
        child->setGeometry(scaledRect(design.toRect(), objectRate));
        changeObjectSize(*child, objectRate);
    }
}

void MainWindow::applyScale(double scale)
{
    if (!design_size.isValid())
        design_size = size();
    current_scale = scale;
    changeObjectSize(*this, scale);
    resize(scaledSize(design_size, scale));
    // The central widget belongs to the window's layout, which places it
    // again only when the window's size changes: a new DPI that leaves the
    // size as it was would leave it where the scaling put it.
    layout()->invalidate();
    layout()->activate();
    if (auto *joystick = ui->Win_Right->findChild<RockerHandle *>(QStringLiteral("widget")))
        joystick->setScale(scale);
    updateInputShape();
}

void MainWindow::refreshDPI()
{
    QScreen *screen = QGuiApplication::screens().constFirst();
    applyScale(screen->logicalDotsPerInch() / kDesignDpi);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this,
            &MainWindow::onLogicalDotsPerInchChanged);
    left_width = ui->Win_Left->width();
}

void MainWindow::onLogicalDotsPerInchChanged(double dpi)
{
    const double scale = dpi / kDesignDpi;
    applyScale(scale);
    // The panel's full width follows the scale in either state, so that the
    // next expansion opens it to the new width.
    const QRect design = ui->Win_Left->property(kDesignGeometry).toRect();
    left_width = scaledRect(design, scale).width();
    // Scaling restored the design rectangles; a collapsed panel stays so.
    if (!left_flag)
        setLeftPanel(left_width, 0);
    // The scaling gave the window the panels' width alone and the preview
    // its new size: the room follows, with the panels' left edge kept.
    if (preview) {
        const int room = preview_room;
        preview_room = 0;
        move(x() + room, y());
        setPreviewRoom(preview_action->isChecked() ? preview->width() : 0);
        updateInputShape();
    }
}
