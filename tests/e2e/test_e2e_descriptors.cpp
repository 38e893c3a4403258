// SPDX-License-Identifier: MIT
// Cameras with malformed descriptors in front of the camera layer over the
// real libuvc and libusb: each layout that would crash libuvc in uvc_open or
// make it read past its buffers is refused before it gets there, and the
// camera is left untouched; sound cameras still open. Runs under
// umockdev-wrapper.

#include "cameracontroller.h"
#include "descriptorcheck.h"
#include "emucam.h"
#include "usbdevice.h"

#include <libuvc/libuvc.h>

#include <QtTest>

#include <algorithm>

using namespace emucam;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

void put16(Bytes &b, std::size_t at, std::size_t value)
{
    b[at] = static_cast<std::uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A whole configuration descriptor around its interfaces.
Bytes configuration(std::uint8_t interfaces, const Bytes &body)
{
    Bytes c = cat({{9, 0x02, 0, 0, interfaces, 1, 0, 0x80, 250}, body});
    put16(c, 2, c.size());
    return c;
}

Bytes interface(std::uint8_t number, std::uint8_t subclass, std::uint8_t endpoints)
{
    return {9, 0x04, number, 0, endpoints, 0x0E, subclass, 0, 0};
}
const Bytes kStatusEndpoint = {7, 0x05, 0x83, 0x03, 16, 0, 8};

// The VideoControl header before its units, naming these streaming
// interfaces (by their index in the configuration, as libuvc takes them).
Bytes videoControlBlock(const Bytes &streaming, const Bytes &units)
{
    Bytes header = {std::uint8_t(12 + streaming.size()), 0x24, 0x01, 0x10, 0x01, 0, 0,
                    0x00, 0x6C, 0xDC, 0x02, std::uint8_t(streaming.size())};
    header.insert(header.end(), streaming.begin(), streaming.end());
    Bytes block = cat({header, units});
    put16(block, 5, block.size());
    return block;
}

// Units with the entity ids of the emulated camera, so that it answers them.
Bytes cameraTerminal(std::uint8_t controlSize = 3)
{
    Bytes t = {18, 0x24, 0x02, kCameraTerminalId, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, controlSize,
               0x0A, 0x00, 0x02};
    return t;
}
Bytes processingUnit(std::uint8_t controlSize = 2)
{
    return {12, 0x24, 0x05, kProcessingUnitId, kCameraTerminalId, 0, 0, controlSize, 0x7F, 0x06, 0, 0};
}
Bytes extensionUnit(std::uint8_t inputs = 1)
{
    Bytes x(27, 0);
    x[0] = 27;
    x[1] = 0x24;
    x[2] = 0x06;
    x[3] = 6;
    x[20] = 4;        // bNumControls
    x[21] = inputs;   // bNrInPins
    x[22] = kProcessingUnitId;
    x[23] = 2;        // bControlSize
    x[24] = 0x0F;
    return x;
}
Bytes outputTerminal(std::uint8_t source) { return {9, 0x24, 0x03, kOutputTerminalId, 0x01, 0x01, 0, source, 0}; }

// A streaming interface with an input header and no formats: libuvc lists
// the device by it and opens it without streaming.
Bytes streamingInterface(std::uint8_t number)
{
    return cat({interface(number, 0x02, 0), {13, 0x24, 0x01, 0, 13, 0, 0x81, 0, kOutputTerminalId, 0, 0, 0, 0}});
}

// The usual order: VideoControl interface 0 with its units (the last one
// where libuvc's read past it leaves the buffer), then streaming interface 1.
Bytes controlFirst(const Bytes &units, std::uint8_t named = 1)
{
    return configuration(2, cat({interface(0, 0x01, 1), videoControlBlock({named}, units), kStatusEndpoint,
                                 streamingInterface(1)}));
}

// libusb 1.0.26 stops at a descriptor that runs past the configuration's
// end, and hands back the VideoControl interface before it with one
// endpoint declared and no endpoint array. Streaming comes first so that
// libuvc lists the device.
Bytes streamingFirstCutShort()
{
    Bytes cut = {40, 0x24, 0x01, 0x10, 0x01, 40, 0, 0x00, 0x6C, 0xDC, 0x02, 1, 0};
    return configuration(2, cat({streamingInterface(0), interface(1, 0x01, 1), cut}));
}

CameraConfig withConfiguration(const Bytes &raw)
{
    CameraConfig config;
    config.rawConfiguration = raw;
    return config;
}

// A UTF-16LE string descriptor as a camera might garble it.
CameraConfig withProductString(const Bytes &raw, bool languages = true)
{
    CameraConfig config;
    config.product.reset();
    config.rawStrings[2] = raw;
    if (!languages)
        config.rawStrings[0] = {};
    return config;
}

bool claimed(const EmulatedBus &bus, int cam)
{
    const std::vector<std::string> calls = bus.ioctls(cam);
    return std::find(calls.begin(), calls.end(), "CLAIMINTERFACE") != calls.end();
}

} // namespace

