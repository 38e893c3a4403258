// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_PICTURES_H
#define PTZ_WIDGETS_PICTURES_H

#include <QImage>
#include <QPixmap>

class QPainter;
class QRect;
class QString;

// The pictures of the forms, read from the resources and drawn as a style
// sheet draws them, pixel for pixel. A style sheet's url() (like
// QIcon(fileName) and QPixmap(fileName)) lets QImageReader guess the
// format, and a guess asks every image-format plugin first, which loads
// them all (and libjpeg and QtSvg with them) before Qt's own PNG or BMP
// reader gets the file.

// The picture behind both panels and the frames beneath them.
inline constexpr char kPanelBackground[] = ":/image/background/mainwin.bmp";

// Reads a picture file in the format its suffix names, with no guessing; a
// null image (and a warning) when it is missing or unreadable.
QImage decodePicture(const QString &path);

// The pixels of a picture of the "image" collection (":/image/..."), as
// the build converted them (picturepixels.h): the image over the
// program's own read-only copy, in the format QPixmap keeps, so neither a
// decode nor a copy. A null image (and a warning) when the program has no
// such picture.
QImage picturePixels(const QString &path);

// The picture's pixmap, shared by every widget that shows it: the first
// call makes it, later ones find it in QPixmapCache.
QPixmap picture(const QString &path);

// A style sheet's border-image with no borders: the whole picture stretched
// over rect with smooth scaling, clipped to the corners of cornerRadius.
void drawStretchedPicture(QPainter &painter, const QRect &rect, const QPixmap &picture,
                          qreal cornerRadius = 0);

// A style sheet's image: the picture scaled down (never up) to fit rect,
// its aspect kept, centred, as QIcon paints it. Only the scaled copy is
// kept, one per picture and size.
void drawFittedPicture(QPainter &painter, const QRect &rect, const QString &path);

#endif
