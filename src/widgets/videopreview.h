// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_VIDEOPREVIEW_H
#define PTZ_WIDGETS_VIDEOPREVIEW_H

#include <QImage>
#include <QWidget>

// The camera's live picture, shown whole in the widget (aspect kept, black
// bars around it); "No video" until the first picture comes. It only shows
// what it is given and takes no clicks for the camera.
class VideoPreview : public QWidget
{
    Q_OBJECT

public:
    explicit VideoPreview(QWidget *parent = nullptr);

    QImage picture() const { return picture_; }
    // Where the picture lands in a widget of that size.
    static QRect placement(const QSize &picture, const QSize &widget);

public slots:
    void showPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
};

#endif