Q_DECLARE_METATYPE(CameraConfig)

class TestE2EDescriptors : public QObject
{
    Q_OBJECT

public:
    explicit TestE2EDescriptors(EmulatedBus &bus) : bus_(bus) {}

private slots:
    void cleanup();
    void malformedCameraIsRefusedUntouched_data();
    void malformedCameraIsRefusedUntouched();
    void refusalReachesTheController();
    void soundCameraOpensAndAnswers_data();
    void soundCameraOpensAndAnswers();
    void malformedProductStringListsTheCamera_data();
    void malformedProductStringListsTheCamera();
    void configurationIsReadAtTheCamerasPlaceOnly();

private:
    int add(const CameraConfig &config)
    {
        const int id = bus_.addCamera(config);
        added_.push_back(id);
        return id;
    }

    EmulatedBus &bus_;
    std::vector<int> added_;
};

void TestE2EDescriptors::cleanup()
{
    for (int id : added_)
        bus_.unplug(id);
    added_.clear();
    bus_.clearLogs();
}

void TestE2EDescriptors::malformedCameraIsRefusedUntouched_data()
{
    QTest::addColumn<CameraConfig>("config");
    QTest::addColumn<QString>("reason");
    const Bytes terminal = cameraTerminal();
    const Bytes unit = processingUnit();
    const Bytes output = outputTerminal(kProcessingUnitId);
    QTest::newRow("header names a missing interface")
        << withConfiguration(controlFirst(cat({terminal, unit, output}), 5)) << "names interface 5";
    QTest::newRow("streaming first, VideoControl descriptor past the end")
        << withConfiguration(streamingFirstCutShort()) << "endpoint descriptors are missing";
    QTest::newRow("processing unit bControlSize past bLength")
        << withConfiguration(controlFirst(cat({terminal, output, processingUnit(40)})))
        << "processing unit declares 40 control bytes";
    QTest::newRow("camera terminal bControlSize past bLength")
        << withConfiguration(controlFirst(cat({unit, output, cameraTerminal(40)})))
        << "camera terminal declares 40 control bytes";
    QTest::newRow("extension unit bNrInPins past bLength")
        << withConfiguration(controlFirst(cat({terminal, unit, output, extensionUnit(60)})))
        << "extension unit declares 60 inputs";
}

void TestE2EDescriptors::malformedCameraIsRefusedUntouched()
{
    QFETCH(CameraConfig, config);
    QFETCH(QString, reason);
    const int cam = add(config);
    std::vector<DeviceInfo> devices;
    QVERIFY(USBDevice::EnumDevices(devices));
    QCOMPARE(int(devices.size()), 1);
    {
        USBDevice device;
        QVERIFY(!device.OpenDevice(0));
        QCOMPARE(device.last_status, int(UVC_ERROR_INVALID_DEVICE));
        const QString refusal = QString::fromStdString(device.open_refusal);
        QVERIFY2(refusal.startsWith("malformed USB descriptors: ") && refusal.contains(reason),
                 qPrintable(refusal));
        QVERIFY(!device.StartMoveUp(5));
    }
    // uvc_open never ran: the kernel driver still holds the camera.
    QVERIFY(!claimed(bus_, cam));
    QVERIFY(bus_.state(cam).kernelDriverAttached);
}

