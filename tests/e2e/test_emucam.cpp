// SPDX-License-Identifier: MIT
// The emulated camera seen through the real libuvc and libusb: what they
// enumerate, what reaches the camera on the wire, and how faults surface.
// Runs under umockdev-wrapper (see CMakeLists.txt).

#include "emucam.h"
#include "uvcsession.h"
#include "wiretext.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace emucam;
using namespace std::chrono_literals;
using rig::describe;

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a libuvc call returned: its status and, for readers, the value.
struct CallResult {
    // Zero is success for the plain setters and getters. The raw control calls return a byte count
    // instead, so 1 or 4 can be the good result, and a negative number is a libuvc error.
    int status = 0;
    long value = 0;
};
using UvcCall = std::function<CallResult(uvc_device_handle_t *)>;

// The call runs on a freshly opened camera and has to cause exactly one request and one event. The
// expected request and text are what the camera logged, while the result is what the caller got
// back.
struct WireCase {
    UvcCall call;
    Request expected;
    std::string text;
    CallResult result;
};

// The control is read on the bus before and after the call, to show that a refused request changed
// nothing. The code is what the camera must then give as its reason.
struct RangeCase {
    UvcCall call;
    Control control;
    ErrorCode code;
};

// The pointer to member lets one test body check any of the flags: s.*c.flag reads or writes the
// one that the row names.
struct FlagCase {
    int on, off;
    bool CameraState::*flag;
};

// The fault is put on this one control before the camera is opened. Status is libuvc's view of the
// failure and outcome is the bus's view of the same request.
struct FaultCase {
    Fault fault;
    Control control;
    UvcCall call;
    int status;
    Outcome outcome;
};

// For class requests the high byte of wValue is the control selector and the high byte of wIndex
// is the unit id, so brightness on unit 2 is 0x0200 and 0x0200. The standard string reads use
// wValue 0x0300 plus the string index instead.
Request setup(std::uint8_t type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
              std::uint16_t length, Bytes data)
{
    Request r;
    r.bmRequestType = type;
    r.bRequest = request;
    r.wValue = value;
    r.wIndex = index;
    r.wLength = length;
    r.data = std::move(data);
    return r;
}

// T is deduced from the getter's signature, which keeps the sign right: the bytes C0 FF read
// through an int16_t getter become -64, not 65472. The value stays 0 if the getter writes nothing.
template <typename T> CallResult read(uvc_error_t (*get)(uvc_device_handle_t *, T *, uvc_req_code),
                                      uvc_device_handle_t *devh, uvc_req_code code)
{
    T value = 0;
    const int status = get(devh, &value, code);
    return {status, static_cast<long>(value)};
}

// The condition is tested before the clock, so one that already holds returns at once, and it is
// tested once even with a zero timeout. The wait sleeps without running a Qt event loop, so the
// change must come from another thread or from the polling itself.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 5s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace

// QTest::addColumn and QFETCH carry the rows in QVariant, which needs these declarations. They
// have to stand at global scope, outside the anonymous namespace that holds the types.
Q_DECLARE_METATYPE(WireCase)
Q_DECLARE_METATYPE(RangeCase)
Q_DECLARE_METATYPE(FlagCase)
Q_DECLARE_METATYPE(FaultCase)

class TestEmucam : public QObject {
    Q_OBJECT

public:
    explicit TestEmucam(EmulatedBus &bus) : bus_(bus) {}

private slots:
    void cleanup();

    void enumeratesCamerasBehindAWebcam();
    void openDetachesAndCloseReattachesTheKernelDriver_data();
    void openDetachesAndCloseReattachesTheKernelDriver();
    void requestsReachTheWireByteExact_data();
    void requestsReachTheWireByteExact();
    void rollFlagsToggle_data();
    void rollFlagsToggle();
    void rollPresetsStoreRecallClear();
    void outOfRangeSetStallsWithErrorCode_data();
    void outOfRangeSetStallsWithErrorCode();
    void faultSwitches_data();
    void faultSwitches();
    void unansweredRequestIsReleasedByUnplug();
    void cameraWithoutProcessingUnit();
    void hotPlugAfterStart();
    void unplugWhileOpenFailsRequestsWithNoDevice();
    void closeAfterLibusbSawTheRemovalAborts_data();
    void closeAfterLibusbSawTheRemovalAborts();
    void idleOpenCameraCausesNoIoctls();

private:
    // Records the id at once, so cleanup() unplugs the camera even when a failed QCOMPARE or
    // QVERIFY leaves the test halfway.
    int add(const CameraConfig &config = CameraConfig())
    {
        const int id = bus_.addCamera(config);
        added_.push_back(id);
        return id;
    }
    // Does not wait for the camera to be listed, so the caller plugs it in before making the
    // session. The device number is looked up here and not kept, because a replug changes it.
    bool openFresh(UvcSession &session, int id)
    {
        return session.ok() && session.open(bus_.deviceNumber(id)) == UVC_SUCCESS;
    }

