// SPDX-License-Identifier: MIT
// The real program in front of emulated cameras that misbehave: rejected
// requests, a camera unplugged while open, and a control that never
// answers. Runs under umockdev-wrapper.

#include "panelrig.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace emucam;
using namespace rig;
using namespace std::chrono_literals;

namespace {

// A gesture on the window, returning what it must have put on the wire,
// and what must hold once it is done.
struct StallCase {
    Control control;
    std::function<QStringList(PanelRig &)> gesture;
    std::function<void(PanelRig &)> check;
};

QString stalled(const QString &request) { return request + QStringLiteral(" stall"); }

QPoint joystickUp() { return {50, 15}; }

} // namespace

Q_DECLARE_METATYPE(StallCase)

class TestE2EFaults : public QObject
{
    Q_OBJECT

public:
    explicit TestE2EFaults(EmulatedBus &bus) : rig_(bus) {}

private slots:
    void cleanup() { rig_.finish(); }

    void rejectedRequestChangesOnlyWhatTheRulesSay_data();
    void rejectedRequestChangesOnlyWhatTheRulesSay();
    void rejectedLoadGoesOnAndResetSkipsTheUnreadDefault();
    void unpluggedCameraLeavesAWorkingWindow();
    void unplugThenChooseAnotherCamera();
    void unansweredControlBlocksUntilUnplugged();
    void unansweredControlHoldsTheWindowOnlyForTheDeadline();

private:
    // The window still commands the camera: a zoom nudge and its stop.
    void zoomStillWorks(int cam)
    {
        rig_.bus.clearLogs();
        dragSlider(rig_.find<QSlider>("Slider_Zoom"), 8);
        QCOMPARE(rig_.wire(cam), (QStringList{zoom(1, 1), zoom(0, 5)}));
    }

    PanelRig rig_;
};

void TestE2EFaults::rejectedRequestChangesOnlyWhatTheRulesSay_data()
{
    QTest::addColumn<StallCase>("c");
    QTest::newRow("image slider") << StallCase{
        Control::Brightness,
        [](PanelRig &r) {
            auto *slider = r.find<QSlider>("Slider_Brightness");
            QSignalSpy moved(slider, &QSlider::sliderMoved);
            dragSlider(slider, slider->value() + 3);
            QStringList wire;
            for (const QList<QVariant> &args : moved)
                wire << stalled(unitSet(0x02, args.at(0).toInt()));
            return wire;
        },
        [](PanelRig &r) {
            // The field shows the dragged value; the camera kept its own.
            auto *slider = r.find<QSlider>("Slider_Brightness");
            QVERIFY(slider->value() >= 3);
            QCOMPARE(r.find<QLineEdit>("v_brightness")->text(), QString::number(slider->value()));
        }};
    QTest::newRow("flip") << StallCase{
        Control::RollAbsolute,
        [](PanelRig &r) {
            click(r.find<QPushButton>("BT_Flip"));
            click(r.find<QPushButton>("BT_Flip"));
            // The flag follows the window's command whatever the camera
            // said: the second click asks for flip off.
            return QStringList{stalled(roll(3)), stalled(roll(4))};
        },
        [](PanelRig &r) {
            r.bus.setFault(r.added.front(), Control::RollAbsolute, Fault::None);
            r.bus.clearLogs();
            click(r.find<QPushButton>("BT_Flip"));
            QCOMPARE(r.wire(r.added.front()), QStringList{roll(3)});
            QVERIFY(r.bus.state(r.added.front()).flip);
        }};
    QTest::newRow("joystick") << StallCase{
        Control::PanTiltRelative,
        [](PanelRig &r) {
            auto *joystick = r.find<QWidget>("widget");
            press(joystick, joystickUp());
            QTest::qWait(350);
            release(joystick, joystickUp());
            const QString s = stalled(stop());
            return QStringList{stalled(panTilt(0, 0, 1, 0)), stalled(panTilt(0, 0, 1, 14)),
                               s, s, s, s};
        },
        [](PanelRig &) {}};
}

