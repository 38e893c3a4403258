// SPDX-License-Identifier: MIT
#include "pictures.h"

#include "picturepixels.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QResource>
#include <qdrawutil.h>

#include <cstring>

namespace {

QString cacheKey(const QString &path, QSize size = QSize())
{
    QString key = QStringLiteral("ptz-picture:") + path;
    if (size.isValid())
        key += QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
    return key;
}

} // namespace

QImage decodePicture(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    QImageReader reader(path, path.mid(dot + 1).toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        qWarning("picture %s: %s", qPrintable(path), qPrintable(reader.errorString()));
    return image;
}

QImage picturePixels(const QString &path)
{
    const QString prefix = QStringLiteral(":/");
    const QResource resource(QLatin1String(kPicturePixelsRoot) + path.mid(prefix.size()));
    const auto *data = resource.data();
    PicturePixelsHeader header = {};
    if (!path.startsWith(prefix) || !data) {
        qWarning("picture %s: not among the program's pictures", qPrintable(path));
        return QImage();
    }
    if (resource.size() >= qint64(sizeof header))
        std::memcpy(&header, data, sizeof header);
    const auto format = QImage::Format(header.format);
    if (resource.compressionAlgorithm() != QResource::NoCompression || resource.size() < qint64(sizeof header)
        || std::memcmp(header.magic, kPicturePixelsMagic, sizeof header.magic) != 0
        || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        || resource.size() != qint64(sizeof header) + qint64(header.width) * header.height * 4) {
        qWarning("picture %s: its pixels are damaged", qPrintable(path));
        return QImage();
    }
    const uchar *bits = data + sizeof header;
    const QImage image(bits, int(header.width), int(header.height), int(header.width) * 4, format);
    // QImage reads its pixels as whole 32-bit words. They are aligned as
    // long as the collection holds nothing but such files: its data is
    // one array (aligned to 16 bytes on x86-64), and each file in it a
    // 4-byte length followed by a multiple of four bytes.
    return reinterpret_cast<quintptr>(bits) % alignof(quint32) == 0 ? image : image.copy();
}

QPixmap picture(const QString &path)
{
    QPixmap found;
    if (!QPixmapCache::find(cacheKey(path), &found)) {
        // The build kept an alpha channel only where the picture shows
        // it: QPixmap need not scan the pixels for one that is not opaque.
        found = QPixmap::fromImage(picturePixels(path), Qt::NoOpaqueDetection);
        QPixmapCache::insert(cacheKey(path), found);
    }
    return found;
}

void drawStretchedPicture(QPainter &painter, const QRect &rect, const QPixmap &picture,
                          qreal cornerRadius)
{
    painter.save();
    if (cornerRadius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(rect), cornerRadius, cornerRadius);
        painter.setClipPath(corners, Qt::IntersectClip);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, rect, QMargins(), picture, picture.rect(), QMargins(),
                      QTileRules(Qt::StretchTile));
    painter.restore();
}

void drawFittedPicture(QPainter &painter, const QRect &rect, const QString &path)
{
    // QIcon's steps, each with its own rounding: the size it places (its
    // "actual size" for rect), then the size it scales to for that place,
    // whose scaling fits the picture once more.
    struct Fitted
    {
        QSize placed;
        QPixmap pixmap;
    };
    static QHash<QString, Fitted> fitted;
    const auto fit = [](QSize size, QSize box) {
        if (size.width() > box.width() || size.height() > box.height())
            size.scale(box, Qt::KeepAspectRatio);
        return size;
    };
    const QString key = cacheKey(path, rect.size());
    auto found = fitted.constFind(key);
    if (found == fitted.constEnd()) {
        // Scaled from the pixels as they are, already in the format
        // QPixmap keeps: the full picture never becomes a pixmap itself.
        const QImage full = picturePixels(path);
        const QSize placed = fit(full.size(), rect.size());
        const QSize target = fit(full.size(), placed);
        const QPixmap pixmap = full.size() == target
                                   ? QPixmap::fromImage(full, Qt::NoOpaqueDetection)
                                   : QPixmap::fromImage(full.scaled(target, Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation));
        found = fitted.insert(key, Fitted{placed, pixmap});
    }
    const QSize placed = found->placed;
    if (placed.isEmpty())
        return;
    painter.drawPixmap(QRect(rect.x() + rect.width() / 2 - placed.width() / 2,
                             rect.y() + rect.height() / 2 - placed.height() / 2, placed.width(),
                             placed.height()),
                       found->pixmap);
}
