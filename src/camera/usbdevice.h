// SPDX-License-Identifier: MIT
#ifndef PTZ_CAMERA_USBDEVICE_H
#define PTZ_CAMERA_USBDEVICE_H

#include "camerachoice.h"

#include <bitset>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// libuvc's types stay opaque here, so that nothing above the camera layer
// needs libuvc's header.
struct uvc_context;
struct uvc_device;
struct uvc_device_handle;

// One camera found by USBDevice::EnumDevices.
struct DeviceInfo {
    int index = 0;      // number among the cameras listed, 0, 1, ...
    std::string name;   // USB product string, empty when the camera has none
};

// The stored state of one image control, as the last load read it. Every
// record starts afresh (all 0) when a camera is opened.
struct PropertyInfo {
    long min = 0;
    long max = 0;
    long def = 0;
    long cur = 0;
    // 1 when the last load of the open camera read the current value, the
    // minimum and the maximum, and the minimum does not exceed the maximum;
    // else 0 and the numbers mean nothing.
    long valid = 0;
};

// UVC devices that an enumeration saw in libuvc's list but whose device
// descriptor could not be read, so that it cannot tell whether they are
// cameras: "no camera found" would then be wrong. So it would be when
// libuvc could not even start (count 0, the status of uvc_init).
struct UnreadableDevices {
    int count = 0;
    int status = 0;     // libuvc's status for the first of them, or uvc_init's
};

// The camera object: one libuvc context, its device list and the handle of
// the open camera. Every operation returns true exactly when libuvc reported
// success; while no camera is open nothing is sent and the result is false.
class USBDevice {
public:
    USBDevice() = default;
    // Closes the camera and releases what the object holds. The program keeps
    // its one object for the life of the process; tests make theirs on the
    // stack.
    ~USBDevice();

    USBDevice(const USBDevice &) = delete;
    USBDevice &operator=(const USBDevice &) = delete;

    // Lists every camera with product id 0x8888; false when libuvc cannot
    // start, the list cannot be fetched, or no such camera is present. The
    // cameras are remembered by what identifies them, for OpenDevice. When
    // `unreadable` is given it receives the devices that could not be read.
    //
    // A camera that this user may not open is still listed, by libuvc, with
    // its product ids but without its strings (libuvc reads them only from a
    // device it can open): its name is empty, and OpenDevice then fails with
    // UVC_ERROR_ACCESS.
    static bool EnumDevices(std::vector<DeviceInfo> &devices, UnreadableDevices *unreadable = nullptr);
    // What identifies each listed camera, by its number: the last
    // enumeration's, or what SetListedCameras put in its place.
    static std::vector<CameraIdentity> ListedCameras();
    // The cameras OpenDevice's numbers stand for from now on, for a list
    // kept up to date as cameras arrive and leave (numbers never change
    // meaning: a camera that arrives is appended). Like EnumDevices, it is
    // called on the thread that opens the cameras.
    static void SetListedCameras(std::vector<CameraIdentity> cameras);

    // The order of these operations is part of the class's interface.
    virtual bool OpenDevice(int index);
    virtual void CloseDevice();
    virtual bool StartMoveUp(int speed);
    virtual bool StopMoveUp();
    virtual bool StartMoveDown(int speed);
    virtual bool StopMoveDown();
    virtual bool StartMoveLeft(int speed);
    virtual bool StopMoveLeft();
    virtual bool StartMoveRight(int speed);
    virtual bool StopMoveRight();
    virtual bool SetFocusManual();
    virtual bool SetFocusAuto();
    virtual bool SetFocusPush();
    virtual bool StartFocusNear(int speed);
    virtual bool StartFocusFar(int speed);
    virtual bool StopFocus();
    virtual bool StartZoomTele(int speed);
    virtual bool StartZoomWide(int speed);
    virtual bool StopZoom();
    virtual bool GetZoom(long *value);
    virtual bool GetFocus(long *value);
    virtual bool SetZoom0();
    virtual bool SetP0();
    virtual bool SetT0();
    virtual bool OpenPower();
    virtual bool ClosePower();
    virtual bool OpenMute();
    virtual bool CloseMute();
    virtual bool OpenFlip();
    virtual bool CloseFlip();
    virtual bool OpenMirror();
    virtual bool CloseMirror();
    virtual bool OpenMenu();
    virtual bool CloseMenu();
    virtual bool HomePosition();
    virtual bool OpenFreeze();
    virtual bool CloseFreeze();
    virtual bool SetDefaultValues();
    virtual bool OpenAI();
    virtual bool CloseAI();
    virtual bool PushWB();
    virtual bool PushMF();
    virtual bool OpenBLC();
    virtual bool CloseBLC();
    virtual bool ClearPreset(unsigned char preset);
    virtual bool SetPreset(unsigned char preset);
    virtual bool CallPreset(unsigned char preset);
    virtual bool GetBrightness(long *value);
    virtual bool SetBrightness(int value);
    virtual bool GetSaturation(long *value);
    virtual bool SetSaturation(int value);
    virtual bool GetSharpness(long *value);
    virtual bool SetSharpness(int value);
    virtual bool GetWhiteBalance(long *value);
    virtual bool SetWhiteBalance(int value);
    virtual bool SetWhiteBalanceAuto(int value);
    virtual bool GetBLC(long *value);
    virtual bool SetBLC(int value);
    virtual bool GetGamma(long *value);
    virtual bool SetGamma(int value);
    virtual bool GetContrast(long *value);
    virtual bool SetContrast(int value);
    virtual bool GetGain(long *value);
    virtual bool SetGain(int value);
    virtual bool GetHue(long *value);
    virtual bool SetHue(int value);
    virtual bool GetFlicker(long *value);
    virtual bool SetFlicker(int value);
    virtual bool GetPropertyValues();
    // One PanTilt (Relative) request carrying both axes: directions 1, -1
    // or 0, speeds reduced to their low 8 bits.
    virtual bool StartMove(int pan, int pan_speed, int tilt, int tilt_speed);

