// SPDX-License-Identifier: MIT
// The keyboard and the toggles on the real window over the libuvc fake:
// the requests that key presses and releases produce, wherever the focus
// is, and the on-state the toggles show.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <map>
#include <memory>
#include <string>

#include "fake_uvc.h"
#include "mainwindow.h"
#include "panelkeymap.h"
#include "requestlog.h"
#include "uidriver.h"
#include "winleft.h"
#include "winright.h"

namespace {

// An action as "Command" or "Command argument", to compare in one go.
QString describe(const PanelKeyAction &action)
{
    // The enumerator's number is the index, so these names have to stand in the order of
    // PanelKeyCommand. A command added in the middle of the enum needs its name in the same place
    // here, and one added at the end needs a new entry, or the lookup reads past the array.
    static const char *const names[] = {
        "None", "Move", "Zoom", "Focus", "StopMove", "Recall", "Store", "Clear",
        "Home", "Flip", "Mirror", "FocusMode", "StopAll", "Help",
    };
    QString text = QString::fromLatin1(names[int(action.command)]);
    // Commands that carry an argument append it, so a wrong direction or preset fails the
    // comparison as a wrong command does. Pan -1 with tilt 1 reads "Move -1,1", and preset 5
    // stored reads "Store 5".
    switch (action.command) {
    case PanelKeyCommand::Move:
        return text + QStringLiteral(" %1,%2").arg(action.pan).arg(action.tilt);
    case PanelKeyCommand::Zoom:
    case PanelKeyCommand::Focus:
        return text + ' ' + QString::number(action.direction);
    case PanelKeyCommand::Recall:
    case PanelKeyCommand::Store:
    case PanelKeyCommand::Clear:
        return text + ' ' + QString::number(action.preset);
    default:
        return text;
    }
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

// Stopping pan and tilt is expected as four identical requests in a row. The lists are compared
// entry by entry, so a changed number of repeats fails each test that uses this.
const QStringList kStops = {kPanTiltStop, kPanTiltStop, kPanTiltStop, kPanTiltStop};

// Key events go where the platform sends them: to the focus widget, or to
// the active window when nothing has the focus.
QWidget *keyTarget()
{
    // An open popup comes first because Qt hands it the keys while the window below stays active.
    // keyLetGoInAnOpenListStops() depends on this order: asked for the focus widget first, it
    // could send the release past the list.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    // Null when no window of the program is active, so start() waits for the activation before a
    // test sends its first key.
    return QApplication::activeWindow();
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The target is looked up for each event, not remembered from the press. A release therefore
    // goes to whatever has the focus by then, which may be a different widget. With Shift, Ctrl or
    // Alt in the modifiers, QTest also sends a press of that modifier key before the key itself.
    QTest::keyPress(keyTarget(), Qt::Key(key), modifiers);
}

void release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // QTest sends the release of the key first and then, for each modifier passed, the release of
    // that modifier key. A held Shift thus comes up after the key, which the expected requests in
    // twoArrowsMakeADiagonal() rely on.
    QTest::keyRelease(keyTarget(), Qt::Key(key), modifiers);
}

// What a held key sends as the keyboard repeats it: a release and a press
// both marked as repeats.
void autoRepeat(int key, Qt::KeyboardModifiers modifiers, int times)
{
    // Each round is a release followed by a press, so the key still counts as held after the last
    // one. The caller has to send the real release itself.
    for (int i = 0; i < times; ++i) {
        QTest::simulateEvent(keyTarget(), false, key, modifiers, QString(), true);
        QTest::simulateEvent(keyTarget(), true, key, modifiers, QString(), true);
    }
}

// Takes the requests logged so far and clears the log.
QStringList take()
{
    // The list is copied out before the clearing. Each call therefore returns what was sent since
    // the previous one, and a test can check a press and its release separately.
    const QStringList sent = requests();
    fake_uvc::clear_calls();
    return sent;
}

} // namespace

// Tests that need the window call start() first, which builds a new one over a fake with the
// wanted cameras; cleanup() destroys it again. Functions ending in _data fill the table for the
// test of the same name, which Qt Test then runs once for each row. The key map tests call the
// mapping functions directly and need no window.
class TestPanelKeys : public QObject
{
    Q_OBJECT

private:
    // Created by start() and dropped by cleanup(). It is null in the key map tests, so find(),
    // button() and focusOn() may be used only after start().
    std::unique_ptr<MainWindow> window_;

    template <class T> T *find(const char *name) const { return childNamed<T>(window_.get(), name); }

