// SPDX-License-Identifier: MIT
// The demo's narration of what real libuvc calls put on the wire of the
// emulated cameras: each row makes requests through libuvc and compares the
// lines the narrator makes of the bus's events. Runs under umockdev-wrapper
// (see CMakeLists.txt).

#include "emucam.h"
#include "narrator.h"

#include <libuvc/libuvc.h>

#include <QtTest>

#include <functional>

using namespace emucam;

namespace {

constexpr int kCameras = 3;   // A and B are opened; C only comes and goes
// These ids follow the order in which initTestCase adds the cameras, and A and B also index
// Rig::devh. That array has two slots, so kC must not be used with it or passed to openCamera.
constexpr int kA = 0, kB = 1, kC = 2;

// The bus and an open libuvc handle on cameras A and B.
struct Rig {
    EmulatedBus bus;
    // Created in initTestCase and released in cleanupTestCase; Rig has no destructor that would do
    // it.
    uvc_context_t *ctx = nullptr;
    // Indexed by camera id; null means that the camera is not open.
    uvc_device_handle_t *devh[2] = {nullptr, nullptr};

    // Finds the camera by its device number on the emulated bus and opens it into devh[id]. The
    // slot must be null on entry: success is judged by the pointer alone, since the result of
    // uvc_open is not looked at.
    bool openCamera(int id)
    {
        uvc_device_t **list = nullptr;
        if (uvc_get_device_list(ctx, &list) != UVC_SUCCESS)
            return false;
        // libuvc ends the list with a null pointer.
        for (int i = 0; list[i]; ++i)
            if (uvc_get_device_address(list[i]) == bus.deviceNumber(id))
                uvc_open(list[i], &devh[id]);
        // The 1 drops the list's reference on each device. An opened camera stays valid because
        // its handle holds a reference of its own.
        uvc_free_device_list(list, 1);
        return devh[id] != nullptr;
    }
};

using Calls = std::function<void(Rig &)>;

// The absolute roll control carries command codes here, not an angle: 9 is narrated as "home
// position" and 103 as "preset 3 recalled".
void roll(Rig &r, int code) { uvc_set_roll_abs(r.devh[kA], static_cast<int16_t>(code)); }

} // namespace

// Lets a std::function be a column of a QtTest table and be fetched again with QFETCH.
Q_DECLARE_METATYPE(Calls)

class TestSimNarration : public QObject {
    Q_OBJECT

private:
    // One rig serves all tests, so the bus's log grows from row to row. A test therefore notes the
    // log's size before it acts, or takes the events out.
    Rig *rig_ = nullptr;

    // Lines the narrator makes of the events after `from`; `flushAtEnd`
    // adds the line still held back.
    QStringList narrate(std::size_t from, bool flushAtEnd = true)
    {
        // A new narrator for each call, so that a line held back in one test cannot run on into
        // the next.
        ptzsim::Narrator narrator;
        QStringList lines;
        const auto add = [&](const std::vector<std::string> &made) {
            for (const std::string &line : made)
                lines << QString::fromStdString(line);
        };
        const std::vector<Event> events = rig_->bus.events();
        for (std::size_t i = from; i < events.size(); ++i)
            add(narrator.feed(events[i]));
        // Repeated requests are gathered into one line, so the last line may still be waiting for
        // its count. Without the flush, a row that ends in a stop would miss it.
        if (flushAtEnd)
            add(narrator.flush());
        return lines;
    }

private slots:
    void initTestCase()
    {
        rig_ = new Rig;
        for (int i = 0; i < kCameras; ++i) {
            CameraConfig config;
            // Ids 0, 1 and 2 become "PTZ Camera A", "PTZ Camera B" and "PTZ Camera C", with the
            // same letters as in the narrated lines.
            config.product = std::string("PTZ Camera ") + ptzsim::cameraLetter(i);
            rig_->bus.addCamera(config);
        }
        QCOMPARE(uvc_init(&rig_->ctx, nullptr), UVC_SUCCESS);
        QVERIFY(rig_->openCamera(kA));
        QVERIFY(rig_->openCamera(kB));
    }

