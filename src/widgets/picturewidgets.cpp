// SPDX-License-Identifier: MIT
#include "picturewidgets.h"

#include "pictures.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionToolButton>
#include <QStylePainter>

// Lets widgets show a picture named by its resource path. A setter only stores the path and asks
// for a repaint; the picture is looked up while painting, so a wrong path shows up only then. Each
// paint event sets the picture at its own depth among what the base class or style draws: beneath
// a label's text, between a button's bevel and label, on top of a finished combo box.
// PanelBackground paints from an event filter instead, ahead of the panel's own paint event.
PictureLabel::PictureLabel(QWidget *parent) : QLabel(parent) {}

void PictureLabel::setPicture(const QString &path)
{
    picture_ = path;
    update();
}

void PictureLabel::setPlacement(Placement placement)
{
    placement_ = placement;
    update();
}

void PictureLabel::paintEvent(QPaintEvent *event)
{
    if (!picture_.isEmpty()) {
        // Lives inside this block so that it ends before QLabel::paintEvent opens its own painter
        // on the same widget.
        QPainter painter(this);
        // ::picture is the function that returns the cached pixmap; unqualified, the name would
        // find this class's getter.
        if (placement_ == Stretch)
            drawStretchedPicture(painter, rect(), ::picture(picture_));
        else
            drawFittedPicture(painter, rect(), picture_);
    }
    QLabel::paintEvent(event);
}

PictureButton::PictureButton(QWidget *parent) : QPushButton(parent) {}

void PictureButton::setPicture(const QString &path)
{
    picture_ = path;
    update();
}

void PictureButton::setCornerRadius(qreal radius)
{
    corner_radius_ = radius;
    update();
}

// The steps of the style's own push button, with the picture between the
// bevel (the state's background) and the label.
void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    if (!picture_.isEmpty())
        drawStretchedPicture(painter, rect(), ::picture(picture_), corner_radius_);
    // A copy, so that option keeps the full rect from which the focus frame is worked out below.
    QStyleOptionButton contents = option;
    contents.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawControl(QStyle::CE_PushButtonLabel, contents);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

PictureToolButton::PictureToolButton(QWidget *parent) : QToolButton(parent) {}

void PictureToolButton::setPicture(const QString &path)
{
    picture_ = path;
    update();
}

void PictureToolButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (!picture_.isEmpty())
        drawStretchedPicture(painter, rect(), ::picture(picture_));
    // Asking for the label alone, not CC_ToolButton, leaves out the frame and the state
    // backgrounds.
    painter.drawControl(QStyle::CE_ToolButtonLabel, option);
}

PictureComboBox::PictureComboBox(QWidget *parent) : QComboBox(parent) {}

void PictureComboBox::setArrowPicture(const QString &path)
{
    arrow_picture_ = path;
    update();
}

void PictureComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    if (arrow_picture_.isEmpty())
        return;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect dropDown = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                   QStyle::SC_ComboBoxArrow, this);
    // A style sheet's down-arrow with no size of its own is 13 by 13
    // pixels, whatever its picture's size.
    const QSize arrow(13, 13);
    // Opened only after QComboBox::paintEvent has finished with its own painter. A drop-down part
    // of 20 by 24 at (80, 0) puts the arrow at (84, 6).
    QPainter painter(this);
    drawStretchedPicture(painter, QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, arrow, dropDown),
                         ::picture(arrow_picture_));
}

PanelBackground::PanelBackground(QWidget *panel, const QString &path)
    : QObject(panel), panel_(panel), picture_(path)
{
    panel->installEventFilter(this);
}

bool PanelBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panel_ && event->type() == QEvent::Paint) {
        QPainter painter(panel_);
        drawStretchedPicture(painter, panel_->rect(), ::picture(picture_));
    }
    // The base returns false, so the paint event goes on to the panel, which draws over the
    // picture; returning true would end it here.
    return QObject::eventFilter(watched, event);
}
