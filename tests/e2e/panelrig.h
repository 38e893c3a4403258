// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_E2E_PANELRIG_H
#define PTZ_TESTS_E2E_PANELRIG_H

// The real main window over the real libuvc and libusb, in front of the
// emulated cameras of one EmulatedBus, driven with Qt input events as a
// user drives it. What reached a camera is read back from the bus: byte
// for byte (describe) and as the camera model's state.

#include "emucam.h"
#include "mainwindow.h"
#include "uvcsession.h"
#include "uidriver.h"
#include "wiretext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSlider>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <vector>

namespace rig {

using emucam::Request;
using Bytes = std::vector<std::uint8_t>;

// UVC request codes and entities as the program's requests carry them.
constexpr std::uint8_t kSetCur = 0x01;
constexpr std::uint8_t kGetCur = 0x81;
constexpr std::uint16_t kCameraTerminal = emucam::kCameraTerminalId << 8;
constexpr std::uint16_t kProcessingUnit = emucam::kProcessingUnitId << 8;

// Camera-terminal and processing-unit selectors.
constexpr std::uint8_t kFocusRel = 0x07;
constexpr std::uint8_t kZoomRel = 0x0C;
constexpr std::uint8_t kPanTiltRel = 0x0E;
constexpr std::uint8_t kRoll = 0x0F;

inline QString setCur(std::uint16_t entity, std::uint8_t selector, const Bytes &data)
{
    Request r;
    r.bmRequestType = 0x21;
    r.bRequest = kSetCur;
    r.wValue = std::uint16_t(selector << 8);
    r.wIndex = entity;
    r.wLength = std::uint16_t(data.size());
    r.data = data;
    return describe(r);
}

inline QString panTilt(int pan, int panSpeed, int tilt, int tiltSpeed)
{
    return setCur(kCameraTerminal, kPanTiltRel,
                  {std::uint8_t(pan), std::uint8_t(panSpeed), std::uint8_t(tilt),
                   std::uint8_t(tiltSpeed)});
}
inline QString stop() { return panTilt(0, 0, 0, 0); }
inline QString zoom(int direction, int speed)
{
    return setCur(kCameraTerminal, kZoomRel, {std::uint8_t(direction), 1, std::uint8_t(speed)});
}
inline QString focus(int direction, int speed)
{
    return setCur(kCameraTerminal, kFocusRel, {std::uint8_t(direction), std::uint8_t(speed)});
}
inline QString roll(int code)
{
    return setCur(kCameraTerminal, kRoll, {std::uint8_t(code & 0xFF), std::uint8_t(code >> 8)});
}
// A processing-unit control written with a 16-bit (or, size 1, 8-bit) value.
inline QString unitSet(std::uint8_t selector, int value, int size = 2)
{
    Bytes data{std::uint8_t(value & 0xFF)};
    if (size == 2)
        data.push_back(std::uint8_t((value >> 8) & 0xFF));
    return setCur(kProcessingUnit, selector, data);
}

// The camera layer's presence check before it lets a camera go: GET_CUR of
// the request-error-code control, which changes nothing on the camera.
const QString kProbeSetup = QStringLiteral("A1 81 0200 0000 0001");
inline QString probe(std::uint8_t errorCode = 0)
{
    Request r;
    r.bmRequestType = 0xA1;
    r.bRequest = kGetCur;
    r.wValue = 0x0200;
    r.wIndex = 0x0000;
    r.wLength = 1;
    r.data = {errorCode};
    return describe(r);
}

// The string-descriptor reads of one uvc_get_device_descriptor: serial,
// manufacturer and product, each a language read and the string itself.
// Only the setup stages: the answers are the camera's own strings.
inline QStringList stringReads(bool serial = true)
{
    QStringList out;
    for (int index : {3, 1, 2}) {
        if (index == 3 && !serial)
            continue;
        out << setupText(0x80, 0x06, 0x0300, 0x0000, 0x0004);
        out << setupText(0x80, 0x06, std::uint16_t(0x0300 | index), 0x0409, 0x00FF);
    }
    return out;
}

// GET_CUR, GET_MIN, GET_MAX, GET_DEF of the nine controls of a load, in
// its order, setup stages only.
inline QStringList loadReads()
{
    struct Read { std::uint8_t selector; int length; };
    // backlight, gamma, contrast, saturation, brightness, hue, sharpness,
    // white balance temperature, power-line frequency
    const Read reads[] = {{0x01, 2}, {0x09, 2}, {0x03, 2}, {0x07, 2}, {0x02, 2},
                          {0x06, 2}, {0x08, 2}, {0x0A, 2}, {0x05, 1}};
    QStringList out;
    for (const Read &r : reads)
        for (int code : {0x81, 0x82, 0x83, 0x87})
            out << setupText(0xA1, std::uint8_t(code), std::uint16_t(r.selector << 8), 0x0200,
                             std::uint16_t(r.length));
    return out;
}

// One window per test in front of the cameras the test adds; the cameras
// are unplugged afterwards. The program never deletes its camera object, so
// a window's camera stays held until it is unplugged.
class PanelRig
{
public:
    explicit PanelRig(emucam::EmulatedBus &bus) : bus(bus) {}

    int addCamera(const emucam::CameraConfig &config = emucam::CameraConfig())
    {
        const int id = bus.addCamera(config);
        added.push_back(id);
        return id;
    }
    int addWebcam()
    {
        const int id = bus.addWebcam();
        added.push_back(id);
        return id;
    }

    // A shown window whose start-up work has run (the slot is invoked at
    // once instead of half a second later), with the bus logs cleared.
    void start()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(QMetaObject::invokeMethod(window.get(), "TimerInit"));
        bus.clearLogs();
    }

    void finish()
    {
        window.reset();
        for (int id : added)
            bus.unplug(id);
        added.clear();
        bus.clearLogs();
    }

    // Unplugs camera `id` and waits until libusb has taken in its removal.
    bool unplugAndWait(int id)
    {
        const int devnum = bus.deviceNumber(id);
        bus.unplug(id);
        return libusbSawRemoval(devnum);
    }

    // Waits until libusb has taken in the removal of a device: from then on
    // uvc_close on it would abort the process.
    bool libusbSawRemoval(int devnum) const
    {
        UvcSession session;
        QElapsedTimer clock;
        clock.start();
        while (session.lists(devnum)) {
            if (clock.elapsed() > 5000)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    template <class T> T *find(const char *name) const { return childNamed<T>(window.get(), name); }
    void openImagePanel() { click(find<QToolButton>("toolButton")); }

    // Every request that reached camera `id` since the last clear.
    QStringList wire(int id) const
    {
        QStringList out;
        for (const Request &r : bus.requests(id))
            out << describe(r);
        return out;
    }
    // The same without the data stages, as the expectations of reads are
    // written.
    QStringList setups(int id) const
    {
        QStringList out;
        for (const Request &r : bus.requests(id))
            out << setupText(r);
        return out;
    }

    emucam::EmulatedBus &bus;
    std::unique_ptr<MainWindow> window;
    std::vector<int> added;
};

} // namespace rig

#endif
