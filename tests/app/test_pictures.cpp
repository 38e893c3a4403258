// SPDX-License-Identifier: MIT
// The window's pictures: every one its forms and panels name is there, and
// showing them (the first frame, then the image settings opened) reads
// none in a way that loads Qt's image-format plugins, which a guessed
// format does: the plugins, libjpeg and QtSvg would then be mapped. Each is
// drawn from the pixels the build made of its file, which are what the
// file decodes to, and which the pixmaps use where they lie, uncopied.

#include <QFile>
#include <QResource>
#include <QToolButton>
#include <QtTest>

#include "fake_uvc.h"
#include "mainwindow.h"
#include "picturepixels.h"
#include "pictures.h"
#include "uidriver.h"

namespace {

// The mapped libraries a guessed picture format brings in.
QStringList imageFormatLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/") || line.contains("libQt5Svg"))
            found << QString::fromLatin1(line.mid(line.indexOf('/')));
    }
    found.removeDuplicates();
    return found;
}

QStringList picturesNamed(const QObject *window)
{
    QStringList paths;
    for (const QObject *object : window->findChildren<QObject *>()) {
        for (const char *property : {"picture", "arrowPicture"}) {
            const QString path = object->property(property).toString();
            if (!path.isEmpty())
                paths << path;
        }
    }
    paths.removeDuplicates();
    return paths;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void shownWithoutImageFormatPlugins()
    {
        // A camera for the start-up's opening to find: without one, the
        // no-camera box (whose warning icon is a picture of the style's)
        // would come up whenever the start-up timer fires during the test.
        fake_uvc::reset();
        fake_uvc::Camera camera;
        camera.product = std::string("PTZ Camera");
        fake_uvc::add_camera(camera);
        WarningCatcher catcher;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The icon is set once the first frame is painted.
        QTRY_VERIFY(!window.windowIcon().isNull());
        QVERIFY2(imageFormatLibraries().isEmpty(), qPrintable(imageFormatLibraries().join(QLatin1Char(' '))));

        click(childNamed<QToolButton>(&window, "toolButton"));
        QTRY_VERIFY(childNamed<QWidget>(&window, "Win_Left")->width() > 200);
        window.grab();
        QVERIFY2(imageFormatLibraries().isEmpty(), qPrintable(imageFormatLibraries().join(QLatin1Char(' '))));
        QVERIFY2(catcher.count() == 0, qPrintable(catcher.boxes().join(QLatin1Char('\n'))));

        const QStringList paths = picturesNamed(&window);
        QVERIFY2(paths.size() >= 8, qPrintable(paths.join(QLatin1Char(' '))));
        for (const QString &path : paths) {
            const QImage pixels = picturePixels(path);
            QVERIFY2(!pixels.isNull(), qPrintable(path));
            const QResource stored(QLatin1String(kPicturePixelsRoot) + path.mid(2));
            QVERIFY2(pixels.constBits() == stored.data() + sizeof(PicturePixelsHeader), qPrintable(path));
            QVERIFY2(picture(path).toImage().constBits() == pixels.constBits(), qPrintable(path));
            QVERIFY2(pixels == QPixmap::fromImage(decodePicture(path)).toImage(), qPrintable(path));
        }
    }

    // A name the program has no pixels for (a picture added to a form but
    // not to image.qrc) draws nothing, with a warning that names it.
    void unknownPictureIsNull()
    {
        const QString path = QStringLiteral(":/image/icon/missing.png");
        QTest::ignoreMessage(QtWarningMsg, "picture :/image/icon/missing.png: not among the program's pictures");
        QVERIFY(picturePixels(path).isNull());
        QTest::ignoreMessage(QtWarningMsg, "picture :/image/icon/missing.png: not among the program's pictures");
        QVERIFY(picture(path).isNull());
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
