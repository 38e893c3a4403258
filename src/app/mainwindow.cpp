#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QLayout>
#include <QComboBox>
#include <QDebug>
#include <QDesktopWidget>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <type_traits>

#include "docking.h"
#include "dpiscale.h"
#include "imageranges.h"
#include "rockerhandle.h"
#include "winleft.h"
#include "winright.h"

namespace {

constexpr int kStartupDelayMs = 500;

// Joystick direction numbers: 3 * row + column, row 0 up, column 0 left.
constexpr int kJoystickColumns = 3;
constexpr int kJoystickKeys = 9;

// The zoom and focus sliders rest at their centre; the distance from it is
// the speed, its side the direction.
constexpr int kSpringCentre = 7;

// Power-line frequency values of the UVC standard.
constexpr int kFlicker50Hz = 1;
constexpr int kFlicker60Hz = 2;

// The left panel's collapsed rectangle right after construction: zero width
// at the left edge of the right panel, in design units.
const QRect kCollapsedLeftPanel(268, 0, 0, 417);

// Where each widget keeps the rectangle the form gave it, so that every
// rescaling starts from the design and not from an earlier result.
const char kDesignGeometry[] = "ptzDesignGeometry";

} // namespace

const MainWindow::ImageControl MainWindow::kImageControls[] = {
    {&MainWindow::Slider_BLC, &MainWindow::v_blc, &USBDevice::blc, &USBDevice::SetBLC,
     &cur_blc, &min_blc, &max_blc, &default_blc, &step_blc},
    {&MainWindow::Slider_Gamma, &MainWindow::v_gamma, &USBDevice::gamma, &USBDevice::SetGamma,
     &cur_gamma, &min_gamma, &max_gamma, &default_gamma, &step_gamma},
    {&MainWindow::Slider_Contrast, &MainWindow::v_contrast, &USBDevice::contrast,
     &USBDevice::SetContrast, &cur_contrast, &min_contrast, &max_contrast, &default_contrast,
     &step_contrast},
    {&MainWindow::Slider_Saturation, &MainWindow::v_saturation, &USBDevice::saturation,
     &USBDevice::SetSaturation, &cur_saturation, &min_saturation, &max_saturation,
     &default_saturation, &step_saturation},
    {&MainWindow::Slider_Brightness, &MainWindow::v_brightness, &USBDevice::brightness,
     &USBDevice::SetBrightness, &cur_brightness, &min_brightness, &max_brightness,
     &default_brightness, &step_brightness},
    {&MainWindow::Slider_Hue, &MainWindow::v_hue, &USBDevice::hue, &USBDevice::SetHue,
     &cur_hue, &min_hue, &max_hue, &default_hue, &step_hue},
    {&MainWindow::Slider_Sharpness, &MainWindow::v_sharpness, &USBDevice::sharpness,
     &USBDevice::SetSharpness, &cur_sharpness, &min_sharpness, &max_sharpness,
     &default_sharpness, &step_sharpness},
    {&MainWindow::Slider_WB, &MainWindow::v_wb, &USBDevice::wb, &USBDevice::SetWhiteBalance,
     &cur_wb, &min_wb, &max_wb, &default_wb, &step_wb},
};

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new MainWindowForm), device(new USBDevice)
{
    ui->setupUi(this);
    refreshDPI();
    InitValue();
    InitWindows();
    InitFindChild();
    InitConnect();
    // libuvc gives the camera back to the kernel's video driver only when it
    // is closed; closing it on the way out lets it work as a webcam again
    // once the panel has quit. A camera that has gone away is let go by the
    // camera layer rather than closed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::releaseCamera);
}

