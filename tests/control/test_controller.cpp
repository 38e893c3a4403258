// SPDX-License-Identifier: MIT
// The camera controller against the libuvc fake, with no widget: what each
// command sends, what it answers, the state it keeps and the signals it
// gives, with a camera, without one, and when the camera refuses.

#include "cameracontroller.h"
#include "fake_bus.h"
#include "fake_uvc.h"
#include "requestlog.h"

#include <algorithm>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using Command = std::function<CommandResult(CameraController &)>;
// Rows hold the command itself as a function, so that one table can serve several tests; QFETCH
// needs the metatype to hand it over.
Q_DECLARE_METATYPE(Command)
using BusEvents = std::function<void(CameraController &)>;
Q_DECLARE_METATYPE(BusEvents)

namespace {

constexpr int kPipeError = -9;   // what libuvc reports for a stalled request

// Current value, minimum, maximum, default, in that order, as in the controls below. The default
// of 5000 is what manual white balance and the reset are expected to write.
const fake_uvc::ControlState kWhiteBalance{4600, 2800, 6500, 5000};

// Makes a camera whose numbers tell it from another: an offset of 1000 turns the saturation of 128
// into 1128, so a value read from the wrong camera is noticed. White balance and the zoom and
// focus positions stay the same for both.
fake_uvc::Camera camera(const char *product, int offset = 0)
{
    fake_uvc::Camera c;
    c.product = std::string(product);
    c.controls = {
        {"backlight_compensation", {1 + offset, 0 + offset, 2 + offset, 0 + offset}},
        {"gamma", {120 + offset, 100 + offset, 300 + offset, 150 + offset}},
        {"contrast", {40 + offset, 0 + offset, 100 + offset, 50 + offset}},
        {"saturation", {128 + offset, 0 + offset, 255 + offset, 100 + offset}},
        {"brightness", {-10 + offset, -64 + offset, 64 + offset, 0 + offset}},
        {"hue", {-5 + offset, -180 + offset, 180 + offset, 1 + offset}},
        {"sharpness", {3 + offset, 0 + offset, 15 + offset, 6 + offset}},
        {"white_balance_temperature", kWhiteBalance},
        {"zoom_abs", {321, 0, 1000, 0}},
        {"focus_abs", {77, 0, 1000, 0}},
    };
    return c;
}

// A stop of pan and tilt is expected as four equal requests in a row, wherever a test compares
// with this list.
const QStringList kStops{kPanTiltStop, kPanTiltStop, kPanTiltStop, kPanTiltStop};

// Lists the fake's cameras and opens the first, then forgets the calls.
void openFirst(CameraController &controller)
{
    // The list comes first because chooseCamera() takes a number in it. A failed QCOMPARE in here
    // returns from this helper only; the test is marked as failed but runs on.
    std::vector<DeviceInfo> list;
    QCOMPARE(controller.listCameras(list), CommandResult::Sent);
    QCOMPARE(controller.chooseCamera(0), CommandResult::Sent);
    fake_uvc::clear_calls();
}

// The opens and closes since the last clear, as "uvc_open@<position>".
QStringList opensAndCloses()
{
    // The position is the fake's, not the controller's number: a camera plugged in again keeps its
    // number but is opened at the position replug() returned.
    QStringList out;
    for (const fake_uvc::Call &call : fake_uvc::calls())
        if (call.function == "uvc_open" || call.function == "uvc_close")
            out << QString::fromStdString(call.function) + '@' + QString::number(call.device);
    return out;
}

// The controller's signals about the open camera and the list, in order.
class ListEvents
{
public:
    // One list for all signals shows their order across signals, as in "returned", "closed",
    // "opened", "loaded"; separate QSignalSpy objects would only give the order within each.
    explicit ListEvents(CameraController &c)
    {
        const auto note = [this](QString text) { events << text; };
        QObject::connect(&c, &CameraController::cameraListed, [note](int n, const QString &name) {
            note(QStringLiteral("listed %1 %2").arg(n).arg(name));
        });
        QObject::connect(&c, &CameraController::cameraUnplugged,
                         [note](int n) { note(QStringLiteral("unplugged %1").arg(n)); });
        QObject::connect(&c, &CameraController::cameraReturned,
                         [note](int n) { note(QStringLiteral("returned %1").arg(n)); });
        QObject::connect(&c, &CameraController::cameraGone, [note] { note(QStringLiteral("gone")); });
        QObject::connect(&c, &CameraController::cameraClosed, [note] { note(QStringLiteral("closed")); });
        QObject::connect(&c, &CameraController::cameraOpened, [note](int n, const QString &name) {
            note(QStringLiteral("opened %1 %2").arg(n).arg(name));
        });
        QObject::connect(&c, &CameraController::openFailed,
                         [note](int n, int status) { note(QStringLiteral("failed %1 %2").arg(n).arg(status)); });
        QObject::connect(&c, &CameraController::loadDone, [note] { note(QStringLiteral("loaded")); });
    }
    // Public so that a test can clear it between two steps and compare only what the second one
    // caused.
    QStringList events;
};

QStringList listedNames(const CameraController &controller)
{
    // Each entry is the number and the name, like "0 Camera A", so that a camera renumbered or
    // listed twice is seen as well as a missing one.
    QStringList names;
    for (const DeviceInfo &info : controller.listedCameras())
        names << QString::number(info.index) + ' ' + QString::fromStdString(info.name);
    return names;
}

} // namespace

class TestController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every data row, so a status, a silent request or an
    // unplug set by one row does not reach the next. Camera A is at position 0 and Camera B, with
    // its values 1000 higher, at position 1.
    void init()
    {
        fake_uvc::reset();
        fake_uvc::add_camera(camera("Camera A"));
        fake_uvc::add_camera(camera("Camera B", 1000));
    }

    void commands_data();
    void commands();
    // The same rows run again without an open camera, so a command added to the table is covered
    // in both situations.
    void commandsWithoutCamera_data() { commands_data(); }
    void commandsWithoutCamera();
    void everyImageControlWritesItsOwn();
    void refusedRequests();
    void togglesRememberTheLastCommand();
    void menuSteersTheJoystick();
    void steerDropsRepeats_data();
    void steerDropsRepeats();
    void steerKeepsItsReportAcrossCameras();
    void choosingCamerasSignalsAndLoads();
    void failedOpenAndClose();
    void positionsAreReadBack();
    void silentCameraIsNotWaitedFor_data();
    void silentCameraIsNotWaitedFor();
    void openThatAnswersLateIsTakenUp();
    void stopsRefusedWhileStuckFollowLater_data();
    void stopsRefusedWhileStuckFollowLater();
    void closeStopsWhatMoves_data();
    void closeStopsWhatMoves();
    void openCameraLeavesAndComesBack();
    void otherCamerasComeAndGoUntouched_data();
    void otherCamerasComeAndGoUntouched();
    void chosenCameraOpensWhenItArrives();
};