    // Owned by main() and shared by all the tests, so cameras and logs would carry over from one
    // to the next without cleanup().
    EmulatedBus &bus_;
    std::vector<int> added_;
};

// QtTest runs this slot after every test function and after each data row. The test's local
// UvcSession has been destroyed by then, so the cameras are unplugged after their session is gone
// and not under it.
void TestEmucam::cleanup()
{
    // Some tests have unplugged their camera themselves, so this call can be the second one for
    // the same id.
    for (int id : added_)
        bus_.unplug(id);
    added_.clear();
    // Comes after the unplugging, so anything that logged is dropped as well and the next test
    // starts with empty logs.
    bus_.clearLogs();
}

void TestEmucam::enumeratesCamerasBehindAWebcam()
{
    const int webcam = bus_.addWebcam();
    // The webcam does not go through add(), so it has to be recorded by hand for cleanup().
    added_.push_back(webcam);
    CameraConfig a;
    a.vendorId = 0x1234;
    a.product = std::string("PTZ Cam A");
    CameraConfig b;
    b.product = std::string("PTZ Cam B");
    CameraConfig nameless;
    // No string at all, which is not the same as an empty one: the name must come out null below,
    // and no request for it may be made.
    nameless.product.reset();
    // The declarators are evaluated from left to right, so the cameras are plugged in as A, B and
    // then the nameless one. The table of expected devices below relies on that order.
    const int camA = add(a), camB = add(b), camC = add(nameless);

    UvcSession session;
    QVERIFY(session.ok());
    struct Listed {
        int devnum, vendor, product;
        QString name;
    };
    std::vector<Listed> listed;
    // The session is already set up here, so the requests counted further down come from reading
    // the descriptors alone.
    bus_.clearLogs();
    session.forEachDevice([&](uvc_device_t *dev) {
        uvc_device_descriptor_t *desc = nullptr;
        if (uvc_get_device_descriptor(dev, &desc) != UVC_SUCCESS)
            return;
        // The strings are copied into QString because the descriptor that owns them is freed right
        // after. A missing product is kept as a null QString, which isNull() tells from an empty
        // one.
        listed.push_back({uvc_get_device_address(dev), desc->idVendor, desc->idProduct,
                          desc->product ? QString(desc->product) : QString()});
        uvc_free_device_descriptor(desc);
    });

    // A failed comparison returns from the test, so this also guards the indexing of the list
    // below.
    QCOMPARE(int(listed.size()), 4);
    const int expected[][2] = {{webcam, 0x0102}, {camA, 0x8888}, {camB, 0x8888}, {camC, 0x8888}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(listed[i].devnum, bus_.deviceNumber(expected[i][0]));
        QCOMPARE(listed[i].product, expected[i][1]);
    }
    QCOMPARE(listed[0].name, QString("Emulated Webcam"));
    QCOMPARE(listed[1].name, QString("PTZ Cam A"));
    QCOMPARE(listed[1].vendor, 0x1234);
    QCOMPARE(listed[2].name, QString("PTZ Cam B"));
    QVERIFY(listed[3].name.isNull());

    // Serial, manufacturer, product: a language read, then the string.
    const std::vector<Request> wire = bus_.requests(camA);
    QCOMPARE(int(wire.size()), 6);
    // String indices in the order in which libuvc asks. Request 2 * i is the language read and 2 *
    // i + 1 the string itself, so i = 2 covers requests 4 and 5, the latter with wValue 0x0302 for
    // the product.
    const int order[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        // The last two bytes of the answer, 09 04, are the language id with its low byte first. It
        // comes back as wIndex 0x0409 in the string read that follows.
        QCOMPARE(describe(wire[2 * i]),
                 describe(setup(0x80, 0x06, 0x0300, 0x0000, 4, {0x04, 0x03, 0x09, 0x04})));
        const Request &s = wire[2 * i + 1];
        QCOMPARE(s.bmRequestType, 0x80);
        QCOMPARE(s.wValue, 0x0300 | order[i]);
        QCOMPARE(s.wIndex, 0x0409);
        QCOMPARE(s.wLength, 255);
    }
    // The first byte is the length of the whole descriptor: 2 header bytes and 9 characters of 2
    // bytes each give 20.
    const Bytes name = {20, 3, 'P', 0, 'T', 0, 'Z', 0, ' ', 0, 'C', 0, 'a', 0, 'm', 0, ' ', 0, 'A', 0};
    QCOMPARE(wire[5].data, name);
    // Without a product string its two requests are not made at all.
    for (const Request &r : bus_.requests(camC))
        QVERIFY(r.wValue != 0x0302);
    // Two strings are left, with two requests for each.
    QCOMPARE(int(bus_.requests(camC).size()), 4);
    // umockdev reports a closed file handle a moment later.
    QVERIFY(waitUntil([&] { return bus_.state(camA).openHandles == 0; }));
}

