// SPDX-License-Identifier: MIT
#include "winright.h"

#include "ui_winright.h"

#include "navigationkeys.h"
#include "panelstyle.h"
#include "pictures.h"
#include "picturewidgets.h"

#include <QIcon>
#include <QKeyEvent>
#include <QSlider>

int af_flag = 0;

namespace {
// The neutral centre of the zoom and focus sliders: the distance from it is
// the speed, so letting go must bring a slider back here.
constexpr int kSliderRest = 7;

const QString kArrowLeft = QStringLiteral(":/image/icon/arrow_left.png");
const QString kArrowRight = QStringLiteral(":/image/icon/arrow_right.png");
} // namespace

WinRight::WinRight(QWidget *parent)
    : QWidget(parent), ui(new WinRightForm)
{
    ui->setupUi(this);
    new PanelBackground(this);
    PanelStyle::applyTo(this);
    // The background covers every pixel of the panel: whatever lies beneath
    // it in the window need not be painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ui->toolButton->setIcon(QIcon(picture(kArrowLeft)));
    connect(ui->widget, &RockerHandle::keyNumchanged, this, &WinRight::TP_key);
    connect(ui->widget, &RockerHandle::Speed_Pan, this, &WinRight::TP_Pan);
    connect(ui->widget, &RockerHandle::Speed_Tilt, this, &WinRight::TP_Tilt);
    ui->Slider_Zoom->installEventFilter(this);
    ui->Slider_Fucus->installEventFilter(this);
}

WinRight::~WinRight()
{
    delete ui;
}

bool WinRight::isSpringSlider(QObject *object) const
{
    return object == ui->Slider_Zoom || object == ui->Slider_Fucus;
}

// A key may move a spring slider (Home and End jump to either end, starting
// a move at full speed), but nothing releases the handle after it as the
// mouse does. So a key that moves a slider holds it like a mouse button:
// the move lasts while the key is down and ends as a release does when the
// key comes up or the slider loses the focus with the key still down.
// Auto-repeat presses put the handle where it already is and send nothing.
bool WinRight::eventFilter(QObject *watched, QEvent *event)
{
    if (!isSpringSlider(watched))
        return QWidget::eventFilter(watched, event);
    auto *slider = static_cast<QSlider *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (isNavigationKey(static_cast<QKeyEvent *>(event)->key()))
            key_held_on_ = slider;
        break;
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && isNavigationKey(key->key()) && key_held_on_ == slider) {
            letGo(slider);
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        if (key_held_on_ == slider)
            letGo(slider);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The same signal a mouse release gives: the panel's own slot springs the
// handle back to rest first, then the main window's stop runs.
void WinRight::letGo(QSlider *slider)
{
    key_held_on_ = nullptr;
    emit slider->sliderReleased();
}

void WinRight::TP_key(int num)
{
    emit keyNumchanged(num);
}

void WinRight::TP_Pan(int num)
{
    emit Speed_Pan(num);
}

void WinRight::TP_Tilt(int num)
{
    emit Speed_Tilt(num);
}

void WinRight::on_BT_Top_toggled(bool checked)
{
    emit BT_Pressed(checked ? WinRightCode::TopOn : WinRightCode::TopOff);
}

void WinRight::on_BT_Close_clicked()
{
    emit BT_Pressed(WinRightCode::CloseApp);
}

// The arrow points the way the next click will slide the image panel. It
// changes only after the receiver has slid the panel.
void WinRight::on_toolButton_clicked()
{
    const bool show = !panel_shown_;
    emit BT_Show(show);
    panel_shown_ = show;
    ui->toolButton->setIcon(QIcon(picture(show ? kArrowRight : kArrowLeft)));
}

// The main window watches the sliders' values itself; the panel only owns
// their spring-back on release.
void WinRight::on_Slider_Fucus_valueChanged(int)
{
}

void WinRight::on_Slider_Zoom_valueChanged(int)
{
}

// These run before the main window's own release handlers, which are
// connected later, so the main window sees the value return to rest first.
void WinRight::on_Slider_Zoom_sliderReleased()
{
    ui->Slider_Zoom->setValue(kSliderRest);
}

void WinRight::on_Slider_Fucus_sliderReleased()
{
    ui->Slider_Fucus->setValue(kSliderRest);
}

void WinRight::on_BT_AF_clicked()
{
    const bool manual = af_flag != 1;
    showFocusMode(manual);
    emit AF_MF_Push(manual ? FocusModeRequest::Manual : FocusModeRequest::Auto);
}

// The text alone ("AF", "MF") would be hidden from a screen reader behind
// the button's name, so the name carries the mode too.
void WinRight::showFocusMode(bool manual)
{
    af_flag = manual ? 1 : 0;
    ui->BT_AF->setText(manual ? tr("MF") : tr("AF"));
    ui->BT_AF->setAccessibleName(manual ? tr("Focus mode: manual") : tr("Focus mode: auto"));
}

void WinRight::on_BT_1_clicked() { presetClicked(1); }
void WinRight::on_BT_2_clicked() { presetClicked(2); }
void WinRight::on_BT_3_clicked() { presetClicked(3); }
void WinRight::on_BT_4_clicked() { presetClicked(4); }
void WinRight::on_BT_5_clicked() { presetClicked(5); }
void WinRight::on_BT_6_clicked() { presetClicked(6); }
void WinRight::on_BT_7_clicked() { presetClicked(7); }
void WinRight::on_BT_8_clicked() { presetClicked(8); }
void WinRight::on_BT_0_clicked() { presetClicked(0); }

// The number always goes first: the main window keeps it and applies it when
// the operation code arrives. A store or clear is a one-shot mode; with both
// modes on the operation is ambiguous, so only the number is reported.
void WinRight::presetClicked(int number)
{
    emit ChangePresetno(number);
    if (set_mode_ && clear_mode_)
        return;
    if (set_mode_) {
        emit BT_Pressed(WinRightCode::PresetStore);
        ReSetClear();
    } else if (clear_mode_) {
        emit BT_Pressed(WinRightCode::PresetClear);
        ReSetClear();
    } else {
        emit BT_Pressed(WinRightCode::PresetCall);
    }
}

// Unchecking goes through the buttons so that their toggled slots clear the
// modes and the buttons' look follows.
void WinRight::ReSetClear()
{
    ui->BT_Set->setChecked(false);
    ui->BT_Clear->setChecked(false);
}

void WinRight::on_BT_Set_toggled(bool checked)
{
    set_mode_ = checked;
}

void WinRight::on_BT_Clear_toggled(bool checked)
{
    clear_mode_ = checked;
}

void WinRight::on_Box_Camera_USB_currentIndexChanged(int index)
{
    emit Setting_Press(index);
}
