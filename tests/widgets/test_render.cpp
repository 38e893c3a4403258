// SPDX-License-Identifier: MIT
#include "pictures.h"
#include "picturewidgets.h"
#include "rockerhandle.h"
#include "winleft.h"
#include "winright.h"
#include "uidriver.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <functional>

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

// The push buttons' rules of the right panel, which the window buttons
// take up beneath their own: colours per state and rounded corners.
const char kPanelButtonRules[] = R"(QPushButton {
    background-color: rgb(39, 39, 39);
    border:1px solid #424242;
    border-radius:1px;
    border-bottom:1px solid rgb(27, 27, 27);
    border-right:2px solid #1c1c1c;
}
QPushButton:checked { background-color: rgb(65, 65, 65); }
QPushButton::hover { background-color: rgb(54, 54, 54); })";

const char kFlickerBoxRules[] = R"(QComboBox {
    border: 0px;
    border-radius: 4px;
    color: rgb(112, 112, 112);
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 20px;
    border-left-width: 0px;
    border-left-color: darkgray;
    border-left-style: solid;
    border-top-right-radius: 4px;
    border-bottom-right-radius: 4px;
})";

// One picture as a style sheet url() draws it and as the picture widgets
// draw it: a host with the style sheet rules around a widget of each.
struct PictureCase
{
    const char *name;
    QSize size;
    QString hostRules;
    std::function<QWidget *(QWidget *host)> withUrl;
    std::function<QWidget *(QWidget *host)> ours;
    std::function<void(QWidget *)> state = [](QWidget *) {};
};

template <class W> W *styled(QWidget *host, const QString &rules)
{
    auto *widget = new W(host);
    widget->setStyleSheet(rules);
    return widget;
}

PictureLabel *pictureLabel(QWidget *host, const char *path, PictureLabel::Placement placement)
{
    auto *label = new PictureLabel(host);
    label->setPicture(QLatin1String(path));
    label->setPlacement(placement);
    return label;
}

template <class Button> Button *closeButton(QWidget *host, const QString &rules)
{
    auto *button = styled<Button>(host, rules);
    button->setCheckable(true);
    return button;
}

QWidget *oursClose(QWidget *host)
{
    auto *button = closeButton<PictureButton>(host, QStringLiteral("border:0px;"));
    button->setPicture(QStringLiteral(":/image/icon/close.png"));
    button->setCornerRadius(1);
    return button;
}

QWidget *urlClose(QWidget *host)
{
    return closeButton<QPushButton>(
        host, QStringLiteral("border-image: url(:/image/icon/close.png); border:0px;"));
}

QWidget *flickerBox(QComboBox *box)
{
    box->addItem(QStringLiteral("50Hz"));
    return box;
}

QLabel *urlLabel(QWidget *host, const QString &rule)
{
    return styled<QLabel>(host, rule);
}

