// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_PICTUREWIDGETS_H
#define PTZ_WIDGETS_PICTUREWIDGETS_H

#include "pictures.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// The widgets of the forms that show a picture, promoted in Designer. Each
// draws its picture (see pictures.h) where a style sheet's url() would,
// and leaves the rest of its look (colours, borders, states) to its style
// sheet.

// A picture over the whole label: stretched (a border-image) or fitted
// (an image). The text, if any, is drawn over it.
class PictureLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    Q_PROPERTY(Placement placement READ placement WRITE setPlacement)

public:
    enum Placement { Stretch, Fit };
    Q_ENUM(Placement)

    explicit PictureLabel(QWidget *parent = nullptr);

    QString picture() const { return picture_; }
    void setPicture(const QString &path);
    Placement placement() const { return placement_; }
    void setPlacement(Placement placement);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString picture_;
    Placement placement_ = Stretch;
};

// A push button whose picture lies over the background its style sheet
// gives each state, and under its text and focus frame.
class PictureButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    // The border-radius of the button's style sheet, which clipped the
    // picture's corners too.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)

public:
    explicit PictureButton(QWidget *parent = nullptr);

    QString picture() const { return picture_; }
    void setPicture(const QString &path);
    qreal cornerRadius() const { return corner_radius_; }
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString picture_;
    qreal corner_radius_ = 0;
};

// A tool button drawn as its picture with the icon over it, and no frame.
class PictureToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)

public:
    explicit PictureToolButton(QWidget *parent = nullptr);

    QString picture() const { return picture_; }
    void setPicture(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString picture_;
};

// A combo box with a picture for its arrow, stretched over the place a
// style sheet gives its down-arrow: centred in the drop-down part.
class PictureComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString arrowPicture READ arrowPicture WRITE setArrowPicture)

public:
    explicit PictureComboBox(QWidget *parent = nullptr);

    QString arrowPicture() const { return arrow_picture_; }
    void setArrowPicture(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString arrow_picture_;
};

// Paints a picture stretched over a whole widget, beneath everything the
// widget and its children draw: a panel's background (by default the one
// both panels share). It lives as the widget's child and watches the
// widget's paint events.
class PanelBackground : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture CONSTANT)

public:
    explicit PanelBackground(QWidget *panel, const QString &path = QString::fromLatin1(kPanelBackground));

    QString picture() const { return picture_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *panel_;
    QString picture_;
};

#endif
