// SPDX-License-Identifier: MIT
// The panel's keys on the real program in front of an emulated camera over
// the real libuvc and libusb: what each key puts on the wire and what the
// camera does with it. Runs under umockdev-wrapper.

#include "panelrig.h"

#include "winleft.h"
#include "winright.h"

#include <QApplication>

using namespace emucam;
using namespace rig;

namespace {

// Comparisons with the wire are exact in count and order, so a key that ends a pan or tilt must
// send four stops, neither fewer nor more.
const QStringList kStops = {stop(), stop(), stop(), stop()};

// Looked up afresh for each key event, since focus may move between a press and its release. The
// window is the fallback when no widget has focus; start() has made it active, so the result is
// not null.
QWidget *keyTarget()
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

} // namespace

class TestE2EKeys : public QObject
{
    Q_OBJECT

public:
    explicit TestE2EKeys(EmulatedBus &bus) : rig_(bus) {}

private slots:
    void init()
    {
        // These flags are program-wide and outlive each window, so a row that toggles one would
        // otherwise change what a later row sends.
        ai_flag = 1;
        af_flag = 0;
    }
    void cleanup() { rig_.finish(); }

    // "held" is what the press alone sends, "released" what the release alone sends.
    void keysOnTheWire_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("released");
        const auto row = [](const char *name, int key, Qt::KeyboardModifiers modifiers,
                            const QStringList &held, const QStringList &released) {
            QTest::newRow(name) << key << modifiers << held << released;
        };
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        // A speed level is worth 3 for pan and 2 for tilt. A plain arrow uses level 4 (pan 12,
        // tilt 8), Shift level 8 (tilt 16) and Ctrl level 1 (pan 3).
        row("left", Qt::Key_Left, none, {panTilt(-1, 12, 0, 0)}, kStops);
        row("shift up", Qt::Key_Up, Qt::ShiftModifier, {panTilt(0, 0, 1, 16)}, kStops);
        row("ctrl right", Qt::Key_Right, Qt::ControlModifier, {panTilt(1, 3, 0, 0)}, kStops);
        // The keypad modifier turns a digit into a direction: 1 is down-left, and 5, the centre,
        // moves nothing yet still stops on release.
        row("keypad 1", Qt::Key_1, Qt::KeypadModifier, {panTilt(-1, 12, -1, 8)}, kStops);
        row("keypad 5", Qt::Key_5, Qt::KeypadModifier, {}, kStops);
        row("equal", Qt::Key_Equal, none, {zoom(1, 4)}, {zoom(0, 5)});
        row("minus", Qt::Key_Minus, none, {zoom(-1, 4)}, {zoom(0, 5)});
        row("bracket right", Qt::Key_BracketRight, none, {focus(-1, 4)}, {focus(0, 0)});
        row("bracket left", Qt::Key_BracketLeft, Qt::ShiftModifier, {focus(1, 7)}, {focus(0, 0)});
        // Digits of the main row act on release. The code is a base plus the digit: 100 recalls (6
        // gives 106), 20 stores (2 gives 22), 60 clears (4 gives 64).
        row("digit 6", Qt::Key_6, none, {}, {roll(106)});
        row("ctrl 2", Qt::Key_2, Qt::ControlModifier, {}, {roll(22)});
        row("alt 4", Qt::Key_4, Qt::AltModifier, {}, {roll(64)});
        row("h", Qt::Key_H, none, {}, {roll(9)});
        row("f", Qt::Key_F, none, {}, {roll(3)});
        row("m", Qt::Key_M, none, {}, {roll(1)});
        row("a", Qt::Key_A, none, {}, {roll(8)});
        // Escape halts everything on release: pan and tilt first, then zoom, then focus.
        row("escape", Qt::Key_Escape, none, {}, kStops + QStringList{zoom(0, 5), focus(0, 0)});
    }
    void keysOnTheWire()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, held);
        QFETCH(QStringList, released);
        const int cam = start();
        QTest::keyPress(keyTarget(), Qt::Key(key), modifiers);
        QCOMPARE(rig_.wire(cam), held);
        // Without this the release would be compared together with the requests of the press.
        rig_.bus.clearLogs();
        QTest::keyRelease(keyTarget(), Qt::Key(key), modifiers);
        QCOMPARE(rig_.wire(cam), released);
    }

    // What the camera does: it moves while the keys are down, along the
    // diagonal of two arrows, and stops when they come up; the function
    // keys switch its state and show it on the buttons.
    void theCameraFollowsTheKeys()
    {
        const int cam = start();
        QTest::keyPress(keyTarget(), Qt::Key_Right);
        QTest::keyPress(keyTarget(), Qt::Key_Down);
        CameraState s = rig_.bus.state(cam);
        QCOMPARE(s.pan, (Motion{1, 12}));
        QCOMPARE(s.tilt, (Motion{-1, 8}));
        // Both arrows must come up before the check, which expects no motion on either axis.
        QTest::keyRelease(keyTarget(), Qt::Key_Down);
        QTest::keyRelease(keyTarget(), Qt::Key_Right);
        s = rig_.bus.state(cam);
        QCOMPARE(s.pan, (Motion{0, 0}));
        QCOMPARE(s.tilt, (Motion{0, 0}));

        QTest::keyClick(keyTarget(), Qt::Key_F);
        QTest::keyClick(keyTarget(), Qt::Key_M);
        QTest::keyClick(keyTarget(), Qt::Key_M);
        s = rig_.bus.state(cam);
        QVERIFY(s.flip);
        QVERIFY(!s.mirror);
        // Built only after the keys were used, so the buttons must take their checked state from
        // the earlier commands.
        buildImagePanel(rig_.window.get());
        QVERIFY(rig_.find<QAbstractButton>("BT_Flip")->isChecked());
        QVERIFY(!rig_.find<QAbstractButton>("BT_Mirror")->isChecked());

        const Position there{36000, -18000, 4000, 0};
        rig_.bus.setCurrent(cam, Control::PanTiltAbsolute, {there.pan, there.tilt});
        rig_.bus.setCurrent(cam, Control::ZoomAbsolute, {there.zoom});
        // Ctrl+7 stores the position and H then sends pan and tilt to 0, so the recall has to move
        // the camera back to match. Home leaves zoom at 4000.
        QTest::keyClick(keyTarget(), Qt::Key_7, Qt::ControlModifier);
        QTest::keyClick(keyTarget(), Qt::Key_H);
        QTest::keyClick(keyTarget(), Qt::Key_7);
        s = rig_.bus.state(cam);
        QCOMPARE(s.presets.at(7), there);
        QCOMPARE(s.lastRecalled, 7);
        QCOMPARE(s.position, there);
    }

private:
    int start()
    {
        const int cam = rig_.addCamera();
        rig_.start();
        rig_.window->activateWindow();
        // QVERIFY returns without a value and cannot be used in a function returning int, so
        // failure here ends the whole program.
        if (!QTest::qWaitForWindowActive(rig_.window.get()))
            qFatal("the window did not become active");
        // Drops what start-up logged, leaving just the keys' own requests to compare.
        rig_.bus.clearLogs();
        return cam;
    }

    PanelRig rig_;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Before the window: libusb reads the bus when a context starts.
    EmulatedBus bus;
    // Declared after the bus it refers to, so it is destroyed first.
    TestE2EKeys test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_keys.moc"