    // Handles are closed before their context ends, and the bus goes last because closing still
    // talks to the emulated cameras. The null checks cover a set-up that stopped halfway.
    void cleanupTestCase()
    {
        for (uvc_device_handle_t *h : rig_->devh)
            if (h)
                uvc_close(h);
        if (rig_->ctx)
            uvc_exit(rig_->ctx);
        delete rig_;
    }

    // Runs before every test row. The row that stalls brightness leaves its fault set, and without
    // this the slider row after it would be rejected too.
    void init() { rig_->bus.setFault(kA, Control::Brightness, Fault::None); }

    void requests_data()
    {
        QTest::addColumn<Calls>("calls");
        QTest::addColumn<QStringList>("lines");

        // The sign gives the direction: pan -1 is left and 1 is right, tilt 1 is up and -1 is
        // down, and 0 stops the axis.
        const auto panTilt = [](int pan, int panSpeed, int tilt, int tiltSpeed) {
            return [=](Rig &r) {
                uvc_set_pantilt_rel(r.devh[kA], static_cast<int8_t>(pan), panSpeed,
                                    static_cast<int8_t>(tilt), tiltSpeed);
            };
        };
        QTest::newRow("pan left") << Calls(panTilt(-1, 12, 0, 0))
                                  << QStringList{"camera A: pan left, speed 12"};
        QTest::newRow("tilt up") << Calls(panTilt(0, 0, 1, 6))
                                 << QStringList{"camera A: tilt up, speed 6"};
        QTest::newRow("diagonal in one request")
            << Calls(panTilt(1, 24, -1, 16))
            << QStringList{"camera A: pan right, speed 24 and tilt down, speed 16"};
        QTest::newRow("joystick release: four stops, one line")
            << Calls([&](Rig &r) {
                   for (int i = 0; i < 4; ++i)
                       panTilt(0, 0, 0, 0)(r);
               })
            << QStringList{"camera A: stop (4 requests)"};
        // Equal requests are merged per camera: the same stop on another camera starts a line of
        // its own instead of raising the count.
        QTest::newRow("stop on two cameras")
            << Calls([](Rig &r) {
                   uvc_set_pantilt_rel(r.devh[kA], 0, 0, 0, 0);
                   uvc_set_pantilt_rel(r.devh[kB], 0, 0, 0, 0);
               })
            << QStringList{"camera A: stop", "camera B: stop"};

        QTest::newRow("zoom in") << Calls([](Rig &r) { uvc_set_zoom_rel(r.devh[kA], 1, 1, 3); })
                                 << QStringList{"camera A: zoom in, speed 3"};
        // The request still carries speed 5, but with direction 0 the narrator leaves the speed
        // out.
        QTest::newRow("zoom stop, speed 5 on the wire")
            << Calls([](Rig &r) { uvc_set_zoom_rel(r.devh[kA], 0, 1, 5); })
            << QStringList{"camera A: zoom stop"};
        QTest::newRow("focus far")
            << Calls([](Rig &r) { uvc_set_focus_rel(r.devh[kA], -1, 2); })
            << QStringList{"camera A: focus far, speed 2"};
        QTest::newRow("focus near")
            << Calls([](Rig &r) { uvc_set_focus_rel(r.devh[kA], 1, 7); })
            << QStringList{"camera A: focus near, speed 7"};

        // Roll codes: the fixed commands and the edges of the preset ranges.
        struct RollRow {
            int code;
            const char *line;
        };
        // The preset number is added to a base: 20 stores, 60 clears and 100 recalls. So 59 is 20
        // + 39, 68 is 60 + 8 and 139 is 100 + 39; 140 lies past the last recall code and is
        // rejected.
        const RollRow rolls[] = {
            {1, "camera A: mirror on"},        {4, "camera A: flip off"},
            {5, "camera A: mute off"},         {6, "camera A: mute on"},
            {7, "camera A: auto focus"},       {8, "camera A: manual focus"},
            {9, "camera A: home position"},    {10, "camera A: menu opened"},
            {11, "camera A: menu closed"},     {16, "camera A: AI tracking on"},
            {17, "camera A: AI tracking off"}, {20, "camera A: preset 0 stored"},
            {23, "camera A: preset 3 stored"}, {59, "camera A: preset 39 stored"},
            {60, "camera A: preset 0 cleared"}, {68, "camera A: preset 8 cleared"},
            {103, "camera A: preset 3 recalled"}, {139, "camera A: preset 39 recalled"},
            {140, "camera A: unknown command 140 (rejected)"},
        };
        // The code is copied into the call, which runs later, when requests() fetches the row and
        // the loop variable is gone.
        for (const RollRow &row : rolls)
            QTest::addRow("roll %d", row.code)
                << Calls([code = row.code](Rig &r) { roll(r, code); }) << QStringList{row.line};

        QTest::newRow("negative brightness")
            << Calls([](Rig &r) { uvc_set_brightness(r.devh[kA], -5); })
            << QStringList{"camera A: brightness -5"};
        QTest::newRow("hue at its minimum")
            << Calls([](Rig &r) { uvc_set_hue(r.devh[kA], -2000); })
            << QStringList{"camera A: hue -2000"};
        QTest::newRow("white balance")
            << Calls([](Rig &r) { uvc_set_white_balance_temperature(r.devh[kA], 6500); })
            << QStringList{"camera A: white balance 6500"};
        // Read as a signed 16-bit number, 65535 would be told as -1.
        QTest::newRow("contrast above 32767 is unsigned")
            << Calls([](Rig &r) { uvc_set_contrast(r.devh[kA], 65535); })
            << QStringList{"camera A: contrast 65535 (rejected)"};
        // The value reached the camera before it was refused, so the line can name it, unlike in
        // the stalled row below.
        QTest::newRow("out of range brightness")
            << Calls([](Rig &r) { uvc_set_brightness(r.devh[kA], 100); })
            << QStringList{"camera A: brightness 100 (rejected)"};
        QTest::newRow("stalled brightness carries no value")
            << Calls([](Rig &r) {
                   r.bus.setFault(kA, Control::Brightness, Fault::Stall);
                   uvc_set_brightness(r.devh[kA], 10);
               })
            << QStringList{"camera A: brightness (rejected)"};
        // Requests with different values are not merged, so the return to 40 shows up as a third
        // line.
        QTest::newRow("slider drag: each value its own line")
            << Calls([](Rig &r) {
                   for (int v : {40, 41, 40})
                       uvc_set_brightness(r.devh[kA], static_cast<int16_t>(v));
               })
            << QStringList{"camera A: brightness 40", "camera A: brightness 41",
                           "camera A: brightness 40"};
        QTest::newRow("flicker 50 Hz")
            << Calls([](Rig &r) { uvc_set_power_line_frequency(r.devh[kA], 1); })
            << QStringList{"camera A: flicker 50 Hz"};
        QTest::newRow("flicker 60 Hz")
            << Calls([](Rig &r) { uvc_set_power_line_frequency(r.devh[kA], 2); })
            << QStringList{"camera A: flicker 60 Hz"};
        QTest::newRow("automatic white balance off")
            << Calls([](Rig &r) { uvc_set_white_balance_temperature_auto(r.devh[kA], 0); })
            << QStringList{"camera A: automatic white balance off"};

        // A property load as the panel makes it: current value, minimum,
        // maximum and default of nine controls.
        QTest::newRow("property load: 36 reads, one line")
            << Calls([](Rig &r) {
                   uvc_device_handle_t *h = r.devh[kA];
                   // Four request codes times nine controls make the 36 requests in the expected
                   // line. The launcher test waits for this same line as the sign that the panel
                   // has loaded the camera, so the two must agree.
                   for (uvc_req_code code : {UVC_GET_CUR, UVC_GET_MIN, UVC_GET_MAX, UVC_GET_DEF}) {
                       uint16_t u16 = 0;
                       int16_t s16 = 0;
                       uint8_t u8 = 0;
                       uvc_get_backlight_compensation(h, &u16, code);
                       uvc_get_gamma(h, &u16, code);
                       uvc_get_contrast(h, &u16, code);
                       uvc_get_saturation(h, &u16, code);
                       uvc_get_brightness(h, &s16, code);
                       uvc_get_hue(h, &s16, code);
                       uvc_get_sharpness(h, &u16, code);
                       uvc_get_white_balance_temperature(h, &u16, code);
                       uvc_get_power_line_frequency(h, &u8, code);
                   }
               })
            << QStringList{"camera A: image settings read (36 requests)"};
    }

