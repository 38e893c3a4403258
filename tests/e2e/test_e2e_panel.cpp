// SPDX-License-Identifier: MIT
// The real program in front of emulated cameras over the real libuvc and
// libusb: start-up, every gesture of both panels, and what each one puts on
// the wire and into the camera. Runs under umockdev-wrapper.

#include "panelrig.h"

#include "winleft.h"
#include "winright.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace emucam;
using namespace rig;

namespace {

// The eight image controls as the panel shows them.
struct ImageControl {
    Control control;
    const char *slider;
    const char *field;
    std::uint8_t selector;
};

const ImageControl kImageControls[] = {
    {Control::Brightness, "Slider_Brightness", "v_brightness", 0x02},
    {Control::Contrast, "Slider_Contrast", "v_contrast", 0x03},
    {Control::Hue, "Slider_Hue", "v_hue", 0x06},
    {Control::Saturation, "Slider_Saturation", "v_saturation", 0x07},
    {Control::Sharpness, "Slider_Sharpness", "v_sharpness", 0x08},
    {Control::Gamma, "Slider_Gamma", "v_gamma", 0x09},
    {Control::BacklightCompensation, "Slider_BLC", "v_blc", 0x01},
    {Control::WhiteBalanceTemperature, "Slider_WB", "v_wb", 0x0A},
};

// Current values away from the defaults, so that a load that shows the
// default, or a reset that leaves a control alone, is seen.
const std::pair<Control, int> kMovedValues[] = {
    {Control::Brightness, -20}, {Control::Contrast, 70}, {Control::Hue, 1500},
    {Control::Saturation, 90},  {Control::Sharpness, 6}, {Control::Gamma, 250},
    {Control::BacklightCompensation, 2}, {Control::WhiteBalanceTemperature, 6000},
};

Field field(Control control) { return defaultFields(control).front(); }

// One pointer position on the joystick and what the camera is told.
struct JoystickCase {
    QPoint pointer;            // on the 100 x 100 joystick, centre (50, 50)
    QStringList held;          // requests while the knob is held there
    Motion pan, tilt;          // the camera's motion meanwhile
    int stopsOnRelease;
};

// A click on a button and the Roll code it sends, with the camera flag
// that the command leaves set or cleared.
struct RollStep {
    const char *button;
    int code;
    bool CameraState::*flag;
    bool value;
};

} // namespace

Q_DECLARE_METATYPE(JoystickCase)
Q_DECLARE_METATYPE(std::vector<RollStep>)

class TestE2EPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestE2EPanel(EmulatedBus &bus) : rig_(bus) {}

private slots:
    void init()
    {
        // The panels' program-wide button states, as at program start.
        ai_flag = 1;
        af_flag = 0;
    }
    void cleanup() { rig_.finish(); }

    void startUpBehindAWebcam();
    void joystickDirections_data();
    void joystickDirections();
    void zoomAndFocusSpringBack_data();
    void zoomAndFocusSpringBack();
    void rollCommands_data();
    void rollCommands();
    void presetsStoredAndRecalled();
    void imageSlidersStayInTheCamerasRanges_data();
    void imageSlidersStayInTheCamerasRanges();
    void resetWritesEveryDefault();
    void flicker();
    void autoWhiteBalance();
    void cameraSwitchHandsTheFirstBack();
    void closeButtonQuitsAndHandsTheCameraBack_data();
    void closeButtonQuitsAndHandsTheCameraBack();
    void camerasComeAndGo();

private:
    int startWithCamera(const CameraConfig &config = CameraConfig())
    {
        const int cam = rig_.addCamera(config);
        rig_.start();
        return cam;
    }

    PanelRig rig_;
};

