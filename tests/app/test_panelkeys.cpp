// The keyboard on the real window over the libuvc fake: the requests that
// key presses and releases produce, wherever the focus is.

#include <QApplication>
#include <QSlider>
#include <QtTest>

#include <memory>

#include "fake_uvc.h"
#include "mainwindow.h"
#include "requestlog.h"
#include "uidriver.h"

class TestPanelKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> m_window;

    template <class T> T *find(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

    // An active window with the given cameras attached, its start-up work
    // done and the request log cleared.
    void start(int cameras)
    {
        fake_uvc::reset();
        for (int i = 0; i < cameras; ++i) {
            fake_uvc::Camera camera;
            camera.product = i == 0 ? "PTZ Camera" : "Second Camera";
            fake_uvc::add_camera(camera);
        }
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        WarningCatcher catcher;   // the no-camera box
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "TimerInit"));
        QCOMPARE(catcher.count(), cameras == 0 ? 1 : 0);
        QTRY_VERIFY(m_window->isActiveWindow());
        fake_uvc::clear_calls();
    }

private slots:
    void cleanup() { m_window.reset(); }

    // A key on a focused zoom or focus slider never leaves a move running:
    // it ends as a release of the handle does.
    void sliderKeysEndWithTheStop_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("expected");
        const struct { const char *name; Qt::Key key; } rest[] = {
            {"Page Up", Qt::Key_PageUp}, {"Page Down", Qt::Key_PageDown},
            {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right},
            {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down},
        };
        QTest::newRow("zoom Home") << "Slider_Zoom" << int(Qt::Key_Home)
                                   << QStringList{zoom(-1, 7), kZoomStop};
        QTest::newRow("zoom End") << "Slider_Zoom" << int(Qt::Key_End)
                                  << QStringList{zoom(1, 7), kZoomStop};
        QTest::newRow("focus Home") << "Slider_Fucus" << int(Qt::Key_Home)
                                    << QStringList{focus(1, 7), kFocusStop};
        QTest::newRow("focus End") << "Slider_Fucus" << int(Qt::Key_End)
                                   << QStringList{focus(-1, 7), kFocusStop};
        for (const auto &key : rest) {
            QTest::addRow("zoom %s", key.name) << "Slider_Zoom" << int(key.key)
                                               << QStringList{kZoomStop};
            QTest::addRow("focus %s", key.name) << "Slider_Fucus" << int(key.key)
                                                << QStringList{kFocusStop};
        }
    }
    void sliderKeysEndWithTheStop()
    {
        QFETCH(QString, slider);
        QFETCH(int, key);
        QFETCH(QStringList, expected);
        start(1);
        auto *bar = find<QSlider>(qPrintable(slider));
        bar->setFocus();
        QVERIFY(bar->hasFocus());
        QTest::keyClick(bar, Qt::Key(key));
        QCOMPARE(requests(), expected);
        QCOMPARE(bar->value(), 7);
    }
};

// QTEST_MAIN would force 96 DPI onto every screen (Qt::AA_Use96Dpi).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPanelKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_panelkeys.moc"
