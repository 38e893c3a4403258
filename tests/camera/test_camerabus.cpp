// SPDX-License-Identifier: MIT
// The camera layer on the emulated bus, through the real libusb and libuvc:
// the watcher tells cameras that arrive and leave once each, with the
// identity the enumeration records, and opens nothing for good; a listed
// camera is found again after unplugs and replugs, and no other camera is
// opened in its place. Runs under umockdev-wrapper (see CMakeLists.txt).

#include "camerawatcher.h"
#include "emucam.h"
#include "usbdevice.h"

#include <QSignalSpy>
#include <QtTest>

using emucam::CameraConfig;
using emucam::EmulatedBus;

Q_DECLARE_METATYPE(CameraWatcher::Method)

namespace {

constexpr int kEventMs = 5000;
constexpr std::chrono::milliseconds kTestPollInterval{50};

CameraConfig camera(char letter)
{
    CameraConfig config;
    config.vendorId = 0x2bd9;
    config.product = std::string("PTZ Camera ") + letter;
    config.serial = std::string("SERIAL-") + letter;
    return config;
}

QString text(const CameraIdentity &camera)
{
    return QString::asprintf("%d:%d %04x:%04x \"%s\" \"%s\"", camera.bus, camera.address, camera.vendor_id,
                             camera.product_id, camera.serial.c_str(), camera.product.c_str());
}

// What the watcher should say of camera `id` at its present (or last) address.
QString expected(const EmulatedBus &bus, int id, char letter, int address = 0)
{
    CameraIdentity camera;
    camera.bus = 1;
    camera.address = static_cast<std::uint8_t>(address ? address : bus.deviceNumber(id));
    camera.vendor_id = 0x2bd9;
    camera.product_id = 0x8888;
    camera.serial = std::string("SERIAL-") + letter;
    camera.product = std::string("PTZ Camera ") + letter;
    return text(camera);
}

QStringList told(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &arguments : spy)
        result << text(arguments.at(0).value<CameraIdentity>());
    return result;
}

} // namespace

class TestCameraBus : public QObject {
    Q_OBJECT

private:
    EmulatedBus *bus_ = nullptr;   // one per process
    int webcam_ = -1, a_ = -1, b_ = -1, c_ = -1;

    // Opens the listed camera `number`; true when it is camera `id` that
    // got claimed.
    bool opens(USBDevice &device, int number, int id)
    {
        QTest::ignoreMessage(QtDebugMsg, "open success");
        return device.OpenDevice(number) && bus_->state(id).interfaceClaimed;
    }

private slots:
    void initTestCase()
    {
        bus_ = new EmulatedBus;
        webcam_ = bus_->addWebcam();
        a_ = bus_->addCamera(camera('A'));
        b_ = bus_->addCamera(camera('B'));
        c_ = bus_->addCamera(camera('C'));
        bus_->unplug(b_);
        bus_->unplug(c_);
    }
    void cleanupTestCase() { delete bus_; }

    void followsTheBus_data()
    {
        QTest::addColumn<CameraWatcher::Method>("method");
        // Where libusb offers hot-plug notifications (it does on the
        // emulated bus) they are used; the listing every interval is the
        // fall-back.
        QTest::newRow("hot-plug") << CameraWatcher::Method::HotPlug;
        QTest::newRow("polling") << CameraWatcher::Method::Polling;
    }
    void followsTheBus()
    {
        QFETCH(CameraWatcher::Method, method);
        CameraWatcher watcher;
        QSignalSpy arrived(&watcher, &CameraWatcher::cameraArrived);
        QSignalSpy left(&watcher, &CameraWatcher::cameraLeft);
        QVERIFY(watcher.start(method, kTestPollInterval));
        QCOMPARE(watcher.method(), method);

        // A device that is not a camera comes and goes unannounced; the
        // camera present at start is not announced either.
        bus_->unplug(webcam_);
        bus_->plug(webcam_);
        bus_->plug(b_);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, kEventMs);
        QCOMPARE(told(arrived), QStringList{expected(*bus_, b_, 'B')});
        QCOMPARE(left.count(), 0);