// The row without a driver shows that closing restores the state found before the open, and does
// not simply attach a driver.
void TestEmucam::openDetachesAndCloseReattachesTheKernelDriver_data()
{
    QTest::addColumn<bool>("bound");
    QTest::newRow("uvcvideo bound") << true;
    QTest::newRow("no driver") << false;
}

void TestEmucam::openDetachesAndCloseReattachesTheKernelDriver()
{
    QFETCH(bool, bound);
    CameraConfig config;
    config.kernelDriverBound = bound;
    const int cam = add(config);
    QCOMPARE(bus_.state(cam).kernelDriverAttached, bound);

    UvcSession session;
    QVERIFY(openFresh(session, cam));
    CameraState open = bus_.state(cam);
    QVERIFY(!open.kernelDriverAttached);
    QVERIFY(open.interfaceClaimed);
    QVERIFY(open.openHandles >= 1);
    const std::vector<std::string> ioctls = bus_.ioctls(cam);
    // Gives the position of the first ioctl of that name, or the size of the list when there is
    // none.
    auto at = [&](const char *name) {
        return std::find(ioctls.begin(), ioctls.end(), name) - ioctls.begin();
    };
    // The driver has to be off the interface before it can be claimed. The three comparisons also
    // prove that all three calls were made: the last one shows that the claim is in the list, and
    // the others must lie before it.
    QVERIFY(at("GETDRIVER") < at("IOCTL"));
    QVERIFY(at("IOCTL") < at("CLAIMINTERFACE"));
    QVERIFY(at("CLAIMINTERFACE") < long(ioctls.size()));
    // In the row without a driver the text must be missing, and the zero timeout keeps the test
    // from waiting for something that is not to come.
    QCOMPARE(bus_.waitForText(cam, "kernel driver detached", 0ms), bound);
    // The probe before a close answers on a camera that is there.
    std::uint8_t code = 0xEE;
    // A result of 1 is the byte count of a good read. The code starts at 0xEE, so None cannot be a
    // leftover of the initial value.
    QCOMPARE(session.errorCode(&code), 1);
    QCOMPARE(code, std::uint8_t(ErrorCode::None));

    session.close();
    const CameraState closed = bus_.state(cam);
    QCOMPARE(closed.kernelDriverAttached, bound);
    QVERIFY(!closed.interfaceClaimed);
    QVERIFY(waitUntil([&] { return bus_.state(cam).openHandles == 0; }));
    QCOMPARE(bus_.waitForText(cam, "kernel driver attached", 0ms), bound);
}

