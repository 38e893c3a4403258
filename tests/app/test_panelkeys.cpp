// The keyboard on the real window over the libuvc fake: the requests that
// key presses and releases produce, wherever the focus is.

#include <QApplication>
#include <QSlider>
#include <QtTest>

#include <memory>

#include "fake_uvc.h"
#include "mainwindow.h"
#include "panelkeymap.h"
#include "requestlog.h"
#include "uidriver.h"

namespace {

// An action as "Command" or "Command argument", to compare in one go.
QString describe(const PanelKeyAction &action)
{
    static const char *const names[] = {
        "None", "Move", "Zoom", "Focus", "StopMove", "Recall", "Store", "Clear",
        "Home", "Flip", "Mirror", "FocusMode", "StopAll", "Help",
    };
    QString text = QString::fromLatin1(names[int(action.command)]);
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

} // namespace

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

    // ---- the key map ----------------------------------------------------------

    void keyMap_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("action");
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
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.key << row.modifiers << row.action;
    }
    void keyMap()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, action);
        QCOMPARE(describe(panelKeyAction(key, modifiers)), action);
    }

    void keySpeeds_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("spring");
        QTest::newRow("none") << kNone << 4 << 4;
        QTest::newRow("keypad") << kPad << 4 << 4;
        QTest::newRow("shift") << kShift << 8 << 7;
        QTest::newRow("ctrl") << kCtrl << 1 << 1;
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