// Each row is a command, its result, and the exact requests it makes on a fresh controller with
// Camera A open. Arguments of move() are pan direction, pan speed, tilt direction, tilt speed.
void TestController::commands_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<CommandResult>("result");
    QTest::addColumn<QStringList>("expected");
    // Most rows expect Sent, hence the default; the others name their result and an empty list, as
    // a command turned down sends nothing.
    const auto row = [](const char *name, Command command, QStringList expected,
                        CommandResult result = CommandResult::Sent) {
        QTest::newRow(name) << command << result << expected;
    };
    using C = CameraController &;

    row("move left", [](C c) { return c.move(-1, 12, 0, 0); }, {pantilt(-1, 12, 0, 0)});
    // The speed of the axis that stands still is not passed on: 9 goes in for tilt and 0 goes out.
    row("move right", [](C c) { return c.move(1, 6, 0, 9); }, {pantilt(1, 6, 0, 0)});
    row("move up", [](C c) { return c.move(0, 5, 1, 6); }, {pantilt(0, 0, 1, 6)});
    row("move down", [](C c) { return c.move(0, 0, -1, 16); }, {pantilt(0, 0, -1, 16)});
    row("diagonal is one request", [](C c) { return c.move(1, 24, -1, 16); }, {pantilt(1, 24, -1, 16)});
    // Only the sign of a direction counts: -5 becomes -1 and 7 becomes 1, while the speeds go out
    // as given.
    row("directions are signs", [](C c) { return c.move(-5, 3, 7, 2); }, {pantilt(-1, 3, 1, 2)});
    // With both directions 0 the speeds mean nothing, and the command turns into the full stop of
    // four requests.
    row("no direction stops", [](C c) { return c.move(0, 9, 0, 9); }, kStops);
    row("stop", [](C c) { return c.stopMove(); }, kStops);
    row("zoom in", [](C c) { return c.zoom(1, 3); }, {"uvc_set_zoom_rel(1,1,3)"});
    row("zoom out", [](C c) { return c.zoom(-1, 7); }, {"uvc_set_zoom_rel(-1,1,7)"});
    // The given speed of 4 is not used; without a direction the request is the one stopZoom()
    // sends.
    row("zoom without direction stops", [](C c) { return c.zoom(0, 4); }, {"uvc_set_zoom_rel(0,1,5)"});
    row("zoom stop", [](C c) { return c.stopZoom(); }, {"uvc_set_zoom_rel(0,1,5)"});
    // The controller's focus direction is the reverse of the request's: far is 1 here and goes out
    // as -1, near is -1 and goes out as 1.
    row("focus far", [](C c) { return c.focus(1, 2); }, {"uvc_set_focus_rel(-1,2)"});
    row("focus near", [](C c) { return c.focus(-1, 3); }, {"uvc_set_focus_rel(1,3)"});
    row("focus stop", [](C c) { return c.stopFocus(); }, {"uvc_set_focus_rel(0,0)"});
    row("auto focus", [](C c) { return c.setFocusMode(FocusMode::Auto); }, {roll(7)});
    row("manual focus", [](C c) { return c.setFocusMode(FocusMode::Manual); }, {roll(8)});
    // A new controller takes the camera to be in auto focus, so the first toggle asks for manual,
    // the same 8 as the row above.
    row("AF/MF toggle starts from auto", [](C c) { return c.toggleFocusMode(); }, {roll(8)});
    row("recall 3", [](C c) { return c.recallPreset(3); }, {roll(103)});
    // 39 is the highest preset. Stored, it goes out as 59, right below the 60 that clears preset
    // 0, so the numbers of the two commands meet here without overlapping.
    row("store 39", [](C c) { return c.storePreset(39); }, {roll(59)});
    row("clear 0", [](C c) { return c.clearPreset(0); }, {roll(60)});
    // One past the last preset and one before the first: both are turned down before anything is
    // sent.
    row("preset 40", [](C c) { return c.recallPreset(40); }, {}, CommandResult::OutOfRange);
    row("preset -1", [](C c) { return c.storePreset(-1); }, {}, CommandResult::OutOfRange);
    row("home", [](C c) { return c.home(); }, {roll(9)});
    row("flip on", [](C c) { return c.setFlip(true); }, {roll(3)});
    row("flip off", [](C c) { return c.setFlip(false); }, {roll(4)});
    row("mirror on", [](C c) { return c.setMirror(true); }, {roll(1)});
    row("menu on", [](C c) { return c.setMenu(true); }, {roll(10)});
    row("menu off", [](C c) { return c.setMenu(false); }, {roll(11)});
    row("ai on", [](C c) { return c.setAi(true); }, {roll(16)});
    row("ai off", [](C c) { return c.setAi(false); }, {roll(17)});
    // Mind the order: mute has the higher number for on, 6 against 5, whereas flip, menu, AI and
    // freeze have the lower one for on.
    row("mute on", [](C c) { return c.setMute(true); }, {roll(6)});
    row("mute off", [](C c) { return c.setMute(false); }, {roll(5)});
    row("freeze on", [](C c) { return c.setFreeze(true); }, {roll(18)});
    row("freeze off", [](C c) { return c.setFreeze(false); }, {roll(19)});
    row("backlight on", [](C c) { return c.setBacklight(true); }, {"uvc_set_backlight_compensation(1)"});
    row("white balance auto", [](C c) { return c.setWhiteBalanceAuto(true); },
        {"uvc_set_white_balance_temperature_auto(1)"});
    // Two requests in a fixed order: automatic off, then the temperature set to the default the
    // camera reported, 5000.
    row("white balance manual, back to the default", [](C c) { return c.setWhiteBalanceAuto(false); },
        {"uvc_set_white_balance_temperature_auto(0)", "uvc_set_white_balance_temperature(5000)"});
    row("50 Hz", [](C c) { return c.setPowerLine(PowerLine::Hz50); }, {"uvc_set_power_line_frequency(1)"});
    row("60 Hz", [](C c) { return c.setPowerLine(PowerLine::Hz60); }, {"uvc_set_power_line_frequency(2)"});
    // Writes the defaults read when the camera was opened, one request for each of the eight image
    // controls, in this order. The automatic white balance switch is not among them, which
    // refusedRequests() relies on.
    row("reset", [](C c) { return c.resetImage(); },
        {"uvc_set_brightness(0)", "uvc_set_saturation(100)", "uvc_set_sharpness(6)", "uvc_set_contrast(50)",
         "uvc_set_hue(1)", "uvc_set_gamma(150)", "uvc_set_backlight_compensation(0)",
         "uvc_set_white_balance_temperature(5000)"});
    // These three are known commands that have no request: with a camera open they answer
    // Unsupported, and without one NoCamera, as commandsWithoutCamera() shows.
    row("one-push focus", [](C c) { return c.focusOnePush(); }, {}, CommandResult::Unsupported);
    row("one-push white balance", [](C c) { return c.whiteBalanceOnePush(); }, {}, CommandResult::Unsupported);
    row("power", [](C c) { return c.setPower(true); }, {}, CommandResult::Unsupported);
}