void TestE2EFaults::rejectedRequestChangesOnlyWhatTheRulesSay()
{
    QFETCH(StallCase, c);
    const int cam = rig_.addCamera();
    rig_.start();
    rig_.openImagePanel();
    rig_.bus.setFault(cam, c.control, Fault::Stall);
    const CameraState before = rig_.bus.state(cam);
    const std::vector<std::int32_t> value = rig_.bus.current(cam, c.control);
    WarningCatcher catcher;

    const QStringList expected = c.gesture(rig_);
    QCOMPARE(rig_.wire(cam), expected);
    const CameraState after = rig_.bus.state(cam);
    QCOMPARE(rig_.bus.current(cam, c.control), value);
    QCOMPARE(after.pan, before.pan);
    QCOMPARE(after.tilt, before.tilt);
    QCOMPARE(after.flip, before.flip);
    QCOMPARE(catcher.boxes(), QStringList{});
    c.check(rig_);
    if (QTest::currentTestFailed())
        return;
    zoomStillWorks(cam);
}

void TestE2EFaults::rejectedLoadGoesOnAndResetSkipsTheUnreadDefault()
{
    const int cam = rig_.addCamera();
    rig_.bus.setFault(cam, Control::Gamma, Fault::Stall);
    rig_.bus.setCurrent(cam, Control::Brightness, {30});
    rig_.start();
    rig_.openImagePanel();
    // The gamma reads failed; the controls after gamma loaded all the same.
    QCOMPARE(rig_.find<QSlider>("Slider_Brightness")->value(), 30);
    QCOMPARE(rig_.find<QSlider>("Slider_Contrast")->maximum(),
             defaultFields(Control::Contrast).front().max);
    // Nothing was read for gamma: no range, no number, and no slider to move.
    auto *gamma = rig_.find<QSlider>("Slider_Gamma");
    QCOMPARE(gamma->maximum(), 0);
    QVERIFY(!gamma->isEnabled());
    QCOMPARE(rig_.find<QLineEdit>("v_gamma")->text(), QString());

    click(rig_.find<QPushButton>("BT_Reset"));
    // Seven defaults written, none for gamma, whose default was never read.
    const QStringList wire = rig_.wire(cam);
    QCOMPARE(wire.size(), 7);
    QCOMPARE(wire.filter(QRegularExpression("^21 01 0900 ")), QStringList{});
    QCOMPARE(wire.filter("stall"), QStringList{});
    QCOMPARE(rig_.bus.current(cam, Control::Brightness).front(),
             defaultFields(Control::Brightness).front().def);
    zoomStillWorks(cam);
}

void TestE2EFaults::unpluggedCameraLeavesAWorkingWindow()
{
    const int cam = rig_.addCamera();
    rig_.start();
    rig_.openImagePanel();
    QVERIFY(rig_.unplugAndWait(cam));
    WarningCatcher catcher;

    auto *joystick = rig_.find<QWidget>("widget");
    press(joystick, joystickUp());
    QTest::qWait(250);
    release(joystick, joystickUp());
    auto *zoomSlider = rig_.find<QSlider>("Slider_Zoom");
    dragSlider(zoomSlider, 10);
    auto *brightness = rig_.find<QSlider>("Slider_Brightness");
    dragSlider(brightness, brightness->value() + 5);
    for (const char *button : {"BT_Flip", "BT_Menu", "BT_Reset", "BT_3"})
        click(rig_.find<QPushButton>(button));
    QTest::keyClick(rig_.find<QComboBox>("ComboBox_Flicker"), Qt::Key_Down);

    // Every request failed quietly: nothing reached a camera, no box.
    QCOMPARE(catcher.boxes(), QStringList{});
    QCOMPARE(rig_.bus.requests().size(), std::size_t(0));
    // The panels went on with their own part.
    QCOMPARE(zoomSlider->value(), 7);
    QCOMPARE(rig_.find<QLineEdit>("v_brightness")->text(), QString::number(brightness->value()));
    QVERIFY(!rig_.bus.state(cam).plugged);
}

void TestE2EFaults::unplugThenChooseAnotherCamera()
{
    CameraConfig a, b;
    a.product = std::string("Camera A");
    b.product = std::string("Camera B");
    const int camA = rig_.addCamera(a);
    const int camB = rig_.addCamera(b);
    rig_.start();
    QVERIFY(rig_.unplugAndWait(camA));
    WarningCatcher catcher;

    // The open camera is gone: letting it go must not reach uvc_close,
    // which aborts in Debian's libusb once it has seen the removal.
    auto *selector = rig_.find<QComboBox>("Box_Camera_USB");
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(selector->currentText(), QStringLiteral("Camera B"));

    QCOMPARE(catcher.boxes(), QStringList{});
    // The chosen camera is the one opened and loaded, although the
    // unplugged one no longer counts in a fresh device list.
    QVERIFY(rig_.bus.state(camB).interfaceClaimed);
    QCOMPARE(rig_.setups(camB).mid(rig_.setups(camB).size() - 36), loadReads());
    rig_.bus.clearLogs();
    rig_.openImagePanel();
    click(rig_.find<QPushButton>("BT_Mirror"));
    QCOMPARE(rig_.wire(camB), QStringList{roll(1)});
    QVERIFY(rig_.bus.state(camB).mirror);
    QCOMPARE(catcher.boxes(), QStringList{});
}

