// SPDX-License-Identifier: MIT
// The main window against the libuvc fake: start-up, camera switching, every
// dispatch path with the requests that reach libuvc, the behaviour without a
// camera, docking, the left panel and DPI scaling. The panels are driven
// through their real widgets wherever a user would touch them.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>

#include "cameracontroller.h"
#include "dpiscale.h"
#include "fake_bus.h"
#include "fake_uvc.h"
#include "requestlog.h"
#include "imageranges.h"
#include "mainwindow.h"
#include "rockerhandle.h"
#include "winleft.h"
#include "winright.h"
#include "uidriver.h"

namespace {

// ---- the fake camera ------------------------------------------------------

// Distinct ranges per control, so that a value landing on the wrong slider
// shows.
struct ControlValues {
    const char *control;   // libuvc's name
    const char *slider;
    const char *field;
    fake_uvc::ControlState state;
};

const ControlValues kCameraA[] = {
    {"backlight_compensation", "Slider_BLC", "v_blc", {1, 0, 2, 0}},
    {"gamma", "Slider_Gamma", "v_gamma", {120, 100, 300, 150}},
    {"contrast", "Slider_Contrast", "v_contrast", {40, 0, 100, 50}},
    {"saturation", "Slider_Saturation", "v_saturation", {128, 0, 255, 100}},
    {"brightness", "Slider_Brightness", "v_brightness", {-10, -64, 64, 0}},
    {"hue", "Slider_Hue", "v_hue", {-5, -180, 180, 0}},
    {"sharpness", "Slider_Sharpness", "v_sharpness", {3, 0, 15, 6}},
    {"white_balance_temperature", "Slider_WB", "v_wb", {4600, 2800, 6500, 5000}},
};

// One control's five range variables, as the test names them.
struct RangeVariables {
    const char *control;   // libuvc's name
    std::array<int *, 5> curMinMaxDefaultStep;
};

// A toggle button of a panel and the state its program-wide flag is given
// before the clicks.
struct ToggleStart {
    const char *button;
    int *flag;
    int start;
};

// The second camera's values lie above every one of the first camera's
// maxima, so that a value set before its range would be clipped.
constexpr int kSecondCameraOffset = 10000;

fake_uvc::Camera makeCamera(const char *product, int offset)
{
    fake_uvc::Camera camera;
    camera.product = std::string(product);
    for (const ControlValues &values : kCameraA) {
        fake_uvc::ControlState state = values.state;
        state.cur += offset;
        state.min += offset;
        state.max += offset;
        state.def += offset;
        camera.controls[values.control] = state;
    }
    camera.controls["power_line_frequency"] = {1, 0, 2, 1};
    return camera;
}

// Parses "k3 p4 t2": joystick key, pan level, tilt level, as the right panel
// emits them.
void emitJoystick(WinRight *panel, const QString &events)
{
    for (const QString &event : events.split(' ', Qt::SkipEmptyParts)) {
        const int value = event.mid(1).toInt();
        switch (event.at(0).toLatin1()) {
        case 'k': emit panel->keyNumchanged(value); break;
        case 'p': emit panel->Speed_Pan(value); break;
        case 't': emit panel->Speed_Tilt(value); break;
        default: QFAIL(qPrintable("bad joystick event " + event));
        }
    }
}

} // namespace

Q_DECLARE_METATYPE(RangeVariables)
Q_DECLARE_METATYPE(ToggleStart)

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window_;

    template <class T> T *find(const char *name) const { return childNamed<T>(window_.get(), name); }
    WinRight *right() const { return find<WinRight>("Win_Right"); }
    QTimer *startupTimer() const
    {
        return window_->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    }

    // A shown window with the given cameras attached, its start-up work
    // done and the request log cleared. The start-up slot is run at once
    // rather than half a second later; startupWithOneCamera covers the timer.
    void start(int cameras)
    {
        fake_uvc::reset();
        for (int i = 0; i < cameras; ++i)
            fake_uvc::add_camera(makeCamera(i == 0 ? "PTZ Camera" : "Second Camera",
                                             i * kSecondCameraOffset));
        window_ = std::make_unique<MainWindow>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        WarningCatcher catcher;   // the no-camera box
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "TimerInit"));
        QVERIFY(!startupTimer()->isActive());
        QCOMPARE(catcher.count(), cameras == 0 ? 1 : 0);
        fake_uvc::clear_calls();
    }

    void expandLeftPanel() { click(find<QToolButton>("toolButton")); }
    void buildImagePanel() { ::buildImagePanel(window_.get()); }

    QStringList selectorEntries() const
    {
        auto *selector = find<QComboBox>("Box_Camera_USB");
        QStringList entries;
        for (int i = 0; i < selector->count(); ++i)
            entries << selector->itemText(i);
        return entries;
    }
    CameraController *controller() const { return window_->findChild<CameraController *>(); }
    QString statusText() const { return find<QLabel>("Label_Status")->text(); }

