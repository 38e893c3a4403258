// SPDX-License-Identifier: MIT
// The main window as the desktop sees it: its title follows the open
// camera, it carries the program's icon, and its shape keeps to what the
// panels show while the left panel is collapsed, opening and closing, and
// after a change of DPI.

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QRegion>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "fake_uvc.h"
#include "mainwindow.h"
#include "uidriver.h"

namespace {

fake_uvc::Camera namedCamera(const char *product)
{
    fake_uvc::Camera camera;
    camera.product = std::string(product);
    for (const char *control : {"brightness", "contrast", "hue", "saturation", "sharpness",
                                "gamma", "backlight_compensation", "white_balance_temperature"})
        camera.controls[control] = {5, 0, 10, 5};
    return camera;
}

// Records the shape of the window and the left panel's rectangle at every
// paint of the window, which the panel animation forces at each step.
class ShapeRecorder : public QObject
{
public:
    ShapeRecorder(QWidget *window, QWidget *leftPanel) : window_(window), left_(leftPanel)
    {
        window_->installEventFilter(this);
    }
    QList<QRect> panels;
    QList<QRegion> shapes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint) {
            panels << left_->geometry();
            shapes << window_->mask();
        }
        return false;
    }

private:
    QWidget *window_;
    QWidget *left_;
};

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window_;

    template <class T> T *find(const char *name) const { return childNamed<T>(window_.get(), name); }

    void start(const QStringList &cameras)
    {
        fake_uvc::reset();
        for (const QString &name : cameras)
            fake_uvc::add_camera(namedCamera(qPrintable(name)));
        window_ = std::make_unique<MainWindow>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        WarningCatcher catcher;
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "TimerInit"));
    }

    // What the window covers, in window coordinates, of a widget below it.
    QRect inWindowRect(const char *name) const
    {
        auto *widget = find<QWidget>(name);
        return QRect(widget->mapTo(window_.get(), QPoint(0, 0)), widget->size());
    }

    // The shape is exactly what the right panel and its frame cover, with
    // nothing of the collapsed left part.
    void verifyCollapsedShape()
    {
        const QRegion shape = window_->mask();
        const QRegion right = QRegion(inWindowRect("Win_Right")) + inWindowRect("frame_2");
        QCOMPARE(shape, right & window_->rect());
        QCOMPARE(shape.boundingRect().left(), inWindowRect("Win_Right").left());
        QCOMPARE(shape.boundingRect().height(), window_->height());
        QVERIFY(!shape.contains(QPoint(0, window_->height() / 2)));
        QVERIFY(!shape.contains(QPoint(inWindowRect("Win_Right").left() - 1, 0)));
    }

private slots:
    void cleanup() { window_.reset(); }

    void titleNamesTheOpenCamera_data()
    {
        QTest::addColumn<QStringList>("cameras");
        QTest::addColumn<int>("openStatus");
        QTest::addColumn<QString>("title");
        QTest::newRow("no camera") << QStringList() << 0 << "PTZ Panel";
        QTest::newRow("one camera") << QStringList{"PTZ Camera A"} << 0
                                    << "PTZ Panel - PTZ Camera A";
        QTest::newRow("open refused") << QStringList{"PTZ Camera A"} << -3 << "PTZ Panel";
    }
    void titleNamesTheOpenCamera()
    {
        QFETCH(QStringList, cameras);
        QFETCH(int, openStatus);
        QFETCH(QString, title);
        fake_uvc::reset();
        for (const QString &name : cameras) {
            fake_uvc::Camera camera = namedCamera(qPrintable(name));
            camera.open_status = openStatus;
            fake_uvc::add_camera(camera);
        }
        window_ = std::make_unique<MainWindow>();
        window_->show();
        WarningCatcher catcher;
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "TimerInit"));
        QCOMPARE(window_->windowTitle(), title);
    }

    void titleFollowsTheSelector()
    {
        start({"PTZ Camera A", "PTZ Camera B"});
        QCOMPARE(window_->windowTitle(), QStringLiteral("PTZ Panel - PTZ Camera A"));
        find<QComboBox>("Box_Camera_USB")->setCurrentIndex(1);
        QCOMPARE(window_->windowTitle(), QStringLiteral("PTZ Panel - PTZ Camera B"));
        window_->setCameraTitle(QString());
        QCOMPARE(window_->windowTitle(), QStringLiteral("PTZ Panel"));
    }

    void windowIconIsTheProgramsIcon()
    {
        start({});
        // Set once the first frame has been painted.
        QTRY_VERIFY(!window_->windowIcon().isNull());
        const QIcon icon = window_->windowIcon();
        for (int size : {32, 64, 128}) {
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // The corner is see-through, the middle is the pad's blue.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            const QColor middle = image.pixelColor(size / 2, size / 4);
            QVERIFY2(middle.blue() > middle.red() + 60, qPrintable(middle.name()));
        }
    }

    void shapeKeepsToTheShownPanels()
    {
        start({});
        verifyCollapsedShape();
        auto *toolButton = find<QToolButton>("toolButton");
        click(toolButton);
        QVERIFY(window_->mask().contains(window_->rect()));
        click(toolButton);
        verifyCollapsedShape();
    }

    void shapeFollowsThePanelAnimation_data()
    {
        QTest::addColumn<bool>("expand");
        QTest::newRow("expanding") << true;
        QTest::newRow("collapsing") << false;
    }
    void shapeFollowsThePanelAnimation()
    {
        QFETCH(bool, expand);
        start({});
        auto *toolButton = find<QToolButton>("toolButton");
        if (!expand)
            click(toolButton);
        ShapeRecorder recorder(window_.get(), find<QWidget>("Win_Left"));
        click(toolButton);
        QVERIFY(recorder.panels.size() > 5);
        const int rightEdge = inWindowRect("Win_Right").left();
        for (int i = 0; i < recorder.panels.size(); ++i) {
            const QRect panel = recorder.panels[i];
            const QRect bounds = recorder.shapes[i].boundingRect();
            // The shape starts where the panel does (or at the right panel,
            // for a panel narrower than the one unit they overlap).
            QCOMPARE(bounds.left(), std::min(panel.left(), rightEdge));
            QVERIFY(recorder.shapes[i].contains(QRect(panel.left(), 0, panel.width(), 1)));
        }
    }

    void shapeFollowsADpiChange_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("144, collapsed") << 144.0 << false;
        QTest::newRow("144, expanded") << 144.0 << true;
        QTest::newRow("96, collapsed") << 96.0 << false;
    }
    void shapeFollowsADpiChange()
    {
        QFETCH(double, dpi);
        QFETCH(bool, expanded);
        start({});
        if (expanded)
            click(find<QToolButton>("toolButton"));
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "onLogicalDotsPerInchChanged",
                                          Q_ARG(double, dpi)));
        if (expanded)
            QVERIFY(window_->mask().contains(window_->rect()));
        else
            verifyCollapsedShape();
    }
};

// QTEST_MAIN would force 96 DPI onto the screen; the window is tested at the
// screen's own.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop.moc"
