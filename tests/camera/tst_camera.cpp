// SPDX-License-Identifier: MIT
// USBDevice against the libuvc fake: what reaches libuvc, what comes back,
// and that every context, list, descriptor and handle is given back.

#include "fake_uvc.h"
#include "camerachoice.h"
#include "statustext.h"
#include "usbdevice.h"

#include <libuvc/libuvc.h>

#include <QtTest>

#include <functional>

using fake_uvc::Camera;
using fake_uvc::ControlState;

using Op = std::function<bool(USBDevice &)>;
using Read = std::function<bool(USBDevice &, long *)>;
using Record = PropertyInfo USBDevice::*;
using Statuses = std::map<std::string, int>;
using ControlStates = std::map<std::string, ControlState>;
using Cameras = std::vector<Camera>;
using Identities = std::vector<CameraIdentity>;

// QtTest keeps row values in QVariant, so each column type that Qt does not know itself is
// declared here. The macro takes a single argument, so a type with a comma in it, such as
// std::map<std::string, int>, has to go in under an alias.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(Record)
Q_DECLARE_METATYPE(Statuses)
Q_DECLARE_METATYPE(ControlStates)
Q_DECLARE_METATYPE(ControlState)
Q_DECLARE_METATYPE(Cameras)
Q_DECLARE_METATYPE(Identities)

namespace {

constexpr int kPipeError = -9; // what libuvc reports for a stalled request
// Put into an output before a read that should fail and compared afterwards. It must stay
// different from the values the fake is told to serve, or an overwritten output would pass for an
// untouched one.
constexpr long kUntouched = 4242;

// The product id is left at the fake's default, which is what makes USBDevice take the entry for a
// PTZ camera. The vendor can be overridden because it plays no part in that choice, as the "any
// vendor" row shows.
Camera ptz(const char *name, uint16_t vendor = 0x2bd9)
{
    Camera camera;
    camera.vendor_id = vendor;
    camera.product = std::string(name);
    return camera;
}

// Its product id differs from the PTZ cameras' one, so EnumDevices and OpenDevice skip it. Placed
// before a camera, it makes the camera's number differ from its position in libuvc's list.
Camera webcam()
{
    Camera camera;
    camera.vendor_id = 0x046d;
    camera.product_id = 0x0825;
    camera.product = std::string("Webcam");
    return camera;
}

// A camera whose every image-control value differs from every other, so a
// field read into the wrong place shows. Values are cur, min, max, def.
Camera imageCamera()
{
    Camera camera = ptz("PTZ");
    // Within one control the four numbers differ, so a swapped minimum and maximum shows. Several
    // sit at the edge of their wire type: brightness at -32768 and 32767, white balance at 65535.
    // The current contrast, 65535, lies above its maximum of 65534, and loadProperties still
    // expects a valid record. The defaults appear again in defaults_data, so a change here has to
    // be made there too.
    camera.controls = {
        {"backlight_compensation", {1, 0, 3, 2}},
        {"gamma", {300, 100, 500, 250}},
        {"contrast", {65535, 10, 65534, 40000}},
        {"saturation", {40000, 11, 60000, 128}},
        {"brightness", {-300, -32768, 32767, -5}},
        {"hue", {-10, -180, 180, 7}},
        {"sharpness", {6, 1, 15, 8}},
        {"white_balance_temperature", {6500, 2800, 65535, 5000}},
        {"power_line_frequency", {2, 0, 255, 1}},
    };
    return camera;
}

// A control request as text: getters show their request code in hex.
QString describe(const fake_uvc::Call &call)
{
    QStringList args;
    for (size_t i = 0; i < call.args.size(); ++i) {
        // The request code is the last argument of a getter, and rfind(prefix, 0) == 0 tests for
        // the start of the name. uvc_get_ctrl with 0, 2, 1, 129 thus becomes
        // "uvc_get_ctrl(0,2,1,0x81)", while setters keep plain decimal numbers, negative ones
        // included.
        const bool code = call.function.rfind("uvc_get_", 0) == 0 && i + 1 == call.args.size();
        args << (code ? QStringLiteral("0x") + QString::number(call.args[i], 16) : QString::number(call.args[i]));
    }
    return QStringLiteral("%1(%2)").arg(QString::fromStdString(call.function), args.join(','));
}

// Holds the control requests alone, in the order they were made. Opening and closing calls are
// left out, so comparing against a one-entry list also proves that no second request was sent.
QStringList sent()
{
    QStringList result;
    for (const auto &call : fake_uvc::control_calls())
        result << describe(call);
    return result;
}

// Names from the full record, with uvc_close, uvc_exit and the like among them. It serves the
// tests that check the order of teardown, where sent() would show too little.
QStringList functions()
{
    QStringList result;
    for (const auto &call : fake_uvc::calls())
        result << QString::fromStdString(call.function);
    return result;
}

// The order is contexts, lists, descriptors, handles. The four-number literals compared with
// taken() are read in this order: {1, 1, 0, 1} is a context, a list and an open handle, with no
// descriptor left.
QVector<int> liveObjects()
{
    return {fake_uvc::live_contexts(), fake_uvc::live_lists(), fake_uvc::live_descriptors(),
            fake_uvc::open_handles()};
}

// Cuts "uvc_set_gamma(300)" down to "uvc_set_gamma", the key under which the fake looks up a
// forced status.
std::string functionOf(const QString &request)
{
    return request.left(request.indexOf('(')).toStdString();
}

// Opens the index-th camera and forgets the calls that took.
bool open(USBDevice &device, int index = 0)
{
    // QtTest fails a test whose announced message never comes, so this helper suits only opens
    // that are meant to succeed. Tests of a failing open call OpenDevice directly.
    QTest::ignoreMessage(QtDebugMsg, "open success");
    const bool opened = device.OpenDevice(index);
    // The record starts empty after the open, so sent() and functions() then show just what the
    // operation under test did.
    fake_uvc::clear_calls();
    return opened;
}

} // namespace

// QtTest runs init(), the test and cleanup() once for each row that the matching _data slot
// supplies. A test describes its cameras to the fake, drives a USBDevice, then compares its
// answers and fields with the calls the fake recorded. The fake's state is global and shared by
// the tests, so init() must bring it back to a known point before each row.
class TestCamera : public QObject {
    Q_OBJECT

private:
    // The baseline that init() takes. Counting from it keeps an object left behind by one failed
    // test from failing the tests after it.
    QVector<int> live_before_;
    // Copies of the pointers a device held when its camera was unplugged. The device drops them
    // without releasing them, so unpluggedCameraIsLetGo needs these to give the objects back
    // itself.
    uvc_device_handle *gone_handle_ = nullptr;
    uvc_device **gone_list_ = nullptr;
    uvc_context *gone_context_ = nullptr;

    // Contexts, lists, descriptors and handles taken since the test began.
    QVector<int> taken() const
    {
        // The result is the difference from the baseline, entry by entry: 3 live contexts now
        // against 2 before gives 1. cleanup() asks for four zeros once the test function has
        // returned, when the destructors of its local devices have already run.
        QVector<int> now = liveObjects();
        for (int i = 0; i < now.size(); ++i)
            now[i] -= live_before_[i];
        return now;
    }

private slots:
    void init()
    {
        // This has to come first: the enumeration below must find no camera for its answer to be
        // false and the remembered list to be emptied.
        fake_uvc::reset();
        // An enumeration that finds nothing forgets the cameras an earlier
        // test listed, so OpenDevice counts the cameras of the fresh list.
        std::vector<DeviceInfo> none;
        QVERIFY(!USBDevice::EnumDevices(none));
        fake_uvc::clear_calls();
        // Taken last, so that whatever the enumeration above touched belongs to the baseline and
        // is not charged to the test.
        live_before_ = liveObjects();
    }

    // Every test gives back what it took from libuvc, whatever path it ran.
    void cleanup() { QCOMPARE(taken(), (QVector<int>{0, 0, 0, 0})); }