    // An active window with the given cameras attached (each answering
    // `controls`), its start-up work done and the request log cleared.
    void start(int cameras, const std::map<std::string, fake_uvc::ControlState> &controls = {})
    {
        // The fake is emptied and given its cameras before the window exists, so that the window's
        // start-up meets exactly the cameras this test asked for.
        fake_uvc::reset();
        // The panels' program-wide toggles start afresh with every window.
        ai_flag = 1;
        af_flag = 0;
        for (int i = 0; i < cameras; ++i) {
            fake_uvc::Camera camera;
            // The first camera gets a name of its own, so a test with two cameras has two distinct
            // entries to choose from. Both answer the same controls.
            camera.product = i == 0 ? "PTZ Camera" : "Second Camera";
            camera.controls = controls;
            fake_uvc::add_camera(camera);
        }
        window_ = std::make_unique<MainWindow>();
        window_->show();
        window_->activateWindow();
        // The checks in this helper return from start() when they fail, not from the test that
        // called it. Keys go by focus and activation, so nothing may be sent before the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        WarningCatcher catcher;   // the no-camera box
        // TimerInit is called by name and, being in the same thread, runs to its end before the
        // next line. The test does not wait for a timer, and the catcher has to exist by now
        // because the count is read straight afterwards.
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "TimerInit"));
        // Exactly one box is expected without a camera and none with one or more. A box that
        // turned up with a camera attached would take the focus from the tests that follow.
        QCOMPARE(catcher.count(), cameras == 0 ? 1 : 0);
        // The warning box took the activation; no window manager gives it
        // back here.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Drops the requests of the start-up, so that the first take() or requests() in a test
        // holds only what the test caused.
        fake_uvc::clear_calls();
    }

    void focusOn(const char *name)
    {
        QWidget *widget = find<QWidget>(name);
        // setFocus() takes effect only on a widget that is visible, enabled and in the active
        // window. Tests that use the image sliders or fields click toolButton first for that
        // reason, and the check below reports a widget that could not take the focus.
        widget->setFocus();
        QVERIFY(widget->hasFocus());
    }

    QAbstractButton *button(const char *name) const { return find<QAbstractButton>(name); }

