// SPDX-License-Identifier: MIT
#include "winleft.h"

#include "ui_winleft.h"

#include "picturewidgets.h"

#include <QSlider>

int ai_flag = 1;

WinLeft::WinLeft(QWidget *parent)
    : QWidget(parent)
{
    // A QWidget subclass paints its style sheet background only when asked
    // to; without it the panel's background picture never shows.
    setAttribute(Qt::WA_StyledBackground);
    new PanelBackground(this);
    // Named before its form exists: a screen reader finds the panel shut.
    setAccessibleName(tr("Image settings panel"));
}

WinLeft::~WinLeft()
{
    delete ui;
}

void WinLeft::ensureBuilt()
{
    if (ui)
        return;
    // setupUi gives the panel the form's size; the window's place for it
    // (collapsed, or on its way open, at the window's scale) stands.
    const bool placed = testAttribute(Qt::WA_Resized);
    const QRect place = geometry();
    ui = new WinLeftForm;
    ui->setupUi(this);
    if (placed)
        setGeometry(place);
    // Qt reports only a drag of the handle as sliderMoved, and the window
    // sends an image control's value on sliderMoved alone (a value set from
    // code must not go back to the camera). A focused slider moved by its
    // keys would leave the camera and the value field behind its handle:
    // such a move is reported as the drag it stands for, before the slider
    // takes the new value.
    for (QSlider *slider : findChildren<QSlider *>()) {
        connect(slider, &QAbstractSlider::actionTriggered, this, [slider] {
            if (!slider->isSliderDown() && slider->sliderPosition() != slider->value())
                emit slider->sliderMoved(slider->sliderPosition());
        });
    }
    ui->BT_Flip->setChecked(flip_on_);
    ui->BT_Mirror->setChecked(mirror_on_);
    ui->BT_Menu->setChecked(menu_on_);
    showAiState();
    // Widgets made inside a panel that is already shown stay hidden until
    // they are shown themselves; a panel not shown yet takes them along.
    if (isVisible()) {
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->show();
    }
    emit formBuilt();
}

void WinLeft::setFlipOn(bool on)
{
    flip_on_ = on;
    if (ui)
        ui->BT_Flip->setChecked(on);
}

void WinLeft::setMirrorOn(bool on)
{
    mirror_on_ = on;
    if (ui)
        ui->BT_Mirror->setChecked(on);
}

void WinLeft::setMenuOn(bool on)
{
    menu_on_ = on;
    if (ui)
        ui->BT_Menu->setChecked(on);
}

void WinLeft::setAiOn(bool on)
{
    const int next = on ? 0 : 1;
    if (ai_on_ == on && ai_flag == next)
        return;
    ai_on_ = on;
    ai_flag = next;
    ai_reported_ = true;
    if (ui)
        showAiState();
}

void WinLeft::showAiState()
{
    ui->BT_AI->setChecked(ai_on_);
    if (ai_reported_)
        ui->BT_AI->setText(ai_on_ ? tr("AUTO") : tr("Manual"));
}

// A checkable button has flipped its own state by the time it reports the
// click; that is taken back first, so that the button shows only what the
// window then reports.
void WinLeft::askToggle(QAbstractButton *button, WinLeftCode::Code code)
{
    button->setChecked(!button->isChecked());
    emit BT_Pressed(code);
}

void WinLeft::on_BT_Flip_clicked()
{
    askToggle(ui->BT_Flip, WinLeftCode::ToggleFlip);
}

void WinLeft::on_BT_Mirror_clicked()
{
    askToggle(ui->BT_Mirror, WinLeftCode::ToggleMirror);
}

void WinLeft::on_BT_Menu_clicked()
{
    askToggle(ui->BT_Menu, WinLeftCode::ToggleMenu);
}

void WinLeft::on_BT_HOME_clicked()
{
    emit BT_Pressed(WinLeftCode::Home);
}

// The button names the mode the camera was last switched to; the signal
// leaves before the state flips, so a receiver still sees the old text.
void WinLeft::on_BT_AI_clicked()
{
    ui->BT_AI->setChecked(!ui->BT_AI->isChecked());   // as in askToggle
    if (ai_flag == 1) {
        emit BT_Pressed(WinLeftCode::AiOn);
        ai_flag = 0;
        ui->BT_AI->setText(tr("AUTO"));
    } else {
        emit BT_Pressed(WinLeftCode::AiOff);
        ai_flag = 1;
        ui->BT_AI->setText(tr("Manual"));
    }
}

void WinLeft::on_BT_PUSH_clicked()
{
    emit BT_Pressed(WinLeftCode::AiPush);
}

void WinLeft::on_BT_Reset_clicked()
{
    emit BT_Pressed(WinLeftCode::ResetImage);
}

// clicked, not toggled: only the user's own clicks are commands, so a
// setChecked from code can never echo back to the camera.
void WinLeft::on_Cb_WB_clicked(bool checked)
{
    emit BT_Pressed(checked ? WinLeftCode::WbAutoOn : WinLeftCode::WbAutoOff);
}
