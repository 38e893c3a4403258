// SPDX-License-Identifier: MIT
// Converts pictures into the pixels the program draws, so that it decodes
// none at start-up.
//
// Usage: ptz-pixels <source dir> <output dir> <picture>...
//
// Reads each <source dir>/<picture> in the format its suffix names and
// writes <output dir>/<picture>.pixels (the layout of picturepixels.h):
// the image a QPixmap made from the decoded picture holds on the raster
// platform, premultiplied ARGB32 for a picture that shows its alpha
// channel and RGB32 for an opaque one. Run on the offscreen platform,
// whose screen is RGB32 like the desktops the program meets.

#include "picturepixels.h"

#include <QDir>
#include <QSaveFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

#include <cstdio>
#include <cstring>

namespace {

bool convert(const QString &source, const QString &output)
{
    QImageReader reader(source, QFileInfo(source).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        std::fprintf(stderr, "ptz-pixels: %s: %s\n", qPrintable(source), qPrintable(reader.errorString()));
        return false;
    }
    // QPixmap's own choice of format, opaque detection included: the
    // program hands these pixels to QPixmap as they are.
    const QImage pixels = QPixmap::fromImage(decoded).toImage();
    if ((pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32_Premultiplied)
        || pixels.bytesPerLine() != pixels.width() * 4) {
        std::fprintf(stderr, "ptz-pixels: %s: unexpected pixmap format %d\n", qPrintable(source),
                     int(pixels.format()));
        return false;
    }
    PicturePixelsHeader header;
    std::memcpy(header.magic, kPicturePixelsMagic, sizeof header.magic);
    header.width = quint32(pixels.width());
    header.height = quint32(pixels.height());
    header.format = quint32(pixels.format());

    QDir().mkpath(QFileInfo(output).path());
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(&header), sizeof header) != qint64(sizeof header)
        || file.write(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes())
               != pixels.sizeInBytes()
        || !file.commit()) {
        std::fprintf(stderr, "ptz-pixels: cannot write %s\n", qPrintable(output));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: ptz-pixels <source dir> <output dir> <picture>...\n");
        return 2;
    }
    const QDir sources(args.at(1));
    const QDir outputs(args.at(2));
    for (int i = 3; i < args.size(); ++i) {
        if (!convert(sources.filePath(args.at(i)), outputs.filePath(args.at(i) + QStringLiteral(".pixels"))))
            return 1;
    }
    return 0;
}
