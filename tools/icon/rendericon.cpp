// SPDX-License-Identifier: MIT
// Renders the program's icon, an SVG picture, as PNG pictures of the sizes
// given, so that the window icon needs no SVG plugin at run time.
//
//     ptz-rendericon icon.svg out-dir 32 64 128
// writes out-dir/ptz-panel-32.png and so on, named after the SVG.

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: ptz-rendericon icon.svg out-dir size...\n");
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "ptz-rendericon: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString stem = QFileInfo(args.at(1)).completeBaseName();
    for (int i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "ptz-rendericon: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        const QString out = QStringLiteral("%1/%2-%3.png").arg(args.at(2), stem).arg(size);
        if (!image.save(out)) {
            std::fprintf(stderr, "ptz-rendericon: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