const std::vector<PictureCase> &pictureCases()
{
    static const std::vector<PictureCase> cases = {
        {"panel background squeezed", {224, 417}, QString(),
         [](QWidget *host) {
             auto *panel = styled<QWidget>(host, QStringLiteral("border-image: url(%1);").arg(kPanelBackground));
             panel->setAttribute(Qt::WA_StyledBackground);
             return panel;
         },
         [](QWidget *host) {
             auto *panel = new QWidget(host);
             new PanelBackground(panel);
             return panel;
         }},
        {"panel background widened", {358, 556}, QString(),
         [](QWidget *host) { return urlLabel(host, QStringLiteral("border-image: url(%1);").arg(kPanelBackground)); },
         [](QWidget *host) { return pictureLabel(host, kPanelBackground, PictureLabel::Stretch); }},
        {"stretched label", {134, 134}, QString(),
         [](QWidget *host) { return urlLabel(host, QStringLiteral("border-image: url(:/image/icon/position.png);")); },
         [](QWidget *host) { return pictureLabel(host, ":/image/icon/position.png", PictureLabel::Stretch); }},
        {"fitted label, square", {21, 21}, QString(),
         [](QWidget *host) { return urlLabel(host, QStringLiteral("image: url(:/image/icon/6.png);")); },
         [](QWidget *host) { return pictureLabel(host, ":/image/icon/6.png", PictureLabel::Fit); }},
        {"fitted label, tall", {7, 8}, QString(),
         [](QWidget *host) { return urlLabel(host, QStringLiteral("image: url(:/image/icon/add.png);")); },
         [](QWidget *host) { return pictureLabel(host, ":/image/icon/add.png", PictureLabel::Fit); }},
        {"window button", {37, 16}, QLatin1String(kPanelButtonRules), urlClose, oursClose},
        {"window button under the mouse", {74, 32}, QLatin1String(kPanelButtonRules), urlClose, oursClose,
         [](QWidget *button) { button->setAttribute(Qt::WA_UnderMouse); }},
        {"window button checked", {37, 16}, QLatin1String(kPanelButtonRules), urlClose, oursClose,
         [](QWidget *button) { static_cast<QPushButton *>(button)->setChecked(true); }},
        {"window button held down", {37, 16}, QLatin1String(kPanelButtonRules), urlClose, oursClose,
         [](QWidget *button) { static_cast<QPushButton *>(button)->setDown(true); }},
        {"panel arrow held down", {40, 556}, QString(),
         [](QWidget *host) {
             auto *button = styled<QToolButton>(
                 host, QStringLiteral("border:0px; border-image: url(:/image/icon/line.png);"));
             button->setIcon(QIcon(QStringLiteral(":/image/icon/arrow_left.png")));
             return button;
         },
         [](QWidget *host) {
             auto *button = new PictureToolButton(host);
             button->setPicture(QStringLiteral(":/image/icon/line.png"));
             button->setIcon(QIcon(picture(QStringLiteral(":/image/icon/arrow_left.png"))));
             return button;
         },
         [](QWidget *button) {
             static_cast<QToolButton *>(button)->setIconSize(QSize(20, 20));
             static_cast<QToolButton *>(button)->setDown(true);
         }},
        {"combo box arrow", {95, 21}, QString(),
         [](QWidget *host) {
             return flickerBox(styled<QComboBox>(
                 host, QLatin1String(kFlickerBoxRules)
                           + QStringLiteral("QComboBox::down-arrow { border-image: url(:/image/icon/arrow.png); }")));
         },
         [](QWidget *host) {
             auto *box = styled<PictureComboBox>(host, QLatin1String(kFlickerBoxRules));
             box->setArrowPicture(QStringLiteral(":/image/icon/arrow.png"));
             return flickerBox(box);
         }},
    };
    return cases;
}

// The host alone when make is empty.
QImage renderCase(const PictureCase &c, const std::function<QWidget *(QWidget *)> &make)
{
    QWidget host;
    host.setStyleSheet(c.hostRules);
    if (make) {
        QWidget *widget = make(&host);
        widget->setGeometry(QRect(QPoint(), c.size));
        c.state(widget);
    }
    host.resize(c.size);
    return host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestRender : public QObject
{
    Q_OBJECT

private slots:
    void leftPanel();
    void rightPanelAtRest();
    void joystickPressedAtCorner();
    void picturesAsTheirStyleSheetsDrewThem_data();
    void picturesAsTheirStyleSheetsDrewThem();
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

void TestRender::picturesAsTheirStyleSheetsDrewThem_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < pictureCases().size(); ++i)
        QTest::newRow(pictureCases()[i].name) << int(i);
}

// The same pixels, compared whole: a picture off by a pixel, scaled with
// other rounding, or drawn over a state's background instead of under it
// shows here.
void TestRender::picturesAsTheirStyleSheetsDrewThem()
{
    QFETCH(int, index);
    const PictureCase &c = pictureCases()[size_t(index)];
    const QImage expected = renderCase(c, c.withUrl);
    const QImage drawn = renderCase(c, c.ours);
    QCOMPARE(drawn.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y);
    if (differing) {
        expected.save(renderPath(QStringLiteral("expected-%1.png").arg(index)));
        drawn.save(renderPath(QStringLiteral("drawn-%1.png").arg(index)));
    }
    QCOMPARE(differing, 0);
    // ... and the picture is there at all: not the host's empty background.
    QVERIFY(expected != renderCase(c, nullptr));
}

QTEST_MAIN(TestRender)
#include "test_render.moc"