void TestE2EFaults::unansweredControlBlocksUntilUnplugged()
{
    const int cam = rig_.addCamera();
    rig_.start();
    rig_.openImagePanel();
    rig_.bus.setFault(cam, Control::Brightness, Fault::NoAnswer);
    auto *slider = rig_.find<QSlider>("Slider_Brightness");
    const QPoint handle = handleCentre(slider);
    press(slider, handle);

    // Another thread pulls the plug a while after the request went out; the
    // GUI thread is stuck in the request until then.
    constexpr auto kDelay = 400ms;
    std::atomic<bool> pending{false};
    std::thread unplugger([&] {
        pending = rig_.bus.waitForEvent(
            [](const Event &e) { return e.control == "brightness" && e.outcome == Outcome::Pending; },
            5s);
        std::this_thread::sleep_for(kDelay);
        rig_.bus.unplug(cam);
    });
    QElapsedTimer clock;
    clock.start();
    moveTo(slider, handle + QPoint(3, 0));
    const qint64 blocked = clock.elapsed();
    unplugger.join();

    QVERIFY(pending);
    QVERIFY2(blocked >= std::chrono::milliseconds(kDelay).count(),
             qPrintable(QString("the move returned after %1 ms").arg(blocked)));
    const std::vector<Request> wire = rig_.bus.requests(cam);
    QCOMPARE(int(wire.size()), 1);
    QCOMPARE(wire.front().outcome, Outcome::NoDevice);
    // The call failed; the window goes on.
    WarningCatcher catcher;
    release(slider, handle + QPoint(3, 0));
    QCOMPARE(rig_.find<QLineEdit>("v_brightness")->text(), QString::number(slider->value()));
    click(rig_.find<QPushButton>("BT_Flip"));
    dragSlider(rig_.find<QSlider>("Slider_Zoom"), 9);
    QCOMPARE(rig_.find<QSlider>("Slider_Zoom")->value(), 7);
    QCOMPARE(catcher.boxes(), QStringList{});
    QCOMPARE(int(rig_.bus.requests(cam).size()), 1);
}

// A camera that never answers holds the window for the controller's
// deadline once; what the user does meanwhile is not sent, the camera is
// not closed on the way out, and unplugging it lets the window go on.
void TestE2EFaults::unansweredControlHoldsTheWindowOnlyForTheDeadline()
{
    const int cam = rig_.addCamera();
    rig_.start();
    rig_.openImagePanel();
    rig_.bus.setFault(cam, Control::Brightness, Fault::NoAnswer);
    auto *controller = rig_.window->findChild<CameraController *>();
    WarningCatcher catcher;

    auto *slider = rig_.find<QSlider>("Slider_Brightness");
    QElapsedTimer clock;
    clock.start();
    emit slider->sliderMoved(slider->value() + 1);
    const qint64 held = clock.elapsed();
    qDebug("the unanswered request held the window for %lld ms", held);
    QVERIFY2(held < 2000, qPrintable(QString("held for %1 ms").arg(held)));
    QVERIFY(!controller->isAnswering());

    click(rig_.find<QPushButton>("BT_Flip"));
    dragSlider(rig_.find<QSlider>("Slider_Zoom"), 9);
    // The close button ends the event loop as ever; quitting lets the camera
    // be, instead of waiting to hand it back.
    QTimer::singleShot(0, [this] { click(rig_.find<QPushButton>("BT_Close")); });
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QElapsedTimer quitting;
    quitting.start();
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(quitting.elapsed() < 2000);
    QCOMPARE(catcher.boxes(), QStringList{});
    const std::vector<Request> wire = rig_.bus.requests(cam);
    QCOMPARE(int(wire.size()), 1);
    QCOMPARE(wire.front().outcome, Outcome::Pending);
    QVERIFY(rig_.bus.state(cam).interfaceClaimed);

    rig_.bus.unplug(cam);
    QTRY_VERIFY(controller->isAnswering());
    QCOMPARE(rig_.bus.requests(cam).front().outcome, Outcome::NoDevice);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Before the window: libusb reads the bus when a context starts.
    EmulatedBus bus;
    TestE2EFaults test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_faults.moc"