void TestController::commands()
{
    QFETCH(Command, command);
    QFETCH(CommandResult, result);
    QFETCH(QStringList, expected);
    CameraController controller;
    openFirst(controller);
    QCOMPARE(command(controller), result);
    QCOMPARE(requests(), expected);
    // Camera B is plugged in too, so this shows that no command strays to it. For rows that send
    // nothing the loop has nothing to check.
    for (const fake_uvc::Call &call : fake_uvc::control_calls())
        QCOMPARE(call.device, 0);
}

// Nothing reaches libuvc while no camera is open, whatever the command; an
// argument the camera could never take is said to be out of range first.
void TestController::commandsWithoutCamera()
{
    QFETCH(Command, command);
    QFETCH(CommandResult, result);
    CameraController controller;
    std::vector<DeviceInfo> list;
    // Listing alone opens nothing: there are two cameras to choose from and still every command
    // must answer as if there were none.
    QCOMPARE(controller.listCameras(list), CommandResult::Sent);
    fake_uvc::clear_calls();
    QSignalSpy flags(&controller, &CameraController::flagChanged);
    QSignalSpy values(&controller, &CameraController::imageValueChanged);
    QSignalSpy focus(&controller, &CameraController::focusModeChanged);
    // The range is judged before the camera: preset 40 stays OutOfRange, while all other rows, the
    // unsupported ones among them, become NoCamera.
    QCOMPARE(command(controller),
             result == CommandResult::OutOfRange ? CommandResult::OutOfRange : CommandResult::NoCamera);
    QVERIFY(fake_uvc::calls().empty());
    // A command that reached no camera must not change what is remembered either, or the window
    // would show a flip or a focus mode that nobody has.
    QCOMPARE(flags.count() + values.count() + focus.count(), 0);
    for (std::size_t i = 0; i < kCameraFlagCount; ++i)
        QVERIFY(!controller.flag(CameraFlag(i)));
}

void TestController::everyImageControlWritesItsOwn()
{
    // Pairs each control with the name its request carries, so two controls swapped in the
    // controller would show up in the list of requests.
    const std::pair<ImageControlId, const char *> controls[] = {
        {ImageControlId::Backlight, "backlight_compensation"}, {ImageControlId::Gamma, "gamma"},
        {ImageControlId::Contrast, "contrast"}, {ImageControlId::Saturation, "saturation"},
        {ImageControlId::Brightness, "brightness"}, {ImageControlId::Hue, "hue"},
        {ImageControlId::Sharpness, "sharpness"}, {ImageControlId::WhiteBalance, "white_balance_temperature"},
    };
    // A control added to the program stops this test from compiling until it gets its row here.
    static_assert(std::size(controls) == kImageControlCount);
    CameraController controller;
    openFirst(controller);
    QSignalSpy values(&controller, &CameraController::imageValueChanged);
    QStringList expected;
    for (const auto &[control, name] : controls) {
        // Each control's maximum, a value of its own range only.
        const int value = controller.imageValues(control).max;
        QCOMPARE(controller.setImageControl(control, value), CommandResult::Sent);
        expected << QStringLiteral("uvc_set_%1(%2)").arg(name).arg(value);
        // Taking the signal out leaves the spy empty for the next control, and for the last check,
        // which then proves that the values out of range gave no signal.
        QCOMPARE(values.takeFirst(), (QList<QVariant>{QVariant::fromValue(control), value}));
    }
    // A value outside the camera's range is not the camera's: not sent.
    QCOMPARE(controller.setImageControl(ImageControlId::Brightness, 65), CommandResult::OutOfRange);
    // Camera A's brightness runs from -64 to 64, so 65 and -65 are the nearest values that must be
    // turned down.
    QCOMPARE(controller.setImageControl(ImageControlId::Brightness, -65), CommandResult::OutOfRange);
    QCOMPARE(requests(), expected);
    QCOMPARE(values.count(), 0);
}

// A request the camera rejects is still the command the user gave: every
// request of it goes out, and the result says the camera refused.
void TestController::refusedRequests()
{
    // Refusals are set for each libuvc function by name, so one command can have some of its
    // requests refused and others taken.
    CameraController controller;
    openFirst(controller);
    fake_uvc::camera(0).status["uvc_set_pantilt_rel"] = kPipeError;
    fake_uvc::camera(0).status["uvc_set_white_balance_temperature_auto"] = kPipeError;
    QCOMPARE(controller.stopMove(), CommandResult::Refused);
    QCOMPARE(controller.move(-1, 3, 1, 2), CommandResult::Refused);
    // All four stop requests went out although the first was refused already: giving up early
    // could leave the camera moving.
    QCOMPARE(requests(), kStops + QStringList{pantilt(-1, 3, 1, 2)});
    fake_uvc::clear_calls();

    QSignalSpy values(&controller, &CameraController::imageValueChanged);
    // The switch to manual is refused, yet the temperature is written after it. One refused
    // request is enough for the whole command to count as refused.
    QCOMPARE(controller.setWhiteBalanceAuto(false), CommandResult::Refused);
    QCOMPARE(requests(), (QStringList{"uvc_set_white_balance_temperature_auto(0)",
                                      "uvc_set_white_balance_temperature(5000)"}));
    // The one signal is for the temperature, which the camera did take; signals go by each
    // request's own outcome, not by the command's result.
    QCOMPARE(values.count(), 1);
    // A refusal does not stick: the next command is judged by its own requests alone.
    QCOMPARE(controller.zoom(1, 2), CommandResult::Sent);
    fake_uvc::clear_calls();

    // Reset: every default is still written, but one the camera refused is
    // not reported as the control's value.
    values.clear();
    fake_uvc::camera(0).status["uvc_set_gamma"] = kPipeError;
    QCOMPARE(controller.resetImage(), CommandResult::Refused);
    // Gamma's default of 150 must be among the requests: the refusal takes away the signal, not
    // the attempt.
    QVERIFY(requests().contains(QStringLiteral("uvc_set_gamma(%1)")
                                    .arg(controller.imageValues(ImageControlId::Gamma).def)));
    // Without this check the loop below would pass on an empty list and prove nothing.
    QVERIFY(!values.isEmpty());
    for (const QList<QVariant> &value : values)
        QVERIFY(value.at(0).value<ImageControlId>() != ImageControlId::Gamma);
    // Only gamma's refusal has to be lifted for the reset to succeed. The one for automatic white
    // balance still stands, but the reset does not send that request.
    fake_uvc::camera(0).status.erase("uvc_set_gamma");
    values.clear();
    QCOMPARE(controller.resetImage(), CommandResult::Sent);
    // The counterpart to the loop above: once the camera takes gamma's default, it is reported
    // like the others.
    QVERIFY(std::any_of(values.cbegin(), values.cend(), [](const QList<QVariant> &value) {
        return value.at(0).value<ImageControlId>() == ImageControlId::Gamma;
    }));
}