void TestE2EPanel::startUpBehindAWebcam()
{
    const int webcam = rig_.addWebcam();
    CameraConfig a, b;
    a.product = std::string("PTZ Cam A");
    a.vendorId = 0x2bd9;
    b.product = std::string("PTZ Cam B");
    const int camA = rig_.addCamera(a), camB = rig_.addCamera(b);
    for (const auto &[control, value] : kMovedValues)
        rig_.bus.setCurrent(camA, control, {value});
    rig_.bus.clearLogs();

    QElapsedTimer clock;
    clock.start();
    rig_.window = std::make_unique<MainWindow>();
    rig_.window->show();
    QTest::qWait(300);
    QVERIFY2(rig_.bus.requests().empty(), "a camera was touched before the start-up delay");
    QTRY_VERIFY_WITH_TIMEOUT(rig_.bus.state(camA).interfaceClaimed
                                 && rig_.setups(camA).size() == 2 * (12 + 36) + 7, 5000);
    QVERIFY(clock.elapsed() >= 450);

    // Enumeration reads every device's strings; each open reads those of the
    // devices up to the chosen camera and, in uvc_open, the camera's once
    // more; a close is preceded by the presence check.
    const QStringList strings = stringReads();
    const QStringList open = strings + strings + loadReads();
    QCOMPARE(rig_.setups(webcam), stringReads(false) + stringReads(false) + stringReads(false));
    QCOMPARE(rig_.setups(camA), strings + open + QStringList{kProbeSetup} + open);
    QCOMPARE(rig_.setups(camB), strings);
    QCOMPARE(rig_.wire(camA).filter("stall"), QStringList{});

    auto *selector = rig_.find<QComboBox>("Box_Camera_USB");
    QCOMPARE(selector->count(), 2);
    QCOMPARE(selector->itemText(0), QStringLiteral("PTZ Cam A"));
    QCOMPARE(selector->itemText(1), QStringLiteral("PTZ Cam B"));
    const CameraState state = rig_.bus.state(camA);
    QVERIFY(!state.kernelDriverAttached);
    QVERIFY(!rig_.bus.state(camB).interfaceClaimed);

    // The sliders carry the camera's own ranges and current values.
    buildImagePanel(rig_.window.get());
    for (const ImageControl &c : kImageControls) {
        auto *slider = rig_.find<QSlider>(c.slider);
        const int current = rig_.bus.current(camA, c.control).front();
        QCOMPARE(slider->minimum(), field(c.control).min);
        QCOMPARE(slider->maximum(), field(c.control).max);
        QCOMPARE(slider->value(), current);
        QCOMPARE(rig_.find<QLineEdit>(c.field)->text(), QString::number(current));
    }
}

void TestE2EPanel::joystickDirections_data()
{
    QTest::addColumn<JoystickCase>("c");
    // Each press starts from speed levels 0: the first tick sends the
    // direction, the speed ticks then send the pan and the tilt level.
    // Levels are 5 units of offset each; pan goes out at 3, tilt at 2 per
    // level.
    const Motion still{0, 0};
    QTest::newRow("up-left") << JoystickCase{
        {25, 25}, {panTilt(-1, 0, 1, 0), panTilt(-1, 15, 1, 0), panTilt(-1, 15, 1, 10)},
        {-1, 15}, {1, 10}, 4};
    QTest::newRow("up") << JoystickCase{
        {50, 15}, {panTilt(0, 0, 1, 0), panTilt(0, 0, 1, 14)}, still, {1, 14}, 4};
    QTest::newRow("up-right") << JoystickCase{
        {75, 25}, {panTilt(1, 0, 1, 0), panTilt(1, 15, 1, 0), panTilt(1, 15, 1, 10)},
        {1, 15}, {1, 10}, 4};
    QTest::newRow("left") << JoystickCase{
        {15, 50}, {panTilt(-1, 0, 0, 0), panTilt(-1, 21, 0, 0)}, {-1, 21}, still, 4};
    QTest::newRow("centre") << JoystickCase{{50, 50}, {stop(), stop(), stop(), stop()},
                                            still, still, 0};
    // Beyond the travel circle the knob stops on it, 42 units out: level 8.
    QTest::newRow("right, full travel") << JoystickCase{
        {99, 50}, {panTilt(1, 0, 0, 0), panTilt(1, 24, 0, 0)}, {1, 24}, still, 4};
    QTest::newRow("down-left") << JoystickCase{
        {25, 75}, {panTilt(-1, 0, -1, 0), panTilt(-1, 15, -1, 0), panTilt(-1, 15, -1, 10)},
        {-1, 15}, {-1, 10}, 4};
    QTest::newRow("down, full travel") << JoystickCase{
        {50, 99}, {panTilt(0, 0, -1, 0), panTilt(0, 0, -1, 16)}, still, {-1, 16}, 4};
    QTest::newRow("down-right") << JoystickCase{
        {75, 75}, {panTilt(1, 0, -1, 0), panTilt(1, 15, -1, 0), panTilt(1, 15, -1, 10)},
        {1, 15}, {-1, 10}, 4};
}