    // The log's size is taken before the calls, so that just this row's events are narrated. The
    // libuvc results are ignored because some rows expect a rejection; the narrated line is what
    // tells.
    void requests()
    {
        QFETCH(Calls, calls);
        QFETCH(QStringList, lines);
        const std::size_t from = rig_->bus.events().size();
        calls(*rig_);
        QCOMPARE(narrate(from), lines);
    }

    // The launcher takes the events as they come: each is handed over once,
    // and the bus keeps no log of what was taken.
    void takenEventsAreHandedOverOnce()
    {
        uvc_set_pantilt_rel(rig_->devh[kA], -1, 12, 0, 0);
        roll(*rig_, 9);
        std::vector<Event> taken = rig_->bus.takeEvents();
        // The log may still hold events from earlier tests, so the count is a lower bound and the
        // checks look at the last two events.
        QVERIFY(taken.size() >= 2);
        QCOMPARE(QString::fromStdString(ptzsim::phrase(taken[taken.size() - 2])), QStringLiteral("pan left, speed 12"));
        QCOMPARE(QString::fromStdString(ptzsim::phrase(taken.back())), QStringLiteral("home position"));
        QVERIFY(rig_->bus.events().empty());
        QVERIFY(rig_->bus.requests().empty());
        QVERIFY(rig_->bus.ioctls(kA).empty());

        roll(*rig_, 3);
        taken = rig_->bus.takeEvents();
        // Exactly one event shows that nothing taken before is handed over again.
        QCOMPARE(taken.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(ptzsim::phrase(taken.front())), QStringLiteral("flip on"));
    }

