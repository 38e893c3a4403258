// SPDX-License-Identifier: MIT
#include "rockerhandle.h"
#include "winleft.h"
#include "winright.h"
#include "uidriver.h"

#include <QDir>
#include <QSlider>
#include <QtTest>

// Renders each panel by itself, as the offscreen platform draws it at 72 DPI,
// into PNGs under the build directory for a person to look at, and checks
// the few pixels that say the drawing went right at all.
namespace {

QString renderPath(const QString &file)
{
    QDir().mkpath(QStringLiteral(PTZ_RENDER_DIR));
    return QStringLiteral(PTZ_RENDER_DIR "/") + file;
}

QImage grabAndSave(QWidget *widget, const QString &file)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (!image.save(renderPath(file)))
        qWarning("could not save %s", qPrintable(renderPath(file)));
    return image;
}

// The dark background picture, not the light default window colour that
// shows when the panel does not paint its style sheet background.
bool isBackground(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qGray(pixel) < 100;
}

bool isHandleBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qBlue(pixel) > qRed(pixel) + 40;
}

bool isKnobColour(QRgb pixel)
{
    // Between the gradient's ends rgb(117, 165, 249) and rgb(86, 133, 215).
    return qRed(pixel) >= 80 && qRed(pixel) <= 125 && qGreen(pixel) >= 128 && qGreen(pixel) <= 170
           && qBlue(pixel) >= 210;
}

} // namespace

class TestRender : public QObject
{
    Q_OBJECT

private slots:
    void leftPanel();
    void rightPanelAtRest();
    void joystickPressedAtCorner();
};

void TestRender::leftPanel()
{
    WinLeft panel;
    panel.ensureBuilt();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage image = grabAndSave(&panel, QStringLiteral("winleft.png"));
    QCOMPARE(image.size(), QSize(267, 417));
    QVERIFY(isBackground(image.pixel(100, 370)));
    // Sliders at value 0 show their handle at the left end.
    const QSlider *slider = panel.findChild<QSlider *>(QStringLiteral("Slider_Brightness"));
    const QPoint leftEnd = slider->geometry().topLeft() + QPoint(8, slider->height() / 2);
    QVERIFY(isHandleBlue(image.pixel(leftEnd)));
}

void TestRender::rightPanelAtRest()
{
    WinRight panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage image = grabAndSave(&panel, QStringLiteral("winright.png"));
    QCOMPARE(image.size(), QSize(224, 417));
    QVERIFY(isBackground(image.pixel(200, 405)));
    for (const char *name : {"Slider_Zoom", "Slider_Fucus"}) {
        const QSlider *slider = panel.findChild<QSlider *>(QLatin1String(name));
        const QPoint middle = slider->geometry().center();
        QVERIFY2(isHandleBlue(image.pixel(middle)), name);
        // ... and not at the ends.
        QVERIFY2(!isHandleBlue(image.pixel(slider->geometry().left() + 3, middle.y())), name);
    }
    // At rest the knob sits in the middle, over nothing but its own colour.
    auto *stick = panel.findChild<RockerHandle *>(QStringLiteral("widget"));
    const QImage alone = grabAndSave(stick, QStringLiteral("joystick-alone-rest.png"));
    QVERIFY(isKnobColour(alone.pixel(50, 50)));
    QCOMPARE(qAlpha(alone.pixel(50, 60)), 0);
}

void TestRender::joystickPressedAtCorner()
{
    WinRight panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *stick = panel.findChild<RockerHandle *>(QStringLiteral("widget"));
    press(stick, QPoint(0, 0));
    QTest::qWait(20);
    grabAndSave(&panel, QStringLiteral("winright-joystick-pressed.png"));
    const QImage alone = grabAndSave(stick, QStringLiteral("joystick-alone-pressed.png"));
    release(stick, QPoint(0, 0));

    // The knob, radius 8, is drawn around (20, 20) with the light end of its
    // gradient on the left; the rest of the widget is see-through.
    QVERIFY(isKnobColour(alone.pixel(20, 20)));
    QVERIFY(qBlue(alone.pixel(13, 20)) > qBlue(alone.pixel(27, 20)));
    QCOMPARE(qAlpha(alone.pixel(20, 30)), 0);
    QCOMPARE(qAlpha(alone.pixel(50, 50)), 0);
}

QTEST_MAIN(TestRender)
#include "test_render.moc"
