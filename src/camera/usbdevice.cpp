// SPDX-License-Identifier: MIT
#include "usbdevice.h"

#include "camerapresence.h"
#include "descriptorcheck.h"
#include "handleobserver.h"
#include "rollcommand.h"
#include "statustext.h"

#include <libuvc/libuvc.h>

#include <QtGlobal>

#include <cstdint>
#include <iterator>
#include <utility>

namespace {

// The cameras are recognised by their product id alone, whatever the vendor.
constexpr uint16_t kCameraProductId = 0x8888;

// Zoom (Relative) always asks for digital zoom as well.
constexpr uint8_t kDigitalZoomOn = 1;
// The camera ends a zoom with this speed rather than 0.
constexpr int kZoomStopSpeed = 5;

template <typename T>
using Getter = uvc_error_t (*)(uvc_device_handle_t *, T *, enum uvc_req_code);
template <typename T>
using Setter = uvc_error_t (*)(uvc_device_handle_t *, T);

// libuvc 0.0.6 writes a reader's output only on a full answer (status 0); a
// short answer returns the positive byte count with the output unwritten, so
// only status 0 may touch the caller's value.
template <typename T, Getter<T> get>
int readWide(uvc_device_handle_t *devh, long *value, uvc_req_code code)
{
    T raw{};
    const int status = get(devh, &raw, code);
    if (status == UVC_SUCCESS)
        *value = raw; // sign-extends the signed wire types, zero-extends the others
    return status;
}

// Reduces the value to the control's wire type: its low bits, as the type's
// signedness reads them.
template <typename T, Setter<T> set>
int writeNarrow(uvc_device_handle_t *devh, int value)
{
    return set(devh, static_cast<T>(value));
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// libuvc dereferences the camera terminal of every camera-terminal request
// without checking it, so a camera lacking one must not get such a request.
template <typename Request>
bool toCameraTerminal(uvc_device_handle_t *devh, Request request)
{
    return devh && uvc_get_camera_terminal(devh) && request(devh) >= 0;
}

bool panTilt(uvc_device_handle_t *devh, int pan, int pan_speed, int tilt, int tilt_speed)
{
    return toCameraTerminal(devh, [=](uvc_device_handle_t *h) {
        return uvc_set_pantilt_rel(h, static_cast<int8_t>(pan), static_cast<uint8_t>(pan_speed),
                                   static_cast<int8_t>(tilt), static_cast<uint8_t>(tilt_speed));
    });
}

bool zoom(uvc_device_handle_t *devh, int direction, int speed)
{
    return toCameraTerminal(devh, [=](uvc_device_handle_t *h) {
        return uvc_set_zoom_rel(h, static_cast<int8_t>(direction), kDigitalZoomOn,
                                static_cast<uint8_t>(speed));
    });
}

bool focus(uvc_device_handle_t *devh, int direction, int speed)
{
    return toCameraTerminal(devh, [=](uvc_device_handle_t *h) {
        return uvc_set_focus_rel(h, static_cast<int8_t>(direction), static_cast<uint8_t>(speed));
    });
}

bool panTiltHome(uvc_device_handle_t *devh)
{
    return toCameraTerminal(devh, [](uvc_device_handle_t *h) { return uvc_set_pantilt_abs(h, 0, 0); });
}

bool roll(uvc_device_handle_t *devh, int code)
{
    return toCameraTerminal(devh, [=](uvc_device_handle_t *h) {
        return uvc_set_roll_abs(h, static_cast<int16_t>(code));
    });
}

template <Getter<uint16_t> get>
bool readPosition(uvc_device_handle_t *devh, long *value)
{
    return devh && uvc_get_camera_terminal(devh) && readWide<uint16_t, get>(devh, value, UVC_GET_CUR) == 0;
}

// One camera of a device list.
struct PresentCamera {
    int position = 0;   // in the device list
    CameraIdentity identity;
};

// Calls visit(camera) for every camera of a device list, in the list's
// order, until visit returns false. A device whose descriptor cannot be
// read is skipped and counted in `unreadable` when that is given. Each
// descriptor read opens the device to read its strings, so a caller stops
// as soon as it knows enough.
template <typename Visit>
void forEachCamera(uvc_device_t **list, UnreadableDevices *unreadable, Visit visit)
{
    for (int position = 0; list[position]; ++position) {
        uvc_device_descriptor_t *descriptor = nullptr;
        const int status = uvc_get_device_descriptor(list[position], &descriptor);
        if (status != UVC_SUCCESS || !descriptor) {
            if (unreadable && unreadable->count++ == 0)
                unreadable->status = status;
            continue;
        }
        bool more = true;
        if (descriptor->idProduct == kCameraProductId) {
            PresentCamera camera;
            camera.position = position;
            camera.identity.bus = uvc_get_bus_number(list[position]);
            camera.identity.address = uvc_get_device_address(list[position]);
            camera.identity.vendor_id = descriptor->idVendor;
            camera.identity.product_id = descriptor->idProduct;
            camera.identity.serial = descriptor->serialNumber ? descriptor->serialNumber : "";
            camera.identity.product = descriptor->product ? descriptor->product : "";
            more = visit(std::move(camera));
        }
        uvc_free_device_descriptor(descriptor);
        if (!more)
            return;
    }
}

} // namespace

std::vector<CameraIdentity> USBDevice::listed_;

struct USBDevice::ControlOps {
    int (*get)(uvc_device_handle_t *, long *, uvc_req_code);
    int (*set)(uvc_device_handle_t *, int);
};

const USBDevice::ControlOps &USBDevice::ops(Control control)
{
    // In the order of Control.
    static const ControlOps table[] = {
        {readWide<int16_t, uvc_get_brightness>, writeNarrow<int16_t, uvc_set_brightness>},
        {readWide<uint16_t, uvc_get_contrast>, writeNarrow<uint16_t, uvc_set_contrast>},
        {readWide<int16_t, uvc_get_hue>, writeNarrow<int16_t, uvc_set_hue>},
        {readWide<uint16_t, uvc_get_saturation>, writeNarrow<uint16_t, uvc_set_saturation>},
        {readWide<uint16_t, uvc_get_sharpness>, writeNarrow<uint16_t, uvc_set_sharpness>},
        {readWide<uint16_t, uvc_get_gamma>, writeNarrow<uint16_t, uvc_set_gamma>},
        {readWide<uint16_t, uvc_get_backlight_compensation>,
         writeNarrow<uint16_t, uvc_set_backlight_compensation>},
        {readWide<uint16_t, uvc_get_white_balance_temperature>,
         writeNarrow<uint16_t, uvc_set_white_balance_temperature>},
        {readWide<uint8_t, uvc_get_white_balance_temperature_auto>,
         writeNarrow<uint8_t, uvc_set_white_balance_temperature_auto>},
        {readWide<uint16_t, uvc_get_gain>, writeNarrow<uint16_t, uvc_set_gain>},
        {readWide<uint8_t, uvc_get_power_line_frequency>, writeNarrow<uint8_t, uvc_set_power_line_frequency>},
    };
    static_assert(std::size(table) == static_cast<std::size_t>(Control::Count));
    return table[static_cast<std::size_t>(control)];
}

// libuvc dereferences the processing unit of every image-control request
// without checking it, so a camera lacking one must not get such a request.
bool USBDevice::haveProcessingUnit()
{
    return devh && uvc_get_processing_units(devh);
}

bool USBDevice::readControl(Control control, long *value, bool keep_status)
{
    if (!haveProcessingUnit())
        return false;
    const int status = ops(control).get(devh, value, UVC_GET_CUR);
    if (keep_status)
        last_status = status;
    return status == UVC_SUCCESS;
}

bool USBDevice::writeControl(Control control, int value)
{
    return haveProcessingUnit() && ops(control).set(devh, value) >= 0;
}

USBDevice::~USBDevice()
{
    closeHandle();
    releaseLibrary();
}

void USBDevice::closeHandle()
{
    if (devh) {
        notifyHandleClosing(devh);
        if (cameraRemoved(devh))
            abandonLibrary();
        else
            uvc_close(devh);
    }
    devh = nullptr;
    open_index = -1;
    default_read_.reset();
    default_written_.reset();
}

// The context of a camera that went away still holds its handle, and
// uvc_exit would close that handle: both are left behind, a few kilobytes
// per camera unplugged while open.
void USBDevice::abandonLibrary()
{
    uvc_list = nullptr;
    uvc_ctx = nullptr;
}

void USBDevice::releaseLibrary()
{
    if (uvc_list)
        uvc_free_device_list(uvc_list, 1);
    uvc_list = nullptr;
    if (uvc_ctx)
        uvc_exit(uvc_ctx);
    uvc_ctx = nullptr;
}

bool USBDevice::EnumDevices(std::vector<DeviceInfo> &devices, UnreadableDevices *unreadable)
{
    devices.clear();
    listed_.clear();
    if (unreadable)
        *unreadable = UnreadableDevices();
    uvc_context_t *ctx = nullptr;
    const uvc_error_t init = uvc_init(&ctx, nullptr);
    if (init != UVC_SUCCESS) {
        // Nothing listed, and "no camera found" would hide why.
        if (unreadable)
            unreadable->status = init;
        return false;
    }
    uvc_device_t **list = nullptr;
    if (uvc_get_device_list(ctx, &list) != UVC_SUCCESS) {
        uvc_exit(ctx);
        return false;
    }
    forEachCamera(list, unreadable, [&devices](PresentCamera &&camera) {
        devices.push_back({static_cast<int>(devices.size()), camera.identity.product});
        listed_.push_back(std::move(camera.identity));
        return true;
    });
    uvc_free_device_list(list, 1);
    uvc_exit(ctx);
    return !devices.empty();
}

std::vector<CameraIdentity> USBDevice::ListedCameras()
{
    return listed_;
}

void USBDevice::SetListedCameras(std::vector<CameraIdentity> cameras)
{
    listed_ = std::move(cameras);
}

// The index numbers the cameras as EnumDevices listed them, not the
// positions of libuvc's list, which may hold other UVC devices too; the
// listed camera is found among the present ones by what identifies it.
// Before any enumeration the index counts the cameras of the fresh list.
int USBDevice::findListedCamera(int index) const
{
    // The walk ends early where the cameras after it cannot change the
    // choice: at the listed camera still in its place, or at the index-th
    // camera when nothing is listed.
    const CameraIdentity *wanted =
        index >= 0 && static_cast<std::size_t>(index) < listed_.size() ? &listed_[static_cast<std::size_t>(index)]
                                                                       : nullptr;
    std::vector<int> positions;
    std::vector<CameraIdentity> present;
    forEachCamera(uvc_list, nullptr, [&](PresentCamera &&camera) {
        positions.push_back(camera.position);
        present.push_back(std::move(camera.identity));
        if (wanted)
            return !(present.back().samePlace(*wanted) && present.back().sameCamera(*wanted));
        return !listed_.empty() || static_cast<int>(present.size()) <= index;
    });
    const int chosen = ChooseCamera(listed_, index, present);
    return chosen < 0 ? -1 : positions[static_cast<std::size_t>(chosen)];
}

bool USBDevice::OpenDevice(int index)
{
    // A handle must not outlive the context it was opened in, and the old
    // context and list are replaced here.
    closeHandle();
    releaseLibrary();
    forgetProperties();
    open_refusal.clear();

    if (uvc_init(&uvc_ctx, nullptr) != UVC_SUCCESS) {
        uvc_ctx = nullptr;
        last_status = -1;
        return false;
    }
    if (uvc_get_device_list(uvc_ctx, &uvc_list) != UVC_SUCCESS) {
        uvc_list = nullptr;
        releaseLibrary();
        last_status = -1;
        return false;
    }
    last_status = 0;

    const int position = findListedCamera(index);
    if (position < 0) {
        if (index >= 0 && static_cast<std::size_t>(index) < listed_.size())
            last_status = UVC_ERROR_NO_DEVICE;
        return false;
    }

    // libuvc trusts the descriptors it parses in uvc_open; a malformed
    // configuration must not reach it.
    open_refusal = descriptorcheck::openRefusal(uvc_get_bus_number(uvc_list[position]),
                                                uvc_get_device_address(uvc_list[position]), kCameraProductId);
    if (!open_refusal.empty()) {
        last_status = UVC_ERROR_INVALID_DEVICE;
        return false;
    }
    uvc_device_handle_t *handle = nullptr;
    last_status = uvc_open(uvc_list[position], &handle);
    if (last_status != UVC_SUCCESS) {
        qDebug("open error");
        return false;
    }
    qDebug("open success");
    devh = handle;
    open_index = position;
    notifyHandleOpened(devh);
    return true;
}

void USBDevice::CloseDevice()
{
    closeHandle();
}

bool USBDevice::StartMoveUp(int speed) { return panTilt(devh, 0, 0, 1, speed); }
bool USBDevice::StopMoveUp() { return panTilt(devh, 0, 0, 0, 0); }
bool USBDevice::StartMoveDown(int speed) { return panTilt(devh, 0, 0, -1, speed); }
bool USBDevice::StopMoveDown() { return panTilt(devh, 0, 0, 0, 0); }
bool USBDevice::StartMoveLeft(int speed) { return panTilt(devh, -1, speed, 0, 0); }
bool USBDevice::StopMoveLeft() { return panTilt(devh, 0, 0, 0, 0); }
bool USBDevice::StartMoveRight(int speed) { return panTilt(devh, 1, speed, 0, 0); }
bool USBDevice::StopMoveRight() { return panTilt(devh, 0, 0, 0, 0); }

bool USBDevice::StartMove(int pan, int pan_speed, int tilt, int tilt_speed)
{
    return panTilt(devh, sign(pan), pan_speed, sign(tilt), tilt_speed);
}

bool USBDevice::SetFocusManual() { return roll(devh, RollCommand::FocusManual); }
bool USBDevice::SetFocusAuto() { return roll(devh, RollCommand::FocusAuto); }
bool USBDevice::StartFocusNear(int speed) { return focus(devh, 1, speed); }
bool USBDevice::StartFocusFar(int speed) { return focus(devh, -1, speed); }
bool USBDevice::StopFocus() { return focus(devh, 0, 0); }
bool USBDevice::StartZoomTele(int speed) { return zoom(devh, 1, speed); }
bool USBDevice::StartZoomWide(int speed) { return zoom(devh, -1, speed); }
bool USBDevice::StopZoom() { return zoom(devh, 0, kZoomStopSpeed); }
bool USBDevice::GetZoom(long *value) { return readPosition<uvc_get_zoom_abs>(devh, value); }
bool USBDevice::GetFocus(long *value) { return readPosition<uvc_get_focus_abs>(devh, value); }

bool USBDevice::SetZoom0()
{
    return toCameraTerminal(devh, [](uvc_device_handle_t *h) { return uvc_set_zoom_abs(h, 0); });
}

bool USBDevice::SetP0() { return panTiltHome(devh); }
bool USBDevice::SetT0() { return panTiltHome(devh); }

// The camera has no request for these: they answer false and send nothing.
bool USBDevice::SetFocusPush() { return false; }
bool USBDevice::OpenPower() { return false; }
bool USBDevice::ClosePower() { return false; }
bool USBDevice::PushWB() { return false; }
bool USBDevice::PushMF() { return false; }

bool USBDevice::OpenMute() { return roll(devh, RollCommand::MuteOn); }
bool USBDevice::CloseMute() { return roll(devh, RollCommand::MuteOff); }
bool USBDevice::OpenFlip() { return roll(devh, RollCommand::FlipOn); }
bool USBDevice::CloseFlip() { return roll(devh, RollCommand::FlipOff); }
bool USBDevice::OpenMirror() { return roll(devh, RollCommand::MirrorOn); }
bool USBDevice::CloseMirror() { return roll(devh, RollCommand::MirrorOff); }
bool USBDevice::OpenMenu() { return roll(devh, RollCommand::MenuOpen); }
bool USBDevice::CloseMenu() { return roll(devh, RollCommand::MenuClose); }
bool USBDevice::HomePosition() { return roll(devh, RollCommand::Home); }
bool USBDevice::OpenFreeze() { return roll(devh, RollCommand::FreezeOn); }
bool USBDevice::CloseFreeze() { return roll(devh, RollCommand::FreezeOff); }
bool USBDevice::OpenAI() { return roll(devh, RollCommand::AiOn); }
bool USBDevice::CloseAI() { return roll(devh, RollCommand::AiOff); }
bool USBDevice::ClearPreset(unsigned char preset) { return roll(devh, RollCommand::ClearPresetBase + preset); }
bool USBDevice::SetPreset(unsigned char preset) { return roll(devh, RollCommand::SetPresetBase + preset); }
bool USBDevice::CallPreset(unsigned char preset) { return roll(devh, RollCommand::CallPresetBase + preset); }

// The order in which SetDefaultValues writes the defaults.
const std::pair<USBDevice::Control, PropertyInfo USBDevice::*> USBDevice::kDefaultOrder[] = {
    {Control::Brightness, &USBDevice::brightness}, {Control::Saturation, &USBDevice::saturation},
    {Control::Sharpness, &USBDevice::sharpness},   {Control::Contrast, &USBDevice::contrast},
    {Control::Hue, &USBDevice::hue},               {Control::Gamma, &USBDevice::gamma},
    {Control::Backlight, &USBDevice::blc},         {Control::WhiteBalance, &USBDevice::wb},
};

bool USBDevice::SetDefaultValues()
{
    if (!haveProcessingUnit())
        return false;
    // Brightness, saturation and sharpness lead; the others follow so that
    // the camera ends up with every default the image panel shows. Only a
    // default that this camera answered and that lies within the range it
    // answered is written: anything else the camera would reject, or it is
    // another camera's.
    default_written_.reset();
    for (const auto &[control, field] : kDefaultOrder)
        if (WritesDefault(this->*field) && ops(control).set(devh, static_cast<int>((this->*field).def)) >= 0)
            default_written_.set(static_cast<std::size_t>(control));
    return true;
}

bool USBDevice::DefaultWritten(const PropertyInfo &record) const
{
    for (const auto &[control, field] : kDefaultOrder)
        if (&(this->*field) == &record)
            return default_written_.test(static_cast<std::size_t>(control));
    return false;
}

bool USBDevice::WritesDefault(const PropertyInfo &record) const
{
    for (const auto &[control, field] : kDefaultOrder)
        if (&(this->*field) == &record)
            return default_read_.test(static_cast<std::size_t>(control)) && record.valid == 1
                && record.min <= record.def && record.def <= record.max;
    return false;
}

bool USBDevice::CameraGone()
{
    return devh && cameraRemoved(devh);
}

bool USBDevice::OpenBLC() { return writeControl(Control::Backlight, 1); }
bool USBDevice::CloseBLC() { return writeControl(Control::Backlight, 0); }
bool USBDevice::GetBrightness(long *value) { return readControl(Control::Brightness, value, true); }
bool USBDevice::SetBrightness(int value) { return writeControl(Control::Brightness, value); }
bool USBDevice::GetSaturation(long *value) { return readControl(Control::Saturation, value); }
bool USBDevice::SetSaturation(int value) { return writeControl(Control::Saturation, value); }
bool USBDevice::GetSharpness(long *value) { return readControl(Control::Sharpness, value); }
bool USBDevice::SetSharpness(int value) { return writeControl(Control::Sharpness, value); }
bool USBDevice::GetWhiteBalance(long *value) { return readControl(Control::WhiteBalance, value); }
bool USBDevice::SetWhiteBalance(int value) { return writeControl(Control::WhiteBalance, value); }
bool USBDevice::SetWhiteBalanceAuto(int value) { return writeControl(Control::WhiteBalanceAuto, value); }
bool USBDevice::GetBLC(long *value) { return readControl(Control::Backlight, value, true); }
bool USBDevice::SetBLC(int value) { return writeControl(Control::Backlight, value); }
bool USBDevice::GetGamma(long *value) { return readControl(Control::Gamma, value, true); }
bool USBDevice::SetGamma(int value) { return writeControl(Control::Gamma, value); }
bool USBDevice::GetContrast(long *value) { return readControl(Control::Contrast, value, true); }
bool USBDevice::SetContrast(int value) { return writeControl(Control::Contrast, value); }
bool USBDevice::GetGain(long *value) { return readControl(Control::Gain, value); }
bool USBDevice::SetGain(int value) { return writeControl(Control::Gain, value); }
bool USBDevice::GetHue(long *value) { return readControl(Control::Hue, value); }
bool USBDevice::SetHue(int value) { return writeControl(Control::Hue, value); }
bool USBDevice::GetFlicker(long *value) { return readControl(Control::PowerLine, value); }
bool USBDevice::SetFlicker(int value) { return writeControl(Control::PowerLine, value); }

bool USBDevice::GetPropertyValues()
{
    if (!haveProcessingUnit())
        return false;
    struct Load {
        Control control;
        PropertyInfo USBDevice::*record;
        bool (USBDevice::*readCurrent)(long *); // null: read GET_CUR with the getter itself
    };
    static const Load loads[] = {
        {Control::Backlight, &USBDevice::blc, &USBDevice::GetBLC},
        {Control::Gamma, &USBDevice::gamma, &USBDevice::GetGamma},
        {Control::Contrast, &USBDevice::contrast, &USBDevice::GetContrast},
        {Control::Saturation, &USBDevice::saturation, &USBDevice::GetSaturation},
        {Control::Brightness, &USBDevice::brightness, &USBDevice::GetBrightness},
        {Control::Hue, &USBDevice::hue, &USBDevice::GetHue},
        {Control::Sharpness, &USBDevice::sharpness, &USBDevice::GetSharpness},
        {Control::WhiteBalance, &USBDevice::wb, &USBDevice::GetWhiteBalance},
        {Control::PowerLine, &USBDevice::flicker, nullptr},
    };
    default_read_.reset();
    default_written_.reset();
    for (const Load &load : loads) {
        PropertyInfo &record = this->*load.record;
        const ControlOps &control = ops(load.control);
        const bool current = load.readCurrent ? (this->*load.readCurrent)(&record.cur)
                                              : control.get(devh, &record.cur, UVC_GET_CUR) == UVC_SUCCESS;
        const bool minimum = control.get(devh, &record.min, UVC_GET_MIN) == UVC_SUCCESS;
        const bool maximum = control.get(devh, &record.max, UVC_GET_MAX) == UVC_SUCCESS;
        if (control.get(devh, &record.def, UVC_GET_DEF) == UVC_SUCCESS)
            default_read_.set(static_cast<std::size_t>(load.control));
        record.valid = current && minimum && maximum && record.min <= record.max;
    }
    return true;
}

// A record must not carry one camera's numbers over to the next.
void USBDevice::forgetProperties()
{
    for (PropertyInfo USBDevice::*record : {&USBDevice::wb, &USBDevice::brightness, &USBDevice::saturation,
                                             &USBDevice::sharpness, &USBDevice::flicker, &USBDevice::blc,
                                             &USBDevice::gamma, &USBDevice::hue, &USBDevice::contrast})
        this->*record = PropertyInfo();
}

std::string USBDevice::OpenFailureText() const
{
    if (!open_refusal.empty())
        return open_refusal;
    return last_status == 0 ? NoCameraText(UnreadableDevices()) : StatusText(last_status);
}
