// SPDX-License-Identifier: MIT
// How long the main window takes from the start of the event loop to a
// loaded camera, what one camera load costs, and what one joystick tick
// costs on its way through the dispatch to libuvc (here the fake). Figures
// are reported as QtTest results; nothing here depends on them.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "fake_uvc.h"
#include "requestlog.h"
#include "mainwindow.h"
#include "winright.h"

namespace {

void addCamera()
{
    fake_uvc::Camera camera;
    for (const char *control : {"brightness", "contrast", "hue", "saturation", "sharpness",
                                "gamma", "backlight_compensation", "white_balance_temperature"})
        camera.controls[control] = {50, 0, 100, 50};
    fake_uvc::add_camera(camera);
}

// The reads of a camera load (GET_CUR, MIN, MAX, DEF of nine controls).
int imageReads()
{
    int count = 0;
    for (const fake_uvc::Call &call : fake_uvc::control_calls())
        count += call.function.rfind("uvc_get_", 0) == 0 && call.function != "uvc_get_ctrl";
    return count;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

class BenchMainWindow : public QObject
{
    Q_OBJECT

    // A window whose start-up work has run (at once, not after the delay),
    // with one camera open.
    static std::unique_ptr<MainWindow> loadedWindow()
    {
        fake_uvc::reset();
        addCamera();
        auto window = std::make_unique<MainWindow>();
        QMetaObject::invokeMethod(window.get(), "TimerInit");
        return window;
    }

private slots:
    // From the first pass of the event loop to the end of the start-up slot,
    // which has by then opened the camera and loaded its ranges twice. The
    // start-up delay of half a second is part of the figure.
    void startupToLoadedCamera()
    {
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            fake_uvc::reset();
            addCamera();
            MainWindow window;
            window.show();
            QTimer *startup = window.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(startup);
            QElapsedTimer clock;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&clock] { clock.start(); });
            // Connected after the window's own slot, so it runs right after it.
            connect(startup, &QTimer::timeout, &loop, [&] {
                runs.push_back(clock.nsecsElapsed() / 1e6);
                loop.quit();
            });
            loop.exec();
            QCOMPARE(imageReads(), 2 * 36);
        }
        QTest::setBenchmarkResult(median(runs), QTest::WalltimeMilliseconds);
    }

    // One selector change: close, open, 36 reads, sliders and fields filled.
    void cameraLoad()
    {
        auto window = loadedWindow();
        auto *right = window->findChild<WinRight *>(QStringLiteral("Win_Right"));
        constexpr int kLoads = 200;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kLoads; ++i)
            emit right->Setting_Press(0);
        const double perLoad = double(clock.nsecsElapsed()) / kLoads;
        QCOMPARE(imageReads(), (2 + kLoads) * 36);
        QTest::setBenchmarkResult(perLoad, QTest::WalltimeNanoseconds);
    }

    // One joystick tick (direction, pan level, tilt level) as the right
    // panel emits it: a changed direction sends one request, a held knob none.
    void joystickTick_data()
    {
        QTest::addColumn<bool>("changing");
        QTest::newRow("direction changes") << true;
        QTest::newRow("knob held") << false;
    }
    void joystickTick()
    {
        QFETCH(bool, changing);
        auto window = loadedWindow();
        auto *right = window->findChild<WinRight *>(QStringLiteral("Win_Right"));
        emit right->keyNumchanged(1);
        emit right->Speed_Pan(3);
        emit right->Speed_Tilt(2);

        constexpr int kTicks = 20000;
        constexpr int kBatch = 1000;   // the fake's log is cleared between batches
        int sent = 0;
        qint64 nsecs = 0;
        int key = 1;
        for (int batch = 0; batch < kTicks / kBatch; ++batch) {
            fake_uvc::clear_calls();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < kBatch; ++i) {
                if (changing)
                    key = key == 1 ? 3 : 1;   // up, left, up, ...
                emit right->keyNumchanged(key);
                emit right->Speed_Pan(3);
                emit right->Speed_Tilt(2);
            }
            nsecs += clock.nsecsElapsed();
            sent += callsNamed("uvc_set_pantilt_rel");
        }
        QCOMPARE(sent, changing ? kTicks : 0);
        QTest::setBenchmarkResult(double(nsecs) / kTicks, QTest::WalltimeNanoseconds);
    }
};

// QTEST_MAIN would force 96 DPI onto the screen; the window is measured at
// the screen's own.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchMainWindow bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_mainwindow.moc"
