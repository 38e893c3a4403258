// SPDX-License-Identifier: MIT
#include "videopreview.h"

#include <QPainter>

// Paints the last picture it was given, centred and scaled to fit. Each paint first fills the
// whole widget with black, which WA_OpaquePaintEvent depends on, as Qt then clears nothing
// beforehand.
VideoPreview::VideoPreview(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Camera preview"));
}

QRect VideoPreview::placement(const QSize &picture, const QSize &widget)
{
    if (picture.isEmpty() || widget.isEmpty())
        return {};
    // A 1920x1080 picture in a 400x400 widget becomes 400x225, placed at (0, 87).
    const QSize fitted = picture.scaled(widget, Qt::KeepAspectRatio);
    return QRect(QPoint((widget.width() - fitted.width()) / 2, (widget.height() - fitted.height()) / 2), fitted);
}

void VideoPreview::showPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void VideoPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull()) {
        painter.setPen(Qt::gray);
        painter.drawText(rect(), Qt::AlignCenter, tr("No video"));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement(picture_.size(), size()), picture_);
}