void TestController::togglesRememberTheLastCommand()
{
    CameraController controller;
    openFirst(controller);
    QSignalSpy flags(&controller, &CameraController::flagChanged);
    // Nothing can be read back, so the first toggle goes by the assumed state, off, and asks for
    // on, roll(3).
    QCOMPARE(controller.toggleFlip(), CommandResult::Sent);
    fake_uvc::camera(0).status["uvc_set_roll_abs"] = kPipeError;
    // Refused, and yet flip counts as off now: the camera cannot be asked,
    // and the next toggle must ask for on again.
    QCOMPARE(controller.toggleFlip(), CommandResult::Refused);
    QVERIFY(!controller.flag(CameraFlag::Flip));
    fake_uvc::camera(0).status.clear();
    // Flip counts as off after the refused request, so this asks for on, roll(3), once more; the
    // requests compared below read 3, 4, 3 for flip and 1 for mirror.
    QCOMPARE(controller.toggleFlip(), CommandResult::Sent);
    QCOMPARE(controller.toggleMirror(), CommandResult::Sent);
    QCOMPARE(requests(), (QStringList{roll(3), roll(4), roll(3), roll(1)}));
    QVERIFY(controller.flag(CameraFlag::Flip));
    QVERIFY(controller.flag(CameraFlag::Mirror));
    QVERIFY(!controller.flag(CameraFlag::Menu));
    // Four commands, four signals: the refused one is announced too, and is the entry with false
    // at place 1.
    QCOMPARE(flags.count(), 4);
    QCOMPARE(flags.at(1), (QList<QVariant>{QVariant::fromValue(CameraFlag::Flip), false}));
    QCOMPARE(flags.at(3), (QList<QVariant>{QVariant::fromValue(CameraFlag::Mirror), true}));

    QSignalSpy focus(&controller, &CameraController::focusModeChanged);
    fake_uvc::clear_calls();
    controller.toggleFocusMode();
    controller.toggleFocusMode();
    // From auto to manual, 8, and back to auto, 7. The mode is remembered in the controller in the
    // same way as the flags.
    QCOMPARE(requests(), (QStringList{roll(8), roll(7)}));
    QCOMPARE(focus.count(), 2);
    QCOMPARE(focus.at(0).at(0).value<FocusMode>(), FocusMode::Manual);
    QCOMPARE(controller.focusMode(), FocusMode::Auto);
}

// While the camera's menu is open the joystick steers the menu: straight
// moves only, and no stop.
void TestController::menuSteersTheJoystick()
{
    // The controller's own menu flag decides this, so a second toggleMenu() is enough to give the
    // joystick back to the camera.
    CameraController controller;
    openFirst(controller);
    controller.toggleMenu();
    fake_uvc::clear_calls();
    // Right and up together is no single step in a menu, so nothing is sent for it.
    QCOMPARE(controller.move(1, 6, 1, 4), CommandResult::Ignored);
    QCOMPARE(controller.stopMove(), CommandResult::Ignored);
    QCOMPARE(controller.move(0, 0, -1, 4), CommandResult::Sent);
    // Letting the joystick go would normally stop the camera; with the menu open it is dropped
    // just like stopMove() above.
    QCOMPARE(controller.steer(PanTiltMove{0, 0, 0, 0}), CommandResult::Ignored);
    QCOMPARE(requests(), QStringList{pantilt(0, 0, -1, 4)});
    controller.toggleMenu();
    fake_uvc::clear_calls();
    // The same call that was ignored a moment ago now sends its four requests.
    QCOMPARE(controller.stopMove(), CommandResult::Sent);
    QCOMPARE(requests(), kStops);
}

void TestController::steerDropsRepeats_data()
{
    QTest::addColumn<QList<QList<int>>>("reports");   // pan, speed, tilt, speed; {} for none
    QTest::addColumn<QStringList>("expected");
    using R = QList<QList<int>>;
    // A joystick repeats its report while it is held; three equal ones must make one request.
    QTest::newRow("held still") << R{{-1, 12, 0, 0}, {-1, 12, 0, 0}, {-1, 12, 0, 0}}
                                << QStringList{pantilt(-1, 12, 0, 0)};
    QTest::newRow("one arrow to two, no stop between") << R{{0, 0, 1, 6}, {1, 6, 1, 6}}
                                                       << QStringList{pantilt(0, 0, 1, 6), pantilt(1, 6, 1, 6)};
    // The comparison is made on the report, not on the request: {-1, 12, 0, 4} differs from {-1,
    // 12, 0, 0} and is sent, although both give the same request because the resting axis goes out
    // with speed 0.
    QTest::newRow("a new speed of the still axis sends again")
        << R{{-1, 12, 0, 0}, {-1, 12, 0, 4}} << QStringList{pantilt(-1, 12, 0, 0), pantilt(-1, 12, 0, 0)};
    // The first report without a direction sends the four stops, and its repeat sends nothing
    // more.
    QTest::newRow("released") << R{{1, 3, 0, 0}, {0, 3, 0, 0}, {0, 3, 0, 0}}
                              << QStringList{pantilt(1, 3, 0, 0)} + kStops;
    // An empty report wipes the remembered one without sending a stop, so {1, 3, 0, 0} counts as
    // new when it comes again.
    QTest::newRow("no direction sends nothing, and the same move after it acts")
        << R{{1, 3, 0, 0}, {}, {}, {1, 3, 0, 0}} << QStringList{pantilt(1, 3, 0, 0), pantilt(1, 3, 0, 0)};
}

void TestController::steerDropsRepeats()
{
    QFETCH(QList<QList<int>>, reports);
    QFETCH(QStringList, expected);
    CameraController controller;
    openFirst(controller);
    for (const QList<int> &r : reports) {
        // Stays without a value for an empty entry, which is how steer() is told that there is no
        // report.
        std::optional<PanTiltMove> report;
        if (!r.isEmpty())
            report = PanTiltMove{r[0], r[1], r[2], r[3]};
        const QStringList before = requests();
        const CommandResult result = controller.steer(report);
        // Sent has to mean that at least one request went out, and any other result that none did;
        // this is checked after every report and not only at the end.
        QCOMPARE(result == CommandResult::Sent, requests().size() > before.size());
        // steer() remembers the report even when it drops it as a repeat, and forgets it when
        // there is none.
        QCOMPARE(controller.lastSteer().has_value(), report.has_value());
    }
    QCOMPARE(requests(), expected);
}