private slots:
    // Qt Test runs this after each row of a table, not just after each function, so no held key or
    // toggle state in a window carries over from one row to the next.
    void cleanup() { window_.reset(); }

    // ---- the key map ----------------------------------------------------------

    void keyMap_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("action");
        // The modifiers decide between readings of one key. Key_4 with the keypad modifier moves
        // left, while without it the same key recalls preset 4. Key_Home moves diagonally from the
        // keypad and is left alone elsewhere. Alt clears with a digit and gives "None" with the
        // arrows, minus and H, and Ctrl with Alt gives "None" even on a digit.
        const struct { const char *name; int key; Qt::KeyboardModifiers modifiers; const char *action; } rows[] = {
            {"left", Qt::Key_Left, kNone, "Move -1,0"},
            {"shift right", Qt::Key_Right, kShift, "Move 1,0"},
            {"ctrl up", Qt::Key_Up, kCtrl, "Move 0,1"},
            {"down", Qt::Key_Down, kNone, "Move 0,-1"},
            {"alt left is the desktop's", Qt::Key_Left, kAlt, "None"},
            {"meta up is the desktop's", Qt::Key_Up, Qt::MetaModifier, "None"},
            {"keypad 4", Qt::Key_4, kPad, "Move -1,0"},
            {"keypad 6", Qt::Key_6, kPad, "Move 1,0"},
            {"keypad 8", Qt::Key_8, kPad, "Move 0,1"},
            {"keypad 2", Qt::Key_2, kPad, "Move 0,-1"},
            {"keypad 7", Qt::Key_7, kPad, "Move -1,1"},
            {"keypad 9", Qt::Key_9, kPad, "Move 1,1"},
            {"keypad 1", Qt::Key_1, kPad, "Move -1,-1"},
            {"keypad 3", Qt::Key_3, kPad | kShift, "Move 1,-1"},
            {"keypad 5", Qt::Key_5, kPad, "StopMove"},
            {"keypad 0", Qt::Key_0, kPad, "None"},
            {"keypad arrow, num lock off", Qt::Key_Left, kPad, "Move -1,0"},
            {"keypad 7, num lock off", Qt::Key_Home, kPad, "Move -1,1"},
            {"keypad 9, num lock off", Qt::Key_PageUp, kPad, "Move 1,1"},
            {"keypad 1, num lock off", Qt::Key_End, kPad, "Move -1,-1"},
            {"keypad 3, num lock off", Qt::Key_PageDown, kPad, "Move 1,-1"},
            {"keypad 5, num lock off", Qt::Key_Clear, kPad, "StopMove"},
            {"home is the widgets'", Qt::Key_Home, kNone, "None"},
            {"page down is the widgets'", Qt::Key_PageDown, kNone, "None"},
            {"digit 0", Qt::Key_0, kNone, "Recall 0"},
            {"digit 3", Qt::Key_3, kNone, "Recall 3"},
            {"digit 8", Qt::Key_8, kNone, "Recall 8"},
            {"digit 9", Qt::Key_9, kNone, "None"},
            {"shifted digit", Qt::Key_4, kShift, "Recall 4"},
            {"ctrl 5", Qt::Key_5, kCtrl, "Store 5"},
            {"ctrl 8", Qt::Key_8, kCtrl, "Store 8"},
            {"alt 0", Qt::Key_0, kAlt, "Clear 0"},
            {"alt 7", Qt::Key_7, kAlt, "Clear 7"},
            {"ctrl alt 2", Qt::Key_2, kCtrl | kAlt, "None"},
            {"plus", Qt::Key_Plus, kShift, "Zoom 1"},
            {"equal", Qt::Key_Equal, kNone, "Zoom 1"},
            {"ctrl equal", Qt::Key_Equal, kCtrl, "Zoom 1"},
            {"keypad plus", Qt::Key_Plus, kPad, "Zoom 1"},
            {"minus", Qt::Key_Minus, kNone, "Zoom -1"},
            {"shift minus", Qt::Key_Underscore, kShift, "Zoom -1"},
            {"keypad minus", Qt::Key_Minus, kPad, "Zoom -1"},
            {"alt minus", Qt::Key_Minus, kAlt, "None"},
            {"bracket right", Qt::Key_BracketRight, kNone, "Focus 1"},
            {"bracket left", Qt::Key_BracketLeft, kCtrl, "Focus -1"},
            {"shift bracket right", Qt::Key_BraceRight, kShift, "Focus 1"},
            {"shift bracket left", Qt::Key_BraceLeft, kShift, "Focus -1"},
            {"h", Qt::Key_H, kNone, "Home"},
            {"shift h", Qt::Key_H, kShift, "Home"},
            {"f", Qt::Key_F, kNone, "Flip"},
            {"m", Qt::Key_M, kNone, "Mirror"},
            {"a", Qt::Key_A, kNone, "FocusMode"},
            {"ctrl f", Qt::Key_F, kCtrl, "None"},
            {"alt h", Qt::Key_H, kAlt, "None"},
            {"escape", Qt::Key_Escape, kNone, "StopAll"},
            {"f1", Qt::Key_F1, kNone, "Help"},
            {"question mark", Qt::Key_Question, kShift, "Help"},
            {"space is the buttons'", Qt::Key_Space, kNone, "None"},
            {"tab is the focus chain's", Qt::Key_Tab, kNone, "None"},
        };
        // Each row runs as a test of its own under its name. The action goes in as a C string,
        // which QTest stores as a QString, and so matches the type of the column.
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.key << row.modifiers << row.action;
    }
    void keyMap()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, action);
        // Only the mapping is checked here, without window or camera. What each action sends is
        // the subject of keys().
        QCOMPARE(describe(panelKeyAction(key, modifiers)), action);
    }

    void keySpeeds_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("spring");
        // The level scales the pan and tilt speeds that the later tables expect: three per level
        // for pan and two for tilt. Level 4 gives 12 and 8, level 8 gives 24 and 16, and level 1
        // gives 3 and 2. The spring speed appears unchanged in the zoom and focus requests.
        QTest::newRow("none") << kNone << 4 << 4;
        QTest::newRow("keypad") << kPad << 4 << 4;
        // Shift is the one case where the two numbers differ: level 8 for pan and tilt, but 7 for
        // zoom and focus.
        QTest::newRow("shift") << kShift << 8 << 7;
        QTest::newRow("ctrl") << kCtrl << 1 << 1;
        // With both held Ctrl wins, so the result is the slow speed and not something in between.
        QTest::newRow("shift ctrl") << (kShift | kCtrl) << 1 << 1;
    }
    void keySpeeds()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, level);
        QFETCH(int, spring);
        QCOMPARE(panTiltLevel(modifiers), level);
        QCOMPARE(springSpeed(modifiers), spring);
    }

    // ---- the window -------------------------------------------------------------

    // A key on a focused zoom or focus slider never leaves a move running:
    // it ends as a release of the handle does.
    void sliderKeysEndWithTheStop_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("expected");
        // The page keys reach the slider and do not move it; the arrows on
        // the zoom and focus sliders are the panel's, and pan or tilt.
        const struct { const char *name; Qt::Key key; QString move; } rest[] = {
            {"Page Up", Qt::Key_PageUp, {}}, {"Page Down", Qt::Key_PageDown, {}},
            {"Left", Qt::Key_Left, pantilt(-1, 12, 0, 0)}, {"Right", Qt::Key_Right, pantilt(1, 12, 0, 0)},
            {"Up", Qt::Key_Up, pantilt(0, 0, 1, 8)}, {"Down", Qt::Key_Down, pantilt(0, 0, -1, 8)},
        };
        // Home and End drive the slider to an end, which asks for the full speed of 7, and the
        // stop follows within the same key click.
        QTest::newRow("zoom Home") << "Slider_Zoom" << int(Qt::Key_Home)
                                   << QStringList{zoom(-1, 7), kZoomStop};
        QTest::newRow("zoom End") << "Slider_Zoom" << int(Qt::Key_End)
                                  << QStringList{zoom(1, 7), kZoomStop};
        // The focus slider runs against the sign of its request: Home, which sends -1 on the zoom
        // slider, sends 1 here, and End sends -1.
        QTest::newRow("focus Home") << "Slider_Fucus" << int(Qt::Key_Home)
                                    << QStringList{focus(1, 7), kFocusStop};
        QTest::newRow("focus End") << "Slider_Fucus" << int(Qt::Key_End)
                                   << QStringList{focus(-1, 7), kFocusStop};
        for (const auto &key : rest) {
            // An empty move marks a page key, for which the slider's own stop is still expected on
            // release. An arrow is expected as a pan or tilt and its four stops, with no zoom or
            // focus stop: "zoom Left" gives pantilt(-1, 12, 0, 0) and then kStops.
            const bool pans = !key.move.isEmpty();
            QTest::addRow("zoom %s", key.name) << "Slider_Zoom" << int(key.key)
                                               << (pans ? QStringList{key.move} + kStops : QStringList{kZoomStop});
            QTest::addRow("focus %s", key.name) << "Slider_Fucus" << int(key.key)
                                                << (pans ? QStringList{key.move} + kStops : QStringList{kFocusStop});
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
        // A click is a press and a release, so both the move and its stop are in the log when it
        // is read.
        QTest::keyClick(bar, Qt::Key(key));
        QCOMPARE(requests(), expected);
        // The handle has to be back at its resting value of 7, even after Home or End. Left at an
        // end, it would show a speed that is no longer running.
        QCOMPARE(bar->value(), 7);
    }

    // ---- keys, held and released ------------------------------------------------

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("released");

        // The parameters give the braced lists and the key enumerators their types, so the rows
        // need no casts. "held" is what the press sends, and "released" is what follows when the
        // key comes up.
        const auto row = [](const char *name, int key, Qt::KeyboardModifiers modifiers,
                            const QStringList &held, const QStringList &released) {
            QTest::newRow(name) << key << modifiers << held << released;
        };
        row("left", Qt::Key_Left, kNone, {pantilt(-1, 12, 0, 0)}, kStops);
        row("right", Qt::Key_Right, kNone, {pantilt(1, 12, 0, 0)}, kStops);
        row("up", Qt::Key_Up, kNone, {pantilt(0, 0, 1, 8)}, kStops);
        row("down", Qt::Key_Down, kNone, {pantilt(0, 0, -1, 8)}, kStops);
        // Shift doubles the plain speeds, from 12 to 24 for pan and from 8 to 16 for tilt. The
        // Shift press that QTest sends ahead of the arrow adds no request, because nothing is
        // moving yet.
        row("shift left", Qt::Key_Left, kShift, {pantilt(-1, 24, 0, 0)}, kStops);
        row("shift up", Qt::Key_Up, kShift, {pantilt(0, 0, 1, 16)}, kStops);
        row("ctrl right", Qt::Key_Right, kCtrl, {pantilt(1, 3, 0, 0)}, kStops);
        row("ctrl down", Qt::Key_Down, kCtrl, {pantilt(0, 0, -1, 2)}, kStops);
        row("keypad 4", Qt::Key_4, kPad, {pantilt(-1, 12, 0, 0)}, kStops);
        row("keypad 8", Qt::Key_8, kPad, {pantilt(0, 0, 1, 8)}, kStops);
        row("keypad 7", Qt::Key_7, kPad, {pantilt(-1, 12, 1, 8)}, kStops);
        row("keypad 9", Qt::Key_9, kPad, {pantilt(1, 12, 1, 8)}, kStops);
        row("keypad 1", Qt::Key_1, kPad, {pantilt(-1, 12, -1, 8)}, kStops);
        row("shift keypad 3", Qt::Key_3, kPad | kShift, {pantilt(1, 24, -1, 16)}, kStops);
        row("keypad 3, num lock off", Qt::Key_PageDown, kPad, {pantilt(1, 12, -1, 8)}, kStops);
        // Keypad 5 acts on release, like the digits. It sends the stops even when nothing was
        // moving.
        row("keypad 5", Qt::Key_5, kPad, {}, kStops);
        row("equal", Qt::Key_Equal, kNone, {zoom(1, 4)}, {kZoomStop});
        // Plus is typed with Shift and so zooms at 7, while the unshifted equal key and the keypad
        // plus zoom at 4.
        row("plus", Qt::Key_Plus, kShift, {zoom(1, 7)}, {kZoomStop});
        row("keypad plus", Qt::Key_Plus, kPad, {zoom(1, 4)}, {kZoomStop});
        row("minus", Qt::Key_Minus, kNone, {zoom(-1, 4)}, {kZoomStop});
        row("ctrl minus", Qt::Key_Minus, kCtrl, {zoom(-1, 1)}, {kZoomStop});
        // The sign turns around between the key and the request: the key map calls this "Focus 1",
        // and the camera is sent -1. The left bracket is the mirror image of it.
        row("bracket right", Qt::Key_BracketRight, kNone, {focus(-1, 4)}, {kFocusStop});
        row("bracket left", Qt::Key_BracketLeft, kNone, {focus(1, 4)}, {kFocusStop});
        row("shift bracket right", Qt::Key_BraceRight, kShift, {focus(-1, 7)}, {kFocusStop});
        row("ctrl bracket left", Qt::Key_BracketLeft, kCtrl, {focus(1, 1)}, {kFocusStop});
        // Presets act when the key comes up, so the press sends nothing. The number sent is the
        // digit plus 100 to recall, plus 20 to store and plus 60 to clear: 3 recalls with 103,
        // Ctrl+5 stores with 25 and Alt+7 clears with 67.
        row("digit 0", Qt::Key_0, kNone, {}, {roll(100)});
        row("digit 3", Qt::Key_3, kNone, {}, {roll(103)});
        row("digit 8", Qt::Key_8, kNone, {}, {roll(108)});
        row("ctrl 5", Qt::Key_5, kCtrl, {}, {roll(25)});
        row("alt 0", Qt::Key_0, kAlt, {}, {roll(60)});
        row("alt 7", Qt::Key_7, kAlt, {}, {roll(67)});
        row("h", Qt::Key_H, kNone, {}, {roll(9)});
        row("f", Qt::Key_F, kNone, {}, {roll(3)});
        row("m", Qt::Key_M, kNone, {}, {roll(1)});
        // 8 is the request for manual focus. It is the one expected here because a new window
        // starts in auto; focusModeIsNamed() shows the way back, which sends 7.
        row("a", Qt::Key_A, kNone, {}, {roll(8)});
        // Escape sends six requests on release: four pan and tilt stops, then the zoom stop, then
        // the focus stop. None of the motions has to be running.
        row("escape", Qt::Key_Escape, kNone, {}, kStops + QStringList{kZoomStop, kFocusStop});
        row("f1", Qt::Key_F1, kNone, {}, {});
        row("alt left", Qt::Key_Left, kAlt, {}, {});
        row("digit 9", Qt::Key_9, kNone, {}, {});
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, held);
        QFETCH(QStringList, released);
        start(1);
        focusOn("BT_4");   // a keypad button: digits and arrows are still the panel's
        press(key, modifiers);
        // Emptying the log here keeps the two halves apart. A digit that already acted on the
        // press would fail on this line, even though its request is the right one.
        QCOMPARE(take(), held);
        release(key, modifiers);
        QCOMPARE(take(), released);
        // The focused button must not have been left pressed by a key that the panel handled.
        QVERIFY(!find<QAbstractButton>("BT_4")->isDown());
    }

    // Two arrows are one diagonal; going from one to two, and back, sends
    // one request each, and no stop in between.
    void twoArrowsMakeADiagonal()
    {
        start(1);
        press(Qt::Key_Left);
        press(Qt::Key_Up);
        // The second arrow sends the combined direction as one request, with the pan speed
        // unchanged at 12 and the tilt added at 8.
        QCOMPARE(take(), (QStringList{pantilt(-1, 12, 0, 0), pantilt(-1, 12, 1, 8)}));
        release(Qt::Key_Left);
        QCOMPARE(take(), QStringList{pantilt(0, 0, 1, 8)});
        press(Qt::Key_Right, kShift);   // Shift from now on, for both
        // QTest presses Shift before Right, so two requests come. Shift alone raises the held Up
        // from 8 to 16, and then Right joins it at the fast speeds, 24 and 16.
        QCOMPARE(take(), (QStringList{pantilt(0, 0, 1, 16), pantilt(1, 24, 1, 16)}));
        release(Qt::Key_Up, kShift);   // then Shift
        // Up is released while Shift is still down, which leaves the pan at 24. The release of
        // Shift that QTest sends next brings it down to 12.
        QCOMPARE(take(), (QStringList{pantilt(1, 24, 0, 0), pantilt(1, 12, 0, 0)}));
        release(Qt::Key_Right);
        QCOMPARE(take(), kStops);
    }

    void modifiersChangeTheSpeedWhileHeld()
    {
        start(1);
        press(Qt::Key_Equal);
        press(Qt::Key_Down);
        // A zoom and a tilt run side by side, and starting the second does not stop the first.
        QCOMPARE(take(), (QStringList{zoom(1, 4), pantilt(0, 0, -1, 8)}));
        press(Qt::Key_Shift, kShift);
        // A change of speed is sent for pan and tilt first and then for zoom, although the zoom
        // key went down first. QTest sends Shift twice here, once as the modifier and once as the
        // key; the second press changes no speed and sends nothing.
        QCOMPARE(take(), (QStringList{pantilt(0, 0, -1, 16), zoom(1, 7)}));
        release(Qt::Key_Shift);
        QCOMPARE(take(), (QStringList{pantilt(0, 0, -1, 8), zoom(1, 4)}));
        release(Qt::Key_Down);
        release(Qt::Key_Equal);
        // These stops follow the order of the releases, and each key stops only its own motion.
        QCOMPARE(take(), (kStops + QStringList{kZoomStop}));
    }

    void autoRepeatSendsNothingMore_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("released");
        QTest::newRow("arrow") << int(Qt::Key_Left) << kNone << QStringList{pantilt(-1, 12, 0, 0)} << kStops;
        QTest::newRow("zoom") << int(Qt::Key_Minus) << kNone << QStringList{zoom(-1, 4)}
                              << QStringList{kZoomStop};
        QTest::newRow("digit") << int(Qt::Key_2) << kNone << QStringList{} << QStringList{roll(102)};
        QTest::newRow("store") << int(Qt::Key_2) << kCtrl << QStringList{} << QStringList{roll(22)};
    }
    void autoRepeatSendsNothingMore()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, held);
        QFETCH(QStringList, released);
        start(1);
        press(key, modifiers);
        // The five rounds contain five releases marked as repeats. A digit that acted on those
        // would recall five times while held, and a move would be stopped and started again with
        // each round.
        autoRepeat(key, modifiers, 5);
        QCOMPARE(take(), held);
        release(key, modifiers);
        QCOMPARE(take(), released);
    }

    void focusLostWhileHeldStops()
    {
        start(1);
        press(Qt::Key_Right);
        press(Qt::Key_BracketLeft);
        press(Qt::Key_Minus);
        press(Qt::Key_3);   // acts when it comes up: lost with the focus
        // Three motions are running at once, and the held digit has sent nothing so far.
        QCOMPARE(take(), (QStringList{pantilt(1, 12, 0, 0), focus(1, 4), zoom(-1, 4)}));

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The stops come in a fixed order of pan and tilt, zoom and focus, not in the order of the
        // presses. No roll(103) is among them: the digit is dropped, not carried out.
        QCOMPARE(take(), (kStops + QStringList{kZoomStop, kFocusStop}));
        // The releases land in the other window and change nothing.
        QTest::keyRelease(&other, Qt::Key_Right);
        // The releases are sent to the other window directly. A digit still remembered as held
        // would show up here as a late recall.
        QTest::keyRelease(&other, Qt::Key_3);
        QCOMPARE(take(), QStringList{});

        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // The keys have to be forgotten along with the motion. If Right still counted as held,
        // this press would pass for a key already down and send nothing.
        press(Qt::Key_Right);   // moves again
        release(Qt::Key_Right);
        QCOMPARE(take(), (QStringList{pantilt(1, 12, 0, 0)} + kStops));
    }

    // A list that opens over the window takes the keys but not the
    // activation: a key let go there still stops.
    void keyLetGoInAnOpenListStops()
    {
        start(2);
        press(Qt::Key_Up);
        QCOMPARE(take(), QStringList{pantilt(0, 0, 1, 8)});
        find<QComboBox>("Box_Camera_USB")->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget());
        // This check and the next secure the case itself. The window is still active, so losing
        // the activation cannot be what stops the tilt, and the key target lies in another window,
        // so the release really goes to the list.
        QVERIFY(window_->isActiveWindow());
        QVERIFY(keyTarget()->window() != window_.get());
        release(Qt::Key_Up);
        QCOMPARE(take(), kStops);
        find<QComboBox>("Box_Camera_USB")->hidePopup();
    }

    void keysStopWhatTheJoystickStarted()
    {
        start(1);
        // A report of the knob, as the joystick sends it while held.
        auto *panel = find<WinRight>("Win_Right");
        // The speed is reported before the direction, because the move is sent on the direction.
        // Speed 2 at three per level gives the pan speed of 6.
        emit panel->Speed_Pan(2);
        emit panel->keyNumchanged(3);
        QCOMPARE(take(), (QStringList{pantilt(-1, 6, 0, 0)}));
        // No key has been held in this test, so the stop must not depend on the panel having
        // started the motion from the keyboard.
        QTest::keyClick(keyTarget(), Qt::Key_5, kPad);
        QCOMPARE(take(), kStops);
        // The knob's next report, the same one, moves again.
        emit panel->keyNumchanged(3);
        // The same direction as before is sent again after the stop. A panel that compared the
        // report with the last one and skipped equal ones would stay still under a held knob.
        QCOMPARE(take(), (QStringList{pantilt(-1, 6, 0, 0)}));
    }

    // Only the focus-mode key warns without a camera, as its button does.
    void noCameraSendsNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("warnings");
        const struct { const char *name; int key; Qt::KeyboardModifiers modifiers; int warnings; } rows[] = {
            {"arrow", Qt::Key_Left, kNone, 0}, {"keypad 9", Qt::Key_9, kPad, 0},
            {"keypad 5", Qt::Key_5, kPad, 0}, {"zoom", Qt::Key_Plus, kShift, 0},
            {"focus", Qt::Key_BracketRight, kNone, 0}, {"recall", Qt::Key_1, kNone, 0},
            {"store", Qt::Key_1, kCtrl, 0}, {"clear", Qt::Key_1, kAlt, 0},
            {"home", Qt::Key_H, kNone, 0}, {"flip", Qt::Key_F, kNone, 0},
            {"mirror", Qt::Key_M, kNone, 0}, {"escape", Qt::Key_Escape, kNone, 0},
            {"focus mode", Qt::Key_A, kNone, 1},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.key << row.modifiers << row.warnings;
    }
    void noCameraSendsNothing()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, warnings);
        start(0);
        // start() used a catcher of its own for the start-up box and has already dropped it, so
        // this one counts from zero.
        WarningCatcher catcher;
        press(key, modifiers);
        release(key, modifiers);
        // With no warning expected this succeeds at once. The wait and the second count after it
        // give an unwanted box, or a second one, time to appear.
        QTRY_COMPARE(catcher.count(), warnings);
        QTest::qWait(50);
        QCOMPARE(catcher.count(), warnings);
        QVERIFY(catcher.allNoDevice());
        // The raw calls of the fake are counted here rather than the request texts, so any control
        // call at all fails the test.
        QCOMPARE(fake_uvc::control_calls().size(), std::size_t(0));
        // The button's own state changed as its click does.
        if (warnings)
            QCOMPARE(button("BT_AF")->text(), QStringLiteral("MF"));
    }

    // Where the focus is decides who gets the navigation keys: the image
    // sliders, the value fields and the selectors keep them; the other keys
    // act everywhere.
    void focusDecidesNavigationKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("panelActs");
        // Each of these is tried with an arrow, which it keeps, and with a digit, which goes to
        // the panel. That holds for the value field v_gamma too: a 3 typed there recalls preset 3.
        const char *const keeps[] = {"Slider_Brightness", "Slider_WB", "v_gamma", "Box_Camera_USB",
                                     "ComboBox_Flicker"};
        // These hand the arrows over. The zoom and focus sliders belong here although they are
        // sliders, since an arrow on them pans or tilts.
        const char *const gives[] = {"Slider_Zoom", "Slider_Fucus", "BT_Flip", "BT_Set", "toolButton",
                                     "Cb_WB", "Win_Right"};
        for (const char *name : keeps) {
            QTest::addRow("%s, arrow", name) << name << int(Qt::Key_Left) << false;
            QTest::addRow("%s, digit", name) << name << int(Qt::Key_3) << true;
        }
        for (const char *name : gives)
            QTest::addRow("%s, arrow", name) << name << int(Qt::Key_Left) << true;
    }
    void focusDecidesNavigationKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, panelActs);
        start(2);
        click(find<QToolButton>("toolButton"));   // the image panel open
        // Drops whatever opening the panel has logged, so that the comparison sees the key alone.
        fake_uvc::clear_calls();
        focusOn(qPrintable(focus));
        QTest::keyClick(keyTarget(), Qt::Key(key));
        const QStringList sent = take();
        if (!panelActs) {
            // The slider, field or selector had it; at most an image control
            // changed, nothing moved.
            QVERIFY2(sent.filter("pantilt").isEmpty(), qPrintable(sent.join(' ')));
            return;
        }
        // A digit gives one recall, 100 + 3. An arrow gives the move on the press and the four
        // stops on the release, both already logged after the click.
        QCOMPARE(sent, key == Qt::Key_3 ? QStringList{roll(103)} : (QStringList{pantilt(-1, 12, 0, 0)} + kStops));
    }

    // A focused image slider moved by its own keys sends the value it moved
    // to and shows it in its field, as a drag does; a key that leaves it
    // where it was sends nothing.
    void imageSliderKeysReachTheCamera_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("request");   // empty: nothing sent
        QTest::addColumn<int>("value");
        const struct {
            const char *slider, *field, *control;
            int key, value;
        } rows[] = {
            {"Slider_Brightness", "v_brightness", "brightness", Qt::Key_Right, 11},
            {"Slider_Brightness", "v_brightness", "brightness", Qt::Key_Down, 9},
            {"Slider_Brightness", "v_brightness", "brightness", Qt::Key_End, 64},
            {"Slider_Brightness", "v_brightness", "brightness", Qt::Key_Home, -64},
            {"Slider_Brightness", "v_brightness", "brightness", Qt::Key_PageUp, 10},
            {"Slider_Gamma", "v_gamma", "gamma", Qt::Key_Up, 101},
            {"Slider_Gamma", "v_gamma", "gamma", Qt::Key_Home, 100},
            {"Slider_WB", "v_wb", "white_balance_temperature", Qt::Key_End, 6500},
        };
        // These have to equal the first number of each control passed to start() in the test
        // below. A row that ends on its loaded value expects no request, so a number changed in
        // one place alone turns that expectation around.
        const std::map<std::string, int> loaded = {
            {"brightness", 10}, {"gamma", 100}, {"white_balance_temperature", 4600}};
        for (const auto &row : rows) {
            // Brightness starts at 10: Right leads to 11 and expects uvc_set_brightness(11), while
            // Page Up stays at 10 and expects nothing. Gamma is loaded at 100, the low end of its
            // range, so Home does not move it either.
            const bool moves = row.value != loaded.at(row.control);
            QTest::addRow("%s, %s", row.slider, qPrintable(QKeySequence(row.key).toString()))
                << row.slider << row.field << row.key
                << (moves ? QStringLiteral("uvc_set_%1(%2)").arg(row.control).arg(row.value) : QString())
                << row.value;
        }
    }
    void imageSliderKeysReachTheCamera()
    {
        QFETCH(QString, slider);
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, request);
        QFETCH(int, value);
        // The first number is the value the slider loads, and the next two are the ends of its
        // range, which is where Home and End take it.
        start(1, {{"brightness", {10, -64, 64, 0}},
                  {"gamma", {100, 100, 500, 100}},
                  {"white_balance_temperature", {4600, 2800, 6500, 4600}}});
        click(find<QToolButton>("toolButton"));   // the image panel open
        fake_uvc::clear_calls();
        focusOn(qPrintable(slider));
        QTest::keyClick(keyTarget(), Qt::Key(key));
        // No request has to become an empty list. A list holding an empty string has one entry and
        // would never equal an empty log.
        QCOMPARE(take(), request.isEmpty() ? QStringList{} : QStringList{request});
        QCOMPARE(find<QSlider>(qPrintable(slider))->value(), value);
        // The field is compared in the rows that send nothing as well, so it has to show the
        // loaded value from the start.
        QCOMPARE(find<QLineEdit>(qPrintable(field))->text(), QString::number(value));
    }

    // Esc hands the focus back to the panel, where the arrows move again.
    void escapeStopsAndHandsTheFocusBack()
    {
        start(1);
        click(find<QToolButton>("toolButton"));
        focusOn("Slider_Gamma");
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QCOMPARE(take(), (kStops + QStringList{kZoomStop, kFocusStop}));
        // The focus has to leave the slider. If it stayed there, the Left below would change the
        // gamma instead of panning.
        QCOMPARE(QApplication::focusWidget(), find<QWidget>("Win_Right"));
        QTest::keyClick(keyTarget(), Qt::Key_Left);
        QCOMPARE(take(), (QStringList{pantilt(-1, 12, 0, 0)} + kStops));
    }

    // Digits recall whatever mode the keypad is in, and leave the mode.
    void digitKeysLeaveTheKeypadMode()
    {
        start(1);
        click(button("BT_Set"));
        QVERIFY(button("BT_Set")->isChecked());
        QTest::keyClick(keyTarget(), Qt::Key_3);
        // Recall sends 103. Had the key followed the keypad's mode, it would have stored and sent
        // 23, as the click on BT_3 does below.
        QCOMPARE(take(), QStringList{roll(103)});
        QVERIFY(button("BT_Set")->isChecked());
        click(button("BT_3"));   // the mode still stores
        QCOMPARE(take(), QStringList{roll(23)});
    }

    void helpListsTheKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("F1") << int(Qt::Key_F1) << kNone;
        QTest::newRow("?") << int(Qt::Key_Question) << kShift;
    }
    void helpListsTheKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        start(1);
        QTest::keyClick(keyTarget(), Qt::Key(key), modifiers);
        auto *help = window_->findChild<QDialog *>(QStringLiteral("KeyHelp"));
        QVERIFY(help);
        // The dialog may become visible a little after the key, so this waits for it instead of
        // checking once.
        QTRY_VERIFY(help->isVisible());
        const QString table = help->findChild<QLabel *>(QStringLiteral("KeyHelpTable"))->text();
        // The label holds HTML, so the key names are searched for in their escaped form. Key names
        // changed in the help have to be changed here too.
        for (const char *keys : {"Arrows, keypad 4 6 8 2", "Keypad 5", "+ or =, -", "], [",
                                 "Ctrl + 0 to 8", "Alt + 0 to 8", "Esc", "Ctrl+Shift+V", "F1 or ?"})
            QVERIFY2(table.contains(QString(keys).toHtmlEscaped()), keys);
        QCOMPARE(take(), QStringList{});
    }

    // ---- the toggles ------------------------------------------------------------

    void togglesFollowTheCamera_data()
    {
        // A step is the object name of a button to click, "key" with a letter to type, or "switch"
        // to select the second camera. The second column names the toggles that must be on at the
        // end; those not listed must be off.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("on");
        QTest::newRow("each on") << QStringList{"BT_Flip", "BT_Mirror", "BT_Menu", "BT_AI"}
                                 << QStringList{"BT_Flip", "BT_Mirror", "BT_Menu", "BT_AI"};
        QTest::newRow("each on and off")
            << QStringList{"BT_Flip", "BT_Mirror", "BT_Menu", "BT_AI", "BT_Flip", "BT_Mirror",
                           "BT_Menu", "BT_AI"}
            << QStringList{};
        // BT_PUSH is not a toggle checked here. What counts is its effect on BT_AI, which has to
        // go off without being clicked itself.
        QTest::newRow("AI push switches AI off") << QStringList{"BT_AI", "BT_PUSH"} << QStringList{};
        QTest::newRow("AI on again after push")
            << QStringList{"BT_AI", "BT_PUSH", "BT_AI"} << QStringList{"BT_AI"};
        // F goes on and off again while M stays on, which leaves the mirror as the one toggle that
        // is lit.
        QTest::newRow("keys F and M") << QStringList{"key F", "key M", "key F"}
                                      << QStringList{"BT_Mirror"};
        // Flip, mirror and menu go dark with the change of camera, while AI keeps its state across
        // it.
        QTest::newRow("camera switch: off but AI")
            << QStringList{"BT_Flip", "BT_Mirror", "BT_Menu", "BT_AI", "switch"}
            << QStringList{"BT_AI"};
        QTest::newRow("on again after a switch")
            << QStringList{"BT_Flip", "switch", "BT_Flip"} << QStringList{"BT_Flip"};
    }
    void togglesFollowTheCamera()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, on);
        start(2);
        click(find<QToolButton>("toolButton"));
        for (const QString &step : steps) {
            // Index 1 is the second of the two cameras that start() attached. The change is made
            // on the selector itself, without a key or a click.
            if (step == "switch")
                find<QComboBox>("Box_Camera_USB")->setCurrentIndex(1);
            else if (step.startsWith("key "))
                QTest::keyClick(keyTarget(), Qt::Key(step.at(4).unicode()));
            else
                click(button(qPrintable(step)));
        }
        for (const char *name : {"BT_Flip", "BT_Mirror", "BT_Menu", "BT_AI"}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button(name));
            // The toggle has to be announced as one even while it is off, or a screen reader would
            // read it as a plain button.
            QVERIFY(iface->state().checkable);
            // The state is kept in bit-fields, so it is turned into a bool before QCOMPARE, which
            // needs two values of one type.
            QCOMPARE(bool(iface->state().checked), on.contains(name));
            QCOMPARE(button(name)->isChecked(), on.contains(name));
        }
    }

    // The mode the controller reports is what a screen reader hears.
    void focusModeIsNamed()
    {
        start(1);
        // The name is asked for anew at each call, because the test follows it through two changes
        // of mode.
        const auto name = [this] {
            return QAccessible::queryAccessibleInterface(button("BT_AF"))->text(QAccessible::Name);
        };
        QCOMPARE(name(), QStringLiteral("Focus mode: auto"));
        QTest::keyClick(keyTarget(), Qt::Key_A);
        QCOMPARE(take(), QStringList{roll(8)});
        QCOMPARE(name(), QStringLiteral("Focus mode: manual"));
        QCOMPARE(button("BT_AF")->text(), QStringLiteral("MF"));
        // The key and the button share one mode: the key went to manual with 8, and the click goes
        // back to auto with 7.
        click(button("BT_AF"));
        QCOMPARE(take(), QStringList{roll(7)});
        QCOMPARE(name(), QStringLiteral("Focus mode: auto"));
    }

    void togglesStayOffWithoutCamera()
    {
        start(0);
        click(find<QToolButton>("toolButton"));
        for (const char *name : {"BT_Flip", "BT_Mirror", "BT_Menu", "BT_AI"}) {
            // A checkable button flips itself when clicked, so without a camera it has to be put
            // back to off. BT_AF behaves differently: noCameraSendsNothing() expects its text to
            // change even then.
            click(button(name));
            QVERIFY2(!button(name)->isChecked(), name);
        }
    }
};

// QTEST_MAIN would force 96 DPI onto every screen (Qt::AA_Use96Dpi).
int main(int argc, char **argv)
{
    // The application has to exist before any widget and outlive them all. Declared first, it is
    // destroyed last, after the test object and any window that it still holds.
    QApplication app(argc, argv);
    TestPanelKeys test;
    // The result is the number of failed tests, so the program's exit code is zero only when none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_panelkeys.moc"