// What the status line shows for a refused camera comes from here.
void TestE2EDescriptors::refusalReachesTheController()
{
    add(withConfiguration(controlFirst(cat({cameraTerminal(), processingUnit(40),
                                            outputTerminal(kProcessingUnitId)}))));
    CameraController controller;
    QSignalSpy failed(&controller, &CameraController::openFailed);
    std::vector<DeviceInfo> cameras;
    QCOMPARE(controller.listCameras(cameras), CommandResult::Sent);
    QCOMPARE(controller.chooseCamera(0), CommandResult::NoCamera);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toInt(), int(UVC_ERROR_INVALID_DEVICE));
    const QString text = controller.openFailureText();
    QVERIFY2(text.startsWith("malformed USB descriptors: ")
                 && text.contains("processing unit declares 40 control bytes"),
             qPrintable(text));
    QVERIFY(!controller.isOpen());
}

void TestE2EDescriptors::soundCameraOpensAndAnswers_data()
{
    QTest::addColumn<CameraConfig>("config");
    QTest::newRow("emulated camera") << CameraConfig();
    // As many webcams have it: an extension unit after the processing
    // unit, a vendor descriptor in the block, no status endpoint.
    QTest::newRow("extension unit, vendor descriptor, no endpoint")
        << withConfiguration(configuration(
               2, cat({interface(0, 0x01, 0),
                       videoControlBlock({1}, cat({cameraTerminal(), processingUnit(), extensionUnit(),
                                                   Bytes{4, 0x41, 1, 2}, outputTerminal(6)})),
                       streamingInterface(1)})));
}

void TestE2EDescriptors::soundCameraOpensAndAnswers()
{
    QFETCH(CameraConfig, config);
    const int cam = add(config);
    USBDevice device;
    QVERIFY(device.OpenDevice(0));
    QCOMPARE(device.open_refusal, std::string());
    QVERIFY(claimed(bus_, cam));
    QVERIFY(device.OpenFlip());
    QVERIFY(bus_.state(cam).flip);
    device.CloseDevice();
}

void TestE2EDescriptors::malformedProductStringListsTheCamera_data()
{
    QTest::addColumn<CameraConfig>("config");
    QTest::addColumn<QString>("name");
    QTest::newRow("bLength past what was sent") << withProductString({40, 0x03, 'A', 0}) << "";
    QTest::newRow("not a string descriptor") << withProductString({6, 0x02, 'A', 0, 'B', 0}) << "";
    QTest::newRow("language list stalls") << withProductString({6, 0x03, 'A', 0, 'B', 0}, false) << "";
    QTest::newRow("non-ASCII characters") << withProductString({8, 0x03, 0xE9, 0, 'x', 0, 0x3B, 0x04}) << "?x?";
}

void TestE2EDescriptors::malformedProductStringListsTheCamera()
{
    QFETCH(CameraConfig, config);
    QFETCH(QString, name);
    add(config);
    std::vector<DeviceInfo> devices;
    QVERIFY(USBDevice::EnumDevices(devices));
    QCOMPARE(int(devices.size()), 1);
    QCOMPARE(QString::fromStdString(devices.front().name), name);
    USBDevice device;
    QVERIFY(device.OpenDevice(0));
    device.CloseDevice();
}

// The check reads what libusb parsed of the device at the camera's place,
// and only when that device has the camera's product id.
void TestE2EDescriptors::configurationIsReadAtTheCamerasPlaceOnly()
{
    const int cam = add(CameraConfig());
    const int place = bus_.deviceNumber(cam);
    const auto config = descriptorcheck::readConfiguration(1, place, 0x8888);
    QVERIFY(config.has_value());
    QCOMPARE(int(config->interfaces.size()), 2);
    QCOMPARE(int(config->interfaces[0].interfaceSubClass), 0x01);
    QCOMPARE(int(config->interfaces[0].numEndpoints), 1);
    QVERIFY(config->interfaces[0].endpointsPresent);
    QVERIFY(!config->interfaces[0].extra.empty());
    QCOMPARE(QString::fromStdString(descriptorcheck::configurationFault(*config)), QString());
    QVERIFY(!descriptorcheck::readConfiguration(1, place, 0x0102));
    QVERIFY(!descriptorcheck::readConfiguration(1, place + 1, 0x8888));
    QVERIFY(!descriptorcheck::readConfiguration(2, place, 0x8888));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Before the first libusb context: libusb reads the bus when it starts.
    EmulatedBus bus;
    TestE2EDescriptors test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_descriptors.moc"