void TestEmucam::requestsReachTheWireByteExact_data()
{
    QTest::addColumn<WireCase>("c");
    // The unit id goes in the high byte of wIndex, above interface number 0: unit 1 gives 0x0100
    // and unit 2 gives 0x0200.
    const std::uint16_t ct = kCameraTerminalId << 8, pu = kProcessingUnitId << 8;
    // Setters return nothing but a status, so the value is fixed at 0 to match the rows.
    auto set = [](std::function<int(uvc_device_handle_t *)> f) {
        return [f](uvc_device_handle_t *h) { return CallResult{f(h), 0}; };
    };
    // Direction -1 travels as a signed byte, 0xFF. The speed follows it unchanged, and the tilt
    // pair is zero for stop.
    QTest::newRow("pan left 12")
        << WireCase{set([](auto h) { return uvc_set_pantilt_rel(h, -1, 12, 0, 0); }),
                    setup(0x21, 0x01, 0x0E00, ct, 4, {0xFF, 12, 0, 0}),
                    "pan left speed 12, tilt stop", {0, 0}};
    QTest::newRow("tilt up 16")
        << WireCase{set([](auto h) { return uvc_set_pantilt_rel(h, 0, 0, 1, 16); }),
                    setup(0x21, 0x01, 0x0E00, ct, 4, {0, 0, 1, 16}), "pan stop, tilt up speed 16",
                    {0, 0}};
    // Direction 0 is the stop, yet the speed of 5 is still sent. It shows in the bytes but not in
    // the event text.
    QTest::newRow("zoom stop")
        << WireCase{set([](auto h) { return uvc_set_zoom_rel(h, 0, 1, 5); }),
                    setup(0x21, 0x01, 0x0C00, ct, 3, {0, 1, 5}), "zoom stop", {0, 0}};
    QTest::newRow("zoom wide 7")
        << WireCase{set([](auto h) { return uvc_set_zoom_rel(h, -1, 1, 7); }),
                    setup(0x21, 0x01, 0x0C00, ct, 3, {0xFF, 1, 7}), "zoom wide speed 7", {0, 0}};
    QTest::newRow("focus near 3")
        << WireCase{set([](auto h) { return uvc_set_focus_rel(h, 1, 3); }),
                    setup(0x21, 0x01, 0x0700, ct, 2, {1, 3}), "focus near speed 3", {0, 0}};
    // Two signed 32-bit values with the low byte first: 3600 is 0x00000E10, sent as 10 0E 00 00,
    // and -7200 is 0xFFFFE3E0, sent as E0 E3 FF FF.
    QTest::newRow("pantilt abs")
        << WireCase{set([](auto h) { return uvc_set_pantilt_abs(h, 3600, -7200); }),
                    setup(0x21, 0x01, 0x0D00, ct, 8, {0x10, 0x0E, 0, 0, 0xE0, 0xE3, 0xFF, 0xFF}),
                    "pan to 3600, tilt to -7200", {0, 0}};
    // Code 20 + n stores preset n, so 23 means preset 3. The camera's event names the preset and
    // not the code.
    QTest::newRow("roll 23")
        << WireCase{set([](auto h) { return uvc_set_roll_abs(h, 23); }),
                    setup(0x21, 0x01, 0x0F00, ct, 2, {23, 0}), "preset 3 stored", {0, 0}};
    // In 16 bits -5 is 0xFFFB, sent with the low byte first.
    QTest::newRow("brightness -5")
        << WireCase{set([](auto h) { return uvc_set_brightness(h, -5); }),
                    setup(0x21, 0x01, 0x0200, pu, 2, {0xFB, 0xFF}), "brightness -5", {0, 0}};
    QTest::newRow("flicker 60 Hz")
        << WireCase{set([](auto h) { return uvc_set_power_line_frequency(h, 2); }),
                    setup(0x21, 0x01, 0x0500, pu, 1, {2}), "power_line_frequency 2", {0, 0}};
    QTest::newRow("auto white balance")
        << WireCase{set([](auto h) { return uvc_set_white_balance_temperature_auto(h, 0); }),
                    setup(0x21, 0x01, 0x0B00, pu, 1, {0}), "white_balance_temperature_auto 0",
                    {0, 0}};
    // Reads differ from sets in the direction bit of the request type, 0xA1 against 0x21. The data
    // here is what the camera answered: C0 FF is 0xFFC0, or -64.
    QTest::newRow("brightness min")
        << WireCase{[](auto h) { return read(uvc_get_brightness, h, UVC_GET_MIN); },
                    setup(0xA1, 0x82, 0x0200, pu, 2, {0xC0, 0xFF}), "get_min brightness = -64",
                    {0, -64}};
    QTest::newRow("hue max")
        << WireCase{[](auto h) { return read(uvc_get_hue, h, UVC_GET_MAX); },
                    setup(0xA1, 0x83, 0x0600, pu, 2, {0xD0, 0x07}), "get_max hue = 2000",
                    {0, 2000}};
    // F8 11 is 0x11F8, or 4600.
    QTest::newRow("white balance default")
        << WireCase{[](auto h) { return read(uvc_get_white_balance_temperature, h, UVC_GET_DEF); },
                    setup(0xA1, 0x87, 0x0A00, pu, 2, {0xF8, 0x11}),
                    "get_def white_balance_temperature = 4600", {0, 4600}};
    QTest::newRow("contrast current")
        << WireCase{[](auto h) { return read(uvc_get_contrast, h, UVC_GET_CUR); },
                    setup(0xA1, 0x81, 0x0300, pu, 2, {32, 0}), "get_cur contrast = 32", {0, 32}};
    QTest::newRow("flicker current")
        << WireCase{[](auto h) { return read(uvc_get_power_line_frequency, h, UVC_GET_CUR); },
                    setup(0xA1, 0x81, 0x0500, pu, 1, {1}), "get_cur power_line_frequency = 1",
                    {0, 1}};
    QTest::newRow("zoom current")
        << WireCase{[](auto h) { return read(uvc_get_zoom_abs, h, UVC_GET_CUR); },
                    setup(0xA1, 0x81, 0x0B00, ct, 2, {0, 0}), "get_cur zoom_abs = 0", {0, 0}};
    // uvc_get_ctrl_len returns the length itself, so the 4 is expected as the status and the value
    // is unused.
    QTest::newRow("pantilt rel length")
        << WireCase{[](auto h) { return CallResult{uvc_get_ctrl_len(h, 1, 0x0E), 0}; },
                    setup(0xA1, 0x85, 0x0E00, ct, 2, {4, 0}), "get_len pantilt_rel = 4", {4, 0}};
    // uvc_get_ctrl returns the number of bytes read, hence status 1. The info byte 3 has the bits
    // for GET and SET both on.
    QTest::newRow("brightness info")
        << WireCase{[](auto h) {
                        std::uint8_t info = 0;
                        return CallResult{uvc_get_ctrl(h, 2, 0x02, &info, 1, UVC_GET_INFO), info};
                    },
                    setup(0xA1, 0x86, 0x0200, pu, 1, {3}), "get_info brightness = 3", {1, 3}};
}