private slots:
    void cleanup()
    {
        window_.reset();
        // The panels' toggles are program-wide: the next test starts where
        // the program starts.
        ai_flag = 1;
        af_flag = 0;
    }

    // ---- the form and the window at start ----------------------------------

    void formContract()
    {
        start(1);
        QCOMPARE(window_->objectName(), QStringLiteral("MainWindow"));
        QVERIFY(window_->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window_->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!QApplication::isEffectEnabled(Qt::UI_AnimateCombo));

        // Bottom to top: frames, buffers, panels, hide strips.
        QStringList stacking;
        for (QObject *child : find<QWidget>("centralwidget")->children())
            stacking << child->objectName();
        QCOMPARE(stacking, (QStringList{"frame_2", "frame", "Buffer_1", "Buffer_2", "Win_Left",
                                        "Win_Right", "Label_Hide_R", "Label_Hide_L"}));
        QCOMPARE(window_->centralWidget()->objectName(), QStringLiteral("centralwidget"));
        QVERIFY(qobject_cast<WinLeft *>(find<QWidget>("Win_Left")));
        QVERIFY(qobject_cast<WinRight *>(find<QWidget>("Win_Right")));
        // The panel's look is its style's (test_panelstyle), not a style
        // sheet's, which would be parsed and matched at every start.
        QList<QWidget *> panel = right()->findChildren<QWidget *>();
        panel << right();
        for (const QWidget *w : panel)
            QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));

        // Collapsed left panel, hidden strips.
        QCOMPARE(find<QWidget>("Win_Left")->geometry(), QRect(268, 0, 0, 417));
        QCOMPARE(find<QWidget>("frame")->geometry(), QRect(268, 0, 0, 417));
        QVERIFY(find<QWidget>("Label_Hide_L")->isHidden());
        QVERIFY(find<QWidget>("Label_Hide_R")->isHidden());
    }

    void startupWithOneCamera()
    {
        fake_uvc::reset();
        fake_uvc::add_camera(makeCamera("PTZ Camera", 0));
        const int handlesBefore = fake_uvc::open_handles();   // earlier windows' cameras
        QTest::ignoreMessage(QtDebugMsg, "line 176 \"PTZ Camera\"");
        QTest::ignoreMessage(QtDebugMsg, "line 184 0");
        QElapsedTimer clock;
        clock.start();
        window_ = std::make_unique<MainWindow>();
        window_->show();
        QTest::qWait(300);
        QVERIFY2(fake_uvc::calls().empty(), "camera touched before the start-up delay");
        QTRY_VERIFY_WITH_TIMEOUT(!fake_uvc::calls().empty(), 5000);
        QVERIFY(clock.elapsed() >= 450);
        QVERIFY(!startupTimer()->isActive());

        // Opened twice (the first item selects itself, then the explicit
        // load), loaded twice with the same 36 reads, one handle left open.
        QCOMPARE(callsNamed("uvc_open"), 2);
        QCOMPARE(callsNamed("uvc_close"), 1);
        QCOMPARE(fake_uvc::open_handles(), handlesBefore + 1);
        const QStringList loads = requests();
        QCOMPARE(loads.size(), 72);
        QCOMPARE(loads.mid(0, 36), loads.mid(36));
        QVERIFY(loads.filter(QRegularExpression("^uvc_get_")).size() == 72);

        auto *selector = find<QComboBox>("Box_Camera_USB");
        QCOMPARE(selector->count(), 1);
        QCOMPARE(selector->itemText(0), QStringLiteral("PTZ Camera"));

        // The timer does not come back.
        const int lists = callsNamed("uvc_get_device_list");
        QTest::qWait(1100);
        QCOMPARE(callsNamed("uvc_get_device_list"), lists);
    }

    void loadFillsSlidersAndFields_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kCameraA)); ++i)
            QTest::newRow(kCameraA[i].control) << i;
    }
    void loadFillsSlidersAndFields()
    {
        QFETCH(int, row);
        const ControlValues &values = kCameraA[row];
        start(1);
        buildImagePanel();
        auto *slider = find<QSlider>(values.slider);
        QCOMPARE(slider->minimum(), int(values.state.min));
        QCOMPARE(slider->maximum(), int(values.state.max));
        QCOMPARE(slider->value(), int(values.state.cur));
        QCOMPARE(slider->pageStep(), 0);
        QCOMPARE(find<QLineEdit>(values.field)->text(), QString::number(values.state.cur));
        QVERIFY(find<QSlider>("Slider_Brightness")->isEnabled());
        QVERIFY(find<QSlider>("Slider_Hue")->isEnabled());
    }

    // The image panel shows only values the camera has: no number for a
    // control before any camera or when the camera did not answer its
    // value or range (or answered a range that holds nothing), the slider's
    // own value in the field when the camera's value lies outside its
    // range, and after Reset the value the camera kept for a default it did
    // not answer or could not take.
    void imageFieldsShowWhatTheSliderHolds_data()
    {
        QTest::addColumn<QString>("fault");   // of saturation, 0..255 at 128, default 100
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("reset");
        QTest::newRow("in range") << "" << true << 128 << 100;
        QTest::newRow("current above the maximum") << "cur 300" << true << 255 << 100;
        QTest::newRow("default above the maximum") << "def 400" << true << 128 << 128;
        QTest::newRow("default below the minimum") << "def -1" << true << 128 << 128;
        QTest::newRow("default not answered") << "fail 0x87" << true << 128 << 128;
        QTest::newRow("minimum not answered") << "fail 0x82" << false << 0 << 0;
        QTest::newRow("current not answered") << "fail 0x81" << false << 0 << 0;
        QTest::newRow("minimum above the maximum") << "min 256" << false << 0 << 0;
    }
    void imageFieldsShowWhatTheSliderHolds()
    {
        QFETCH(QString, fault);
        QFETCH(bool, valid);
        QFETCH(int, loaded);
        QFETCH(int, reset);
        fake_uvc::reset();
        fake_uvc::Camera camera = makeCamera("PTZ Camera", 0);
        fake_uvc::ControlState &saturation = camera.controls["saturation"];
        const QString what = fault.section(' ', 0, 0);
        const QString value = fault.section(' ', 1);
        if (what == "cur")
            saturation.cur = value.toLong();
        else if (what == "def")
            saturation.def = value.toLong();
        else if (what == "min")
            saturation.min = value.toLong();
        else if (what == "fail")
            camera.status["uvc_get_saturation:" + value.toStdString()] = -9;   // a stall
        fake_uvc::add_camera(camera);
        window_ = std::make_unique<MainWindow>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        buildImagePanel();
        for (const ControlValues &values : kCameraA) {
            QVERIFY(!find<QSlider>(values.slider)->isEnabled());
            QCOMPARE(find<QLineEdit>(values.field)->text(), QString());
        }

        QVERIFY(QMetaObject::invokeMethod(window_.get(), "TimerInit"));
        auto *saturationSlider = find<QSlider>("Slider_Saturation");
        auto *saturationField = find<QLineEdit>("v_saturation");
        const QString shown = valid ? QString::number(loaded) : QString();
        QCOMPARE(saturationSlider->isEnabled(), valid);
        QCOMPARE(saturationSlider->value(), loaded);
        QCOMPARE(saturationField->text(), shown);

        expandLeftPanel();
        fake_uvc::clear_calls();
        click(find<QPushButton>("BT_Reset"));
        QCOMPARE(saturationSlider->value(), reset);
        QCOMPARE(saturationField->text(), valid ? QString::number(reset) : QString());
        QCOMPARE(requests().filter("saturation").isEmpty(), reset != 100);
        for (const ControlValues &values : kCameraA) {
            if (QString(values.control) == "saturation")
                continue;
            QVERIFY(find<QSlider>(values.slider)->isEnabled());
            QCOMPARE(find<QLineEdit>(values.field)->text(), QString::number(values.state.def));
        }
    }

    // A camera without image controls after one with them: nothing of the
    // first camera stays on a slider that could be moved.
    void switchingToACameraWithoutImageControls()
    {
        fake_uvc::reset();
        fake_uvc::add_camera(makeCamera("PTZ Camera", 0));
        fake_uvc::Camera bare = makeCamera("Bare Camera", 0);
        bare.has_processing_unit = false;
        fake_uvc::add_camera(bare);
        window_ = std::make_unique<MainWindow>();
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "TimerInit"));
        buildImagePanel();
        QVERIFY(find<QSlider>("Slider_Gamma")->isEnabled());

        find<QComboBox>("Box_Camera_USB")->setCurrentIndex(1);
        for (const ControlValues &values : kCameraA) {
            QVERIFY(!find<QSlider>(values.slider)->isEnabled());
            QCOMPARE(find<QLineEdit>(values.field)->text(), QString());
        }
        fake_uvc::clear_calls();
        emit find<QSlider>("Slider_Gamma")->sliderMoved(130);
        QCOMPARE(requests(), QStringList{});
    }

    // Every one of the forty range variables takes its own control's value
    // from the load: the camera's ranges differ per control, so a pointer
    // of the window's table that names another control's variable shows.
    void rangeVariablesFollowTheLoad_data()
    {
        const RangeVariables rows[] = {
            {"backlight_compensation", {&cur_blc, &min_blc, &max_blc, &default_blc, &step_blc}},
            {"gamma", {&cur_gamma, &min_gamma, &max_gamma, &default_gamma, &step_gamma}},
            {"contrast",
             {&cur_contrast, &min_contrast, &max_contrast, &default_contrast, &step_contrast}},
            {"saturation", {&cur_saturation, &min_saturation, &max_saturation,
                            &default_saturation, &step_saturation}},
            {"brightness", {&cur_brightness, &min_brightness, &max_brightness,
                            &default_brightness, &step_brightness}},
            {"hue", {&cur_hue, &min_hue, &max_hue, &default_hue, &step_hue}},
            {"sharpness", {&cur_sharpness, &min_sharpness, &max_sharpness, &default_sharpness,
                           &step_sharpness}},
            {"white_balance_temperature", {&cur_wb, &min_wb, &max_wb, &default_wb, &step_wb}},
        };
        QTest::addColumn<RangeVariables>("variables");
        QTest::addColumn<QList<int>>("expected");   // cur, min, max, default, step
        for (const RangeVariables &row : rows) {
            const auto values = std::find_if(std::begin(kCameraA), std::end(kCameraA),
                                             [&](const ControlValues &v) {
                                                 return qstrcmp(v.control, row.control) == 0;
                                             });
            QVERIFY(values != std::end(kCameraA));
            const fake_uvc::ControlState &state = values->state;
            // The page step is not read from the camera: every load sets 0.
            QTest::newRow(row.control)
                << row << QList<int>{int(state.cur), int(state.min), int(state.max), int(state.def), 0};
        }
    }
    void rangeVariablesFollowTheLoad()
    {
        QFETCH(RangeVariables, variables);
        QFETCH(QList<int>, expected);
        // A value no load writes, so that a variable left alone shows too.
        for (int *variable : variables.curMinMaxDefaultStep)
            *variable = -12345;
        start(1);
        QList<int> loaded;
        for (const int *variable : variables.curMinMaxDefaultStep)
            loaded << *variable;
        QCOMPARE(loaded, expected);
    }

    void startupWithoutCamera()
    {
        fake_uvc::reset();
        WarningCatcher catcher;
        window_ = std::make_unique<MainWindow>();
        window_->show();
        QTRY_VERIFY_WITH_TIMEOUT(!startupTimer()->isActive(), 5000);
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(catcher.titles.at(0), QStringLiteral("Warning"));
        QCOMPARE(catcher.texts.at(0), QStringLiteral("No device open!"));
        QCOMPARE(find<QComboBox>("Box_Camera_USB")->count(), 0);
        QCOMPARE(callsNamed("uvc_open"), 0);
        QTest::qWait(700);
        QCOMPARE(catcher.count(), 1);
    }

    // ---- cameras that come and go --------------------------------------------

    // Arrivals are appended and departures marked, in place, so that an
    // entry's position stays its camera's number; none of it opens the open
    // camera again (the selector reports no change of entry). The open
    // camera's return opens and loads it once, at its new place.
    void selectorFollowsCamerasThatComeAndGo()
    {
        start(2);
        auto *selector = find<QComboBox>("Box_Camera_USB");
        QSignalSpy entryChanged(right(), &WinRight::Setting_Press);
        WarningCatcher catcher;

        const int third = fake_uvc::add_camera(makeCamera("Third Camera", 2 * kSecondCameraOffset));
        controller()->noteArrival(fake_uvc::identity(third));
        fake_uvc::unplug(1);
        controller()->noteDeparture(fake_uvc::identity(1, false));
        QCOMPARE(selectorEntries(), (QStringList{"PTZ Camera", "Second Camera (unplugged)", "Third Camera"}));
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(callsNamed("uvc_open") + callsNamed("uvc_close"), 0);
        QCOMPARE(requests(), QStringList{});
        QCOMPARE(statusText(), QString());

        fake_uvc::unplug(0);
        controller()->noteDeparture(fake_uvc::identity(0, false));
        QCOMPARE(selectorEntries().at(0), QStringLiteral("PTZ Camera (unplugged)"));
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(statusText(), QStringLiteral("camera disconnected"));

        const int back = fake_uvc::replug(0, 30);
        fake_uvc::camera(back).controls["saturation"].cur = 77;
        fake_uvc::clear_calls();
        controller()->noteArrival(fake_uvc::identity(back));
        QCOMPARE(selectorEntries(), (QStringList{"PTZ Camera", "Second Camera (unplugged)", "Third Camera"}));
        QCOMPARE(callsNamed("uvc_open"), 1);
        QCOMPARE(callsNamed("uvc_close"), 0);   // the gone handle is let go, not closed
        QCOMPARE(requests().size(), 36);
        for (const fake_uvc::Call &call : fake_uvc::control_calls())
            if (call.function != "uvc_get_ctrl")
                QCOMPARE(call.device, back);
        buildImagePanel();
        QCOMPARE(find<QSlider>("Slider_Saturation")->value(), 77);
        QCOMPARE(find<QLineEdit>("v_saturation")->text(), QStringLiteral("77"));
        QCOMPARE(statusText(), QStringLiteral("camera reconnected"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("PTZ Panel - PTZ Camera"));
        QCOMPARE(entryChanged.count(), 0);
        QCOMPARE(catcher.count(), 0);

        // The appended entry opens the camera of its number.
        selector->setCurrentIndex(2);
        QCOMPARE(controller()->cameraName(), QStringLiteral("Third Camera"));
        QCOMPARE(find<QSlider>("Slider_Saturation")->value(), 128 + 2 * kSecondCameraOffset);
        QCOMPARE(statusText(), QString());
    }

    // With no camera at start, the first one to arrive fills the empty
    // selector and is opened as the selector's first entry is.
    void firstArrivalIsOpened()
    {
        start(0);
        const int cam = fake_uvc::add_camera(makeCamera("PTZ Camera", 0));
        controller()->noteArrival(fake_uvc::identity(cam));
        QCOMPARE(selectorEntries(), QStringList{"PTZ Camera"});
        QCOMPARE(callsNamed("uvc_open"), 1);
        buildImagePanel();
        QCOMPARE(find<QSlider>("Slider_Saturation")->value(), 128);
        QCOMPARE(statusText(), QString());
        fake_uvc::clear_calls();
        WarningCatcher catcher;
        expandLeftPanel();
        click(find<QPushButton>("BT_HOME"));
        QCOMPARE(requests(), QStringList{roll(9)});
        QCOMPARE(catcher.count(), 0);
    }

    // ---- switching cameras ---------------------------------------------------

    void switchingCameraReloadsAndForgetsMenuState()
    {
        start(2);
        expandLeftPanel();
        click(find<QPushButton>("BT_Menu"));
        click(find<QPushButton>("BT_Flip"));
        QCOMPARE(requests(), (QStringList{roll(10), roll(3)}));
        fake_uvc::clear_calls();

        find<QComboBox>("Box_Camera_USB")->setCurrentIndex(1);
        // Closes the first camera before it opens the second.
        QStringList opening;
        for (const fake_uvc::Call &call : fake_uvc::calls())
            if (call.function == "uvc_close" || call.function == "uvc_open")
                opening << QString::fromStdString(call.function) + ' ' + QString::number(call.device);
        QCOMPARE(opening, (QStringList{"uvc_close 0", "uvc_open 1"}));
        QCOMPARE(requests().size(), 36);
        for (const fake_uvc::Call &call : fake_uvc::control_calls())
            if (call.function != "uvc_get_ctrl")
                QCOMPARE(call.device, 1);
        for (const ControlValues &values : kCameraA) {
            auto *slider = find<QSlider>(values.slider);
            QCOMPARE(slider->minimum(), int(values.state.min) + kSecondCameraOffset);
            QCOMPARE(slider->maximum(), int(values.state.max) + kSecondCameraOffset);
            QCOMPARE(slider->value(), int(values.state.cur) + kSecondCameraOffset);
            QCOMPARE(find<QLineEdit>(values.field)->text(),
                     QString::number(values.state.cur + kSecondCameraOffset));
        }
        fake_uvc::clear_calls();

        // The menu is assumed shut on the new camera: a straight move stops
        // on release, and the first Menu and Flip clicks switch them on.
        emitJoystick(right(), "t2 k1 k4");
        click(find<QPushButton>("BT_Menu"));
        click(find<QPushButton>("BT_Flip"));
        QCOMPARE(requests(), (QStringList{pantilt(0, 0, 1, 4), kPanTiltStop, kPanTiltStop, kPanTiltStop, kPanTiltStop,
                                          roll(10), roll(3)}));
    }

    // ---- joystick -------------------------------------------------------------

    void joystickDispatch_data()
    {
        QTest::addColumn<bool>("menuOpen");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("left") << false << "p4 t2 k3" << QStringList{pantilt(-1, 12, 0, 0)};
        QTest::newRow("right") << false << "p2 k5" << QStringList{pantilt(1, 6, 0, 0)};
        QTest::newRow("up") << false << "t3 k1" << QStringList{pantilt(0, 0, 1, 6)};
        QTest::newRow("down") << false << "t3 k7" << QStringList{pantilt(0, 0, -1, 6)};
        QTest::newRow("up-left") << false << "p1 t1 k0" << QStringList{pantilt(-1, 3, 1, 2)};
        QTest::newRow("up-right") << false << "p1 t1 k2" << QStringList{pantilt(1, 3, 1, 2)};
        QTest::newRow("down-left") << false << "p1 t1 k6" << QStringList{pantilt(-1, 3, -1, 2)};
        QTest::newRow("down-right full") << false << "p8 t8 k8"
                                         << QStringList{pantilt(1, 24, -1, 16)};
        QTest::newRow("centre stops") << false << "k3 k4"
                                      << QStringList{pantilt(-1, 0, 0, 0), kPanTiltStop, kPanTiltStop, kPanTiltStop,
                                                     kPanTiltStop};
        QTest::newRow("repeats dropped") << false << "p2 k3 k3 p2 p2 t0 k3"
                                         << QStringList{pantilt(-1, 6, 0, 0)};
        QTest::newRow("new speed while held") << false << "k1 t2 t3"
                                              << QStringList{pantilt(0, 0, 1, 0),
                                                             pantilt(0, 0, 1, 4),
                                                             pantilt(0, 0, 1, 6)};
        QTest::newRow("new speed at centre") << false << "k4 p1"
                                             << QStringList{kPanTiltStop, kPanTiltStop, kPanTiltStop, kPanTiltStop, kPanTiltStop,
                                                            kPanTiltStop, kPanTiltStop, kPanTiltStop};
        QTest::newRow("diagonal speed change") << false << "k0 p2 t1"
                                               << QStringList{pantilt(-1, 0, 1, 0),
                                                              pantilt(-1, 6, 1, 0),
                                                              pantilt(-1, 6, 1, 2)};
        QTest::newRow("key out of range") << false << "p3 k9" << QStringList{};

        QTest::newRow("menu: straight keys act") << true << "t3 p2 k1 k3 k5 k7"
                                                 << QStringList{pantilt(0, 0, 1, 6),
                                                                pantilt(-1, 6, 0, 0),
                                                                pantilt(1, 6, 0, 0),
                                                                pantilt(0, 0, -1, 6)};
        QTest::newRow("menu: diagonals and centre silent") << true << "p2 t2 k0 k2 k4 k6 k8"
                                                           << QStringList{};
        QTest::newRow("menu: release sends no stop") << true << "t1 k7 k4"
                                                     << QStringList{pantilt(0, 0, -1, 2)};
    }
    void joystickDispatch()
    {
        QFETCH(bool, menuOpen);
        QFETCH(QString, events);
        QFETCH(QStringList, expected);
        start(1);
        if (menuOpen) {
            emit find<WinLeft>("Win_Left")->BT_Pressed(WinLeftCode::ToggleMenu);
            QCOMPARE(requests(), QStringList{roll(10)});
            fake_uvc::clear_calls();
        }
        emitJoystick(right(), events);
        QCOMPARE(requests(), expected);
    }

    void joystickDragSendsOneSetPerChange()
    {
        start(1);
        auto *joystick = find<RockerHandle>("widget");
        // The upper-left corner pulls the knob onto its travel circle at
        // (20, 20): up-left, both levels 6.
        press(joystick, QPoint(0, 0));
        QTRY_COMPARE(requests().size(), 3);
        QCOMPARE(requests(), (QStringList{pantilt(-1, 0, 1, 0), pantilt(-1, 18, 1, 0),
                                          pantilt(-1, 18, 1, 12)}));
        // Held still: the ticks repeat and nothing more is sent.
        QTest::qWait(350);
        QCOMPARE(requests().size(), 3);
        fake_uvc::clear_calls();

        // Two moves, since the knob repaints on every second one (and a move
        // to the same point is no move): right, pan level 8, tilt level 0 at
        // either point.
        moveTo(joystick, QPoint(90, 50));
        moveTo(joystick, QPoint(91, 50));
        QTRY_COMPARE(requests().size(), 3);
        QCOMPARE(requests(), (QStringList{pantilt(1, 18, 0, 0), pantilt(1, 24, 0, 0),
                                          pantilt(1, 24, 0, 0)}));
        fake_uvc::clear_calls();

        release(joystick, QPoint(91, 50));
        QCOMPARE(requests(), (QStringList{kPanTiltStop, kPanTiltStop, kPanTiltStop, kPanTiltStop}));
    }

    // ---- zoom, focus, focus mode ----------------------------------------------

    void zoomDragAndRelease()
    {
        start(1);
        auto *zoom = find<QSlider>("Slider_Zoom");
        dragSlider(zoom, 10);
        QCOMPARE(zoom->value(), 7);   // sprung back
        QCOMPARE(requests(), (QStringList{"uvc_set_zoom_rel(1,1,1)", "uvc_set_zoom_rel(1,1,2)",
                                          "uvc_set_zoom_rel(1,1,3)", "uvc_set_zoom_rel(0,1,5)"}));
    }

    void springSliderValues_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zoom wide") << "Slider_Zoom" << 4 << "uvc_set_zoom_rel(-1,1,3)";
        QTest::newRow("zoom tele full") << "Slider_Zoom" << 14 << "uvc_set_zoom_rel(1,1,7)";
        QTest::newRow("zoom wide full") << "Slider_Zoom" << 0 << "uvc_set_zoom_rel(-1,1,7)";
        QTest::newRow("focus near") << "Slider_Fucus" << 4 << "uvc_set_focus_rel(1,3)";
        QTest::newRow("focus far full") << "Slider_Fucus" << 14 << "uvc_set_focus_rel(-1,7)";
        QTest::newRow("focus far") << "Slider_Fucus" << 8 << "uvc_set_focus_rel(-1,1)";
    }
    void springSliderValues()
    {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(QString, expected);
        start(1);
        auto *widget = find<QSlider>(qPrintable(slider));
        widget->setValue(value);
        widget->setValue(7);   // the centre sends nothing
        QCOMPARE(requests(), QStringList{expected});
    }

    // The panels' two toggles, from either start state: two clicks ask for
    // the other mode and then back, whatever the toggle held before.
    void panelTogglesFromEitherState_data()
    {
        QTest::addColumn<ToggleStart>("toggle");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("focus mode from auto") << ToggleStart{"BT_AF", &af_flag, 0}
                                              << QStringList{roll(8), roll(7)};
        QTest::newRow("focus mode from manual") << ToggleStart{"BT_AF", &af_flag, 1}
                                                << QStringList{roll(7), roll(8)};
        QTest::newRow("AI from off") << ToggleStart{"BT_AI", &ai_flag, 1}
                                     << QStringList{roll(16), roll(17)};
        QTest::newRow("AI from on") << ToggleStart{"BT_AI", &ai_flag, 0}
                                    << QStringList{roll(17), roll(16)};
    }
    void panelTogglesFromEitherState()
    {
        QFETCH(ToggleStart, toggle);
        QFETCH(QStringList, expected);
        start(1);
        expandLeftPanel();
        *toggle.flag = toggle.start;
        auto *button = find<QAbstractButton>(toggle.button);
        click(button);
        click(button);
        QCOMPARE(requests(), expected);
    }

    // ---- keypad and window buttons ------------------------------------------

    void keypad_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("digit");
        QTest::addColumn<int>("code");
        QTest::newRow("call 3") << "" << "BT_3" << 103;
        QTest::newRow("call 0") << "" << "BT_0" << 100;
        QTest::newRow("call 8") << "" << "BT_8" << 108;
        QTest::newRow("store 5") << "BT_Set" << "BT_5" << 25;
        QTest::newRow("clear 0") << "BT_Clear" << "BT_0" << 60;
        QTest::newRow("clear 7") << "BT_Clear" << "BT_7" << 67;
    }
    void keypad()
    {
        QFETCH(QString, mode);
        QFETCH(QString, digit);
        QFETCH(int, code);
        start(1);
        if (!mode.isEmpty())
            click(find<QToolButton>(qPrintable(mode)));
        click(find<QPushButton>(qPrintable(digit)));
        QCOMPARE(requests(), QStringList{roll(code)});
    }

    void topButtonDoesNothing()
    {
        start(1);
        auto *top = find<QPushButton>("BT_Top");
        click(top);
        click(top);
        QCOMPARE(requests(), QStringList{});
    }

    void closeButtonEndsTheEventLoop_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<bool>("unplugged");
        QTest::newRow("with camera") << 1 << false;
        QTest::newRow("camera unplugged first") << 1 << true;
        QTest::newRow("without camera") << 0 << false;
    }
    // On the way out the camera is handed back (closed), except one that has
    // gone away: the fake aborts in uvc_close on it, as libusb 1.0.26 does.
    void closeButtonEndsTheEventLoop()
    {
        QFETCH(int, cameras);
        QFETCH(bool, unplugged);
        start(cameras);
        if (unplugged)
            fake_uvc::camera(0).unplugged = true;
        const int handles = fake_uvc::open_handles();
        // The application's own loop, as the program runs it; exec() also
        // clears the quit request again for the modal boxes of later tests.
        QTimer::singleShot(0, this, [this] { click(find<QPushButton>("BT_Close")); });
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        const bool closed = cameras > 0 && !unplugged;
        QCOMPARE(fake_uvc::open_handles(), closed ? handles - 1 : handles);
        bool sawClose = false;
        for (const auto &call : fake_uvc::calls())
            sawClose = sawClose || call.function == "uvc_close";
        QCOMPARE(sawClose, closed);
        if (unplugged)
            fake_uvc::camera(0).unplugged = false;
    }

    // ---- image panel ------------------------------------------------------------

    void imagePanelButtons_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("flip three times") << QStringList{"BT_Flip", "BT_Flip", "BT_Flip"}
                                          << QList<int>{3, 4, 3};
        QTest::newRow("mirror twice") << QStringList{"BT_Mirror", "BT_Mirror"}
                                      << QList<int>{1, 2};
        QTest::newRow("menu twice") << QStringList{"BT_Menu", "BT_Menu"} << QList<int>{10, 11};
        QTest::newRow("home") << QStringList{"BT_HOME"} << QList<int>{9};
        QTest::newRow("ai push") << QStringList{"BT_PUSH", "BT_PUSH"} << QList<int>{17, 17};
        QTest::newRow("flip and mirror apart") << QStringList{"BT_Flip", "BT_Mirror", "BT_Flip"}
                                               << QList<int>{3, 1, 4};
    }
    void imagePanelButtons()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QList<int>, codes);
        start(1);
        expandLeftPanel();
        for (const QString &name : buttons)
            click(find<QPushButton>(qPrintable(name)));
        QStringList expected;
        for (int code : codes)
            expected << roll(code);
        QCOMPARE(requests(), expected);
    }

    void whiteBalanceAutoAndBack()
    {
        start(1);
        expandLeftPanel();
        auto *box = find<QCheckBox>("Cb_WB");
        auto *wb = find<QSlider>("Slider_WB");
        dragSlider(wb, 4000);   // the user's own value, to be replaced
        QVERIFY(wb->value() <= 4000);
        fake_uvc::clear_calls();

        click(box);
        QVERIFY(!wb->isEnabled());
        QCOMPARE(requests(), QStringList{"uvc_set_white_balance_temperature_auto(1)"});
        fake_uvc::clear_calls();

        click(box);
        QVERIFY(wb->isEnabled());
        QCOMPARE(wb->value(), 5000);
        QCOMPARE(find<QLineEdit>("v_wb")->text(), QStringLiteral("5000"));
        QCOMPARE(requests(), (QStringList{"uvc_set_white_balance_temperature_auto(0)",
                                          "uvc_set_white_balance_temperature(5000)"}));
    }

    // A command that comes from another client of the controller (a key,
    // the network) shows in the window as the click would, and the next
    // click goes on from there.
    void commandsOfAnotherClientShow()
    {
        start(1);
        expandLeftPanel();
        auto *controller = window_->findChild<CameraController *>();
        QVERIFY(controller);

        controller->setFlip(true);
        controller->setFocusMode(FocusMode::Manual);
        controller->setAi(true);
        controller->setWhiteBalanceAuto(true);
        QCOMPARE(find<QToolButton>("BT_AF")->text(), QStringLiteral("MF"));
        QCOMPARE(af_flag, 1);
        QCOMPARE(find<QPushButton>("BT_AI")->text(), QStringLiteral("AUTO"));
        QVERIFY(find<QCheckBox>("Cb_WB")->isChecked());
        QVERIFY(!find<QSlider>("Slider_WB")->isEnabled());
        fake_uvc::clear_calls();
        click(find<QPushButton>("BT_Flip"));
        click(find<QToolButton>("BT_AF"));
        click(find<QPushButton>("BT_AI"));
        QCOMPARE(requests(), (QStringList{roll(4), roll(7), roll(17)}));

        controller->setWhiteBalanceAuto(false);
        QVERIFY(!find<QCheckBox>("Cb_WB")->isChecked());
        QVERIFY(find<QSlider>("Slider_WB")->isEnabled());
        controller->setImageControl(ImageControlId::Gamma, 222);
        QCOMPARE(find<QSlider>("Slider_Gamma")->value(), 222);
        QCOMPARE(find<QLineEdit>("v_gamma")->text(), QStringLiteral("222"));
        controller->resetImage();
        for (const ControlValues &values : kCameraA) {
            QCOMPARE(find<QSlider>(values.slider)->value(), int(values.state.def));
            QCOMPARE(find<QLineEdit>(values.field)->text(), QString::number(values.state.def));
        }

        // The menu opened elsewhere steers the window's joystick too.
        controller->setMenu(true);
        fake_uvc::clear_calls();
        emitJoystick(right(), "p2 t2 k0 k4");
        QCOMPARE(requests(), QStringList{});
    }

    void resetRestoresEveryDefault()
    {
        start(1);
        expandLeftPanel();
        for (const ControlValues &values : kCameraA)
            emit find<QSlider>(values.slider)->sliderMoved(int(values.state.max));
        fake_uvc::clear_calls();

        click(find<QPushButton>("BT_Reset"));
        for (const ControlValues &values : kCameraA) {
            QCOMPARE(find<QSlider>(values.slider)->value(), int(values.state.def));
            QCOMPARE(find<QLineEdit>(values.field)->text(), QString::number(values.state.def));
            // The camera now matches what the panel shows.
            QCOMPARE(fake_uvc::camera(0).controls[values.control].cur, values.state.def);
        }
        QVERIFY(!requests().isEmpty());
        QVERIFY(requests().filter(QRegularExpression("^uvc_set_")) == requests());
    }

    void imageSliderSlots_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kCameraA)); ++i)
            QTest::newRow(kCameraA[i].slider) << i;
    }
    void imageSliderSlots()
    {
        QFETCH(int, row);
        const ControlValues &values = kCameraA[row];
        start(1);
        const int position = int(values.state.min) + 1;
        buildImagePanel();
        emit find<QSlider>(values.slider)->sliderMoved(position);
        QCOMPARE(find<QLineEdit>(values.field)->text(), QString::number(position));
        QCOMPARE(requests(),
                 QStringList{QStringLiteral("uvc_set_%1(%2)").arg(values.control).arg(position)});
    }

    void brightnessDragSendsEveryPosition()
    {
        start(1);
        expandLeftPanel();
        auto *slider = find<QSlider>("Slider_Brightness");
        QSignalSpy moved(slider, &QSlider::sliderMoved);
        dragSlider(slider, 10);
        QVERIFY(slider->value() >= 10);
        QVERIFY(moved.size() >= 10);
        QStringList expected;
        for (const QList<QVariant> &args : moved)
            expected << QStringLiteral("uvc_set_brightness(%1)").arg(args.at(0).toInt());
        QCOMPARE(requests(), expected);
        QCOMPARE(find<QLineEdit>("v_brightness")->text(), QString::number(slider->value()));
    }

    void flicker_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("60Hz") << 2 << QStringList{"uvc_set_power_line_frequency(2)"};
        QTest::newRow("OFF") << 0 << QStringList{};
    }
    void flicker()
    {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        start(1);
        buildImagePanel();
        auto *box = find<QComboBox>("ComboBox_Flicker");
        box->setCurrentIndex(index);
        QCOMPARE(requests(), expected);
        fake_uvc::clear_calls();
        box->setCurrentIndex(1);   // back to the form's "50Hz"
        QCOMPARE(requests(), QStringList{"uvc_set_power_line_frequency(1)"});
    }

    // ---- without a camera ---------------------------------------------------

    void withoutCamera_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("warnings");
        QTest::newRow("joystick") << "joystick" << 0;
        QTest::newRow("keypad digit") << "BT_4" << 0;
        QTest::newRow("keypad store") << "store" << 0;
        QTest::newRow("image buttons") << "image buttons" << 0;
        QTest::newRow("white balance box") << "Cb_WB" << 0;
        QTest::newRow("flicker 60Hz") << "flicker 60" << 1;
        QTest::newRow("flicker OFF") << "flicker off" << 0;
        QTest::newRow("focus mode") << "BT_AF" << 1;
        QTest::newRow("zoom value") << "zoom 10" << 1;
        QTest::newRow("zoom change and release") << "zoom release" << 3;
        QTest::newRow("focus release") << "focus release" << 1;
        QTest::newRow("image slider") << "gamma" << 1;
    }
    void withoutCamera()
    {
        QFETCH(QString, action);
        QFETCH(int, warnings);
        start(0);
        expandLeftPanel();
        WarningCatcher catcher;
        auto *wb = find<QSlider>("Slider_WB");
        const bool wbEnabled = wb->isEnabled();

        if (action == "joystick") {
            emitJoystick(right(), "p3 t3 k0 k4 k1 k4");
        } else if (action == "BT_4") {
            click(find<QPushButton>("BT_4"));
        } else if (action == "store") {
            click(find<QToolButton>("BT_Set"));
            click(find<QPushButton>("BT_2"));
        } else if (action == "image buttons") {
            for (const char *name : {"BT_Flip", "BT_Mirror", "BT_Menu", "BT_HOME", "BT_AI",
                                     "BT_PUSH", "BT_Reset"})
                click(find<QPushButton>(name));
        } else if (action == "Cb_WB") {
            click(find<QCheckBox>("Cb_WB"));
        } else if (action == "flicker 60") {
            find<QComboBox>("ComboBox_Flicker")->setCurrentIndex(2);
        } else if (action == "flicker off") {
            find<QComboBox>("ComboBox_Flicker")->setCurrentIndex(0);
        } else if (action == "BT_AF") {
            click(find<QToolButton>("BT_AF"));
        } else if (action == "zoom 10") {
            find<QSlider>("Slider_Zoom")->setValue(10);
        } else if (action == "zoom release") {
            // One box for the change, one for the panel's spring-back to 7,
            // one for the release itself.
            auto *zoom = find<QSlider>("Slider_Zoom");
            zoom->setValue(10);
            emit zoom->sliderReleased();
            QCOMPARE(zoom->value(), 7);
        } else if (action == "focus release") {
            auto *focus = find<QSlider>("Slider_Fucus");
            emit focus->sliderReleased();
        } else if (action == "gamma") {
            emit find<QSlider>("Slider_Gamma")->sliderMoved(13);
            QCOMPARE(find<QLineEdit>("v_gamma")->text(), QStringLiteral("13"));
        }
        QCOMPARE(catcher.count(), warnings);
        QVERIFY(catcher.allNoDevice());
        QCOMPARE(requests(), QStringList{});
        QCOMPARE(wb->isEnabled(), wbEnabled);
    }

    // A camera that stops answering holds the window at most once, for the
    // controller's deadline: the event loop goes on, the gestures after it
    // send nothing and warn nothing, the close button still ends the
    // program without touching the camera, and the camera is commanded
    // again once it answers.
    void silentCameraKeepsTheWindowResponsive_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("camera answers again") << false;
        QTest::newRow("closed while stuck") << true;
    }
    void silentCameraKeepsTheWindowResponsive()
    {
        QFETCH(bool, quit);
        start(1);
        expandLeftPanel();
        auto *controller = window_->findChild<CameraController *>();
        QSignalSpy stuck(controller, &CameraController::notResponding);
        fake_uvc::camera(0).silent = {"uvc_set_brightness"};
        WarningCatcher catcher;

        // The longest time the event loop went without running a timer.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(10);

        auto *brightness = find<QSlider>("Slider_Brightness");
        QTimer::singleShot(0, [&] { emit brightness->sliderMoved(5); });
        QTRY_COMPARE_WITH_TIMEOUT(stuck.count(), 1, 3000);
        QTimer::singleShot(0, [&] {
            emit find<QSlider>("Slider_Gamma")->sliderMoved(130);
            click(find<QPushButton>("BT_Flip"));
            find<QSlider>("Slider_Zoom")->setValue(9);
            emitJoystick(right(), "t2 k1 k4");
            click(find<QPushButton>("BT_3"));
        });
        QTest::qWait(100);
        ticker.stop();
        qDebug("longest pause of the event loop: %lld ms", longestGap);
        QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));
        QCOMPARE(catcher.count(), 0);
        QCOMPARE(requests(), QStringList{"uvc_set_brightness(5)"});
        QCOMPARE(find<QLineEdit>("v_gamma")->text(), QStringLiteral("130"));

        if (quit) {
            QTimer::singleShot(0, this, [this] { click(find<QPushButton>("BT_Close")); });
            QTimer watchdog;
            connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            watchdog.start(5000);
            QCOMPARE(QApplication::exec(), 0);
            QCOMPARE(callsNamed("uvc_close"), 0);
            QCOMPARE(fake_uvc::blocked_requests(), 1);
            window_.reset();
            fake_uvc::answer_silent();
            QTRY_COMPARE(fake_uvc::blocked_requests(), 0);
            return;
        }
        fake_uvc::answer_silent();
        QTRY_VERIFY(controller->isAnswering());
        fake_uvc::clear_calls();
        click(find<QPushButton>("BT_Flip"));
        QCOMPARE(requests(), QStringList{roll(3)});
    }

    void failedOpenKeepsPanelAndSilencesCamera()
    {
        start(2);
        const int handles = fake_uvc::open_handles();
        fake_uvc::camera(1).open_status = -1;   // UVC_ERROR_IO
        find<QComboBox>("Box_Camera_USB")->setCurrentIndex(1);
        QCOMPARE(fake_uvc::open_handles(), handles - 1);   // the first one closed, none opened
        buildImagePanel();
        QCOMPARE(find<QSlider>("Slider_Saturation")->value(), 128);   // first camera's
        fake_uvc::clear_calls();
        WarningCatcher catcher;
        emitJoystick(right(), "t2 k1");
        find<QSlider>("Slider_Zoom")->setValue(9);
        QCOMPARE(catcher.count(), 1);
        QCOMPARE(requests(), QStringList{});
    }

    // ---- dragging and docking -------------------------------------------------

    void dragMovesTheWindow()
    {
        start(1);
        auto *background = find<QWidget>("Win_Right");
        const QPoint grab(215, 150);   // no control there
        const QPoint before = window_->pos();
        press(background, grab, Qt::RightButton);
        moveTo(background, grab + QPoint(-30, 20));
        release(background, grab + QPoint(-30, 20), Qt::RightButton);
        QCOMPARE(window_->pos(), before);

        press(background, grab);
        moveTo(background, grab + QPoint(-30, 20));
        QCOMPARE(window_->pos(), before + QPoint(-30, 20));
        release(background, grab);
        QCOMPARE(window_->pos(), before + QPoint(-30, 20));
    }

    void docking_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("beyondEdge");   // right edge minus desktop width at release
        QTest::addColumn<bool>("docks");
        QTest::newRow("flush, collapsed") << false << 0 << true;
        QTest::newRow("flush, expanded") << true << 0 << true;
        QTest::newRow("partly beyond, collapsed") << false << 37 << true;
        QTest::newRow("partly beyond, expanded") << true << 37 << true;
        QTest::newRow("one short") << false << -1 << false;
    }
    void docking()
    {
        QFETCH(bool, expanded);
        QFETCH(int, beyondEdge);
        QFETCH(bool, docks);
        start(1);
        if (expanded)
            expandLeftPanel();
        const int desktop = QGuiApplication::primaryScreen()->geometry().width();
        const int w = window_->width();
        const int r = right()->width();
        const int y = window_->y();
        window_->move(desktop - w + beyondEdge, y);
        auto *background = find<QWidget>("Win_Right");
        // Middle-button press and release: no drag, but docking is
        // re-evaluated.
        press(background, QPoint(215, 150), Qt::MiddleButton);
        release(background, QPoint(215, 150), Qt::MiddleButton);

        const QPoint released = window_->pos();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window_.get(), &leave);
        auto *strip = find<QWidget>(expanded ? "Label_Hide_L" : "Label_Hide_R");
        if (!docks) {
            QCOMPARE(window_->pos(), released);
            QVERIFY(strip->isHidden());
            return;
        }
        const int slidOut = expanded ? desktop - 10 : desktop - w + r - 10;
        QCOMPARE(window_->pos(), QPoint(slidOut, y));
        QVERIFY(strip->isVisible());

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(window_.get(), &enter);
        QCOMPARE(window_->pos(), QPoint(desktop - w, y));
        QVERIFY(strip->isHidden());

        // In view, entering again changes nothing (Qt sends an enter when a
        // popup over the window closes).
        QApplication::sendEvent(window_.get(), &enter);
        QCOMPARE(window_->pos(), QPoint(desktop - w, y));

        // Undocked by a drag away from the edge: leave and enter do nothing.
        press(background, QPoint(215, 150));
        moveTo(background, QPoint(115, 150));
        release(background, QPoint(215, 150));   // the pointer stays on its grab
        const QPoint free = window_->pos();
        QCOMPARE(free, QPoint(desktop - w - 100, y));
        QApplication::sendEvent(window_.get(), &leave);
        QApplication::sendEvent(window_.get(), &enter);
        QCOMPARE(window_->pos(), free);
    }

    // ---- the left panel -------------------------------------------------------

    void toolShowAnimatesTheRealPanel()
    {
        start(1);
        // Made before the recording: its form's making is no step of the
        // animation.
        buildImagePanel();
        auto *panel = find<QWidget>("Win_Left");
        auto *frame = find<QWidget>("frame");
        QList<QRect> seen;
        struct Recorder : QObject {
            QList<QRect> *seen;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Resize || e->type() == QEvent::Move)
                    seen->append(static_cast<QWidget *>(o)->geometry());
                return false;
            }
        } recorder;
        recorder.seen = &seen;
        panel->installEventFilter(&recorder);

        click(find<QToolButton>("toolButton"));
        QList<int> widths;
        for (const QRect &rect : seen)
            if (widths.isEmpty() || widths.last() != rect.width())
                widths << rect.width();
        QList<int> expected;
        for (int k = 20; k <= 260; k += 20)
            expected << k;
        expected << 268;
        QCOMPARE(widths, expected);
        QCOMPARE(panel->geometry(), QRect(0, 0, 268, window_->height()));
        QCOMPARE(frame->geometry(), panel->geometry());

        seen.clear();
        click(find<QToolButton>("toolButton"));
        QCOMPARE(panel->geometry(), QRect(268, 0, 0, window_->height()));
        QCOMPARE(frame->geometry(), panel->geometry());
        QVERIFY(seen.size() >= 14);
        QCOMPARE(seen.first().width(), 248);
    }

    // The image panel's form is not made at start-up. Its first opening
    // makes it, once, at the scale of the last DPI pass, connected, and
    // showing what arrived before: the load, a value written since, the
    // toggles as reported last, and automatic white balance holding its
    // slider. Tab goes round its controls where the form puts them. Rows: the screen's own DPI (72, and 144 in a CTest
    // entry of its own), and a DPI change before the first opening.
    void imagePanelMadeOnFirstOpen_data()
    {
        QTest::addColumn<double>("dpiBeforeOpening");   // 0: no change
        QTest::newRow("screen's DPI") << 0.0;
        QTest::newRow("changed to 144") << 144.0;
        QTest::newRow("changed to 72") << 72.0;
    }
    void imagePanelMadeOnFirstOpen()
    {
        QFETCH(double, dpiBeforeOpening);
        start(1);
        auto *panel = find<WinLeft>("Win_Left");
        QVERIFY(!panel->isBuilt());
        QVERIFY(panel->findChildren<QWidget *>().isEmpty());
        QSignalSpy built(panel, &WinLeft::formBuilt);

        controller()->setImageControl(ImageControlId::Gamma, 222);
        controller()->setFlip(true);
        controller()->setMirror(true);
        controller()->setMirror(false);
        controller()->setAi(true);
        controller()->setAi(false);   // the button names the mode it last had
        controller()->setWhiteBalanceAuto(true);
        double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        if (dpiBeforeOpening > 0) {
            dpi = dpiBeforeOpening;
            QVERIFY(QMetaObject::invokeMethod(window_.get(), "onLogicalDotsPerInchChanged",
                                              Q_ARG(double, dpi)));
        }
        QVERIFY(!panel->isBuilt());
        fake_uvc::clear_calls();

        expandLeftPanel();
        QCOMPARE(built.count(), 1);
        const double scale = dpi / 72.0;
        QCOMPARE(panel->geometry(), QRect(0, 0, int(268 * scale), window_->height()));
        WinLeft form;
        form.ensureBuilt();
        const QList<QWidget *> designed = form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(!designed.isEmpty());
        for (const QWidget *widget : designed) {
            const auto *shown = childNamed<QWidget>(panel, qPrintable(widget->objectName()));
            QCOMPARE(shown->geometry(), scaledRect(widget->geometry(), scale));
            QVERIFY2(shown->isVisible(), qPrintable(widget->objectName()));
        }

        for (const ControlValues &values : kCameraA) {
            const bool gamma = QByteArray(values.control) == "gamma";
            const int value = gamma ? 222 : int(values.state.cur);
            auto *slider = find<QSlider>(values.slider);
            QCOMPARE(slider->minimum(), int(values.state.min));
            QCOMPARE(slider->maximum(), int(values.state.max));
            QCOMPARE(slider->value(), value);
            QCOMPARE(slider->isEnabled(), QByteArray(values.slider) != "Slider_WB");
            QCOMPARE(find<QLineEdit>(values.field)->text(), QString::number(value));
        }
        QVERIFY(find<QPushButton>("BT_Flip")->isChecked());
        QVERIFY(!find<QPushButton>("BT_Mirror")->isChecked());
        QVERIFY(!find<QPushButton>("BT_Menu")->isChecked());
        QVERIFY(!find<QPushButton>("BT_AI")->isChecked());
        QCOMPARE(find<QPushButton>("BT_AI")->text(), QStringLiteral("Manual"));
        QVERIFY(find<QCheckBox>("Cb_WB")->isChecked());
        QCOMPARE(find<QComboBox>("ComboBox_Flicker")->currentText(), QStringLiteral("50Hz"));
        QCOMPARE(requests(), QStringList{});

        // Connected: the slider, the selector and the buttons command the camera.
        emit find<QSlider>("Slider_Gamma")->sliderMoved(130);
        QCOMPARE(find<QLineEdit>("v_gamma")->text(), QStringLiteral("130"));
        find<QComboBox>("ComboBox_Flicker")->setCurrentIndex(2);
        click(find<QPushButton>("BT_Mirror"));
        // Below the offscreen screen's 600 pixels at 144 DPI: clicked from code.
        find<QCheckBox>("Cb_WB")->click();
        QCOMPARE(requests(), (QStringList{"uvc_set_gamma(130)", "uvc_set_power_line_frequency(2)", roll(1),
                                          "uvc_set_white_balance_temperature_auto(0)",
                                          "uvc_set_white_balance_temperature(5000)"}));
        QVERIFY(find<QPushButton>("BT_Mirror")->isChecked());
        QVERIFY(find<QSlider>("Slider_WB")->isEnabled());

        // Tab goes round the image panel's controls as the form orders
        // them and the right panel's: the focus chain is a ring, wherever
        // it starts.
        const auto tabStops = [](QWidget *first, const QWidget *end, const QWidget *within) {
            QStringList names;
            for (QWidget *w = first; w != end; w = w->nextInFocusChain()) {
                if ((w->focusPolicy() & Qt::TabFocus) && within->isAncestorOf(w))
                    names << w->objectName();
            }
            return names;
        };
        QStringList expected = tabStops(form.nextInFocusChain(), &form, &form);
        QVERIFY(!expected.isEmpty());
        QStringList stops;
        for (QWidget *w = window_->nextInFocusChain(); w != window_.get(); w = w->nextInFocusChain()) {
            if (!(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (right()->isAncestorOf(w))
                expected << w->objectName();
            if (right()->isAncestorOf(w) || panel->isAncestorOf(w))
                stops << w->objectName();
        }
        const auto first = stops.indexOf(expected.first());
        QVERIFY(first >= 0);
        QCOMPARE(stops.mid(first) + stops.mid(0, first), expected);

        // Made once: shut and opened again, it is the same form.
        QSlider *gamma = find<QSlider>("Slider_Gamma");
        expandLeftPanel();
        QCOMPARE(panel->width(), 0);
        expandLeftPanel();
        QCOMPARE(built.count(), 1);
        QCOMPARE(find<QSlider>("Slider_Gamma"), gamma);
        QCOMPARE(gamma->value(), 130);
    }

    // ---- DPI ------------------------------------------------------------------

    // Run once at the suite's 72 DPI and once more at 96 (a second CTest
    // entry): the start-up scaling for the screen the window was built on.
    void scalesForStartScreenDpi()
    {
        struct Expected { QSize window; QRect right; int left; };
        const std::map<int, Expected> table = {
            {72, {{491, 417}, {267, 0, 224, 417}, 268}},
            {96, {{654, 556}, {356, 0, 298, 556}, 357}},
        };
        const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
        const auto row = table.find(dpi);
        QVERIFY2(row != table.end(), qPrintable(QString("no figures for %1 DPI").arg(dpi)));
        start(1);
        QCOMPARE(window_->size(), row->second.window);
        QCOMPARE(right()->geometry(), row->second.right);
        QCOMPARE(find<RockerHandle>("widget")->scale(), dpi / 72.0);
        expandLeftPanel();
        QCOMPARE(find<QWidget>("Win_Left")->width(), row->second.left);
        QCOMPARE(find<QWidget>("frame")->width(), row->second.left);
    }

    void dpiChangesScaleFromTheDesign_data()
    {
        QTest::addColumn<QList<double>>("changes");
        QTest::addColumn<bool>("expandedFirst");
        QTest::newRow("72-144-72-144, collapsed") << QList<double>{72, 144, 72, 144} << false;
        QTest::newRow("72-144-72-144, expanded") << QList<double>{72, 144, 72, 144} << true;
        QTest::newRow("144 then 96") << QList<double>{144, 96} << false;
        QTest::newRow("96 then 72, expanded") << QList<double>{96, 72} << true;
        // The window's size does not change, so its layout has no reason of
        // its own to place the central widget again.
        QTest::newRow("72 announced again") << QList<double>{72} << false;
        QTest::newRow("a change too small to resize") << QList<double>{72.1} << true;
    }
    void dpiChangesScaleFromTheDesign()
    {
        QFETCH(QList<double>, changes);
        QFETCH(bool, expandedFirst);
        if (QGuiApplication::primaryScreen()->logicalDotsPerInch() != 72)
            QSKIP("the design geometry is read off a window built at 72 DPI");
        start(1);
        buildImagePanel();
        auto *leftPanel = find<QWidget>("Win_Left");
        auto *frame = find<QWidget>("frame");
        // Built at 72 DPI, every widget shows its design rectangle, but the
        // collapsed left panel and its frame.
        std::vector<std::pair<QWidget *, QRect>> design;
        for (QWidget *widget : window_->findChildren<QWidget *>())
            if (widget != leftPanel && widget != frame && !widget->isWindow())
                design.emplace_back(widget, widget->geometry());
        const QSize designSize = window_->size();
        if (expandedFirst)
            expandLeftPanel();

        for (double dpi : changes)
            QVERIFY(QMetaObject::invokeMethod(window_.get(), "onLogicalDotsPerInchChanged",
                                              Q_ARG(double, dpi)));
        const double scale = changes.last() / 72.0;
        QCOMPARE(window_->size(), scaledSize(designSize, scale));
        for (const auto &[widget, rect] : design)
            QVERIFY2(widget->geometry() == scaledRect(rect, scale),
                     qPrintable(widget->objectName()));
        QCOMPARE(find<RockerHandle>("widget")->scale(), scale);

        const int full = int(268 * scale);
        const int height = window_->height();
        if (expandedFirst) {
            QCOMPARE(leftPanel->geometry(), QRect(0, 0, full, height));
            QCOMPARE(frame->geometry(), QRect(0, 0, full, height));
        } else {
            QCOMPARE(leftPanel->width(), 0);
            QCOMPARE(frame->width(), 0);
            expandLeftPanel();   // opens to the panel's width at the new scale
            QCOMPARE(leftPanel->geometry(), QRect(0, 0, full, height));
            QCOMPARE(frame->geometry(), QRect(0, 0, full, height));
        }
    }
};

// QTEST_MAIN would force 96 DPI onto every screen (Qt::AA_Use96Dpi); the DPI
// tests need the screen's own.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainwindow.moc"