// The joystick's last report outlives cameras: the first report that
// differs acts, on whichever camera is open then.
void TestController::steerKeepsItsReportAcrossCameras()
{
    CameraController controller;
    std::vector<DeviceInfo> list;
    controller.listCameras(list);
    // There is no camera to take it, but the report is remembered, which is why the same one is
    // ignored after the camera has been opened.
    QCOMPARE(controller.steer(PanTiltMove{0, 0, 1, 4}), CommandResult::NoCamera);
    QCOMPARE(controller.chooseCamera(1), CommandResult::Sent);
    fake_uvc::clear_calls();
    QCOMPARE(controller.steer(PanTiltMove{0, 0, 1, 4}), CommandResult::Ignored);
    // Only the direction changed to none, and that is enough to act. The stop goes out although
    // this camera never got the move.
    QCOMPARE(controller.steer(PanTiltMove{0, 0, 0, 4}), CommandResult::Sent);
    QCOMPARE(requests(), kStops);
    // All of it must go to the second camera, the one open now.
    for (const fake_uvc::Call &call : fake_uvc::control_calls())
        QCOMPARE(call.device, 1);
}

void TestController::choosingCamerasSignalsAndLoads()
{
    CameraController controller;
    std::vector<DeviceInfo> list;
    QCOMPARE(controller.listCameras(list), CommandResult::Sent);
    QCOMPARE(list.size(), std::size_t(2));
    QSignalSpy opened(&controller, &CameraController::cameraOpened);
    QSignalSpy closed(&controller, &CameraController::cameraClosed);
    QSignalSpy loaded(&controller, &CameraController::loadDone);
    QSignalSpy flags(&controller, &CameraController::flagChanged);

    // Nothing was open before, so this choice gives opened and loaded but no closed signal.
    QCOMPARE(controller.chooseCamera(0), CommandResult::Sent);
    QCOMPARE(opened.takeFirst(), (QList<QVariant>{0, QStringLiteral("Camera A")}));
    QCOMPARE(closed.count(), 0);
    QCOMPARE(loaded.count(), 1);
    const ImageLoad load = loaded.takeFirst().at(0).value<ImageLoad>();
    // The load is an array indexed by the control's number, so a value is reached through its
    // ImageControlId.
    const ImageValues saturation = load[std::size_t(ImageControlId::Saturation)];
    QCOMPARE(saturation.cur, 128);
    QCOMPARE(saturation.max, 255);
    QCOMPARE(saturation.def, 100);
    QVERIFY(saturation.valid);
    QCOMPARE(controller.imageValues(ImageControlId::Brightness).min, -64);

    controller.setFlip(true);
    controller.setMenu(true);
    controller.setAi(true);
    // Forgets the signals of the three settings above, so that only those of the change of camera
    // are left to compare.
    flags.clear();
    QCOMPARE(controller.chooseCamera(1), CommandResult::Sent);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(opened.takeFirst(), (QList<QVariant>{1, QStringLiteral("Camera B")}));
    // 128 + 1000: the first camera's values have been replaced by those read from the second.
    QCOMPARE(controller.imageValues(ImageControlId::Saturation).cur, 1128);
    QCOMPARE(controller.cameraName(), QStringLiteral("Camera B"));
    QCOMPARE(controller.openNumber(), 1);
    // Flip, mirror and menu cannot be read back: assumed off on the new
    // camera, and said so. AI tracking keeps what it was last set to.
    QVERIFY(!controller.flag(CameraFlag::Flip));
    QVERIFY(!controller.flag(CameraFlag::Menu));
    QVERIFY(controller.flag(CameraFlag::Ai));
    QStringList reset;
    for (const QList<QVariant> &args : flags)
        reset << QString::number(int(args.at(0).value<CameraFlag>())) + (args.at(1).toBool() ? "+" : "-");
    // Each entry is the flag's number and "-" for off. There are three signals although mirror was
    // never on: all three flags are announced, whether they change or not, and AI is not among
    // them.
    QCOMPARE(reset, (QStringList{"0-", "1-", "2-"}));
}

void TestController::failedOpenAndClose()
{
    CameraController controller;
    openFirst(controller);
    // Only the second camera refuses to open, and only after the first has been opened normally.
    fake_uvc::camera(1).open_status = -1;
    QSignalSpy failed(&controller, &CameraController::openFailed);
    QSignalSpy closed(&controller, &CameraController::cameraClosed);
    QCOMPARE(controller.chooseCamera(1), CommandResult::NoCamera);
    // The first camera is let go before the second is tried, and is not taken back when that
    // fails: no camera is open afterwards.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), 1);
    QCOMPARE(failed.at(0).at(1).toInt(), -1);   // uvc_open's own status
    QVERIFY(!controller.openFailureText().isEmpty());
    QVERIFY(!controller.isOpen());
    QCOMPARE(controller.home(), CommandResult::NoCamera);

    QCOMPARE(controller.chooseCamera(0), CommandResult::Sent);
    // The text belongs to the last attempt only, so a choice that succeeds clears it.
    QVERIFY(controller.openFailureText().isEmpty());
    // Counted as a difference, so the check does not depend on how many handles the fake holds
    // already.
    const int handles = fake_uvc::open_handles();
    QCOMPARE(controller.close(), CommandResult::Sent);
    QCOMPARE(fake_uvc::open_handles(), handles - 1);
    QCOMPARE(closed.count(), 2);
    // Closing with nothing open is no error and gives no second signal, so a caller need not ask
    // first.
    QCOMPARE(controller.close(), CommandResult::Sent);
    QCOMPARE(closed.count(), 2);
    QCOMPARE(controller.openNumber(), -1);
}

void TestController::positionsAreReadBack()
{
    CameraController controller;
    openFirst(controller);
    // -1 is outside the range of 0 to 1000 that both controls have, so an answer that was never
    // written would be noticed.
    long zoom = -1, focus = -1;
    QCOMPARE(controller.readZoomPosition(zoom), CommandResult::Sent);
    QCOMPARE(controller.readFocusPosition(focus), CommandResult::Sent);
    QCOMPARE(zoom, 321L);
    QCOMPARE(focus, 77L);
    fake_uvc::camera(0).status["uvc_get_zoom_abs"] = kPipeError;
    QCOMPARE(controller.readZoomPosition(zoom), CommandResult::Refused);
    // A refused read leaves the caller's variable as it was, here the 321 of the read before.
    QCOMPARE(zoom, 321L);
}

// Both rows hold up the same request and differ only in how it ends: answered after all, or failed
// because the camera was pulled out.
void TestController::silentCameraIsNotWaitedFor_data()
{
    QTest::addColumn<bool>("unplugged");
    QTest::newRow("camera answers again") << false;
    QTest::newRow("camera unplugged") << true;
}