void TestEmucam::requestsReachTheWireByteExact()
{
    QFETCH(WireCase, c);
    const int cam = add();
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    // Drops what opening the camera logged, so that the counts of exactly one request and one
    // event below apply to the call under test.
    bus_.clearLogs();

    const CallResult result = c.call(session.handle());
    QCOMPARE(result.status, c.result.status);
    QCOMPARE(result.value, c.result.value);
    const std::vector<Request> wire = bus_.requests(cam);
    QCOMPARE(int(wire.size()), 1);
    QCOMPARE(describe(wire[0]), describe(c.expected));
    const std::vector<Event> events = bus_.events(cam);
    QCOMPARE(int(events.size()), 1);
    QCOMPARE(QString::fromStdString(events[0].text), QString::fromStdString(c.text));
}

// The pairs have the on code one below the off code, except mute, where 6 is on and 5 is off.
void TestEmucam::rollFlagsToggle_data()
{
    QTest::addColumn<FlagCase>("c");
    QTest::newRow("mirror") << FlagCase{1, 2, &CameraState::mirror};
    QTest::newRow("flip") << FlagCase{3, 4, &CameraState::flip};
    QTest::newRow("mute: on is 6") << FlagCase{6, 5, &CameraState::mute};
    QTest::newRow("focus auto") << FlagCase{7, 8, &CameraState::focusAuto};
    QTest::newRow("menu") << FlagCase{10, 11, &CameraState::menu};
    QTest::newRow("ai") << FlagCase{16, 17, &CameraState::ai};
    QTest::newRow("freeze") << FlagCase{18, 19, &CameraState::freeze};
}

void TestEmucam::rollFlagsToggle()
{
    QFETCH(FlagCase, c);
    const int cam = add();
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    // Needed as a reference because a flag may be on from the start. For such a flag the on code
    // changes nothing visible, and it is the off code at the end that proves the effect.
    const CameraState before = bus_.state(cam);

    QCOMPARE(uvc_set_roll_abs(session.handle(), c.on), UVC_SUCCESS);
    CameraState s = bus_.state(cam);
    QVERIFY(s.*c.flag);
    QCOMPARE(s.lastRollCode, c.on);
    // Nothing but the one flag moved.
    s.*c.flag = before.*c.flag;
    // The tested flag has just been put back in the copy, so all seven flags can be compared
    // without singling it out.
    QCOMPARE(s.mirror, before.mirror);
    QCOMPARE(s.flip, before.flip);
    QCOMPARE(s.mute, before.mute);
    QCOMPARE(s.focusAuto, before.focusAuto);
    QCOMPARE(s.menu, before.menu);
    QCOMPARE(s.ai, before.ai);
    QCOMPARE(s.freeze, before.freeze);

    QCOMPARE(uvc_set_roll_abs(session.handle(), c.off), UVC_SUCCESS);
    // Asks the bus again, because s is a copy taken before the off code was sent.
    QVERIFY(!(bus_.state(cam).*c.flag));
}

// Presets share the roll control with the flags: 20 + n stores, 60 + n clears and 100 + n recalls
// preset n. Going home between the steps makes it visible whether a recall really moved the
// camera.
void TestEmucam::rollPresetsStoreRecallClear()
{
    const int cam = add();
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    uvc_device_handle_t *h = session.handle();
    const Position stored{3600, -7200, 100, 0};

    QCOMPARE(uvc_set_pantilt_abs(h, stored.pan, stored.tilt), UVC_SUCCESS);
    QCOMPARE(uvc_set_zoom_abs(h, stored.zoom), UVC_SUCCESS);
    QCOMPARE(uvc_set_roll_abs(h, 20 + 3), UVC_SUCCESS);
    // Code 59 is the last one for storing, as 60 already clears preset 0. This second preset also
    // shows later that clearing preset 3 leaves the others alone.
    QCOMPARE(uvc_set_roll_abs(h, 20 + 39), UVC_SUCCESS);
    QCOMPARE(uvc_set_roll_abs(h, 9), UVC_SUCCESS);   // home: pan and tilt 0
    // Home leaves the zoom at 100, so in the recall below it is pan and tilt that show the effect.
    QCOMPARE(bus_.state(cam).position, (Position{0, 0, 100, 0}));
    QCOMPARE(int(bus_.state(cam).presets.size()), 2);

    QCOMPARE(uvc_set_roll_abs(h, 100 + 3), UVC_SUCCESS);
    CameraState s = bus_.state(cam);
    QCOMPARE(s.position, stored);
    QCOMPARE(s.lastRecalled, 3);

    // After the clear, the recall of preset 3 is still accepted but must leave the camera at home.
    // Without the move home first, an unchanged position would prove nothing.
    QCOMPARE(uvc_set_roll_abs(h, 60 + 3), UVC_SUCCESS);
    QCOMPARE(uvc_set_roll_abs(h, 9), UVC_SUCCESS);
    QCOMPARE(uvc_set_roll_abs(h, 100 + 3), UVC_SUCCESS);
    s = bus_.state(cam);
    QCOMPARE(s.position, (Position{0, 0, 100, 0}));
    QVERIFY(!s.presets.count(3));
    QVERIFY(s.presets.count(39));
    QVERIFY(bus_.waitForText(cam, "preset 3 recalled (empty)", 0ms));

    // A code inside the range without a meaning is taken and ignored.
    QCOMPARE(uvc_set_roll_abs(h, 12), UVC_SUCCESS);
    QVERIFY(bus_.waitForText(cam, "unknown command 12", 0ms));
}

