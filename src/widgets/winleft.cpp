#include "winleft.h"

#include "ui_winleft.h"

int ai_flag = 1;

WinLeft::WinLeft(QWidget *parent)
    : QWidget(parent), ui(new WinLeftForm)
{
    // A QWidget subclass paints its style sheet background only when asked
    // to; without it the panel's background picture never shows.
    setAttribute(Qt::WA_StyledBackground);
    ui->setupUi(this);
}

WinLeft::~WinLeft()
{
    delete ui;
}

void WinLeft::on_BT_Flip_clicked()
{
    emit BT_Pressed(ToggleFlip);
}

void WinLeft::on_BT_Mirror_clicked()
{
    emit BT_Pressed(ToggleMirror);
}

void WinLeft::on_BT_Menu_clicked()
{
    emit BT_Pressed(ToggleMenu);
}

void WinLeft::on_BT_HOME_clicked()
{
    emit BT_Pressed(Home);
}

// The button names the mode the camera was last switched to; the signal
// leaves before the state flips, so a receiver still sees the old text.
void WinLeft::on_BT_AI_clicked()
{
    if (ai_flag == 1) {
        emit BT_Pressed(AiOn);
        ai_flag = 0;
        ui->BT_AI->setText(tr("AUTO"));
    } else {
        emit BT_Pressed(AiOff);
        ai_flag = 1;
        ui->BT_AI->setText(tr("Manual"));
    }
}

void WinLeft::on_BT_PUSH_clicked()
{
    emit BT_Pressed(AiPush);
}

void WinLeft::on_BT_Reset_clicked()
{
    emit BT_Pressed(ResetImage);
}

// Only user clicks are reported: the main window sets the box from the
// camera's state with setChecked, which must not echo back as a command.
void WinLeft::on_Cb_WB_clicked(bool checked)
{
    emit BT_Pressed(checked ? WbAutoOn : WbAutoOff);
}