        // The one present at start leaves with the strings read from it,
        // and comes back at a new address as the same camera.
        const int addressOfA = bus_->deviceNumber(a_);
        bus_->unplug(a_);
        QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, kEventMs);
        QCOMPARE(told(left), QStringList{expected(*bus_, a_, 'A', addressOfA)});
        bus_->plug(a_);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 2, kEventMs);
        QCOMPARE(told(arrived).at(1), expected(*bus_, a_, 'A'));
        QVERIFY(bus_->deviceNumber(a_) != addressOfA);

        // The enumeration names the cameras as the watcher does.
        std::vector<DeviceInfo> listed;
        QVERIFY(USBDevice::EnumDevices(listed));
        QStringList names, products;
        for (const DeviceInfo &info : listed)
            names << QString::fromStdString(info.name);
        for (const QList<QVariant> &arguments : arrived)
            products << QString::fromStdString(arguments.at(0).value<CameraIdentity>().product);
        names.sort();
        products.sort();
        QCOMPARE(names, products);

        // Only the strings were read: no claim, the kernel driver kept,
        // no handle left open.
        for (int id : {a_, b_}) {
            const emucam::CameraState state = bus_->state(id);
            QVERIFY(!state.interfaceClaimed);
            QVERIFY(state.kernelDriverAttached);
            QTRY_COMPARE_WITH_TIMEOUT(bus_->state(id).openHandles, 0, kEventMs);
        }

        const int addressOfB = bus_->deviceNumber(b_);
        bus_->unplug(b_);
        QTRY_COMPARE_WITH_TIMEOUT(left.count(), 2, kEventMs);
        QCOMPARE(told(left).at(1), expected(*bus_, b_, 'B', addressOfB));
        QCOMPARE(arrived.count(), 2);
        watcher.stop();
        QVERIFY(!watcher.isWatching());
    }

    // A program that reads the cameras present at start itself has the
    // watcher leave them alone: nothing of the watcher's reaches them, and
    // their departure carries their place and ids.
    void camerasPresentAtStartKeepTheirStringsUnread()
    {
        CameraWatcher watcher;
        watcher.setReadStringsAtStart(false);
        QSignalSpy arrived(&watcher, &CameraWatcher::cameraArrived);
        QSignalSpy left(&watcher, &CameraWatcher::cameraLeft);
        bus_->clearLogs();
        QVERIFY(watcher.start());

        // The scan that finds B would read A's strings if they were due.
        bus_->plug(b_);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, kEventMs);
        QCOMPARE(told(arrived), QStringList{expected(*bus_, b_, 'B')});
        const int addressOfA = bus_->deviceNumber(a_);
        bus_->unplug(a_);
        QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, kEventMs);
        QCOMPARE(told(left), QStringList{QString::asprintf("1:%d 2bd9:8888 \"\" \"\"", addressOfA)});
        QCOMPARE(bus_->requests(a_).size(), std::size_t(0));

        // As the other tests expect the bus: A plugged in, B not.
        bus_->plug(a_);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 2, kEventMs);
        QCOMPARE(told(arrived).at(1), expected(*bus_, a_, 'A'));
        bus_->unplug(b_);
        QTRY_COMPARE_WITH_TIMEOUT(left.count(), 2, kEventMs);
    }

    // A and B listed, B open; A unplugged and C plugged in: A's number opens
    // nothing, not B nor C. Then A comes back at a new address while B is
    // away: A's number opens A.
    void listedCameraAfterReplugs()
    {
        bus_->plug(b_);
        std::vector<DeviceInfo> listed;
        QVERIFY(USBDevice::EnumDevices(listed));
        QCOMPARE(listed.size(), std::size_t(2));
        const int numberOfA = listed[0].name == "PTZ Camera A" ? 0 : 1;
        const int numberOfB = 1 - numberOfA;

        USBDevice device;
        QVERIFY(opens(device, numberOfB, b_));
        bus_->unplug(a_);
        bus_->plug(c_);
        QVERIFY(!device.OpenDevice(numberOfA));
        QCOMPARE(device.OpenFailureText(), std::string("camera disconnected"));
        for (int id : {a_, b_, c_})
            QVERIFY(!bus_->state(id).interfaceClaimed);

        bus_->unplug(c_);
        QVERIFY(opens(device, numberOfB, b_));
        device.CloseDevice();
        bus_->unplug(b_);
        bus_->plug(a_);
        QVERIFY(opens(device, numberOfA, a_));
        device.CloseDevice();
        QVERIFY(!bus_->state(a_).interfaceClaimed);
    }
};

QTEST_GUILESS_MAIN(TestCameraBus)
#include "test_camerabus.moc"