void TestEmucam::outOfRangeSetStallsWithErrorCode_data()
{
    QTest::addColumn<RangeCase>("c");
    auto call = [](std::function<int(uvc_device_handle_t *)> f) {
        return [f](uvc_device_handle_t *h) { return CallResult{f(h), 0}; };
    };
    QTest::newRow("brightness 65")
        << RangeCase{call([](auto h) { return uvc_set_brightness(h, 65); }), Control::Brightness,
                     ErrorCode::OutOfRange};
    QTest::newRow("pan speed 25")
        << RangeCase{call([](auto h) { return uvc_set_pantilt_rel(h, 1, 25, 0, 0); }),
                     Control::PanTiltRelative, ErrorCode::OutOfRange};
    QTest::newRow("tilt direction 2")
        << RangeCase{call([](auto h) { return uvc_set_pantilt_rel(h, 0, 0, 2, 1); }),
                     Control::PanTiltRelative, ErrorCode::OutOfRange};
    // 140 is 100 + 40, one past the recall code of preset 39.
    QTest::newRow("roll 140")
        << RangeCase{call([](auto h) { return uvc_set_roll_abs(h, 140); }), Control::RollAbsolute,
                     ErrorCode::OutOfRange};
    QTest::newRow("flicker 3")
        << RangeCase{call([](auto h) { return uvc_set_power_line_frequency(h, 3); }),
                     Control::PowerLineFrequency, ErrorCode::OutOfRange};
    // This row depends on the test body, which builds its camera without gamma. It is a read, and
    // read() already returns a CallResult, so it needs no wrapper.
    QTest::newRow("absent gamma")
        << RangeCase{[](auto h) { return read(uvc_get_gamma, h, UVC_GET_CUR); }, Control::Gamma,
                     ErrorCode::InvalidControl};
}

void TestEmucam::outOfRangeSetStallsWithErrorCode()
{
    QFETCH(RangeCase, c);
    CameraConfig config;
    config.absent.insert(Control::Gamma);
    const int cam = add(config);
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    const std::vector<std::int32_t> before = bus_.current(cam, c.control);
    bus_.clearLogs();

    // libuvc reports any stall as a pipe error. Why the camera refused has to be asked for
    // separately, through errorCode() below.
    QCOMPARE(c.call(session.handle()).status, int(UVC_ERROR_PIPE));
    QCOMPARE(bus_.current(cam, c.control), before);
    // Checked before errorCode(), which makes a request of its own and would no longer leave the
    // refused one last.
    QCOMPARE(bus_.requests(cam).back().outcome, Outcome::Stall);
    std::uint8_t code = 0xEE;
    QCOMPARE(session.errorCode(&code), 1);
    QCOMPARE(code, std::uint8_t(c.code));

    // The next good request clears the code.
    QCOMPARE(uvc_set_brightness(session.handle(), 1), UVC_SUCCESS);
    QCOMPARE(session.errorCode(&code), 1);
    QCOMPARE(code, std::uint8_t(ErrorCode::None));
}

void TestEmucam::faultSwitches_data()
{
    QTest::addColumn<FaultCase>("c");
    QTest::newRow("stall")
        << FaultCase{Fault::Stall, Control::Gamma,
                     [](auto h) { return read(uvc_get_gamma, h, UVC_GET_CUR); },
                     int(UVC_ERROR_PIPE), Outcome::Stall};
    // libuvc hands back the byte count and leaves the output alone.
    QTest::newRow("short read")
        << FaultCase{Fault::Short, Control::Brightness,
                     [](auto h) {
                         // The 77 is a marker that must survive the call. The status is 1, one
                         // byte of the two asked for, so a caller that tests just for negative
                         // results would take this for success and use a value that was never
                         // read.
                         std::int16_t v = 77;
                         const int status = uvc_get_brightness(h, &v, UVC_GET_CUR);
                         return CallResult{status, v};
                     },
                     1, Outcome::Short};
    // A write has no output to inspect, so the row supplies the 77 itself to pass the check it
    // shares with the short read.
    QTest::newRow("short write")
        << FaultCase{Fault::Short, Control::Contrast,
                     [](auto h) { return CallResult{uvc_set_contrast(h, 50), 77}; }, 1,
                     Outcome::Short};
}