void TestE2EPanel::joystickDirections()
{
    QFETCH(JoystickCase, c);
    const int cam = startWithCamera();
    auto *joystick = rig_.find<QWidget>("widget");

    press(joystick, c.pointer);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.wire(cam).size(), c.held.size(), 2000);
    // Held still: the ticks repeat every 100 ms and nothing more is sent.
    QTest::qWait(250);
    QCOMPARE(rig_.wire(cam), c.held);
    const CameraState moving = rig_.bus.state(cam);
    QCOMPARE(moving.pan, c.pan);
    QCOMPARE(moving.tilt, c.tilt);
    rig_.bus.clearLogs();

    release(joystick, c.pointer);
    QStringList stops;
    for (int i = 0; i < c.stopsOnRelease; ++i)
        stops << stop();
    QCOMPARE(rig_.wire(cam), stops);
    const CameraState after = rig_.bus.state(cam);
    QCOMPARE(after.pan, (Motion{0, 0}));
    QCOMPARE(after.tilt, (Motion{0, 0}));
}

void TestE2EPanel::zoomAndFocusSpringBack_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QString>("stopRequest");
    QTest::newRow("zoom tele") << "Slider_Zoom" << 10
                               << QStringList{zoom(1, 1), zoom(1, 2), zoom(1, 3)} << zoom(0, 5);
    QTest::newRow("zoom wide") << "Slider_Zoom" << 5 << QStringList{zoom(-1, 1), zoom(-1, 2)}
                               << zoom(0, 5);
    QTest::newRow("focus near") << "Slider_Fucus" << 4
                                << QStringList{focus(1, 1), focus(1, 2), focus(1, 3)}
                                << focus(0, 0);
    QTest::newRow("focus far") << "Slider_Fucus" << 9 << QStringList{focus(-1, 1), focus(-1, 2)}
                               << focus(0, 0);
}

void TestE2EPanel::zoomAndFocusSpringBack()
{
    QFETCH(QString, slider);
    QFETCH(int, target);
    QFETCH(QStringList, dragged);
    QFETCH(QString, stopRequest);
    const int cam = startWithCamera();
    auto *widget = rig_.find<QSlider>(qPrintable(slider));
    const bool isZoom = slider == "Slider_Zoom";
    const auto motion = [&] {
        const CameraState s = rig_.bus.state(cam);
        return isZoom ? s.zoom : s.focus;
    };

    const QPoint at = grabAndDrag(widget, target);
    QCOMPARE(widget->value(), target);
    QCOMPARE(rig_.wire(cam), dragged);
    const int distance = std::abs(target - 7);
    // Zoom +1 is tele, focus +1 is near: left of the centre is wide / near.
    const int direction = isZoom ? (target > 7 ? 1 : -1) : (target < 7 ? 1 : -1);
    QCOMPARE(motion(), (Motion{direction, distance}));

    rig_.bus.clearLogs();
    release(widget, at);
    QCOMPARE(widget->value(), 7);
    // The spring-back to the centre sends nothing; the release stops.
    QCOMPARE(rig_.wire(cam), QStringList{stopRequest});
    QCOMPARE(motion(), (Motion{0, 0}));
}