// A request the camera does not answer holds the camera thread, not the
// caller: the command gives up at the deadline, the commands after it are
// refused without being queued, and when the stuck request comes back
// (answered, or failed by the unplug) the camera is commanded again.
void TestController::silentCameraIsNotWaitedFor()
{
    QFETCH(bool, unplugged);
    constexpr std::chrono::milliseconds kDeadline{300};
    CameraController controller;
    // Set before the camera is opened, and shortened so that the test does not have to sit through
    // the usual wait.
    controller.setAnswerDeadline(kDeadline);
    openFirst(controller);
    QSignalSpy stuck(&controller, &CameraController::notResponding);
    QSignalSpy again(&controller, &CameraController::answeringAgain);
    QSignalSpy gone(&controller, &CameraController::cameraGone);
    // Set after the opening, so that the load is not held up; only the write of brightness hangs.
    fake_uvc::camera(0).silent = {"uvc_set_brightness"};

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(controller.setImageControl(ImageControlId::Brightness, 5), CommandResult::NotResponding);
    const qint64 waited = clock.elapsed();
    // At least the deadline, or the command gave up too early; below four times that, 1200 ms,
    // which leaves room for a slow machine.
    QVERIFY2(waited >= kDeadline.count() && waited < 4 * kDeadline.count(), qPrintable(QString::number(waited)));
    QCOMPARE(stuck.count(), 1);
    QVERIFY(!controller.isAnswering());
    // The request itself is still waiting inside the fake after its caller has returned.
    QCOMPARE(fake_uvc::blocked_requests(), 1);

    // Five commands have to return within less than a single deadline of 300 ms in total, so none
    // of them can have waited for it.
    clock.restart();
    QCOMPARE(controller.home(), CommandResult::NotResponding);
    QCOMPARE(controller.steer(PanTiltMove{1, 3, 0, 0}), CommandResult::NotResponding);
    QCOMPARE(controller.close(), CommandResult::NotResponding);
    QCOMPARE(controller.chooseCamera(1), CommandResult::NotResponding);
    std::vector<DeviceInfo> list;
    QCOMPARE(controller.listCameras(list), CommandResult::NotResponding);
    QVERIFY(clock.elapsed() < kDeadline.count());
    // The signal marks the change to not answering and is not repeated for each command turned
    // down afterwards.
    QCOMPARE(stuck.count(), 1);
    // The refused close() did not close and the refused chooseCamera() did not switch; the first
    // camera is still the open one.
    QVERIFY(controller.isOpen());
    QCOMPARE(requests(), QStringList{"uvc_set_brightness(5)"});

    if (unplugged)
        fake_uvc::unplug(0);
    else
        fake_uvc::answer_silent();
    // The return reaches the controller while the event loop runs, which QTRY_COMPARE keeps going
    // as it waits.
    QTRY_COMPARE(again.count(), 1);
    QVERIFY(controller.isAnswering());
    // Whether the camera came back or went away, its presence tells.
    QCOMPARE(gone.count(), unplugged ? 1 : 0);
    QCOMPARE(fake_uvc::blocked_requests(), 0);
    // After the unplug the camera still counts as open, so commands answer Refused and not
    // NoCamera.
    const CommandResult sent = unplugged ? CommandResult::Refused : CommandResult::Sent;
    QCOMPARE(controller.home(), sent);
    // The joystick report refused while stuck acts when it comes again.
    QCOMPARE(controller.steer(PanTiltMove{1, 3, 0, 0}), sent);
    // Only the stuck request and the two made since: those refused in between were not sent late.
    QCOMPARE(requests(), (QStringList{"uvc_set_brightness(5)", roll(9), pantilt(1, 3, 0, 0)}));
    // The write that the unplug broke off never took effect and leaves -10; the one answered late
    // did, and gives 5.
    QCOMPARE(fake_uvc::camera(0).controls["brightness"].cur, unplugged ? -10L : 5L);
}

// A camera that stops answering while it is being loaded: once the load
// comes back, that camera is the open one, as if it had answered in time.
void TestController::openThatAnswersLateIsTakenUp()
{
    CameraController controller;
    controller.setAnswerDeadline(std::chrono::milliseconds(200));
    openFirst(controller);
    // Gamma is read during the load, so the camera has been opened by then and its values are only
    // partly known.
    fake_uvc::camera(1).silent = {"uvc_get_gamma"};
    QSignalSpy opened(&controller, &CameraController::cameraOpened);
    QSignalSpy loaded(&controller, &CameraController::loadDone);
    QCOMPARE(controller.chooseCamera(1), CommandResult::NotResponding);
    // Neither camera is the open one in the meantime: the first has been let go and the second is
    // not announced before its load is complete.
    QVERIFY(!controller.isOpen());
    QCOMPARE(opened.count(), 0);

    fake_uvc::answer_silent();
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0), (QList<QVariant>{1, QStringLiteral("Camera B")}));
    QCOMPARE(loaded.count(), 1);
    // 120 + 1000: the read that was held up has delivered its value, so the load is whole and not
    // cut off at that point.
    QCOMPARE(controller.imageValues(ImageControlId::Gamma).cur, 1120);
    fake_uvc::clear_calls();
    QCOMPARE(controller.home(), CommandResult::Sent);
    QCOMPARE(requests(), QStringList{roll(9)});
    // The next command goes to the second camera, the one chosen before it fell silent.
    QCOMPARE(fake_uvc::control_calls().front().device, 1);
}

void TestController::stopsRefusedWhileStuckFollowLater_data()
{
    QTest::addColumn<Command>("start");
    QTest::addColumn<Command>("stop");
    QTest::addColumn<QStringList>("stops");
    QTest::addColumn<bool>("unplugged");
    // Each start is a command the camera takes, so a movement is really under way when the stop is
    // turned down.
    const Command pan = [](CameraController &c) { return c.steer(PanTiltMove{-1, 12, 0, 0}); };
    const Command zoom = [](CameraController &c) { return c.zoom(1, 4); };
    const Command focus = [](CameraController &c) { return c.focus(-1, 4); };
    const struct {
        const char *name;
        Command start, stop;
        QStringList stops;
    } rows[] = {
        {"joystick let go", pan, [](CameraController &c) { return c.steer(PanTiltMove{}); }, kStops},
        {"pan and tilt stopped", pan, [](CameraController &c) { return c.stopMove(); }, kStops},
        {"zoom stopped", zoom, [](CameraController &c) { return c.stopZoom(); },
         {QStringLiteral("uvc_set_zoom_rel(0,1,5)")}},
        {"focus stopped", focus, [](CameraController &c) { return c.stopFocus(); },
         {QStringLiteral("uvc_set_focus_rel(0,0)")}},
    };
    // Four movements make eight rows. Where the camera was unplugged no stop is expected, as there
    // is nothing left to stop.
    for (const auto &row : rows) {
        QTest::addRow("%s, camera answers", row.name) << row.start << row.stop << row.stops << false;
        QTest::addRow("%s, camera unplugged", row.name) << row.start << row.stop << QStringList{} << true;
    }
}