void TestEmucam::faultSwitches()
{
    QFETCH(FaultCase, c);
    const int cam = add();
    bus_.setFault(cam, c.control, c.fault);
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    const std::vector<std::int32_t> before = bus_.current(cam, c.control);
    bus_.clearLogs();

    const CallResult result = c.call(session.handle());
    QCOMPARE(result.status, c.status);
    if (c.outcome == Outcome::Short)
        QCOMPARE(result.value, 77L);
    // Holds for the short write too: the 50 that was cut short must not reach the contrast.
    QCOMPARE(bus_.current(cam, c.control), before);
    const std::vector<Request> wire = bus_.requests(cam);
    QCOMPARE(int(wire.size()), 1);
    QCOMPARE(wire[0].outcome, c.outcome);
    // A stall from the fault switch is explained as NotReady, unlike the OutOfRange that a refused
    // value gets.
    if (c.fault == Fault::Stall) {
        std::uint8_t code = 0;
        QCOMPARE(session.errorCode(&code), 1);
        QCOMPARE(code, std::uint8_t(ErrorCode::NotReady));
    }
}

void TestEmucam::unansweredRequestIsReleasedByUnplug()
{
    const int cam = add();
    bus_.setFault(cam, Control::Contrast, Fault::NoAnswer);
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    std::atomic<int> status{1};
    std::atomic<bool> done{false};
    // The getter blocks until the camera answers or goes away, so it needs a thread of its own
    // while this one watches the bus and pulls the plug.
    std::thread caller([&] {
        std::uint16_t value = 0;
        status = uvc_get_contrast(session.handle(), &value, UVC_GET_CUR);
        done = true;
    });
    // The outcomes are kept in variables and verified after the join. QVERIFY returns on failure,
    // and destroying a thread that is still joinable would terminate the whole test process.
    const bool pending = bus_.waitForEvent(
        [](const Event &e) { return e.control == "contrast" && e.outcome == Outcome::Pending; },
        5s);
    // Gives the call time to return by itself, so that blocked means it was still waiting well
    // after the request had reached the camera.
    std::this_thread::sleep_for(200ms);
    const bool blocked = !done;

    bus_.unplug(cam);
    const bool released = waitUntil([&] { return done.load(); });
    if (!released) {
        caller.detach();   // cannot be joined; the test fails below
        session.abandon();
    } else {
        caller.join();
    }
    QVERIFY(pending);
    QVERIFY(blocked);
    QVERIFY(released);
    QCOMPARE(status.load(), int(UVC_ERROR_NO_DEVICE));
    QCOMPARE(bus_.requests(cam).back().outcome, Outcome::NoDevice);
    // The camera is gone, so the session must not close its handle:
    // closeAfterLibusbSawTheRemovalAborts shows what that leads to.
    session.abandon();
}

void TestEmucam::cameraWithoutProcessingUnit()
{
    CameraConfig config;
    config.processingUnit = false;
    const int cam = add(config);
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    // libuvc's image-control functions would dereference this null.
    QVERIFY(uvc_get_processing_units(session.handle()) == nullptr);
    QVERIFY(uvc_get_camera_terminal(session.handle()) != nullptr);

    std::uint8_t value[2] = {};
    // The raw call names the unit by id and never looks at libuvc's list of units, so it can be
    // made here. The camera refuses it with a stall and InvalidUnit as the reason.
    QCOMPARE(uvc_get_ctrl(session.handle(), kProcessingUnitId, 0x02, value, 2, UVC_GET_CUR),
             int(UVC_ERROR_PIPE));
    std::uint8_t code = 0;
    QCOMPARE(session.errorCode(&code), 1);
    QCOMPARE(code, std::uint8_t(ErrorCode::InvalidUnit));
    // Roll belongs to the camera terminal, so presets and flags still work without a processing
    // unit.
    QCOMPARE(uvc_set_roll_abs(session.handle(), 1), UVC_SUCCESS);
    QVERIFY(bus_.state(cam).mirror);
}

void TestEmucam::hotPlugAfterStart()
{
    const int first = add();
    UvcSession session;
    QVERIFY(session.ok());
    QVERIFY(session.lists(bus_.deviceNumber(first)));

    const int late = add();
    const int devnum = bus_.deviceNumber(late);
    // The session was made before this camera was plugged in, and libusb takes in the arrival a
    // little later, so the list is polled before opening.
    QVERIFY(waitUntil([&] { return session.lists(devnum); }));
    QCOMPARE(session.open(devnum), int(UVC_SUCCESS));
    QCOMPARE(uvc_set_roll_abs(session.handle(), 16), UVC_SUCCESS);
    QVERIFY(bus_.state(late).ai);
    // Has to come before the unplug, as closing a handle after libusb has seen the removal aborts
    // the process.
    session.close();

    bus_.unplug(late);
    QVERIFY(waitUntil([&] { return !session.lists(devnum); }));
    bus_.plug(late);
    const int again = bus_.deviceNumber(late);
    // The replugged camera gets a new device number, so the old one is of no use for finding or
    // opening it. The bus id stays the same.
    QVERIFY(again != devnum);
    QVERIFY(waitUntil([&] { return session.lists(again); }));
    // The camera model survives the replug.
    QVERIFY(bus_.state(late).ai);
}