    void enumerate_data()
    {
        QTest::addColumn<Cameras>("devices");
        QTest::addColumn<int>("initStatus");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("unreadable");   // devices whose descriptor could not be read
        // Checked in rows that do find a camera as well, since NoCameraText works from the
        // unreadable devices alone and not from the result of the enumeration.
        QTest::addColumn<QString>("noCamera"); // the status line's words when none is found

        const QString none = "No PTZ camera found (USB product id 8888)";
        // The camera is second in libuvc's list but first among the cameras, so it must be listed
        // under number 0.
        QTest::newRow("camera behind a webcam") << Cameras{webcam(), ptz("PTZ A")} << 0 << 0 << true
                                                << QStringList{"PTZ A"} << 0 << none;
        QTest::newRow("two cameras") << Cameras{ptz("PTZ A"), ptz("PTZ B")} << 0 << 0 << true
                                     << QStringList{"PTZ A", "PTZ B"} << 0 << none;
        QTest::newRow("cameras around a webcam") << Cameras{ptz("PTZ A"), webcam(), ptz("PTZ B")} << 0 << 0
                                                 << true << QStringList{"PTZ A", "PTZ B"} << 0 << none;
        QTest::newRow("any vendor") << Cameras{ptz("Other", 0x0001)} << 0 << 0 << true << QStringList{"Other"}
                                    << 0 << none;
        Camera nameless = ptz("");
        // The descriptor can be read but holds no product string. The camera is still listed,
        // under an empty name.
        nameless.product.reset();
        QTest::newRow("no product string") << Cameras{nameless} << 0 << 0 << true << QStringList{""} << 0 << none;
        Camera unreadable = ptz("Unreadable");
        // The camera behind it is found, so the enumeration succeeds, yet the skipped device is
        // counted and its status supplies the text.
        unreadable.descriptor_status = kPipeError;
        QTest::newRow("unreadable descriptor skipped") << Cameras{unreadable, ptz("PTZ B")} << 0 << 0 << true
                                                       << QStringList{"PTZ B"} << 1 << "fake uvc_strerror(-9)";
        // Present but not this user's: the reason, not "none found".
        Camera forbidden = ptz("Forbidden");
        forbidden.descriptor_status = UVC_ERROR_ACCESS;
        // Two of the three devices cannot be read, the first for lack of permission and the second
        // with -9. The text names the permission, so the later status must not take its place. The
        // webcam's descriptor is readable and is therefore not counted.
        QTest::newRow("only unreadable devices")
            << Cameras{webcam(), forbidden, unreadable} << 0 << 0 << false << QStringList{} << 2
            << "permission denied: install the udev rule, see README";
        QTest::newRow("none found") << Cameras{webcam()} << 0 << 0 << false << QStringList{} << 0 << none;
        QTest::newRow("no devices") << Cameras{} << 0 << 0 << false << QStringList{} << 0 << none;
        // libuvc that did not start (or could not be loaded) says why.
        QTest::newRow("init fails") << Cameras{ptz("PTZ A")} << -1 << 0 << false << QStringList{} << 0
                                    << "fake uvc_strerror(-1)";
        // A failing device list leaves the general words, in contrast to a failing init, whose
        // status is put into text.
        QTest::newRow("list fails") << Cameras{ptz("PTZ A")} << 0 << -1 << false << QStringList{} << 0 << none;
    }

    void enumerate()
    {
        QFETCH(Cameras, devices);
        QFETCH(int, initStatus);
        QFETCH(int, listStatus);
        QFETCH(bool, found);
        QFETCH(QStringList, names);
        QFETCH(int, unreadable);
        QFETCH(QString, noCamera);
        for (const Camera &camera : devices)
            fake_uvc::add_camera(camera);
        fake_uvc::set_init_status(initStatus);
        fake_uvc::set_list_status(listStatus);

        // The vector goes in with an entry already there. EnumDevices has to empty it even when it
        // fails, or "stale" would turn up among the names.
        std::vector<DeviceInfo> listed{{7, "stale"}};
        // Nonzero on entry for the same reason: the rows that expect no unreadable device pass
        // only if the count is set afresh.
        UnreadableDevices seen{5, 5};
        QCOMPARE(USBDevice::EnumDevices(listed, &seen), found);

        QStringList listedNames;
        for (size_t i = 0; i < listed.size(); ++i) {
            // The index is the camera's place among the listed cameras, and it is this number that
            // OpenDevice takes. It is not the position in libuvc's list, where webcams count too.
            QCOMPARE(listed[i].index, int(i));
            listedNames << QString::fromStdString(listed[i].name);
        }
        QCOMPARE(listedNames, names);
        QCOMPARE(seen.count, unreadable);
        QCOMPARE(QString::fromStdString(NoCameraText(seen)), noCamera);
        // libuvc is left to make its own USB context.
        QCOMPARE(fake_uvc::calls().front().function, std::string("uvc_init"));
        // The recorded argument is the USB context handed to uvc_init. Zero stands for a null
        // pointer, which tells libuvc to create one and to own it.
        QCOMPARE(fake_uvc::calls().front().args.at(0), 0L);
    }

    // OpenDevice numbers the cameras as EnumDevices lists them.
    void openNumbering_data()
    {
        QTest::addColumn<Cameras>("devices");
        // The number counts cameras only, while the position counts every device in libuvc's list.
        // No enumeration has listed a camera when these rows run, so OpenDevice counts the cameras
        // that are present.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("position"); // list position opened, -1 for none

        // The cameras stand at positions 1 and 3, so number 0 opens position 1 and number 1 opens
        // position 3. Number 2 is within the list of four devices but past the last camera, and
        // must open nothing.
        const Cameras mixed{webcam(), ptz("PTZ A"), webcam(), ptz("PTZ B")};
        QTest::newRow("first camera behind a webcam") << mixed << 0 << 1;
        QTest::newRow("second camera behind two webcams") << mixed << 1 << 3;
        QTest::newRow("past the last camera") << mixed << 2 << -1;
        QTest::newRow("past the list") << mixed << 4 << -1;
        QTest::newRow("negative") << mixed << -1 << -1;
        QTest::newRow("only cameras") << Cameras{ptz("PTZ A"), ptz("PTZ B")} << 1 << 1;
        Camera unreadable = ptz("Unreadable");
        // A device whose descriptor cannot be read takes no number, just as EnumDevices leaves it
        // out. Number 0 therefore means the camera at position 1.
        unreadable.descriptor_status = kPipeError;
        QTest::newRow("unreadable descriptor not counted") << Cameras{unreadable, ptz("PTZ B")} << 0 << 1;
        QTest::newRow("no devices") << Cameras{} << 0 << -1;
    }

    void openNumbering()
    {
        QFETCH(Cameras, devices);
        QFETCH(int, index);
        QFETCH(int, position);
        for (const Camera &camera : devices)
            fake_uvc::add_camera(camera);

        USBDevice device;
        // Announced only when an open is due, because an announced message that never arrives
        // fails the test.
        if (position >= 0)
            QTest::ignoreMessage(QtDebugMsg, "open success");
        QCOMPARE(device.OpenDevice(index), position >= 0);
        // open_index holds the position in libuvc's list and not the number asked for: number 1 in
        // the mixed list leaves 3 here, and a failed open leaves -1.
        QCOMPARE(device.open_index, position);
        // A number that names no camera is not a failure of libuvc's, so the status is 0 in that
        // case too. OpenFailureText relies on this to tell "none found" from a failed call.
        QCOMPARE(device.last_status, 0);
        // The context and list are kept after the search whether or not a camera matched, until
        // the next open or the destructor. Only the handle depends on the result.
        QCOMPARE(taken(), (QVector<int>{1, 1, 0, position >= 0 ? 1 : 0}));

        fake_uvc::clear_calls();
        // The request shows which camera was really opened, independent of what open_index claims.
        // With nothing open it must fail before reaching libuvc.
        QCOMPARE(device.StartMoveUp(1), position >= 0);
        if (position >= 0)
            QCOMPARE(fake_uvc::control_calls().at(0).device, position);
        else
            QVERIFY(fake_uvc::calls().empty());
    }

    // A failed open keeps libuvc's reason, and says it in the status line's words.
    void openFailures_data()
    {
        QTest::addColumn<int>("initStatus");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<int>("openStatus");
        QTest::addColumn<int>("lastStatus");
        QTest::addColumn<QString>("text");

        // The forced -99 does not come through: a failed init is kept as -1, and so is the -3 of
        // the failed list in the next row. Statuses of uvc_open, in the rows after those, are kept
        // as they are.
        QTest::newRow("init fails") << -99 << 0 << 0 << -1 << "fake uvc_strerror(-1)";
        QTest::newRow("list fails") << 0 << -3 << 0 << -1 << "fake uvc_strerror(-1)";
        QTest::newRow("open: access denied") << 0 << 0 << int(UVC_ERROR_ACCESS) << int(UVC_ERROR_ACCESS)
                                             << "permission denied: install the udev rule, see README";
        QTest::newRow("open: busy") << 0 << 0 << int(UVC_ERROR_BUSY) << int(UVC_ERROR_BUSY)
                                    << "camera in use by another program";
        QTest::newRow("open: UVC 1.5") << 0 << 0 << int(UVC_ERROR_NOT_SUPPORTED) << int(UVC_ERROR_NOT_SUPPORTED)
                                       << "camera not supported: libuvc 0.0.6 cannot open cameras that declare UVC 1.5";
        QTest::newRow("open: gone") << 0 << 0 << int(UVC_ERROR_NO_DEVICE) << int(UVC_ERROR_NO_DEVICE)
                                    << "camera disconnected";
        QTest::newRow("open: other") << 0 << 0 << kPipeError << kPipeError << "fake uvc_strerror(-9)";
    }