void TestE2EPanel::rollCommands_data()
{
    QTest::addColumn<std::vector<RollStep>>("steps");
    QTest::newRow("flip") << std::vector<RollStep>{{"BT_Flip", 3, &CameraState::flip, true},
                                                   {"BT_Flip", 4, &CameraState::flip, false},
                                                   {"BT_Flip", 3, &CameraState::flip, true}};
    QTest::newRow("mirror") << std::vector<RollStep>{
        {"BT_Mirror", 1, &CameraState::mirror, true}, {"BT_Mirror", 2, &CameraState::mirror, false}};
    QTest::newRow("menu") << std::vector<RollStep>{{"BT_Menu", 10, &CameraState::menu, true},
                                                   {"BT_Menu", 11, &CameraState::menu, false}};
    QTest::newRow("ai on, off") << std::vector<RollStep>{{"BT_AI", 16, &CameraState::ai, true},
                                                         {"BT_AI", 17, &CameraState::ai, false}};
    QTest::newRow("ai push") << std::vector<RollStep>{{"BT_AI", 16, &CameraState::ai, true},
                                                      {"BT_PUSH", 17, &CameraState::ai, false},
                                                      {"BT_PUSH", 17, &CameraState::ai, false}};
    // The focus-mode button starts in auto: the first click asks for manual.
    QTest::newRow("focus manual, auto") << std::vector<RollStep>{
        {"BT_AF", 8, &CameraState::focusAuto, false}, {"BT_AF", 7, &CameraState::focusAuto, true}};
}

void TestE2EPanel::rollCommands()
{
    QFETCH(std::vector<RollStep>, steps);
    const int cam = startWithCamera();
    rig_.openImagePanel();
    for (const RollStep &step : steps) {
        rig_.bus.clearLogs();
        click(rig_.find<QAbstractButton>(step.button));
        QCOMPARE(rig_.wire(cam), QStringList{roll(step.code)});
        QCOMPARE(rig_.bus.state(cam).*step.flag, step.value);
    }
}

void TestE2EPanel::presetsStoredAndRecalled()
{
    const int cam = startWithCamera();
    rig_.openImagePanel();
    const Position there{36000, -18000, 4000, 0};
    const auto moveCamera = [&](const Position &p) {
        rig_.bus.setCurrent(cam, Control::PanTiltAbsolute, {p.pan, p.tilt});
        rig_.bus.setCurrent(cam, Control::ZoomAbsolute, {p.zoom});
    };
    const auto keypad = [&](const char *mode, const char *digit) {
        if (mode)
            click(rig_.find<QToolButton>(mode));
        click(rig_.find<QPushButton>(digit));
    };

    moveCamera(there);
    keypad("BT_Set", "BT_5");
    QCOMPARE(rig_.bus.state(cam).presets.at(5), there);
    // The store mode is one-shot: the next digit recalls.
    click(rig_.find<QPushButton>("BT_HOME"));
    QCOMPARE(rig_.wire(cam), (QStringList{roll(25), roll(9)}));
    QCOMPARE(rig_.bus.state(cam).position, (Position{0, 0, 4000, 0}));
    moveCamera({0, 0, 0, 0});
    rig_.bus.clearLogs();
    keypad(nullptr, "BT_5");
    QCOMPARE(rig_.wire(cam), QStringList{roll(105)});
    QCOMPARE(rig_.bus.state(cam).position, there);
    QCOMPARE(rig_.bus.state(cam).lastRecalled, 5);

    rig_.bus.clearLogs();
    keypad("BT_Set", "BT_0");
    keypad("BT_Clear", "BT_5");
    keypad(nullptr, "BT_8");
    QCOMPARE(rig_.wire(cam), (QStringList{roll(20), roll(65), roll(108)}));
    const CameraState s = rig_.bus.state(cam);
    QVERIFY(!s.presets.count(5));
    QCOMPARE(s.presets.at(0), there);
    QVERIFY(rig_.bus.waitForText(cam, "preset 8 recalled (empty)", std::chrono::milliseconds(0)));
    QCOMPARE(s.position, there);
}