// The camera object outlives the window on purpose: the process ends right
// after, and the camera has been closed when the application quit.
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
    QIcon icon;
    for (int size : {32, 64, 128})
        icon.addFile(QStringLiteral(":/icon/ptz-panel-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    ui->frame->setGeometry(kCollapsedLeftPanel);
    ui->Win_Left->setGeometry(kCollapsedLeftPanel);
    updateInputShape();
    ui->Label_Hide_L->hide();
    ui->Label_Hide_R->hide();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
}

void MainWindow::setCameraTitle(const QString &cameraName)
{
    const QString program = QStringLiteral("PTZ Panel");
    setWindowTitle(cameraName.isEmpty() ? program : program + QStringLiteral(" - ") + cameraName);
}

void MainWindow::InitFindChild()
{
    const auto inLeft = [this](auto *&target, const char *name) {
        using Widget = std::remove_pointer_t<std::remove_reference_t<decltype(target)>>;
        target = ui->Win_Left->findChild<Widget *>(QString::fromLatin1(name),
                                                    Qt::FindChildrenRecursively);
    };
    inLeft(Slider_Brightness, "Slider_Brightness");
    inLeft(v_brightness, "v_brightness");
    inLeft(Slider_Contrast, "Slider_Contrast");
    inLeft(v_contrast, "v_contrast");
    inLeft(Slider_Hue, "Slider_Hue");
    inLeft(v_hue, "v_hue");
    inLeft(Slider_Saturation, "Slider_Saturation");
    inLeft(v_saturation, "v_saturation");
    inLeft(Slider_Sharpness, "Slider_Sharpness");
    inLeft(v_sharpness, "v_sharpness");
    inLeft(Slider_Gamma, "Slider_Gamma");
    inLeft(v_gamma, "v_gamma");
    inLeft(Slider_BLC, "Slider_BLC");
    inLeft(v_blc, "v_blc");
    inLeft(Slider_WB, "Slider_WB");
    inLeft(v_wb, "v_wb");
    inLeft(ComboBox_Flicker, "ComboBox_Flicker");

    Box_Camera_USB = ui->Win_Right->findChild<QComboBox *>(QStringLiteral("Box_Camera_USB"),
                                                            Qt::FindChildrenRecursively);
    Slider_Fucus = ui->Win_Right->findChild<QSlider *>(QStringLiteral("Slider_Fucus"),
                                                        Qt::FindChildrenRecursively);
    Slider_Zoom = ui->Win_Right->findChild<QSlider *>(QStringLiteral("Slider_Zoom"),
                                                       Qt::FindChildrenRecursively);
}

void MainWindow::InitConnect()
{
    WinLeft *left = ui->Win_Left;
    WinRight *right = ui->Win_Right;
    connect(left, &WinLeft::BT_Pressed, this, &MainWindow::LWin_BT_Pressed);
    connect(ComboBox_Flicker, &QComboBox::currentTextChanged, this, &MainWindow::FlickerChange);
    connect(Slider_Brightness, &QSlider::sliderMoved, this, &MainWindow::Brightness_Change);
    connect(Slider_Contrast, &QSlider::sliderMoved, this, &MainWindow::Contrast_Change);
    connect(Slider_Hue, &QSlider::sliderMoved, this, &MainWindow::Hue_Change);
    connect(Slider_Saturation, &QSlider::sliderMoved, this, &MainWindow::Saturation_Change);
    connect(Slider_Sharpness, &QSlider::sliderMoved, this, &MainWindow::Sharpness_Change);
    connect(Slider_Gamma, &QSlider::sliderMoved, this, &MainWindow::Gamma_Change);
    connect(Slider_BLC, &QSlider::sliderMoved, this, &MainWindow::BLC_Change);
    connect(Slider_WB, &QSlider::sliderMoved, this, &MainWindow::WB_Change);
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

// ---- camera selection and load -------------------------------------------

void MainWindow::Warn_NoDev()
{
    QMessageBox::warning(nullptr, QStringLiteral("Warning"), QStringLiteral("No device open!"),
                         QMessageBox::Ok, QMessageBox::Ok);
}

void MainWindow::TimerInit()
{
    if (!USBDevice::EnumDevices(dev_list)) {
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
    device->CloseDevice();
    dev_flag = false;
    setCameraTitle(QString());
    if (!device->OpenDevice(Box_Camera_USB->currentIndex()))
        return;
    // Nothing can be read back of what the last camera's flip, mirror and
    // menu were left at; off is the safe assumption for the new one. A menu
    // believed open would otherwise let the joystick start a move whose
    // release sends no stop.
    flip_flag = 0;
    mirror_flag = 0;
    menu_flag = 0;
    device->GetPropertyValues();
    dev_flag = true;
    setCameraTitle(Box_Camera_USB->currentText());

    for (const ImageControl &control : kImageControls) {
        const PropertyInfo &record = device->*control.record;
        *control.cur = static_cast<int>(record.cur);
        *control.min = static_cast<int>(record.min);
        *control.max = static_cast<int>(record.max);
        *control.def = static_cast<int>(record.def);
        *control.step = 0;
    }
    // Range before value, so that the value is not clipped by the range the
    // slider had before (the form's placeholder or the previous camera's).
    for (const ImageControl &control : kImageControls) {
        QSlider *slider = this->*control.slider;
        slider->setMinimum(*control.min);
        slider->setMaximum(*control.max);
        slider->setPageStep(*control.step);
        slider->setValue(*control.cur);
    }
    Slider_Brightness->setEnabled(device->brightness.valid == 1);
    Slider_Hue->setEnabled(device->hue.valid == 1);
    for (const ImageControl &control : kImageControls)
        (this->*control.field)->setText(QString::number(*control.cur));
}

void MainWindow::releaseCamera()
{
    device->CloseDevice();
    dev_flag = false;
}

void MainWindow::IPCAMChange(int)
{
    device->CloseDevice();
    dev_flag = false;
}

// ---- pan, tilt, zoom, focus, presets -------------------------------------

void MainWindow::MovePlace(int num)
{
    if (num == move_key)
        return;
    move_key = num;
    if (dev_flag)
        MoveEvent(device, num, speed_x * 3, speed_y * 2);
}

void MainWindow::SpeedX(int num)
{
    if (num == speed_x)
        return;
    speed_x = num;
    if (dev_flag)
        MoveEvent(device, move_key, num * 3, speed_y * 2);
}

void MainWindow::SpeedY(int num)
{
    if (num == speed_y)
        return;
    speed_y = num;
    if (dev_flag)
        MoveEvent(device, move_key, speed_x * 3, num * 2);
}

void MainWindow::MoveEvent(USBDevice *device, int key, int pan, int tilt)
{
    if (key < 0 || key >= kJoystickKeys)
        return;
    const int panDirection = key % kJoystickColumns - 1;   // -1 left, 1 right
    const int tiltDirection = 1 - key / kJoystickColumns;  // 1 up, -1 down
    // While the camera's on-screen menu is open the joystick steers the menu:
    // only the four straight directions act there, and the centre sends no
    // stop.
    const bool menuOpen = menu_flag != 0;

    if (panDirection == 0 && tiltDirection == 0) {
        if (!menuOpen) {
            device->StopMoveUp();
            device->StopMoveDown();
            device->StopMoveLeft();
            device->StopMoveRight();
        }
    } else if (panDirection != 0 && tiltDirection != 0) {
        // Both axes in one request: two one-axis requests would each stop
        // the other axis, and the camera would move along the last one only.
        if (!menuOpen)
            device->StartMove(panDirection, pan, tiltDirection, tilt);
    } else if (tiltDirection > 0) {
        device->StartMoveUp(tilt);
    } else if (tiltDirection < 0) {
        device->StartMoveDown(tilt);
    } else if (panDirection < 0) {
        device->StartMoveLeft(pan);
    } else {
        device->StartMoveRight(pan);
    }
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
        device->StartZoomWide(zoom_wide);
    else if (zoom_tele > 0)
        device->StartZoomTele(zoom_tele);
}

void MainWindow::ZoomStop()
{
    if (dev_flag)
        device->StopZoom();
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
        device->StartFocusNear(focus_near);
    if (focus_far > 0)
        device->StartFocusFar(focus_far);
}

void MainWindow::FucusStop()
{
    if (dev_flag)
        device->StopFocus();
    else
        Warn_NoDev();
}

void MainWindow::AF_MF_Push(int num)
{
    if (num != FocusAutoRequest && num != FocusManualRequest)
        return;
    if (!dev_flag) {
        Warn_NoDev();
        return;
    }
    if (num == FocusAutoRequest)
        device->SetFocusAuto();
    else
        device->SetFocusManual();
}

void MainWindow::ChangePresetno(int num)
{
    preset_no = num;
}

void MainWindow::RWin_BT_Pressed(int flag)
{
    const auto preset = static_cast<unsigned char>(preset_no);
    switch (flag) {
    case CloseApp:
        QCoreApplication::exit(0);
        break;
    case PresetCall:
        if (dev_flag)
            device->CallPreset(preset);
        break;
    case PresetStore:
        if (dev_flag)
            device->SetPreset(preset);
        break;
    case PresetClear:
        if (dev_flag)
            device->ClearPreset(preset);
        break;
    default:
        break;
    }
}

// ---- image settings ------------------------------------------------------

void MainWindow::LWin_BT_Pressed(int flag)
{
    if (flag < WbAutoOn || flag > AiOff || !dev_flag)
        return;
    switch (flag) {
    case WbAutoOn:
        device->SetWhiteBalanceAuto(1);
        Slider_WB->setEnabled(false);
        break;
    case WbAutoOff:
        // Back to the camera's default, not to what the user had set before
        // automatic white balance took over.
        device->SetWhiteBalanceAuto(0);
        Slider_WB->setEnabled(true);
        Slider_WB->setValue(default_wb);
        v_wb->setText(QString::number(default_wb));
        device->SetWhiteBalance(default_wb);
        break;
    case ToggleFlip:
        toggleCameraFunction(flip_flag, &USBDevice::OpenFlip, &USBDevice::CloseFlip);
        break;
    case ToggleMirror:
        toggleCameraFunction(mirror_flag, &USBDevice::OpenMirror, &USBDevice::CloseMirror);
        break;
    case ToggleMenu:
        toggleCameraFunction(menu_flag, &USBDevice::OpenMenu, &USBDevice::CloseMenu);
        break;
    case Home:
        device->HomePosition();
        break;
    case AiOn:
        device->OpenAI();
        break;
    case AiPush:
    case AiOff:
        device->CloseAI();
        break;
    case ResetImage:
        Value_Reset(device);
        break;
    }
}

// The flag remembers the window's last command, not the camera's state, and
// flips whatever the camera answered.
void MainWindow::toggleCameraFunction(qint64 &flag, bool (USBDevice::*open)(),
                                      bool (USBDevice::*close)())
{
    if (flag == 1) {
        (device->*close)();
        flag = 0;
    } else {
        (device->*open)();
        flag = 1;
    }
}

void MainWindow::Value_Reset(USBDevice *device)
{
    for (const ImageControl &control : kImageControls)
        (this->*control.slider)->setValue(static_cast<int>((device->*control.record).def));
    for (const ImageControl &control : kImageControls)
        (this->*control.field)->setText(QString::number(*control.def));
    device->SetDefaultValues();
}

void MainWindow::FlickerChange()
{
    const QString text = ComboBox_Flicker->currentText();
    int value = 0;
    if (text == QLatin1String("50Hz"))
        value = kFlicker50Hz;
    else if (text == QLatin1String("60Hz"))
        value = kFlicker60Hz;
    else
        return;
    if (dev_flag)
        device->SetFlicker(value);
    else
        Warn_NoDev();
}

void MainWindow::imageSliderMoved(ImageControlId id, int position)
{
    const ImageControl &control = kImageControls[id];
    (this->*control.field)->setText(QString::number(position));
    if (dev_flag)
        (device->*control.write)(position);
    else
        Warn_NoDev();
}

void MainWindow::Brightness_Change(int position) { imageSliderMoved(Brightness, position); }
void MainWindow::Contrast_Change(int position) { imageSliderMoved(Contrast, position); }
void MainWindow::Hue_Change(int position) { imageSliderMoved(Hue, position); }
void MainWindow::Saturation_Change(int position) { imageSliderMoved(Saturation, position); }
void MainWindow::Sharpness_Change(int position) { imageSliderMoved(Sharpness, position); }
void MainWindow::Gamma_Change(int position) { imageSliderMoved(Gamma, position); }
void MainWindow::BLC_Change(int position) { imageSliderMoved(Blc, position); }
void MainWindow::WB_Change(int position) { imageSliderMoved(Wb, position); }

// ---- dragging, docking, the left panel -----------------------------------

bool MainWindow::Screen_edge()
{
    return x() + width() >= QApplication::desktop()->width();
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

void MainWindow::leaveEvent(QEvent *event)
{
    if (edge_flag) {
        const int desktop = QApplication::desktop()->width();
        setGeometry(desktop - width() + kDockStrip, y(), width(), height());
        const int span = left_flag ? width() : ui->Win_Right->width();
        for (int step : slideOutSteps(span))
            move(x() + step, y());
        (left_flag ? ui->Label_Hide_L : ui->Label_Hide_R)->show();
    }
    QWidget::leaveEvent(event);
}

void MainWindow::enterEvent(QEvent *event)
{
    // With the left panel open, only the slid-out position brings the window
    // back; a pointer entering a window that is in view changes nothing.
    const bool comeBack = !left_flag || x() == QApplication::desktop()->width() - kDockStrip;
    if (comeBack) {
        if (edge_flag) {
            const int span = left_flag ? width() : ui->Win_Right->width();
            for (int step : slideInSteps(span))
                move(x() - step, y());
        }
        ui->Label_Hide_L->hide();
        ui->Label_Hide_R->hide();
    }
    QWidget::enterEvent(event);
}

void MainWindow::setLeftPanel(int x, int width)
{
    const QRect rect(x, 0, width, height());
    ui->frame->setGeometry(rect);
    ui->Win_Left->setGeometry(rect);
    updateInputShape();
}

// The window is as wide as both panels, but with the left one collapsed its
// left part shows nothing: without a compositor it would be painted black,
// and it would take clicks meant for what lies behind it. The shape keeps
// the window to what the panels and their frames cover; its geometry, and
// so docking and sliding, stay as they are.
void MainWindow::updateInputShape()
{
    QRegion shown;
    const QWidget *parts[] = {ui->frame, ui->frame_2, ui->Win_Left, ui->Win_Right};
    for (const QWidget *part : parts)
        shown += QRect(part->mapTo(this, QPoint(0, 0)), part->size());
    setMask(shown & rect());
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
}