    void openFailures()
    {
        QFETCH(int, initStatus);
        QFETCH(int, listStatus);
        QFETCH(int, openStatus);
        QFETCH(int, lastStatus);
        QFETCH(QString, text);
        Camera camera = ptz("PTZ");
        camera.open_status = openStatus;
        fake_uvc::add_camera(camera);
        fake_uvc::set_init_status(initStatus);
        fake_uvc::set_list_status(listStatus);

        USBDevice device;
        // A leftover status that no row expects, so the comparison below passes only if the open
        // really wrote the field.
        device.last_status = 5;
        // The message belongs to a failing uvc_open. A failing init or list prints nothing, so
        // announcing it there would fail the row.
        if (openStatus != 0)
            QTest::ignoreMessage(QtDebugMsg, "open error");
        QVERIFY(!device.OpenDevice(0));
        QCOMPARE(device.last_status, lastStatus);
        QCOMPARE(QString::fromStdString(device.OpenFailureText()), text);
        QCOMPARE(device.open_index, -1);
        QVERIFY(!device.devh);
        // Only a failed uvc_open leaves a context and list behind, for the
        // next open to replace.
        QCOMPARE(taken(), (openStatus != 0 ? QVector<int>{1, 1, 0, 0} : QVector<int>{0, 0, 0, 0}));

        fake_uvc::clear_calls();
        // After a failed open the object must act as if no camera had been chosen, although it may
        // still hold a context and a list.
        QVERIFY(!device.StartMoveUp(1));
        QVERIFY(fake_uvc::calls().empty());
    }

    // A camera refused before uvc_open says why in its own words; the next
    // open starts without them.
    void openRefusalText()
    {
        fake_uvc::add_camera(ptz("PTZ"));
        USBDevice device;
        // Both fields are set by hand to the state a refusal leaves. The words must win over the
        // status, which would otherwise be turned into text of its own.
        device.open_refusal = "malformed descriptors";
        device.last_status = UVC_ERROR_INVALID_DEVICE;
        QCOMPARE(device.OpenFailureText(), std::string("malformed descriptors"));

        QVERIFY(open(device));
        QVERIFY(device.open_refusal.empty());
        device.CloseDevice();
        // A number naming no camera (no status of libuvc's) reads as none found.
        QVERIFY(!device.OpenDevice(3));
        // The successful open before this had left neither a refusal nor an error, and number 3
        // matches none of the two lookups' results: one camera is present. With status 0 and no
        // refusal, the general text is what remains.
        QCOMPARE(device.OpenFailureText(), std::string("No PTZ camera found (USB product id 8888)"));
    }

    void closeAndRelease()
    {
        fake_uvc::add_camera(ptz("PTZ A"));
        fake_uvc::add_camera(ptz("PTZ B"));
        {
            USBDevice device;
            device.CloseDevice(); // nothing open: nothing to do
            QVERIFY(fake_uvc::calls().empty());

            QVERIFY(open(device, 0));
            // Closed twice in a row to show that the second call does nothing. The checks below
            // would find a second read or a second uvc_close.
            device.CloseDevice();
            device.CloseDevice();
            QCOMPARE(device.open_index, -1);
            QVERIFY(!device.devh);
            // Before closing, one harmless read makes sure the camera is
            // still there; the second close finds nothing open.
            QCOMPARE(sent(), QStringList{"uvc_get_ctrl(0,2,1,0x81)"});
            // The order matters: the probing read has to come before uvc_close, since its answer
            // decides whether uvc_close may be called at all. See unpluggedCameraIsLetGo for the
            // other outcome.
            QCOMPARE(functions(), (QStringList{"uvc_get_ctrl", "uvc_close"}));

            // Each open replaces the previous context and list; a camera
            // still open is closed first rather than left to a dead context.
            QVERIFY(open(device, 1));
            // OpenDevice is called directly here, because open() would clear the very calls that
            // the next comparison reads.
            QTest::ignoreMessage(QtDebugMsg, "open success");
            QVERIFY(device.OpenDevice(0));
            // The first four calls take down the camera that was still open: probe, close the
            // handle, free the list, leave the context. The calls of the new open follow and are
            // cut off by mid().
            QCOMPARE(functions().mid(0, 4),
                     (QStringList{"uvc_get_ctrl", "uvc_close", "uvc_free_device_list", "uvc_exit"}));
            // One of each and not two, so the earlier context, list and handle were replaced and
            // not added to.
            QCOMPARE(taken(), (QVector<int>{1, 1, 0, 1}));
            QCOMPARE(device.open_index, 0);
            // Leaves an empty record for the end of this scope, so that what is compared below
            // comes from the destructor alone.
            fake_uvc::clear_calls();
        }
        // The destructor closes the handle itself before releasing the rest.
        QCOMPARE(functions(), (QStringList{"uvc_get_ctrl", "uvc_close", "uvc_free_device_list", "uvc_exit"}));
    }

    // The selector keeps the numbers of the enumeration at start-up: a camera
    // unplugged since must not shift them, or choosing one camera would
    // open another. (The choice itself is tested by chooseCamera; this is
    // the whole road through EnumDevices and OpenDevice.)
    void openFindsListedCamerasAfterOneIsGone_data()
    {
        QTest::addColumn<bool>("aGone");      // PTZ A unplugged
        QTest::addColumn<bool>("bReplugged"); // PTZ B plugged in again, at a new address
        QTest::addColumn<bool>("dArrived");   // PTZ D, never listed, plugged in
        QTest::addColumn<int>("index");
        // Positions are those in the fake's list, where an unplugged camera keeps its place:
        // webcam 0, PTZ A 1, PTZ B 2, PTZ C 3 and, when it arrives, PTZ D 4. The numbers given at
        // the enumeration are A 0, B 1, C 2.
        QTest::addColumn<int>("position");    // -1: nothing opens
        QTest::newRow("the unplugged camera") << true << false << false << 0 << -1;
        // With PTZ A gone, counting the present cameras would make number 1 PTZ C at position 3.
        // The number has to go on meaning PTZ B, at position 2.
        QTest::newRow("second listed") << true << false << false << 1 << 2;
        QTest::newRow("third listed") << true << false << false << 2 << 3;
        QTest::newRow("past the list") << true << false << false << 3 << -1;
        QTest::newRow("replugged camera") << false << true << false << 1 << 2;
        QTest::newRow("beside a replugged camera") << false << true << false << 2 << 3;
        // The replugged camera is told by its product string, also while
        // another listed camera is away.
        QTest::newRow("replugged with one gone") << true << true << false << 1 << 2;
        QTest::newRow("present beside both") << true << true << false << 2 << 3;
        // As many cameras present as listed, but one of them is not one of
        // the listed: the unplugged camera's number opens nothing.
        QTest::newRow("unplugged, a newcomer plugged in") << true << false << true << 0 << -1;
        // Three cameras are present and three were listed, so comparing the counts would not
        // reveal that the set has changed.
        QTest::newRow("beside a newcomer") << true << false << true << 1 << 2;
    }
    void openFindsListedCamerasAfterOneIsGone()
    {
        QFETCH(bool, aGone);
        QFETCH(bool, bReplugged);
        QFETCH(bool, dArrived);
        QFETCH(int, index);
        QFETCH(int, position);
        for (const Camera &camera : {webcam(), ptz("PTZ A"), ptz("PTZ B"), ptz("PTZ C")})
            fake_uvc::add_camera(camera);
        std::vector<DeviceInfo> listed;
        // This enumeration is what OpenDevice later remembers as the listed cameras. The changes
        // below have to come after it, or the list would already reflect them.
        QVERIFY(USBDevice::EnumDevices(listed));
        QCOMPARE(listed.size(), size_t(3));
        fake_uvc::camera(1).unplugged = aGone;
        if (bReplugged)
            fake_uvc::camera(2).address = 50;
        if (dArrived)
            fake_uvc::add_camera(ptz("PTZ D"));

        USBDevice device;
        if (position >= 0)
            QTest::ignoreMessage(QtDebugMsg, "open success");
        QCOMPARE(device.OpenDevice(index), position >= 0);
        if (position >= 0) {
            fake_uvc::clear_calls();
            QVERIFY(device.StartMoveUp(1));
            QCOMPARE(fake_uvc::control_calls().at(0).device, position);
        } else if (index < 3) {
            // A number that was listed but has no camera any more says so, and does not claim that
            // none was found. Number 3 was never listed, so its text is left unchecked here.
            QCOMPARE(device.OpenFailureText(), std::string("camera disconnected"));
        }
        device.CloseDevice();
        fake_uvc::camera(1).unplugged = false;
    }