void TestE2EPanel::imageSlidersStayInTheCamerasRanges_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kImageControls)); ++i)
        QTest::newRow(kImageControls[i].slider) << i;
}

void TestE2EPanel::imageSlidersStayInTheCamerasRanges()
{
    QFETCH(int, row);
    const ImageControl &c = kImageControls[row];
    const int cam = startWithCamera();
    rig_.openImagePanel();
    auto *slider = rig_.find<QSlider>(c.slider);
    auto *text = rig_.find<QLineEdit>(c.field);
    const Field range = field(c.control);
    const int size = range.size;

    for (int end : {range.max, range.min}) {
        rig_.bus.clearLogs();
        QSignalSpy moved(slider, &QSlider::sliderMoved);
        dragSlider(slider, end);
        QCOMPARE(slider->value(), end);
        QCOMPARE(text->text(), QString::number(end));
        // One write per position the handle passed, each taken by the
        // camera: the slider never leaves the camera's range.
        QStringList expected;
        for (const QList<QVariant> &args : moved)
            expected << unitSet(c.selector, args.at(0).toInt(), size);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(rig_.wire(cam), expected);
        QCOMPARE(rig_.bus.current(cam, c.control), std::vector<std::int32_t>{end});
    }
}

void TestE2EPanel::resetWritesEveryDefault()
{
    CameraConfig config;
    const int cam = rig_.addCamera(config);
    for (const auto &[control, value] : kMovedValues)
        rig_.bus.setCurrent(cam, control, {value});
    rig_.start();
    rig_.openImagePanel();

    click(rig_.find<QPushButton>("BT_Reset"));
    // Brightness, saturation and sharpness first, then the other five.
    const Control order[] = {Control::Brightness, Control::Saturation, Control::Sharpness,
                             Control::Contrast, Control::Hue, Control::Gamma,
                             Control::BacklightCompensation, Control::WhiteBalanceTemperature};
    QStringList expected;
    for (Control control : order)
        for (const ImageControl &c : kImageControls)
            if (c.control == control)
                expected << unitSet(c.selector, field(control).def);
    QCOMPARE(rig_.wire(cam), expected);
    for (const ImageControl &c : kImageControls) {
        const int def = field(c.control).def;
        QCOMPARE(rig_.bus.current(cam, c.control), std::vector<std::int32_t>{def});
        QCOMPARE(rig_.find<QSlider>(c.slider)->value(), def);
        QCOMPARE(rig_.find<QLineEdit>(c.field)->text(), QString::number(def));
    }
}

void TestE2EPanel::flicker()
{
    const int cam = startWithCamera();
    rig_.openImagePanel();
    auto *box = rig_.find<QComboBox>("ComboBox_Flicker");
    WarningCatcher catcher;
    QCOMPARE(box->currentText(), QStringLiteral("50Hz"));
    const auto frequency = [&] { return rig_.bus.current(cam, Control::PowerLineFrequency).front(); };

    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("60Hz"));
    QCOMPARE(rig_.wire(cam), QStringList{unitSet(0x05, 2, 1)});
    QCOMPARE(frequency(), 2);

    rig_.bus.clearLogs();
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(rig_.wire(cam), QStringList{unitSet(0x05, 1, 1)});
    QCOMPARE(frequency(), 1);

    // "OFF" sends nothing and shows nothing.
    rig_.bus.clearLogs();
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), QStringLiteral("OFF"));
    QCOMPARE(rig_.wire(cam), QStringList{});
    QCOMPARE(frequency(), 1);
    QCOMPARE(catcher.boxes(), QStringList{});
}