void TestEmucam::unplugWhileOpenFailsRequestsWithNoDevice()
{
    const int cam = add();
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    const int devnum = bus_.deviceNumber(cam);
    bus_.unplug(cam);
    // Done straight after the unplug and before the first check, so that a failing check cannot
    // return into a close of the removed camera.
    session.abandon();

    // Whether or not libusb has taken in the removal yet, a request fails
    // with "no device": this is what tells the caller to skip uvc_close.
    std::uint8_t code = 0;
    QCOMPARE(session.errorCode(&code), int(UVC_ERROR_NO_DEVICE));
    QCOMPARE(uvc_set_roll_abs(session.handle(), 1), int(UVC_ERROR_NO_DEVICE));
    // The same probe is repeated once the device has left libusb's list, so both sides of the
    // removal are covered.
    QVERIFY(waitUntil([&] { return !session.lists(devnum); }));
    QCOMPARE(session.errorCode(&code), int(UVC_ERROR_NO_DEVICE));
    QVERIFY(!bus_.state(cam).mirror);
    // The skipped close leaves its usbfs handle open.
    QVERIFY(waitUntil([&] { return bus_.state(cam).openHandles == 1; }));
}

// Each row runs in a child process, which the hazard kills.
void TestEmucam::closeAfterLibusbSawTheRemovalAborts_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("aborts");
    QTest::newRow("uvc_close") << "close" << true;
    QTest::newRow("uvc_exit with the camera open") << "exit" << true;
    QTest::newRow("probe, then skip the close") << "probe" << false;
}

void TestEmucam::closeAfterLibusbSawTheRemovalAborts()
{
    QFETCH(QString, scenario);
    QFETCH(bool, aborts);
    QProcess child;
    // The assertion message goes to stderr and the progress lines to stdout. Merging them lets one
    // buffer be searched for both.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child builds its own testbed; this one's directory is not its.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("UMOCKDEV_DIR");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--removal-scenario", scenario});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // Shows that the child got as far as the removal. Without this a crash during setup could pass
    // for the expected abort.
    QVERIFY2(output.contains("libusb saw the removal"), output.constData());
    if (aborts) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(output.contains("Assertion"), output.constData());
    } else {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The -4 is UVC_ERROR_NO_DEVICE as printed by the child. On that answer it skips uvc_close
        // and exits normally.
        QVERIFY2(output.contains("probe -4"), output.constData());
    }
}

void TestEmucam::idleOpenCameraCausesNoIoctls()
{
    const int cam = add();
    UvcSession session;
    QVERIFY(openFresh(session, cam));
    QCOMPARE(uvc_set_roll_abs(session.handle(), 1), UVC_SUCCESS);
    // Counted after a finished request, so whatever the sleep adds is the traffic of an idle
    // camera.
    const std::size_t before = bus_.ioctls(cam).size();
    std::this_thread::sleep_for(300ms);
    // A node that polls ready while nothing is reapable makes libusb's event
    // thread reap in a loop: thousands of ioctls in this time.
    QCOMPARE(bus_.ioctls(cam).size(), before);
}

namespace {

// The libusb 1.0.26 hazard in a process of its own: open a camera, unplug
// it, wait until libusb's device list no longer has it, then close it one
// way or another.
int removalScenario(const std::string &how)
{
    EmulatedBus bus;
    const int cam = bus.addCamera();
    UvcSession session;
    // The different exit codes tell a failed open, 2, from a removal that was never noticed, 3.
    if (!session.ok() || session.open(bus.deviceNumber(cam)) != UVC_SUCCESS)
        return 2;
    const int devnum = bus.deviceNumber(cam);
    bus.unplug(cam);
    if (!waitUntil([&] { return !session.lists(devnum); }))
        return 3;
    std::printf("libusb saw the removal\n");
    // An abort does not flush stdio, and stdout is a buffered pipe here, so without this the
    // parent would never see the line.
    std::fflush(stdout);
    // Leaves the explicit call below as the one thing that can close the handle, so the session's
    // destructor does not add a close to the probe scenario.
    session.abandon();
    if (how == "close") {
        uvc_close(session.handle());
    } else if (how == "exit") {
        uvc_exit(session.context());
    } else {
        std::uint8_t code = 0;
        const int probe = session.errorCode(&code);
        std::printf("probe %d\n", probe);
        // This is the pattern for callers: ask for the error code first and close just when the
        // device is still there.
        if (probe != UVC_ERROR_NO_DEVICE)
            uvc_close(session.handle());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Handled before the bus and the test object are made, because the child builds its own bus,
    // and before QtTest sees an argument it does not know.
    if (argc == 3 && std::string(argv[1]) == "--removal-scenario")
        return removalScenario(argv[2]);
    QCoreApplication app(argc, argv);
    // Declared before the test object, which keeps a reference to it, and so destroyed after it.
    EmulatedBus bus;
    TestEmucam test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "test_emucam.moc"