    // Cameras of one model are told apart by their serial numbers once
    // their places have changed.
    void openTellsCamerasApartBySerial()
    {
        for (const char *serial : {"S1", "S2"}) {
            Camera camera = ptz("PTZ");
            camera.serial = std::string(serial);
            fake_uvc::add_camera(camera);
        }
        std::vector<DeviceInfo> listed;
        QVERIFY(USBDevice::EnumDevices(listed));
        // Both plugged in again; the first listed one is now the second present.
        fake_uvc::camera(0).unplugged = true;
        // Position 1, with serial S2, gets a new address. Neither camera is then at its listed
        // address, and with equal product strings only the serial can tell them apart.
        fake_uvc::camera(1).address = 20;
        // The copy is taken after the original was marked unplugged, so the mark has to be taken
        // off it. It is appended as position 2 and plays the first camera, S1, plugged in
        // elsewhere.
        Camera again = fake_uvc::camera(0);
        again.unplugged = false;
        fake_uvc::add_camera(again);
        fake_uvc::camera(2).address = 21;

        USBDevice device;
        QVERIFY(open(device, 0));
        QVERIFY(device.StartMoveUp(1));
        // Number 0 was listed as S1, which is now at position 2. Going by the order of the present
        // cameras would have opened S2 at position 1.
        QCOMPARE(fake_uvc::control_calls().at(0).device, 2);
        device.CloseDevice();
        // CloseDevice has made calls of its own, among them a probing control request. Clearing
        // the record here keeps the two halves of the test apart.
        fake_uvc::clear_calls();
        QVERIFY(open(device, 1));
        QVERIFY(device.StartMoveUp(1));
        QCOMPARE(fake_uvc::control_calls().at(0).device, 1);
    }

    // Which present camera a listed number stands for.
    void chooseCamera_data()
    {
        QTest::addColumn<Identities>("listed");
        QTest::addColumn<int>("index");
        QTest::addColumn<Identities>("present");
        QTest::addColumn<int>("chosen");

        // Builds one identity with the first field and 0x8888 fixed, so the rows differ only in
        // address, product string, serial and vendor. An empty serial means the camera offers
        // none.
        const auto at = [](int address, const char *product, const char *serial = "", uint16_t vendor = 0x2bd9) {
            return CameraIdentity{1, static_cast<uint8_t>(address), vendor, 0x8888, serial, product};
        };
        const CameraIdentity a = at(2, "A"), b = at(3, "B");
        // The answer is a position in the present list, or -1. In the next row the same camera is
        // found at 1 because the present list is in another order.
        QTest::newRow("at its place") << Identities{a, b} << 1 << Identities{a, b} << 1;
        QTest::newRow("present in another order") << Identities{a, b} << 0 << Identities{b, a} << 1;
        QTest::newRow("unplugged") << Identities{a, b} << 0 << Identities{b} << -1;
        QTest::newRow("unplugged, another camera plugged in") << Identities{a, b} << 0
                                                              << Identities{b, at(4, "C")} << -1;
        // Product A occurs once among the listed and once among the present, so the new address
        // does not matter and B's absence does not confuse the choice.
        QTest::newRow("replugged while another is away") << Identities{a, b} << 0 << Identities{at(5, "A")} << 0;
        QTest::newRow("replugged beside the others") << Identities{a, b} << 0 << Identities{b, at(5, "A")} << 1;
        // The address alone proves nothing: another camera has been given address 2, and its
        // product string C rules it out.
        QTest::newRow("its address given to another camera") << Identities{a} << 0 << Identities{at(2, "C")} << -1;
        // B is looked for and is found at the address that A had. The row after it asks for A in
        // the same situation and must get nothing.
        QTest::newRow("replugged at another's old address") << Identities{a, b} << 1 << Identities{at(2, "B")} << 0;
        QTest::newRow("the other's old address is not it") << Identities{a, b} << 0 << Identities{at(2, "B")} << -1;
        QTest::newRow("another vendor, same product string") << Identities{a} << 0
                                                             << Identities{at(5, "A", "", 0x0001)} << -1;
        // The serials decide although the order is reversed: S1 was listed first and is now
        // second, giving 1.
        QTest::newRow("one model, serials tell") << Identities{at(2, "X", "S1"), at(3, "X", "S2")} << 0
                                                 << Identities{at(7, "X", "S2"), at(6, "X", "S1")} << 1;
        QTest::newRow("one model, a serial differs") << Identities{at(2, "X", "S1")} << 0
                                                     << Identities{at(7, "X", "S3")} << -1;
        const CameraIdentity x2 = at(2, "X"), x3 = at(3, "X");
        // No serials here. The X at address 3 is still where it was listed, so it is taken, and
        // the X at address 9 can only be the one that was at 2.
        QTest::newRow("one model, the other still in place") << Identities{x2, x3} << 0
                                                             << Identities{x3, at(9, "X")} << 1;
        // Two cameras of one model have both moved and nothing distinguishes them. Opening neither
        // is preferred to a guess that could steer the wrong camera.
        QTest::newRow("one model, both replugged") << Identities{x2, x3} << 0
                                                   << Identities{at(8, "X"), at(9, "X")} << -1;
        // A single X has come back at a new address, and it could be either of the two listed. One
        // candidate is not enough when two listed cameras could claim it.
        QTest::newRow("one model, which one came back") << Identities{x2, x3} << 1
                                                        << Identities{at(9, "X")} << -1;
        // With an empty listing there is nothing to match against, so the number is used as a
        // plain position among the present cameras.
        QTest::newRow("nothing listed: counts the present") << Identities{} << 1 << Identities{a, b} << 1;
        QTest::newRow("nothing listed, past the present") << Identities{} << 2 << Identities{a, b} << -1;
        // Two cameras are present but only one was listed. Once a listing exists, a number outside
        // it gets nothing and does not fall back to counting.
        QTest::newRow("past the listed") << Identities{a} << 1 << Identities{a, b} << -1;
        QTest::newRow("negative") << Identities{a} << -1 << Identities{a} << -1;
        QTest::newRow("nothing present") << Identities{a} << 0 << Identities{} << -1;
    }
    void chooseCamera()
    {
        QFETCH(Identities, listed);
        QFETCH(int, index);
        QFETCH(Identities, present);
        QFETCH(int, chosen);
        QCOMPARE(ChooseCamera(listed, index, present), chosen);
    }

    // libusb 1.0.26 aborts in uvc_close on a removed device (the fake aborts
    // the test there too): a camera unplugged while open is let go without
    // uvc_close, and the object goes on working with the next camera.
    void unpluggedCameraIsLetGo()
    {
        fake_uvc::add_camera(ptz("PTZ A"));
        fake_uvc::add_camera(ptz("PTZ B"));
        std::vector<DeviceInfo> listed;
        QVERIFY(USBDevice::EnumDevices(listed));
        {
            USBDevice device;
            QVERIFY(open(device, 0));
            // The pointers have to be copied while the camera is still open, as CloseDevice is
            // expected to null the handle.
            gone_handle_ = device.devh;
            gone_list_ = device.uvc_list;
            gone_context_ = device.uvc_ctx;
            fake_uvc::camera(0).unplugged = true;
            QVERIFY(!device.StartMoveUp(1));
            QVERIFY(!device.SetBrightness(1));

            // The probing read fails on the removed camera, so the handle is abandoned. The checks
            // below cover the failing requests and the close together, because the record was last
            // cleared in open().
            device.CloseDevice();
            QVERIFY(!functions().contains("uvc_close"));
            QVERIFY(!functions().contains("uvc_exit"));
            QCOMPARE(device.open_index, -1);
            QVERIFY(!device.devh);
            QVERIFY(!device.StartMoveUp(1));

            fake_uvc::clear_calls();
            // Opening the next camera needs a fresh context and list, while the abandoned ones
            // stay alive beside them.
            QVERIFY(open(device, 1));
            QVERIFY(device.StartMoveUp(2));
            QCOMPARE(fake_uvc::control_calls().back().device, 1);
        }
        // The gone camera's context still holds its handle: exiting it would
        // close that handle, so it stays behind while the second is released.
        QCOMPARE(taken(), (QVector<int>{1, 1, 0, 1}));

        // Give them back so that the common leak check still holds.
        fake_uvc::camera(0).unplugged = false;
        // The fake aborts on closing a removed camera, so it had to be plugged in again first. The
        // handle goes before the list and the context, since leaving the context would close a
        // handle still open on it.
        uvc_close(gone_handle_);
        uvc_free_device_list(gone_list_, 1);
        uvc_exit(gone_context_);
    }