void TestE2EPanel::autoWhiteBalance()
{
    CameraConfig config;
    const int cam = rig_.addCamera(config);
    rig_.bus.setCurrent(cam, Control::WhiteBalanceTemperatureAuto, {0});
    rig_.start();
    rig_.openImagePanel();
    auto *box = rig_.find<QCheckBox>("Cb_WB");
    auto *wb = rig_.find<QSlider>("Slider_WB");
    dragSlider(wb, 5500);   // the user's own value, to be replaced
    QVERIFY(wb->value() >= 5500);
    rig_.bus.clearLogs();

    click(box);
    QCOMPARE(rig_.wire(cam), QStringList{unitSet(0x0B, 1, 1)});
    QCOMPARE(rig_.bus.current(cam, Control::WhiteBalanceTemperatureAuto).front(), 1);
    QVERIFY(!wb->isEnabled());

    rig_.bus.clearLogs();
    click(box);
    const int def = field(Control::WhiteBalanceTemperature).def;
    QCOMPARE(rig_.wire(cam), (QStringList{unitSet(0x0B, 0, 1), unitSet(0x0A, def)}));
    QCOMPARE(rig_.bus.current(cam, Control::WhiteBalanceTemperatureAuto).front(), 0);
    QCOMPARE(rig_.bus.current(cam, Control::WhiteBalanceTemperature).front(), def);
    QVERIFY(wb->isEnabled());
    QCOMPARE(wb->value(), def);
    QCOMPARE(rig_.find<QLineEdit>("v_wb")->text(), QString::number(def));
}

void TestE2EPanel::cameraSwitchHandsTheFirstBack()
{
    const int webcam = rig_.addWebcam();
    const int first = rig_.addCamera();
    CameraConfig other;
    other.product = std::string("Second Camera");
    other.fields[Control::Saturation] = {{2, false, 0, 200, 1, 100, 150}};
    const int second = rig_.addCamera(other);
    rig_.start();
    rig_.openImagePanel();
    // Left in a state that the next camera must not inherit.
    click(rig_.find<QPushButton>("BT_Menu"));
    QVERIFY(rig_.bus.state(first).menu);
    rig_.bus.clearLogs();

    auto *selector = rig_.find<QComboBox>("Box_Camera_USB");
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(selector->currentIndex(), 1);

    // The first camera: checked for presence, closed, handed back to its
    // kernel driver.
    QCOMPARE(rig_.wire(first).mid(0, 1), QStringList{probe()});
    QCOMPARE(rig_.setups(first).mid(1), stringReads());   // read on the way to the second
    const CameraState released = rig_.bus.state(first);
    QVERIFY(released.kernelDriverAttached);
    QVERIFY(!released.interfaceClaimed);
    QVERIFY(rig_.bus.waitForText(first, "kernel driver attached", std::chrono::milliseconds(0)));
    QCOMPARE(rig_.setups(webcam), stringReads(false));
    // The second: opened and loaded.
    QCOMPARE(rig_.setups(second), stringReads() + stringReads() + loadReads());
    const CameraState taken = rig_.bus.state(second);
    QVERIFY(!taken.kernelDriverAttached);
    QVERIFY(taken.interfaceClaimed);
    auto *saturation = rig_.find<QSlider>("Slider_Saturation");
    QCOMPARE(saturation->maximum(), 200);
    QCOMPARE(saturation->value(), 150);
    QCOMPARE(rig_.find<QLineEdit>("v_saturation")->text(), QStringLiteral("150"));

    // The menu is taken as shut on the new camera: the first click opens it.
    rig_.bus.clearLogs();
    click(rig_.find<QPushButton>("BT_Menu"));
    QCOMPARE(rig_.wire(second), QStringList{roll(10)});
    QCOMPARE(rig_.wire(first), QStringList{});
}

void TestE2EPanel::closeButtonQuitsAndHandsTheCameraBack_data()
{
    QTest::addColumn<bool>("unplugged");
    QTest::newRow("camera there") << false;
    // Closing it would abort in Debian's libusb: it is let go instead.
    QTest::newRow("camera unplugged") << true;
}