    // Whether SetDefaultValues writes the default of this record (one of
    // the eight image records): its GET_DEF answered in the last load and it
    // lies within the record's valid range.
    bool WritesDefault(const PropertyInfo &record) const;
    // Whether the last SetDefaultValues wrote this record's default and the
    // camera took it.
    bool DefaultWritten(const PropertyInfo &record) const;
    // Whether the open camera has been unplugged, by a read that changes
    // nothing on the camera (one request on the wire); false with no camera.
    bool CameraGone();

    // Why the last OpenDevice failed, in the words the status line shows:
    // open_refusal when it is set, else the text of last_status.
    std::string OpenFailureText() const;

    uvc_device_handle *devh = nullptr;
    // After a failed OpenDevice: -1 when libuvc could not start or list,
    // UVC_ERROR_NO_DEVICE when the listed camera is not present, else the
    // status of uvc_open (UVC_ERROR_ACCESS, UVC_ERROR_BUSY, ...), 0 for a
    // number that names no camera. The current-value reads of brightness,
    // gamma, contrast and backlight compensation also leave their status.
    int last_status = 0;
    uvc_device **uvc_list = nullptr;
    uvc_context *uvc_ctx = nullptr;
    int open_index = -1;
    PropertyInfo wb;
    PropertyInfo brightness;
    PropertyInfo saturation;
    PropertyInfo sharpness;
    PropertyInfo flicker;
    PropertyInfo blc;
    PropertyInfo gamma;
    PropertyInfo hue;
    PropertyInfo contrast;
    // Set, with last_status UVC_ERROR_INVALID_DEVICE, when OpenDevice
    // refuses a camera before uvc_open; says why. Empty otherwise.
    std::string open_refusal;

private:
    // The processing-unit controls; indexes the table of their libuvc getters
    // and setters in usbdevice.cpp.
    enum class Control {
        Brightness, Contrast, Hue, Saturation, Sharpness, Gamma, Backlight,
        WhiteBalance, WhiteBalanceAuto, Gain, PowerLine, Count
    };
    struct ControlOps;
    static const ControlOps &ops(Control control);
    static const std::pair<Control, PropertyInfo USBDevice::*> kDefaultOrder[8];

    bool readControl(Control control, long *value, bool keep_status = false);
    bool writeControl(Control control, int value);
    bool haveProcessingUnit();
    void closeHandle();
    void releaseLibrary();
    void abandonLibrary();

    void forgetProperties();
    int findListedCamera(int index) const;

    // The cameras of the last enumeration, in its order: OpenDevice finds
    // the camera of a listed number among the present ones by them.
    static std::vector<CameraIdentity> listed_;

    // Controls whose GET_DEF answered in the open camera's last load: only
    // those defaults are known to be this camera's own.
    std::bitset<static_cast<std::size_t>(Control::Count)> default_read_;
    // Controls whose default the last SetDefaultValues wrote and the camera
    // took.
    std::bitset<static_cast<std::size_t>(Control::Count)> default_written_;
};

#endif