    // The rows share one table: the wire values, the no-camera rule, the
    // result convention and the missing-entity guard all run on each.
    void wireRequests_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("cameraTerminal"); // else a processing-unit request

        // Op accepts both a lambda that fills in the arguments and a pointer to a member function
        // without parameters, so each row is called the same way.
        const auto row = [](const char *name, Op op, const char *request, bool terminal) {
            QTest::newRow(name) << op << QString(request) << terminal;
        };
        // Speeds travel in one byte: 300 becomes 300 - 256 = 44. The arguments are pan direction,
        // pan speed, tilt direction, tilt speed, and up is a tilt of 1.
        row("StartMoveUp(300)", [](USBDevice &d) { return d.StartMoveUp(300); }, "uvc_set_pantilt_rel(0,0,1,44)", true);
        row("StartMoveDown(16)", [](USBDevice &d) { return d.StartMoveDown(16); }, "uvc_set_pantilt_rel(0,0,-1,16)", true);
        row("StartMoveLeft(3)", [](USBDevice &d) { return d.StartMoveLeft(3); }, "uvc_set_pantilt_rel(-1,3,0,0)", true);
        row("StartMoveRight(24)", [](USBDevice &d) { return d.StartMoveRight(24); }, "uvc_set_pantilt_rel(1,24,0,0)", true);
        row("StopMoveUp", &USBDevice::StopMoveUp, "uvc_set_pantilt_rel(0,0,0,0)", true);
        row("StopMoveDown", &USBDevice::StopMoveDown, "uvc_set_pantilt_rel(0,0,0,0)", true);
        row("StopMoveLeft", &USBDevice::StopMoveLeft, "uvc_set_pantilt_rel(0,0,0,0)", true);
        row("StopMoveRight", &USBDevice::StopMoveRight, "uvc_set_pantilt_rel(0,0,0,0)", true);
        row("StartMove(1,300,-1,16)", [](USBDevice &d) { return d.StartMove(1, 300, -1, 16); }, "uvc_set_pantilt_rel(1,44,-1,16)", true);
        row("StartMove(-1,21,1,14)", [](USBDevice &d) { return d.StartMove(-1, 21, 1, 14); }, "uvc_set_pantilt_rel(-1,21,1,14)", true);
        row("StartMove(0,0,-1,2)", [](USBDevice &d) { return d.StartMove(0, 0, -1, 2); }, "uvc_set_pantilt_rel(0,0,-1,2)", true);
        // Directions are reduced to their sign, so 5 is sent as 1 and -9 as -1. Cutting them to a
        // byte would have sent 5 and -9 unchanged.
        row("StartMove(5,1,-9,2)", [](USBDevice &d) { return d.StartMove(5, 1, -9, 2); }, "uvc_set_pantilt_rel(1,1,-1,2)", true);
        row("StartFocusNear(3)", [](USBDevice &d) { return d.StartFocusNear(3); }, "uvc_set_focus_rel(1,3)", true);
        row("StartFocusFar(260)", [](USBDevice &d) { return d.StartFocusFar(260); }, "uvc_set_focus_rel(-1,4)", true);
        row("StopFocus", &USBDevice::StopFocus, "uvc_set_focus_rel(0,0)", true);
        // 256 is cut to its low byte like the other speeds and arrives as 0, while the direction
        // is still sent. The middle argument stays 1 for each zoom request.
        row("StartZoomTele(256)", [](USBDevice &d) { return d.StartZoomTele(256); }, "uvc_set_zoom_rel(1,1,0)", true);
        row("StartZoomWide(7)", [](USBDevice &d) { return d.StartZoomWide(7); }, "uvc_set_zoom_rel(-1,1,7)", true);
        row("StopZoom", &USBDevice::StopZoom, "uvc_set_zoom_rel(0,1,5)", true);
        row("SetZoom0", &USBDevice::SetZoom0, "uvc_set_zoom_abs(0)", true);
        // Pan and tilt share one absolute request, so SetP0 and SetT0 send the same one, with both
        // axes at 0.
        row("SetP0", &USBDevice::SetP0, "uvc_set_pantilt_abs(0,0)", true);
        row("SetT0", &USBDevice::SetT0, "uvc_set_pantilt_abs(0,0)", true);

        // The roll control serves as a command channel: the number selects an action and does not
        // name an angle. These numbers must match what the camera understands, so a row that fails
        // here points to a changed command.
        row("OpenMirror", &USBDevice::OpenMirror, "uvc_set_roll_abs(1)", true);
        row("CloseMirror", &USBDevice::CloseMirror, "uvc_set_roll_abs(2)", true);
        row("OpenFlip", &USBDevice::OpenFlip, "uvc_set_roll_abs(3)", true);
        row("CloseFlip", &USBDevice::CloseFlip, "uvc_set_roll_abs(4)", true);
        row("CloseMute", &USBDevice::CloseMute, "uvc_set_roll_abs(5)", true);
        row("OpenMute", &USBDevice::OpenMute, "uvc_set_roll_abs(6)", true);
        row("SetFocusAuto", &USBDevice::SetFocusAuto, "uvc_set_roll_abs(7)", true);
        row("SetFocusManual", &USBDevice::SetFocusManual, "uvc_set_roll_abs(8)", true);
        row("HomePosition", &USBDevice::HomePosition, "uvc_set_roll_abs(9)", true);
        row("OpenMenu", &USBDevice::OpenMenu, "uvc_set_roll_abs(10)", true);
        row("CloseMenu", &USBDevice::CloseMenu, "uvc_set_roll_abs(11)", true);
        row("OpenAI", &USBDevice::OpenAI, "uvc_set_roll_abs(16)", true);
        row("CloseAI", &USBDevice::CloseAI, "uvc_set_roll_abs(17)", true);
        row("OpenFreeze", &USBDevice::OpenFreeze, "uvc_set_roll_abs(18)", true);
        row("CloseFreeze", &USBDevice::CloseFreeze, "uvc_set_roll_abs(19)", true);
        // Storing a preset adds 20 to its number, so 3 becomes 23 and 255 becomes 275. The result
        // is wider than a byte and is not cut to one.
        row("SetPreset(3)", [](USBDevice &d) { return d.SetPreset(3); }, "uvc_set_roll_abs(23)", true);
        row("SetPreset(40)", [](USBDevice &d) { return d.SetPreset(40); }, "uvc_set_roll_abs(60)", true);
        row("SetPreset(255)", [](USBDevice &d) { return d.SetPreset(255); }, "uvc_set_roll_abs(275)", true);
        // Clearing adds 60, so preset 0 is sent as 60 and preset 8 as 68. Calling a preset, below,
        // adds 100: 8 gives 108 and 255 gives 355.
        row("ClearPreset(0)", [](USBDevice &d) { return d.ClearPreset(0); }, "uvc_set_roll_abs(60)", true);
        row("ClearPreset(8)", [](USBDevice &d) { return d.ClearPreset(8); }, "uvc_set_roll_abs(68)", true);
        row("CallPreset(8)", [](USBDevice &d) { return d.CallPreset(8); }, "uvc_set_roll_abs(108)", true);
        row("CallPreset(255)", [](USBDevice &d) { return d.CallPreset(255); }, "uvc_set_roll_abs(355)", true);