// A move the camera took goes on until it gets its stop. A stop refused
// because another request is stuck is sent once that request comes back,
// unless the camera went away meanwhile; and the joystick's next push
// moves again.
void TestController::stopsRefusedWhileStuckFollowLater()
{
    QFETCH(Command, start);
    QFETCH(Command, stop);
    QFETCH(QStringList, stops);
    QFETCH(bool, unplugged);
    CameraController controller;
    controller.setAnswerDeadline(std::chrono::milliseconds(200));
    openFirst(controller);
    QSignalSpy again(&controller, &CameraController::answeringAgain);
    QCOMPARE(start(controller), CommandResult::Sent);
    // Made silent only after the move was taken. Brightness is what gets stuck, so the movement
    // and its stop are not themselves the request that hangs.
    fake_uvc::camera(0).silent = {"uvc_set_brightness"};
    QCOMPARE(controller.setImageControl(ImageControlId::Brightness, 5), CommandResult::NotResponding);
    // Turned down at once like any command while a request is stuck, but unlike the others the
    // controller keeps in mind that a stop is owed.
    QCOMPARE(stop(controller), CommandResult::NotResponding);
    // From here on the log holds only what the controller sends by itself, without a further
    // command.
    fake_uvc::clear_calls();

    if (unplugged)
        fake_uvc::unplug(0);
    else
        fake_uvc::answer_silent();
    QTRY_COMPARE(again.count(), 1);
    // Checked as soon as answeringAgain has been seen: by then the owed stops must have gone out,
    // and nothing besides.
    QCOMPARE(requests(), stops);
    // For the joystick this is the very report it gave before. In the row ended by stopMove() it
    // was also the last report, so it would be dropped as a repeat if the late stop did not make
    // the controller forget it.
    if (!unplugged)
        QCOMPARE(start(controller), CommandResult::Sent);
}

void TestController::closeStopsWhatMoves_data()
{
    QTest::addColumn<Command>("before");
    QTest::addColumn<QStringList>("stops");
    const QString zoomStop = QStringLiteral("uvc_set_zoom_rel(0,1,5)");
    const QString focusStop = QStringLiteral("uvc_set_focus_rel(0,0)");
    // Answers Sent without sending, because the test requires that of each row's command.
    QTest::newRow("nothing moves") << Command([](CameraController &) { return CommandResult::Sent; })
                                   << QStringList{};
    QTest::newRow("joystick held") << Command([](CameraController &c) { return c.steer(PanTiltMove{-1, 12, 0, 0}); })
                                   << kStops;
    QTest::newRow("diagonal") << Command([](CameraController &c) { return c.move(1, 3, 1, 2); }) << kStops;
    // The stop has been given already, so the close owes none; the controller keeps track of what
    // is moving and does not send stops just in case. The row for a stopped zoom checks the same.
    QTest::newRow("joystick let go") << Command([](CameraController &c) {
        c.steer(PanTiltMove{-1, 12, 0, 0});
        return c.steer(PanTiltMove{});
    }) << QStringList{};
    QTest::newRow("zoom") << Command([](CameraController &c) { return c.zoom(1, 4); }) << QStringList{zoomStop};
    QTest::newRow("zoom stopped") << Command([](CameraController &c) {
        c.zoom(-1, 7);
        return c.stopZoom();
    }) << QStringList{};
    QTest::newRow("focus") << Command([](CameraController &c) { return c.focus(-1, 4); }) << QStringList{focusStop};
    // Every movement gets its own stop, in the order pan and tilt, zoom, focus, whatever order
    // they were started in.
    QTest::newRow("all three") << Command([](CameraController &c) {
        c.steer(PanTiltMove{0, 0, 1, 8});
        c.zoom(1, 4);
        return c.focus(1, 4);
    }) << (kStops + QStringList{zoomStop, focusStop});
}

// The camera let go goes on with what it was doing, and nothing stops it
// any more: a move left running is stopped before the close, also when the
// camera is let go for another one, which the stops then do not reach.
void TestController::closeStopsWhatMoves()
{
    QFETCH(Command, before);
    QFETCH(QStringList, stops);
    // Each row runs twice, letting the camera go by close() and by choosing another. init() does
    // not run in between, so the second pass makes a new controller and opens the camera anew.
    for (const bool switching : {false, true}) {
        CameraController controller;
        openFirst(controller);
        QCOMPARE(before(controller), CommandResult::Sent);
        fake_uvc::clear_calls();
        if (switching) {
            // Choosing the second camera also loads it, so the log mixes the requests to both
            // cameras; those to the first are picked out below.
            QCOMPARE(controller.chooseCamera(1), CommandResult::Sent);
            QStringList toFirst;
            for (const fake_uvc::Call &call : fake_uvc::control_calls()) {
                // Reads through uvc_get_ctrl stop nothing and are left out, as is everything sent
                // to the other camera.
                if (call.device != 0 || call.function == "uvc_get_ctrl")
                    continue;
                QStringList args;
                for (long arg : call.args)
                    args << QString::number(arg);
                // Written in the form that the expected lists use, such as
                // "uvc_set_zoom_rel(0,1,5)".
                toFirst << QString::fromStdString(call.function) + '(' + args.join(',') + ')';
            }
            QCOMPARE(toFirst, stops);
        } else {
            QCOMPARE(controller.close(), CommandResult::Sent);
            QCOMPARE(requests(), stops);
        }
        fake_uvc::clear_calls();
    }
}