void TestE2EPanel::closeButtonQuitsAndHandsTheCameraBack()
{
    QFETCH(bool, unplugged);
    const int cam = startWithCamera();
    QVERIFY(!rig_.bus.state(cam).kernelDriverAttached);
    if (unplugged) {
        QVERIFY(rig_.unplugAndWait(cam));
    }

    // The application's own loop, as the program runs it.
    QTimer::singleShot(0, this, [this] { click(rig_.find<QPushButton>("BT_Close")); });
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);

    const CameraState state = rig_.bus.state(cam);
    QVERIFY(!state.interfaceClaimed);
    if (unplugged) {
        QCOMPARE(rig_.wire(cam), QStringList{});
    } else {
        QCOMPARE(rig_.wire(cam), QStringList{probe()});
        QVERIFY(state.kernelDriverAttached);
    }
}

// Followed on the bus as they happen: a camera plugged in after start is
// listed and left alone, the open one unplugged is marked and said gone,
// and plugged in again it is opened and loaded once more.
void TestE2EPanel::camerasComeAndGo()
{
    CameraConfig a, b;
    a.product = std::string("PTZ Cam A");
    b.product = std::string("PTZ Cam B");
    b.serial = std::string("EMU0002");
    const int camA = startWithCamera(a);
    auto *selector = rig_.find<QComboBox>("Box_Camera_USB");
    auto *status = rig_.find<QLabel>("Label_Status");
    WarningCatcher catcher;
    constexpr int kEventMs = 5000;
    // The bus watcher reads the serial number and product string of a
    // camera that arrives, as libusb reads them (no manufacturer).
    const QStringList watcherReads{"80 06 0300 0000 0004", "80 06 0303 0409 00FF",
                                   "80 06 0300 0000 0004", "80 06 0302 0409 00FF"};

    const int camB = rig_.addCamera(b);
    QTRY_COMPARE_WITH_TIMEOUT(selector->count(), 2, kEventMs);
    QCOMPARE(selector->itemText(1), QStringLiteral("PTZ Cam B"));
    QCOMPARE(selector->currentIndex(), 0);
    QCOMPARE(rig_.setups(camB), watcherReads);
    QCOMPARE(rig_.wire(camA), QStringList{});
    QVERIFY(!rig_.bus.state(camB).interfaceClaimed);

    rig_.bus.unplug(camA);
    QTRY_COMPARE_WITH_TIMEOUT(selector->itemText(0), QStringLiteral("PTZ Cam A (unplugged)"), kEventMs);
    QCOMPARE(status->text(), QStringLiteral("camera disconnected"));
    QCOMPARE(selector->currentIndex(), 0);
    rig_.bus.clearLogs();

    rig_.bus.plug(camA);
    QTRY_VERIFY_WITH_TIMEOUT(rig_.bus.state(camA).interfaceClaimed, kEventMs);
    QCOMPARE(selector->itemText(0), QStringLiteral("PTZ Cam A"));
    QCOMPARE(status->text(), QStringLiteral("camera reconnected"));
    // The watcher's reads, then the open: the strings of the devices up to
    // the camera, the camera's own in uvc_open, and the load.
    QCOMPARE(rig_.setups(camA), watcherReads + stringReads() + stringReads() + loadReads());
    QCOMPARE(rig_.setups(camB), QStringList{});
    QCOMPARE(rig_.wire(camA).filter("stall"), QStringList{});
    QVERIFY(!rig_.bus.state(camA).kernelDriverAttached);
    QVERIFY(!rig_.bus.state(camB).interfaceClaimed);
    buildImagePanel(rig_.window.get());
    for (const ImageControl &c : kImageControls)
        QCOMPARE(rig_.find<QSlider>(c.slider)->value(), rig_.bus.current(camA, c.control).front());

    // The panel commands the camera at its new place.
    rig_.bus.clearLogs();
    click(rig_.find<QPushButton>("BT_3"));
    QCOMPARE(rig_.wire(camA).size(), 1);
    QCOMPARE(rig_.wire(camB), QStringList{});
    QCOMPARE(catcher.boxes(), QStringList{});
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Before the window: libusb reads the bus when a context starts.
    EmulatedBus bus;
    TestE2EPanel test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_panel.moc"