        row("SetBrightness(-5)", [](USBDevice &d) { return d.SetBrightness(-5); }, "uvc_set_brightness(-5)", false);
        // Brightness and hue are signed 16-bit values on the wire: 40000 - 65536 = -25536.
        // Out-of-range values wrap and are not clamped.
        row("SetBrightness(40000)", [](USBDevice &d) { return d.SetBrightness(40000); }, "uvc_set_brightness(-25536)", false);
        row("SetHue(32768)", [](USBDevice &d) { return d.SetHue(32768); }, "uvc_set_hue(-32768)", false);
        // The unsigned 16-bit controls wrap the other way: -1 is sent as 65535, and 70000 in the
        // next row as 70000 - 65536 = 4464.
        row("SetContrast(-1)", [](USBDevice &d) { return d.SetContrast(-1); }, "uvc_set_contrast(65535)", false);
        row("SetContrast(70000)", [](USBDevice &d) { return d.SetContrast(70000); }, "uvc_set_contrast(4464)", false);
        row("SetSaturation(65536)", [](USBDevice &d) { return d.SetSaturation(65536); }, "uvc_set_saturation(0)", false);
        row("SetSharpness(-2)", [](USBDevice &d) { return d.SetSharpness(-2); }, "uvc_set_sharpness(65534)", false);
        row("SetGamma(300)", [](USBDevice &d) { return d.SetGamma(300); }, "uvc_set_gamma(300)", false);
        row("SetBLC(2)", [](USBDevice &d) { return d.SetBLC(2); }, "uvc_set_backlight_compensation(2)", false);
        row("OpenBLC", &USBDevice::OpenBLC, "uvc_set_backlight_compensation(1)", false);
        row("CloseBLC", &USBDevice::CloseBLC, "uvc_set_backlight_compensation(0)", false);
        row("SetWhiteBalance(-1)", [](USBDevice &d) { return d.SetWhiteBalance(-1); }, "uvc_set_white_balance_temperature(65535)", false);
        // One byte wide, so 257 arrives as 1. Flicker is cut the same way, 258 to 2, while gain is
        // 16 bits wide and turns 65537 into 1.
        row("SetWhiteBalanceAuto(257)", [](USBDevice &d) { return d.SetWhiteBalanceAuto(257); }, "uvc_set_white_balance_temperature_auto(1)", false);
        row("SetGain(65537)", [](USBDevice &d) { return d.SetGain(65537); }, "uvc_set_gain(1)", false);
        row("SetFlicker(258)", [](USBDevice &d) { return d.SetFlicker(258); }, "uvc_set_power_line_frequency(2)", false);
    }

    void wireRequests()
    {
        QFETCH(Op, op);
        QFETCH(QString, request);
        // The webcam takes position 0, so the device number 1 checked at the end proves that the
        // request went to the PTZ camera and not to the first device in the list.
        fake_uvc::add_camera(webcam());
        fake_uvc::add_camera(ptz("PTZ"));
        USBDevice device;
        QVERIFY(open(device));

        QVERIFY(op(device));
        QCOMPARE(sent(), QStringList{request});
        QCOMPARE(fake_uvc::control_calls()[0].device, 1);
    }

    void requestsWithoutCamera_data() { wireRequests_data(); }
    void requestsWithoutCamera()
    {
        QFETCH(Op, op);
        fake_uvc::add_camera(ptz("PTZ"));
        USBDevice device;
        QVERIFY(!op(device));
        QVERIFY(fake_uvc::calls().empty());

        // The same after the camera was open and closed again.
        QVERIFY(open(device));
        device.CloseDevice();
        // Closing sends a probing read and uvc_close, which would otherwise be taken for calls
        // made by the operation.
        fake_uvc::clear_calls();
        QVERIFY(!op(device));
        QVERIFY(fake_uvc::calls().empty());
    }

    // Writes count as done when libuvc's status is 0 or positive.
    void requestStatus_data() { wireRequests_data(); }
    void requestStatus()
    {
        QFETCH(Op, op);
        QFETCH(QString, request);
        fake_uvc::add_camera(ptz("PTZ"));
        USBDevice device;
        QVERIFY(open(device));

        // A reference into the fake's table, so each assignment below changes the answer to the
        // next call without opening the camera again.
        auto &status = fake_uvc::camera(0).status[functionOf(request)];
        status = kPipeError;
        QVERIFY(!op(device));
        status = 1;
        QVERIFY(op(device));
        // Both attempts reached libuvc. The first failed because of the answer it got and not
        // because the request was held back.
        QCOMPARE(sent().size(), 2);
    }

    // libuvc would dereference the missing entity; the request must not be made.
    void requestsWithoutEntity_data() { wireRequests_data(); }
    void requestsWithoutEntity()
    {
        QFETCH(Op, op);
        QFETCH(bool, cameraTerminal);
        // The conditional picks which of the two flags is cleared: the one for the entity that
        // this row's request is addressed to.
        Camera camera = ptz("PTZ");
        (cameraTerminal ? camera.has_camera_terminal : camera.has_processing_unit) = false;
        fake_uvc::add_camera(camera);
        USBDevice device;
        QVERIFY(open(device));

        QVERIFY(!op(device));
        QCOMPARE(sent(), QStringList{});

        // The other entity's absence does not stop the request.
        fake_uvc::camera(0).has_camera_terminal = cameraTerminal;
        // The flags are swapped while the camera stays open and the operation then succeeds. The
        // entity therefore has to be looked up for each request; a result remembered from the open
        // would fail here.
        fake_uvc::camera(0).has_processing_unit = !cameraTerminal;
        QVERIFY(op(device));
        QCOMPARE(sent().size(), 1);
    }

    void noRequestOperations()
    {
        fake_uvc::add_camera(ptz("PTZ"));
        USBDevice device;
        QVERIFY(open(device));
        // These operations have no request behind them. They report failure even with a camera
        // open, so a caller can see that nothing happened.
        for (auto op : {&USBDevice::OpenPower, &USBDevice::ClosePower, &USBDevice::SetFocusPush,
                        &USBDevice::PushWB, &USBDevice::PushMF})
            QVERIFY(!(device.*op)());
        QVERIFY(fake_uvc::calls().empty());
    }

    void reads_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<std::string>("control");
        QTest::addColumn<long>("stored");   // the camera's current value
        QTest::addColumn<long>("expected"); // as the reader widens it
        // True for the readers that record libuvc's status in last_status. The others must leave
        // the field as it was.
        QTest::addColumn<bool>("keepsStatus");
        QTest::addColumn<bool>("cameraTerminal");

        const auto row = [](const char *name, Read read, const char *control, long stored, long expected,
                            bool keepsStatus, bool terminal) {
            QTest::newRow(name) << read << std::string(control) << stored << expected << keepsStatus << terminal;
        };
        // Signed on the wire, so -300 must come back negative. Contrast below is unsigned, and its
        // 65535 must not turn into -1 when widened to long.
        row("GetBrightness", &USBDevice::GetBrightness, "brightness", -300, -300, true, false);
        row("GetHue", &USBDevice::GetHue, "hue", -10, -10, false, false);
        row("GetContrast", &USBDevice::GetContrast, "contrast", 65535, 65535, true, false);
        row("GetSaturation", &USBDevice::GetSaturation, "saturation", 40000, 40000, false, false);
        row("GetSharpness", &USBDevice::GetSharpness, "sharpness", 65535, 65535, false, false);
        row("GetWhiteBalance", &USBDevice::GetWhiteBalance, "white_balance_temperature", 6500, 6500, false, false);
        row("GetBLC", &USBDevice::GetBLC, "backlight_compensation", 40000, 40000, true, false);
        row("GetGamma", &USBDevice::GetGamma, "gamma", 65535, 65535, true, false);
        row("GetGain", &USBDevice::GetGain, "gain", 33000, 33000, false, false);
        // A single unsigned byte: 255 has to stay 255 and not become -1.
        row("GetFlicker", &USBDevice::GetFlicker, "power_line_frequency", 255, 255, false, false);
        // Zoom and focus belong to the camera terminal, the other readers in this table to the
        // processing unit.
        row("GetZoom", &USBDevice::GetZoom, "zoom_abs", 40000, 40000, false, true);
        row("GetFocus", &USBDevice::GetFocus, "focus_abs", 65535, 65535, false, true);
    }

    void reads()
    {
        QFETCH(Read, read);
        QFETCH(std::string, control);
        QFETCH(long, stored);
        QFETCH(long, expected);
        QFETCH(bool, keepsStatus);
        Camera camera = ptz("PTZ");
        // Only the current value is filled in, since a reader asks for nothing else. The zeros
        // would show up if it used another request code.
        camera.controls[control] = ControlState{stored, 0, 0, 0};
        fake_uvc::add_camera(camera);
        USBDevice device;
        QVERIFY(open(device));
        // A marker that no request in this test returns. Readers that keep the status replace it
        // with 0, and the others leave 77 standing.
        device.last_status = 77;

        long value = kUntouched;
        QVERIFY(read(device, &value));
        QCOMPARE(value, expected);
        // 0x81 is the UVC request for the current value. A single entry also shows that the reader
        // does not ask for the range along with it.
        QCOMPARE(sent(), QStringList{QStringLiteral("uvc_get_%1(0x81)").arg(QString::fromStdString(control))});
        QCOMPARE(device.last_status, keepsStatus ? 0 : 77);
    }

    // A read is done only on status 0: a short answer (positive) leaves
    // libuvc's output unwritten, so the target must stay as it was.
    void readFailures_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<std::string>("control");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keepsStatus");

        const struct { const char *name; Read read; const char *control; bool keepsStatus; } readers[] = {
            {"GetBrightness", &USBDevice::GetBrightness, "brightness", true},
            {"GetHue", &USBDevice::GetHue, "hue", false},
            {"GetGamma", &USBDevice::GetGamma, "gamma", true},
            {"GetFlicker", &USBDevice::GetFlicker, "power_line_frequency", false},
            {"GetZoom", &USBDevice::GetZoom, "zoom_abs", false},
        };
        for (const auto &r : readers) {
            // Each reader is tried with an error and with a positive status. For a write the 1
            // would count as success, but for a read it must not.
            for (const int status : {kPipeError, 1})
                QTest::addRow("%s status %d", r.name, status)
                    << r.read << std::string(r.control) << status << r.keepsStatus;
        }
    }

    void readFailures()
    {
        QFETCH(Read, read);
        QFETCH(std::string, control);
        QFETCH(int, status);
        QFETCH(bool, keepsStatus);
        Camera camera = ptz("PTZ");
        camera.controls[control] = ControlState{9, 0, 0, 0};
        // The key ends in a request code, so the status is forced for that one code. A key without
        // a code, as in the "no gamma control" row, covers the control's four requests.
        camera.status["uvc_get_" + control + ":0x81"] = status;
        fake_uvc::add_camera(camera);
        USBDevice device;
        QVERIFY(open(device));
        device.last_status = 77;

        long value = kUntouched;
        QVERIFY(!read(device, &value));
        QCOMPARE(value, kUntouched);
        QCOMPARE(sent().size(), 1);
        // A reader that keeps the status stores the positive 1 as well as the -9, although both
        // count as failures.
        QCOMPARE(device.last_status, keepsStatus ? status : 77);
    }

    void readsWithoutCameraOrEntity_data() { reads_data(); }
    void readsWithoutCameraOrEntity()
    {
        QFETCH(Read, read);
        QFETCH(bool, cameraTerminal);
        Camera camera = ptz("PTZ");
        (cameraTerminal ? camera.has_camera_terminal : camera.has_processing_unit) = false;
        fake_uvc::add_camera(camera);
        USBDevice device;
        long value = kUntouched;

        QVERIFY(!read(device, &value));
        QVERIFY(fake_uvc::calls().empty());

        QVERIFY(open(device));
        // Set after the open, which writes last_status itself. The marker must survive, because a
        // request that was never made has no status to report.
        device.last_status = 77;
        QVERIFY(!read(device, &value));
        QCOMPARE(sent(), QStringList{});
        QCOMPARE(value, kUntouched);
        QCOMPARE(device.last_status, 77); // no request, no status
    }

    void loadProperties()
    {
        fake_uvc::add_camera(imageCamera());
        USBDevice device;
        QVERIFY(open(device));

        QVERIFY(device.GetPropertyValues());

        // Nine controls with four requests each, 36 in total, in this order: current value 0x81,
        // minimum 0x82, maximum 0x83, default 0x87. The whole list is compared, so a change in the
        // order of loading fails here.
        QStringList expected;
        for (const char *control : {"backlight_compensation", "gamma", "contrast", "saturation", "brightness",
                                    "hue", "sharpness", "white_balance_temperature", "power_line_frequency"})
            for (const char *code : {"0x81", "0x82", "0x83", "0x87"})
                expected << QStringLiteral("uvc_get_%1(%2)").arg(control, code);
        QCOMPARE(sent(), expected);

        const struct { const char *name; Record record; std::string control; } records[] = {
            {"blc", &USBDevice::blc, "backlight_compensation"},
            {"gamma", &USBDevice::gamma, "gamma"},
            {"contrast", &USBDevice::contrast, "contrast"},
            {"saturation", &USBDevice::saturation, "saturation"},
            {"brightness", &USBDevice::brightness, "brightness"},
            {"hue", &USBDevice::hue, "hue"},
            {"sharpness", &USBDevice::sharpness, "sharpness"},
            {"wb", &USBDevice::wb, "white_balance_temperature"},
            {"flicker", &USBDevice::flicker, "power_line_frequency"},
        };
        // Each record is compared with the control it belongs to, which catches a value stored in
        // the wrong record or in the wrong field of the right one.
        for (const auto &r : records) {
            const PropertyInfo &info = device.*r.record;
            const ControlState &state = fake_uvc::camera(0).controls.at(r.control);
            QVERIFY2(info.cur == state.cur && info.min == state.min && info.max == state.max
                         && info.def == state.def && info.valid == 1,
                     r.name);
        }
    }

    // A rejected or short read during a load keeps that field as it was;
    // the load goes on and still reports success. The record is valid only
    // when its current value, minimum and maximum all came.
    void loadRejections_data()
    {
        QTest::addColumn<std::string>("forced");
        QTest::addColumn<int>("status");
        QTest::addColumn<Record>("record");
        QTest::addColumn<QString>("kept"); // fields left untouched

        QTest::newRow("gamma cur rejected") << std::string("uvc_get_gamma:0x81") << kPipeError << Record(&USBDevice::gamma) << "cur";
        QTest::newRow("gamma cur short") << std::string("uvc_get_gamma:0x81") << 1 << Record(&USBDevice::gamma) << "cur";
        QTest::newRow("hue min short") << std::string("uvc_get_hue:0x82") << 1 << Record(&USBDevice::hue) << "min";
        QTest::newRow("wb max rejected") << std::string("uvc_get_white_balance_temperature:0x83") << kPipeError << Record(&USBDevice::wb) << "max";
        QTest::newRow("contrast def rejected") << std::string("uvc_get_contrast:0x87") << kPipeError << Record(&USBDevice::contrast) << "def";
        QTest::newRow("flicker cur short") << std::string("uvc_get_power_line_frequency:0x81") << 1 << Record(&USBDevice::flicker) << "cur";
        // The key has no request code, so the four reads of gamma are all rejected and the whole
        // record stays as it was.
        QTest::newRow("no gamma control") << std::string("uvc_get_gamma") << kPipeError << Record(&USBDevice::gamma) << "cur min max def";
    }

    void loadRejections()
    {
        QFETCH(std::string, forced);
        QFETCH(int, status);
        QFETCH(Record, record);
        QFETCH(QString, kept);
        Camera camera = imageCamera();
        camera.status[forced] = status;
        fake_uvc::add_camera(camera);
        USBDevice device;
        QVERIFY(open(device));
        // Filled in after the open, because an open clears the records. Valid starts at 0, so a 1
        // found later was set by the load.
        device.*record = PropertyInfo{kUntouched, kUntouched, kUntouched, kUntouched, 0};

        QVERIFY(device.GetPropertyValues());
        // The load does not stop at the rejected read: the remaining requests of that control and
        // of the others are still made.
        QCOMPARE(sent().size(), 36);

        const PropertyInfo &info = device.*record;
        // Takes the control's name from the key: "uvc_get_" is 8 characters long and the colon in
        // "uvc_get_gamma:0x81" is at 13, so 5 characters give "gamma". Without a colon the length
        // becomes huge and substr takes the rest of the string.
        const ControlState &state = camera.controls.at(forced.substr(8, forced.find(':') - 8));
        // The default is left out on purpose of the comparison: in the "contrast def rejected" row
        // the record is still valid, although its default was not read.
        const bool answered = !kept.contains("cur") && !kept.contains("min") && !kept.contains("max");
        QCOMPARE(info.valid, answered ? 1L : 0L);
        QCOMPARE(info.cur, kept.contains("cur") ? kUntouched : state.cur);
        QCOMPARE(info.min, kept.contains("min") ? kUntouched : state.min);
        QCOMPARE(info.max, kept.contains("max") ? kUntouched : state.max);
        QCOMPARE(info.def, kept.contains("def") ? kUntouched : state.def);
        QCOMPARE(device.brightness.cur, -300L); // the other records still load
    }

    void loadAndDefaultsNeedCameraAndUnit()
    {
        Camera camera = imageCamera();
        camera.has_processing_unit = false;
        fake_uvc::add_camera(camera);
        USBDevice device;
        QVERIFY(!device.GetPropertyValues());
        QVERIFY(!device.SetDefaultValues());
        QVERIFY(fake_uvc::calls().empty());

        QVERIFY(open(device));
        // With a camera but no processing unit the load must fail before the first request, as the
        // image controls live in that unit.
        QVERIFY(!device.GetPropertyValues());
        QVERIFY(!device.SetDefaultValues());
        QCOMPARE(sent(), QStringList{});
        QCOMPARE(device.gamma.valid, 0L);

        // Without a camera terminal the image controls still load.
        fake_uvc::camera(0).has_processing_unit = true;
        // The camera is still the one opened above. The image controls need the processing unit
        // alone, so the missing camera terminal must not hold them back.
        fake_uvc::camera(0).has_camera_terminal = false;
        QVERIFY(device.GetPropertyValues());
        QCOMPARE(sent().size(), 36);
    }

    // Defaults are written back only where this camera's last load read
    // them, the control is valid and the default lies within its range, in
    // a fixed order, reduced to the wire type; results are ignored.
    void defaults_data()
    {
        QTest::addColumn<Statuses>("forced");
        QTest::addColumn<ControlStates>("ranges"); // overrides of imageCamera()
        QTest::addColumn<QStringList>("written");

        // Eight writes for nine loaded controls: the power line frequency is read but its default
        // is never written back. The indices used below depend on this order, with hue at 4 and
        // gamma at 5.
        const QStringList all{
            "uvc_set_brightness(-5)", "uvc_set_saturation(128)", "uvc_set_sharpness(8)",
            "uvc_set_contrast(40000)", "uvc_set_hue(7)", "uvc_set_gamma(250)",
            "uvc_set_backlight_compensation(2)", "uvc_set_white_balance_temperature(5000)",
        };
        QTest::newRow("all read") << Statuses{} << ControlStates{} << all;
        QStringList noGamma = all;
        noGamma.removeAt(5);
        QTest::newRow("gamma def rejected") << Statuses{{"uvc_get_gamma:0x87", kPipeError}} << ControlStates{}
                                            << noGamma;
        QStringList noHue = all;
        noHue.removeAt(4);
        QTest::newRow("hue def short") << Statuses{{"uvc_get_hue:0x87", 1}} << ControlStates{} << noHue;
        // The default itself was read here and would be written if that alone counted. The record
        // is not valid, and that is enough to hold it back.
        QTest::newRow("gamma not valid: cur and max rejected")
            << Statuses{{"uvc_get_gamma:0x81", kPipeError}, {"uvc_get_gamma:0x83", kPipeError}} << ControlStates{}
            << noGamma;
        QTest::newRow("gamma not valid: min rejected") << Statuses{{"uvc_get_gamma:0x82", 1}} << ControlStates{}
                                                       << noGamma;
        // Two writes are refused by the camera, yet the remaining ones still go out and the
        // operation reports success.
        QTest::newRow("writes rejected") << Statuses{{"uvc_set_brightness", kPipeError}, {"uvc_set_hue", kPipeError}}
                                         << ControlStates{} << all;
        // 501 is one above the maximum of 500, and the hue row below is one under its minimum of
        // -180. Such a default is skipped and not clamped to the range.
        QTest::newRow("gamma default above its maximum")
            << Statuses{} << ControlStates{{"gamma", {300, 100, 500, 501}}} << noGamma;
        QTest::newRow("hue default below its minimum")
            << Statuses{} << ControlStates{{"hue", {-10, -180, 180, -181}}} << noHue;
        QTest::newRow("gamma minimum above its maximum")
            << Statuses{} << ControlStates{{"gamma", {300, 500, 100, 250}}} << noGamma;
        QStringList gammaAtMaximum = all;
        // The limits belong to the range, so a default equal to the maximum is written.
        gammaAtMaximum[5] = "uvc_set_gamma(500)";
        QTest::newRow("gamma default at its maximum")
            << Statuses{} << ControlStates{{"gamma", {300, 100, 500, 500}}} << gammaAtMaximum;
    }

    void defaults()
    {
        QFETCH(Statuses, forced);
        QFETCH(ControlStates, ranges);
        QFETCH(QStringList, written);
        Camera camera = imageCamera();
        camera.status = forced;
        // The overrides replace a control's whole set of four values, so a row has to state the
        // ones it does not change as well.
        for (const auto &[control, state] : ranges)
            camera.controls[control] = state;
        fake_uvc::add_camera(camera);
        USBDevice device;
        QVERIFY(open(device));
        QVERIFY(device.GetPropertyValues());
        // Removes the 36 reads of the load, leaving just the writes for the comparison.
        fake_uvc::clear_calls();

        QVERIFY(device.SetDefaultValues());
        QCOMPARE(sent(), written);
    }

    // A control whose range is upside down is not valid; one whose current
    // value lies outside its range still is (the panel shows it clamped).
    void validity_data()
    {
        QTest::addColumn<ControlState>("gamma");
        QTest::addColumn<long>("valid");
        QTest::newRow("ordinary") << ControlState{300, 100, 500, 250} << 1L;
        // Equal minimum and maximum make a range of one value, which is still the right way up and
        // therefore valid.
        QTest::newRow("one value") << ControlState{100, 100, 100, 100} << 1L;
        QTest::newRow("minimum above maximum") << ControlState{300, 500, 100, 250} << 0L;
        QTest::newRow("current above maximum") << ControlState{600, 100, 500, 250} << 1L;
    }
    void validity()
    {
        QFETCH(ControlState, gamma);
        QFETCH(long, valid);
        Camera camera = imageCamera();
        camera.controls["gamma"] = gamma;
        fake_uvc::add_camera(camera);
        USBDevice device;
        QVERIFY(open(device));
        QVERIFY(device.GetPropertyValues());
        QCOMPARE(device.gamma.valid, valid);
        // The judgement is made per control: an upside-down range for gamma leaves hue valid.
        QCOMPARE(device.hue.valid, 1L);
    }

    // Every open starts the records afresh, also one that fails: nothing of
    // the previous camera is left to show or to write back.
    void recordsStartFreshAtEachOpen()
    {
        fake_uvc::add_camera(imageCamera());
        // The same camera, except that it rejects each read of gamma. Whatever stands in that
        // record after a load can then only be left over from before.
        Camera noGamma = imageCamera();
        noGamma.status["uvc_get_gamma"] = kPipeError;
        fake_uvc::add_camera(noGamma);
        USBDevice device;
        QVERIFY(open(device, 0));
        QVERIFY(device.GetPropertyValues());
        QCOMPARE(device.gamma.valid, 1L);

        const Record records[] = {&USBDevice::wb,    &USBDevice::brightness, &USBDevice::saturation,
                                  &USBDevice::sharpness, &USBDevice::flicker, &USBDevice::blc,
                                  &USBDevice::gamma, &USBDevice::hue,        &USBDevice::contrast};
        // Looks at the five fields of each record, so a stale minimum or default is found even
        // where valid has already been cleared.
        const auto fresh = [&] {
            for (const Record record : records) {
                const PropertyInfo &info = device.*record;
                if (info.min || info.max || info.def || info.cur || info.valid)
                    return false;
            }
            return true;
        };
        device.CloseDevice();
        QVERIFY(open(device, 1));
        // Checked before the load, which would overwrite most of the records and hide a reset that
        // was missed.
        QVERIFY(fresh());
        QVERIFY(device.GetPropertyValues());
        QCOMPARE(device.gamma.valid, 0L);
        // Rejected reads keep the field as it was, so without the reset at the open the first
        // camera's 300 and 500 would appear here as values of the second.
        QCOMPARE(device.gamma.cur, 0L);
        QCOMPARE(device.gamma.max, 0L);
        QCOMPARE(device.hue.valid, 1L);

        device.CloseDevice();
        // Only two cameras exist, so this open fails. The records held the second camera's values
        // until now and must be zero afterwards all the same.
        QVERIFY(!device.OpenDevice(5));
        QVERIFY(fresh());
    }

    // A default is written back only when the open camera's last load read
    // it.
    void defaultsComeFromTheLastLoad()
    {
        fake_uvc::add_camera(imageCamera());
        Camera other = imageCamera();
        other.status["uvc_get_contrast:0x87"] = kPipeError;
        fake_uvc::add_camera(other);
        USBDevice device;
        QVERIFY(open(device, 0));
        QVERIFY(device.GetPropertyValues());

        device.CloseDevice();
        QVERIFY(open(device, 1));
        // Having nothing to write is not a failure: the result is true and no request goes out.
        QVERIFY(device.SetDefaultValues()); // not loaded yet: nothing known
        QCOMPARE(sent(), QStringList{});

        QVERIFY(device.GetPropertyValues());
        QCOMPARE(device.contrast.def, 0L); // not the first camera's
        fake_uvc::clear_calls();
        QVERIFY(device.SetDefaultValues());
        const QStringList written = sent();
        // Eight defaults less contrast, whose default this camera refuses to give.
        QCOMPARE(written.size(), 7);
        QVERIFY(!written.join(' ').contains("contrast"));
        for (const auto &call : fake_uvc::control_calls())
            QCOMPARE(call.device, 1);

        // A later load of the same camera whose gamma default is rejected.
        fake_uvc::camera(1).status["uvc_get_gamma:0x87"] = kPipeError;
        // The camera stays open, and a rejected read leaves the old default of 250 in the record,
        // still valid and within range. It must not be written, so whether the last load read a
        // default has to be tracked apart from the value itself.
        QVERIFY(device.GetPropertyValues());
        fake_uvc::clear_calls();
        QVERIFY(device.SetDefaultValues());
        // Contrast is still refused and gamma now is too, leaving six of the eight.
        QCOMPARE(sent().size(), 6);
        QVERIFY(!sent().join(' ').contains("gamma"));
    }
};

QTEST_GUILESS_MAIN(TestCamera)
#include "tst_camera.moc"