// The open camera unplugged stays open as a gone one (its commands fail
// without reaching a camera) and keeps its number; plugged in again at a
// new address it is opened and loaded there with the very requests of its
// first open, and the dead handle is let go without uvc_close.
void TestController::openCameraLeavesAndComesBack()
{
    CameraController controller;
    std::vector<DeviceInfo> list;
    QCOMPARE(controller.listCameras(list), CommandResult::Sent);
    fake_uvc::clear_calls();
    QCOMPARE(controller.chooseCamera(0), CommandResult::Sent);
    // Kept as the measure for the second opening; the size check below makes sure that the two
    // lists compared later are not nearly empty.
    const QStringList firstOpen = requests();
    QVERIFY(firstOpen.size() > 30);
    ListEvents log(controller);

    fake_uvc::unplug(0);
    // The test plays the part of whatever watches the bus: the fake's unplug alone tells the
    // controller nothing here.
    controller.noteDeparture(fake_uvc::identity(0, false));
    QCOMPARE(log.events, (QStringList{"unplugged 0", "gone"}));
    QVERIFY(!controller.isPresent(0));
    QVERIFY(controller.isPresent(1));
    QCOMPARE(controller.openNumber(), 0);
    // Refused and not NoCamera: the camera that left is still the open one, only its requests
    // fail.
    QCOMPARE(controller.home(), CommandResult::Refused);

    // The camera comes back at address 30 and at a new position in the fake; the controller has to
    // recognise it as number 0 all the same.
    const int back = fake_uvc::replug(0, 30);
    fake_uvc::clear_calls();
    log.events.clear();
    controller.noteArrival(fake_uvc::identity(back));
    // The lost handle is given up, with its closed signal, only once the camera is back, and the
    // new opening follows directly. Nobody calls chooseCamera() for it.
    QCOMPARE(log.events, (QStringList{"returned 0", "closed", "opened 0 Camera A", "loaded"}));
    QCOMPARE(requests(), firstOpen);
    // One open at the new position and no close: the old handle is dropped, not handed to
    // uvc_close.
    QCOMPARE(opensAndCloses(), QStringList{QStringLiteral("uvc_open@%1").arg(back)});
    QVERIFY(controller.isPresent(0));
    // The camera takes its old place in the list instead of being added as a third.
    QCOMPARE(listedNames(controller), (QStringList{"0 Camera A", "1 Camera B"}));
    fake_uvc::clear_calls();
    QCOMPARE(controller.home(), CommandResult::Sent);
    QCOMPARE(fake_uvc::control_calls().front().device, back);

    // Its next departure is known at its new place.
    log.events.clear();
    fake_uvc::unplug(back);
    // Works only if the controller replaced the stored address with the new one when the camera
    // returned.
    controller.noteDeparture(fake_uvc::identity(back));
    QCOMPARE(log.events, (QStringList{"unplugged 0", "gone"}));
}

// Each row is something that happens on the bus while Camera A is open, the signals it may cause
// and the list afterwards. A camera that leaves stays listed, so the numbers of the others do not
// shift.
void TestController::otherCamerasComeAndGoUntouched_data()
{
    QTest::addColumn<BusEvents>("happen");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("listed");
    const QStringList both{"0 Camera A", "1 Camera B"};
    // Takes the next free number, 2, and is listed with its name but not opened.
    QTest::newRow("new camera arrives")
        << BusEvents([](CameraController &c) {
               c.noteArrival(fake_uvc::identity(fake_uvc::add_camera(camera("Camera C", 2000))));
           })
        << QStringList{"listed 2 Camera C"} << (both + QStringList{"2 Camera C"});
    // The watcher announces a camera that arrived while the list was made.
    QTest::newRow("listed camera announced")
        << BusEvents([](CameraController &c) { c.noteArrival(fake_uvc::identity(1)); }) << QStringList{} << both;
    // It returns at address 40 and is still number 1, so an arrival is not recognised by its
    // address alone.
    QTest::newRow("other camera leaves and returns")
        << BusEvents([](CameraController &c) {
               fake_uvc::unplug(1);
               c.noteDeparture(fake_uvc::identity(1, false));
               c.noteArrival(fake_uvc::identity(fake_uvc::replug(1, 40)));
           })
        << QStringList{"unplugged 1", "returned 1"} << both;
    // Absent but still listed: its place is kept for its return.
    QTest::newRow("other camera leaves")
        << BusEvents([](CameraController &c) {
               fake_uvc::unplug(1);
               c.noteDeparture(fake_uvc::identity(1, false));
           })
        << QStringList{"unplugged 1"} << both;
    // Differs from Camera B only in the address, which shows that a departure has to match the
    // address too; otherwise Camera B would be reported as unplugged.
    QTest::newRow("unknown place leaves")
        << BusEvents([](CameraController &c) {
               CameraIdentity stranger = fake_uvc::identity(1);
               stranger.address = 99;
               c.noteDeparture(stranger);
           })
        << QStringList{} << both;
}

// While a camera is open, what happens to the others changes the list
// only: the open camera is not closed, reopened or reloaded, and nothing
// is sent to any camera.
void TestController::otherCamerasComeAndGoUntouched()
{
    QFETCH(BusEvents, happen);
    QFETCH(QStringList, events);
    QFETCH(QStringList, listed);
    CameraController controller;
    openFirst(controller);
    // Made after the opening, so its own signals are not in the log.
    ListEvents log(controller);

    happen(controller);
    QCOMPARE(log.events, events);
    QCOMPARE(listedNames(controller), listed);
    // Even a new camera's name must be found without opening the device, since no open may show up
    // here.
    QCOMPARE(opensAndCloses(), QStringList{});
    QCOMPARE(requests(), QStringList{});
    QCOMPARE(controller.openNumber(), 0);
    QCOMPARE(controller.home(), CommandResult::Sent);
    // The last request, the one home() made, went to the camera that was open all along.
    QCOMPARE(fake_uvc::control_calls().back().device, 0);
}

// The camera chosen last is opened when it arrives, also when it was not
// plugged in when it was chosen; an arrival into an empty list is listed
// as the first camera and opened only when chosen.
void TestController::chosenCameraOpensWhenItArrives()
{
    CameraController controller;
    openFirst(controller);
    ListEvents log(controller);
    fake_uvc::unplug(1);
    controller.noteDeparture(fake_uvc::identity(1, false));
    // The choice fails but is remembered, and the camera that was open is let go first, as in
    // failedOpenAndClose().
    QCOMPARE(controller.chooseCamera(1), CommandResult::NoCamera);
    const int back = fake_uvc::replug(1, 41);
    controller.noteArrival(fake_uvc::identity(back));
    // -4 is libuvc's status for no such device. The last three signals come from the arrival
    // alone, with no second call of chooseCamera().
    QCOMPARE(log.events, (QStringList{"unplugged 1", "closed", "failed 1 -4", "returned 1", "opened 1 Camera B",
                                      "loaded"}));
    QCOMPARE(controller.imageValues(ImageControlId::Saturation).cur, 1128);

    fake_uvc::reset();
    CameraController empty;
    std::vector<DeviceInfo> list;
    // An empty bus answers NoCamera, and the controller must still be able to take arrivals
    // afterwards.
    QCOMPARE(empty.listCameras(list), CommandResult::NoCamera);
    ListEvents emptyLog(empty);
    const int c = fake_uvc::add_camera(camera("Camera C"));
    empty.noteArrival(fake_uvc::identity(c));
    // Listed and nothing more: no camera was ever chosen on this controller, so an arrival has no
    // choice to fulfil.
    QCOMPARE(emptyLog.events, QStringList{"listed 0 Camera C"});
    QVERIFY(!empty.isOpen());
    QCOMPARE(empty.chooseCamera(0), CommandResult::Sent);
    QCOMPARE(empty.cameraName(), QStringLiteral("Camera C"));
}

// The controller needs no widget, so a QCoreApplication will do, which also brings the event loop
// that the late answers depend on.
QTEST_GUILESS_MAIN(TestController)
#include "test_controller.moc"
