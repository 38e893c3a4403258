// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_CAMERAWATCHER_H
#define PTZ_CAMERA_CAMERAWATCHER_H

#include "camerachoice.h"

#include <QObject>

#include <chrono>
#include <memory>

// Watches the USB bus for cameras (product id 0x8888, with a video
// streaming interface, as USBDevice::EnumDevices lists them) that arrive
// or leave while the program runs.
//
// How to use it:
//   CameraWatcher watcher;
//   connect(&watcher, &CameraWatcher::cameraArrived, ...);
//   connect(&watcher, &CameraWatcher::cameraLeft, ...);
//   watcher.start();
//   ... USBDevice::EnumDevices(list) ...
//
// - The cameras present when start() returns are taken as known and are
//   not announced; every later arrival and departure is, once. Start the
//   watcher before the enumeration that fills the selector, so that no
//   camera falls between the two; a camera that arrives in that moment is
//   both listed and announced, and matches a listed entry by
//   CameraIdentity::sameCamera.
// - The identity carried by both signals is the one the enumeration
//   records: bus place, vendor and product id, serial number and product
//   string (read from the camera as libuvc reads them, at most 63
//   characters, empty when the camera cannot be opened by this user).
//   cameraLeft carries what was read when the camera arrived (or, for a
//   camera present at start, shortly after start(), unless
//   setReadStringsAtStart(false) leaves them unread); a camera plugged in
//   again comes back with a new address and otherwise the same identity,
//   so ChooseCamera finds it from the listed entry.
// - The watcher never claims a camera nor detaches its kernel driver: it
//   opens an arriving camera only to read its two strings, and reads
//   everything else from libusb's cached descriptors.
// - It works on a thread of its own and a libusb context of its own, so a
//   camera that does not answer its string reads never holds the caller's
//   thread. The signals are emitted on the thread the watcher lives in.
// - It follows libusb's hot-plug notifications when libusb offers them
//   (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG), the case on Linux and
//   on the emulated bus); otherwise, or when asked, it lists the bus every
//   poll interval.
class CameraWatcher : public QObject
{
    Q_OBJECT

public:
    enum class Method { HotPlug, Polling };
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    explicit CameraWatcher(QObject *parent = nullptr);
    // Stops watching; waits for the watcher's thread.
    ~CameraWatcher() override;

    // Starts watching; false when libusb cannot start, and then nothing is
    // announced. HotPlug falls back to Polling where libusb has no
    // hot-plug notifications. Calling it again while watching does nothing.
    bool start(Method method = Method::HotPlug, std::chrono::milliseconds pollInterval = kPollInterval);
    // Whether the cameras present at start get their strings read, shortly
    // after start() (the default), or never. A program that opens those
    // cameras itself turns it off before start(), so that no read of the
    // watcher's falls between its own requests; their departures then carry
    // their place and ids with empty strings, which still tell which camera
    // left (no two devices share a place).
    void setReadStringsAtStart(bool read);
    void stop();

    bool isWatching() const;
    // How it watches since start(); meaningful while watching.
    Method method() const;

signals:
    void cameraArrived(const CameraIdentity &camera);
    void cameraLeft(const CameraIdentity &camera);

private:
    struct State;
    std::unique_ptr<State> d;
};

Q_DECLARE_METATYPE(CameraIdentity)

#endif