    // Opening and closing a camera hands its interface between the kernel
    // driver and the program; the bus's happenings are told as they come,
    // without waiting for a held line to end.
    void busHappenings()
    {
        std::size_t from = rig_->bus.events().size();
        uvc_close(rig_->devh[kB]);
        // Cleared so that cleanupTestCase does not close the handle a second time, and so that
        // openCamera below reports on the new open.
        rig_->devh[kB] = nullptr;
        QCOMPARE(narrate(from), QStringList{"camera B: kernel driver attached again"});

        from = rig_->bus.events().size();
        QVERIFY(rig_->openCamera(kB));
        // The open reads the camera's strings twice over (three strings,
        // each with its language-id read first).
        QCOMPARE(narrate(from), (QStringList{"camera B: device descriptors read (6 requests)",
                                             "camera B: kernel driver detached"}));

        from = rig_->bus.events().size();
        uvc_set_pantilt_rel(rig_->devh[kA], 0, 0, 0, 0);
        // Camera C has no libuvc handle, so pulling it out does not disturb an open device.
        rig_->bus.unplug(kC);
        rig_->bus.plug(kC);
        // Without the final flush, all three lines must come from feeding events: the unplug has
        // to release the held stop first, which keeps the lines in the order of the events.
        QCOMPARE(narrate(from, false), (QStringList{"camera A: stop", "camera C: unplugged",
                                                    "camera C: plugged in"}));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSimNarration)
#include "test_sim_narration.moc"
