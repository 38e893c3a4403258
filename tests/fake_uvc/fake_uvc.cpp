// SPDX-License-Identifier: MIT
// The libuvc functions the camera layer calls, defined against libuvc's own
// header so that a signature mismatch fails to compile. Ownership follows
// libuvc 0.0.6: a list holds one reference per device, an open handle holds
// one more, and uvc_exit closes the handles still open in its context. The
// objects are real heap allocations, so a leak in the caller shows up under
// valgrind or LeakSanitizer as well as in the counters.

#include "fake_uvc.h"

#include <libuvc/libuvc.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <mutex>

// Answers libuvc calls from a list of cameras that the test sets up, and keeps a call log and
// counts of live objects for the test to check. The caller goes from uvc_init through a device
// list to uvc_open; a request on the handle then finds its camera through the device's list
// position. Control requests check the handle, log the call, wait while the camera is silent, and
// report a missing camera or a forced status before they touch stored values. Streams and format
// descriptors live in a second state with its own lock, from which deliver_frame runs the callback
// on the thread that called it.
struct uvc_context {
    std::vector<uvc_device_handle *> open;
};

// Each list call allocates fresh device objects, so two lists give different pointers for the same
// camera; the position is what ties them together.
struct uvc_device {
    uvc_context *ctx = nullptr;
    // Index into State::cameras. The object can outlive a reset() that empties that vector, so
    // users of the index check it against the size first.
    int position = 0;
    // Starts at 1 for the list; uvc_open and uvc_get_device add one each. Open then free the list
    // goes 1, 2, 1, and closing the handle brings it to 0 and deletes the device.
    int refs = 0;
};

// Owns one reference on dev and is listed in ctx->open until closeHandle takes it out.
struct uvc_device_handle {
    uvc_context *ctx = nullptr;
    uvc_device *dev = nullptr;
};

namespace fake_uvc {
namespace {

// What the test sets up and what the fake counts. Functions that use it hold the fake's lock,
// apart from calls(), which hands out a reference to the log.
struct State {
    std::vector<Camera> cameras;
    // A negative value makes uvc_init fail with it; zero or a positive value lets it succeed.
    // list_status works the same way for uvc_get_device_list.
    int init_status = 0;
    int list_status = 0;
    std::vector<Call> calls;
    // The four object counters are left alone by reset(): an object still alive then must bring
    // its counter down when it is released later.
    int handles = 0;
    int contexts = 0;
    int lists = 0;
    int descriptors = 0;
    int blocked = 0;                    // requests held by Camera::silent now
    std::condition_variable answered;   // a silent request may answer now
};

// Built on first use, so it is ready even when a static initialiser elsewhere calls the fake.
State &state()
{
    static State s;
    return s;
}

// One lock for the whole fake: the camera layer may call it from a thread of
// its own while the test changes the set-up or reads the log.
using Guard = std::unique_lock<std::mutex>;
// The mutex is not recursive. Public functions take it once and the helpers they call expect it to
// be held, so a helper must not call a public function that locks. It is a unique_lock because
// holdIfSilent has to release it while waiting.
Guard lock()
{
    static std::mutex mutex;
    return Guard(mutex);
}

// Ends the process instead of returning an error, so a wrong call stops the test at the place
// where it happens. Since it does not return, code after a null check may use the pointer.
[[noreturn]] void misuse(const char *function, const char *what)
{
    std::fprintf(stderr, "fake_uvc: %s %s\n", function, what);
    std::abort();
}

// The device is a list position, or -1 for a call that belongs to no single device. Arguments are
// widened to long in the order given, so a pan of -1 is logged as -1.
void record(const char *function, int device, std::initializer_list<long> args)
{
    state().calls.push_back(Call{function, device, std::vector<long>(args)});
}

// The device behind a handle, or null when the test no longer sets it up.
Camera *cameraOf(const uvc_device_handle *devh, const char *function)
{
    // Callers that want the log entry first still call this before record(), because record's
    // arguments already dereference the handle.
    if (!devh)
        misuse(function, "called with a null handle");
    auto &cameras = state().cameras;
    const auto position = static_cast<size_t>(devh->dev->position);
    return position < cameras.size() ? &cameras[position] : nullptr;
}

// A negative position becomes a huge size_t and fails the same comparison as one past the end, so
// both give null.
Camera *cameraAt(int position)
{
    auto &cameras = state().cameras;
    return static_cast<size_t>(position) < cameras.size() ? &cameras[static_cast<size_t>(position)] : nullptr;
}

// A request of a function the camera is silent on waits here, as libuvc
// waits for an answer without a timeout, until the test lets it answer or
// unplugs the camera. Returns the camera as it is then.
Camera *holdIfSilent(Guard &guard, const uvc_device_handle *devh, const char *function)
{
    // The wait below looks the camera up by position each time: add_camera may move the vector's
    // elements and reset() may remove them while the lock is released.
    const int position = devh->dev->position;
    const auto silent = [&] {
        const Camera *camera = cameraAt(position);
        return camera && !camera->unplugged && camera->silent.count(function) > 0;
    };
    // The wait gives up the lock, so the test can still call answer_silent, unplug or
    // blocked_requests. The condition is tested again after each wake-up, since one notification
    // reaches the held requests of all cameras.
    if (silent()) {
        ++state().blocked;
        state().answered.wait(guard, [&] { return !silent(); });
        --state().blocked;
    }
    // Looked up afresh because a pointer from before the wait may be stale. This reads the handle,
    // which therefore has to stay open until the held request returns.
    return cameraOf(devh, function);
}

// The forced status of one request: the request code's own entry first, then
// the function's; 0 when nothing is forced.
int forcedStatus(const Camera &camera, const std::string &function, int code = -1)
{
    // UVC_GET_MIN is 0x82, so a zoom_abs getter looks for "uvc_get_zoom_abs:0x82" before
    // "uvc_get_zoom_abs". An entry of 0 under the longer key also counts: it lets that one request
    // succeed while the function's own entry fails the others.
    if (code >= 0) {
        char key[16];
        std::snprintf(key, sizeof key, ":0x%02x", code);
        const auto it = camera.status.find(function + key);
        if (it != camera.status.end())
            return it->second;
    }
    const auto it = camera.status.find(function);
    return it != camera.status.end() ? it->second : 0;
}

// A request that carries values and stores nothing.
uvc_error_t command(const char *function, uvc_device_handle *devh, std::initializer_list<long> args)
{
    // The call is logged before the wait, so a request that is still held already shows in the
    // log. The order of the later checks matters too: an unplugged camera gives
    // UVC_ERROR_NO_DEVICE even when another status is forced.
    Guard guard = lock();
    cameraOf(devh, function);
    record(function, devh->dev->position, args);
    Camera *camera = holdIfSilent(guard, devh, function);
    if (!camera || camera->unplugged)
        return UVC_ERROR_NO_DEVICE;
    return static_cast<uvc_error_t>(forcedStatus(*camera, function));
}

// Shared body of the typed getters. On an error *out keeps the caller's value; on success it is
// the stored number converted to the control's own type.
template <typename T>
uvc_error_t getControl(const char *function, const char *control, uvc_device_handle *devh, T *out,
                       uvc_req_code code)
{
    Guard guard = lock();
    cameraOf(devh, function);
    record(function, devh->dev->position, {static_cast<long>(code)});
    Camera *camera = holdIfSilent(guard, devh, function);
    if (!camera || camera->unplugged)
        return UVC_ERROR_NO_DEVICE;
    // A forced status may be set per request code, for example to refuse UVC_GET_DEF while
    // UVC_GET_CUR still answers.
    if (const int status = forcedStatus(*camera, function, code))
        return static_cast<uvc_error_t>(status);
    const ControlState &value = camera->controls[control];
    switch (code) {
    case UVC_GET_CUR: *out = static_cast<T>(value.cur); break;
    case UVC_GET_MIN: *out = static_cast<T>(value.min); break;
    case UVC_GET_MAX: *out = static_cast<T>(value.max); break;
    case UVC_GET_DEF: *out = static_cast<T>(value.def); break;
    // Request codes without a stored value, such as UVC_GET_RES, succeed with 0.
    default: *out = 0; break;
    }
    return UVC_SUCCESS;
}

// Stores the value as given, without comparing it with min and max, so a later UVC_GET_CUR of the
// same control returns it. A missing camera or a forced status leaves the old value in place.
uvc_error_t setControl(const char *function, const char *control, uvc_device_handle *devh, long value)
{
    Guard guard = lock();
    cameraOf(devh, function);
    record(function, devh->dev->position, {value});
    Camera *camera = holdIfSilent(guard, devh, function);
    if (!camera || camera->unplugged)
        return UVC_ERROR_NO_DEVICE;
    if (const int status = forcedStatus(*camera, function))
        return static_cast<uvc_error_t>(status);
    camera->controls[control].cur = value;
    return UVC_SUCCESS;
}

// Picks out of the log the calls that stand for a control transfer. uvc_get_ctrl and
// uvc_set_pantilt_rel pass, uvc_open fails on its prefix, and uvc_get_format_descs has the prefix
// but is on the exclusion list.
bool isControlRequest(const std::string &function)
{
    static const char *const notControls[] = {
        "uvc_get_device_list", "uvc_get_device_descriptor", "uvc_get_camera_terminal",
        "uvc_get_processing_units", "uvc_get_stream_ctrl_format_size", "uvc_get_format_descs",
    };
    // rfind with start position 0 can only match at the beginning, which makes it a prefix test.
    if (function.rfind("uvc_get_", 0) != 0 && function.rfind("uvc_set_", 0) != 0)
        return false;
    for (const char *name : notControls)
        if (function == name)
            return false;
    return true;
}

// The pointer is dead once the last reference goes, so callers must not read it afterwards.
void unref(uvc_device *dev)
{
    if (--dev->refs == 0)
        delete dev;
}

// Both are defined in the streaming part below. They take the streams' lock while the caller holds
// the fake's, which is the order that the rest of the code keeps.
void endStreamOf(const uvc_device_handle *devh);
void resetStreaming();

// Common to uvc_close and uvc_exit, which already hold the lock. It logs nothing itself, so
// handles closed by uvc_exit do not appear as uvc_close calls.
void closeHandle(uvc_device_handle *devh)
{
    // A camera that reset() removed gives null here and the handle closes normally; only one still
    // listed as unplugged aborts.
    if (const Camera *camera = cameraOf(devh, "uvc_close"); camera && camera->unplugged)
        misuse("uvc_close", "on an unplugged camera (libusb 1.0.26 aborts the process here)");
    // Comes first because it waits for a frame callback in progress; after it no further frame
    // reaches this handle's callback.
    endStreamOf(devh);
    auto &open = devh->ctx->open;
    // The handle must leave the context's list before it is deleted: uvc_exit loops until that
    // list is empty and would otherwise pick up the freed handle again.
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (*it == devh) {
            open.erase(it);
            break;
        }
    }
    // Drops the handle's reference while devh->dev can still be read.
    unref(devh->dev);
    delete devh;
    --state().handles;
}

} // namespace

// Clears the set-up, the log and the streams, but frees no context, list or handle that the caller
// still holds; those remain valid to release.
void reset()
{
    Guard guard = lock();
    State &s = state();
    s.cameras.clear();
    s.init_status = 0;
    s.list_status = 0;
    s.calls.clear();
    resetStreaming();
    s.answered.notify_all();   // a request still held finds its camera gone
}

// The new camera's position is the old size: 0 for the first, 1 for the second. Growing the vector
// may move its elements, so a reference from camera() must not be used after this.
int add_camera(const Camera &camera)
{
    Guard guard = lock();
    state().cameras.push_back(camera);
    return static_cast<int>(state().cameras.size()) - 1;
}

// Gives the stored camera itself, so the test can change it in place. The lock covers the lookup
// and not later use of the reference. A position out of range throws std::out_of_range.
Camera &camera(int position)
{
    Guard guard = lock();
    return state().cameras.at(static_cast<size_t>(position));
}

void set_init_status(int status) { Guard guard = lock(); state().init_status = status; }
void set_list_status(int status) { Guard guard = lock(); state().list_status = status; }
// This is the live log, not a copy: later calls show up in it and clear_calls() empties it.
// control_calls() returns a copy instead.
const std::vector<Call> &calls() { return state().calls; }
void clear_calls() { Guard guard = lock(); state().calls.clear(); }

std::vector<Call> control_calls()
{
    Guard guard = lock();
    std::vector<Call> result;
    for (const Call &call : state().calls)
        if (isControlRequest(call.function))
            result.push_back(call);
    return result;
}

// These counters go back to zero once the caller has released all it was given, so a test can
// check them after tearing the caller down.
int open_handles() { Guard guard = lock(); return state().handles; }
int live_contexts() { Guard guard = lock(); return state().contexts; }
int live_lists() { Guard guard = lock(); return state().lists; }
int live_descriptors() { Guard guard = lock(); return state().descriptors; }

// Removes the silence for good on all cameras: held requests go on, and later ones no longer wait
// until the test sets silent again.
void answer_silent()
{
    Guard guard = lock();
    for (Camera &camera : state().cameras)
        camera.silent.clear();
    state().answered.notify_all();
}

// Keeps the entry and only marks it, so the positions of the other cameras do not shift. A request
// held on this camera wakes and returns UVC_ERROR_NO_DEVICE.
void unplug(int position)
{
    Guard guard = lock();
    state().cameras.at(static_cast<size_t>(position)).unplugged = true;
    state().answered.notify_all();
}

// Lets a test wait until a request has really arrived and is held before it unplugs the camera or
// lets it answer.
int blocked_requests() { Guard guard = lock(); return state().blocked; }

} // namespace fake_uvc

using fake_uvc::state;

// The attempt is logged even when it fails, with 1 or 0 for whether the caller passed a libusb
// context. On failure *ctx is not written and no context is counted.
uvc_error_t uvc_init(uvc_context_t **ctx, struct libusb_context *usb_ctx)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::record("uvc_init", -1, {usb_ctx ? 1L : 0L});
    if (state().init_status < 0)
        return static_cast<uvc_error_t>(state().init_status);
    *ctx = new uvc_context;
    ++state().contexts;
    return UVC_SUCCESS;
}

void uvc_exit(uvc_context_t *ctx)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::record("uvc_exit", -1, {});
    if (!ctx)
        fake_uvc::misuse("uvc_exit", "called with a null context");
    // closeHandle removes the handle it is given, so back() is a new one each time and the loop
    // ends. uvc_close would try to take the lock that is already held here.
    while (!ctx->open.empty())
        fake_uvc::closeHandle(ctx->open.back());
    delete ctx;
    --state().contexts;
}

// The caller owns the array and one reference per device, both given back through
// uvc_free_device_list. With no camera plugged in the list is just the terminating null.
uvc_error_t uvc_get_device_list(uvc_context_t *ctx, uvc_device_t ***list)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::record("uvc_get_device_list", -1, {});
    if (!ctx)
        fake_uvc::misuse("uvc_get_device_list", "called with a null context");
    if (state().list_status < 0)
        return static_cast<uvc_error_t>(state().list_status);
    const auto &cameras = state().cameras;
    // Sized for all cameras plus the terminator, though unplugged ones are left out. With cameras
    // 0, 1 and 2 and the second unplugged, the entries are positions 0 and 2, then null.
    auto **devices = new uvc_device_t *[cameras.size() + 1];
    size_t count = 0;
    for (size_t i = 0; i < cameras.size(); ++i)
        if (!cameras[i].unplugged)
            devices[count++] = new uvc_device{ctx, static_cast<int>(i), 1};
    devices[count] = nullptr;
    *list = devices;
    ++state().lists;
    return UVC_SUCCESS;
}

// Takes no lock because it reads no shared state. The value agrees with the bus that identity()
// reports in fake_bus.h.
uint8_t uvc_get_bus_number(uvc_device_t *dev)
{
    if (!dev)
        fake_uvc::misuse("uvc_get_bus_number", "called with a null device");
    return 1;
}

// An address of 0 means none was set and gives the position plus one, so the camera at position 2
// answers 3. identity() in fake_bus.h follows the same rule, and the two must agree for a report
// to match a listed device. The call is not logged.
uint8_t uvc_get_device_address(uvc_device_t *dev)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    if (!dev)
        fake_uvc::misuse("uvc_get_device_address", "called with a null device");
    const auto &cameras = state().cameras;
    const auto position = static_cast<size_t>(dev->position);
    const int address = position < cameras.size() ? cameras[position].address : 0;
    return static_cast<uint8_t>(address ? address : dev->position + 1);
}

// With unref_devices set, devices that were not opened are deleted here, while an open handle's
// reference keeps its device alive. With 0 only the array goes, and the caller still owes one
// uvc_unref_device per device.
void uvc_free_device_list(uvc_device_t **list, uint8_t unref_devices)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::record("uvc_free_device_list", -1, {unref_devices});
    if (!list)
        fake_uvc::misuse("uvc_free_device_list", "called with a null list");
    if (unref_devices)
        for (uvc_device_t **dev = list; *dev; ++dev)
            fake_uvc::unref(*dev);
    delete[] list;
    --state().lists;
}

uvc_error_t uvc_get_device_descriptor(uvc_device_t *dev, uvc_device_descriptor_t **desc)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    if (!dev)
        fake_uvc::misuse("uvc_get_device_descriptor", "called with a null device");
    fake_uvc::record("uvc_get_device_descriptor", dev->position, {});
    auto &cameras = state().cameras;
    if (static_cast<size_t>(dev->position) >= cameras.size())
        return UVC_ERROR_NO_DEVICE;
    const fake_uvc::Camera &camera = cameras[static_cast<size_t>(dev->position)];
    if (camera.descriptor_status != 0)
        return static_cast<uvc_error_t>(camera.descriptor_status);
    // Zero-initialised, so fields that are not filled in below stay 0 or null.
    auto *d = new uvc_device_descriptor_t{};
    d->idVendor = camera.vendor_id;
    d->idProduct = camera.product_id;
    d->bcdUVC = 0x0100;
    // Keeps an absent string apart from an empty one: no value gives null, an empty text gives a
    // one-byte array holding the terminator. Each copy belongs to the descriptor.
    const auto copy = [](const std::optional<std::string> &text) -> const char * {
        if (!text)
            return nullptr;
        char *chars = new char[text->size() + 1];
        std::memcpy(chars, text->c_str(), text->size() + 1);
        return chars;
    };
    d->product = copy(camera.product);
    d->serialNumber = copy(camera.serial);
    *desc = d;
    ++state().descriptors;
    return UVC_SUCCESS;
}

// Must release what uvc_get_device_descriptor allocated in the same way, array delete for the two
// strings and plain delete for the record. Deleting a null string is harmless.
void uvc_free_device_descriptor(uvc_device_descriptor_t *desc)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::record("uvc_free_device_descriptor", -1, {});
    if (!desc)
        fake_uvc::misuse("uvc_free_device_descriptor", "called with a null descriptor");
    delete[] desc->product;
    delete[] desc->serialNumber;
    delete desc;
    --state().descriptors;
}

// Each success makes a separate handle with its own device reference, so the caller may free the
// device list while the camera is open. On failure *devh is not written.
uvc_error_t uvc_open(uvc_device_t *dev, uvc_device_handle_t **devh)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    if (!dev)
        fake_uvc::misuse("uvc_open", "called with a null device");
    fake_uvc::record("uvc_open", dev->position, {});
    auto &cameras = state().cameras;
    if (static_cast<size_t>(dev->position) >= cameras.size())
        return UVC_ERROR_NO_DEVICE;
    if (const int status = cameras[static_cast<size_t>(dev->position)].open_status)
        return static_cast<uvc_error_t>(status);
    auto *handle = new uvc_device_handle{dev->ctx, dev};
    ++dev->refs;
    handle->ctx->open.push_back(handle);
    *devh = handle;
    ++state().handles;
    return UVC_SUCCESS;
}

void uvc_close(uvc_device_handle_t *devh)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    if (!devh)
        fake_uvc::misuse("uvc_close", "called with a null handle");
    fake_uvc::record("uvc_close", devh->dev->position, {});
    fake_uvc::closeHandle(devh);
}

// Returns a byte count on success, not UVC_SUCCESS: a one-byte request gives 1 and a zeroed byte.
// A forced status is returned as it is, and data is then left untouched.
int uvc_get_ctrl(uvc_device_handle_t *devh, uint8_t unit, uint8_t ctrl, void *data, int len,
                 enum uvc_req_code req_code)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::cameraOf(devh, "uvc_get_ctrl");
    fake_uvc::record("uvc_get_ctrl", devh->dev->position, {unit, ctrl, len, static_cast<long>(req_code)});
    const fake_uvc::Camera *camera = fake_uvc::holdIfSilent(guard, devh, "uvc_get_ctrl");
    if (!camera || camera->unplugged)
        return UVC_ERROR_NO_DEVICE;
    if (const int status = fake_uvc::forcedStatus(*camera, "uvc_get_ctrl", req_code))
        return status;
    std::memset(data, 0, static_cast<size_t>(len));
    return len;
}

// Any non-null pointer tells the caller that the entity exists; the camera
// layer only tests for it, the fake's requests never look at it.
const uvc_input_terminal_t *uvc_get_camera_terminal(uvc_device_handle_t *devh)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    static const uvc_input_terminal_t terminal{};
    const fake_uvc::Camera *camera = fake_uvc::cameraOf(devh, "uvc_get_camera_terminal");
    fake_uvc::record("uvc_get_camera_terminal", devh->dev->position, {});
    // Null also when the camera is no longer set up. An unplugged camera still reports its
    // terminal, since the handle's descriptors are not asked for over the wire.
    return camera && camera->has_camera_terminal ? &terminal : nullptr;
}

const uvc_processing_unit_t *uvc_get_processing_units(uvc_device_handle_t *devh)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    static const uvc_processing_unit_t unit{};
    const fake_uvc::Camera *camera = fake_uvc::cameraOf(devh, "uvc_get_processing_units");
    fake_uvc::record("uvc_get_processing_units", devh->dev->position, {});
    return camera && camera->has_processing_unit ? &unit : nullptr;
}

// Camera-terminal requests.

uvc_error_t uvc_set_pantilt_rel(uvc_device_handle_t *devh, int8_t pan_rel, uint8_t pan_speed,
                                int8_t tilt_rel, uint8_t tilt_speed)
{
    // The arguments are logged in the order of libuvc's parameters, each direction followed by its
    // speed, and that is the order a test has to compare with.
    return fake_uvc::command("uvc_set_pantilt_rel", devh, {pan_rel, pan_speed, tilt_rel, tilt_speed});
}

uvc_error_t uvc_set_pantilt_abs(uvc_device_handle_t *devh, int32_t pan, int32_t tilt)
{
    return fake_uvc::command("uvc_set_pantilt_abs", devh, {pan, tilt});
}

uvc_error_t uvc_set_zoom_rel(uvc_device_handle_t *devh, int8_t zoom_rel, uint8_t digital_zoom, uint8_t speed)
{
    // digital_zoom stands between direction and speed in the log as well, so the speed is the
    // third argument.
    return fake_uvc::command("uvc_set_zoom_rel", devh, {zoom_rel, digital_zoom, speed});
}

uvc_error_t uvc_set_focus_rel(uvc_device_handle_t *devh, int8_t focus_rel, uint8_t speed)
{
    return fake_uvc::command("uvc_set_focus_rel", devh, {focus_rel, speed});
}

uvc_error_t uvc_set_roll_abs(uvc_device_handle_t *devh, int16_t roll)
{
    return fake_uvc::command("uvc_set_roll_abs", devh, {roll});
}

// Controls with a value set: a getter per request code, a setter storing cur.
#define FAKE_UVC_CONTROL(name, type)                                                              \
    uvc_error_t uvc_get_##name(uvc_device_handle_t *devh, type *value, enum uvc_req_code req_code) \
    {                                                                                             \
        return fake_uvc::getControl("uvc_get_" #name, #name, devh, value, req_code);              \
    }                                                                                             \
    uvc_error_t uvc_set_##name(uvc_device_handle_t *devh, type value)                             \
    {                                                                                             \
        return fake_uvc::setControl("uvc_set_" #name, #name, devh, value);                        \
    }

// Defines uvc_get_zoom_abs and uvc_set_zoom_abs over the one entry "zoom_abs", which is why a set
// value can be read back. Forced statuses and silence go by the full function name, so the getter
// can fail while the setter works.
FAKE_UVC_CONTROL(zoom_abs, uint16_t)
FAKE_UVC_CONTROL(focus_abs, uint16_t)
FAKE_UVC_CONTROL(brightness, int16_t)
FAKE_UVC_CONTROL(contrast, uint16_t)
FAKE_UVC_CONTROL(hue, int16_t)
FAKE_UVC_CONTROL(saturation, uint16_t)
FAKE_UVC_CONTROL(sharpness, uint16_t)
FAKE_UVC_CONTROL(gamma, uint16_t)
FAKE_UVC_CONTROL(backlight_compensation, uint16_t)
FAKE_UVC_CONTROL(white_balance_temperature, uint16_t)
FAKE_UVC_CONTROL(white_balance_temperature_auto, uint8_t)
FAKE_UVC_CONTROL(gain, uint16_t)
FAKE_UVC_CONTROL(power_line_frequency, uint8_t)

#undef FAKE_UVC_CONTROL

const char *uvc_strerror(uvc_error_t err)
{
    // One text per code for the life of the process, as libuvc's are.
    static std::map<int, std::string> texts;
    // The first use of a code creates an empty string that is filled once, for example "fake
    // uvc_strerror(-4)". Map nodes do not move, so pointers returned earlier stay valid when other
    // codes are added.
    std::string &text = texts[err];
    if (text.empty())
        text = "fake uvc_strerror(" + std::to_string(err) + ")";
    return text.c_str();
}

// ---- Streaming --------------------------------------------------------------
// Kept apart from the state above: frames arrive on the test's own threads,
// so the streams have a lock of their own, taken after the fake's lock where
// both are held, and held while a frame is delivered (uvc_stop_streaming
// waits for a callback in progress, as libuvc joins its streaming thread).
// A frame callback therefore must not call the fake.

namespace fake_uvc {
namespace {

// One device's formats as libuvc's linked descriptor records.
struct Descriptors {
    // Deques because push_back leaves existing elements where they are. The records point at each
    // other through next, parent and frame_descs, and a growing vector would leave those pointers
    // dangling.
    std::deque<uvc_format_desc_t> formats;
    std::deque<uvc_frame_desc_t> frames;
    std::deque<std::vector<uint32_t>> intervals;   // zero-terminated
};

// One running stream with what a frame needs, copied at the start so that delivery does not have
// to go back to the descriptors.
struct Stream {
    const uvc_device_handle *devh = nullptr;
    // Kept next to devh so that a test can name the device by position without knowing the
    // caller's handle.
    int position = -1;
    uvc_frame_callback_t *callback = nullptr;
    void *user = nullptr;
    uvc_frame_format format = UVC_FRAME_FORMAT_ANY;
    uint16_t width = 0, height = 0;
};

// Both containers are guarded by mutex. formatsOf and findStream expect the caller to hold it
// already.
struct Streaming {
    std::mutex mutex;
    std::map<int, Descriptors> descriptors;   // by list position
    std::vector<Stream> running;              // in the order they started
};

Streaming &streams()
{
    static Streaming s;
    return s;
}

// The row order must follow StreamFormat::Kind: set_stream_formats indexes the table by kind, and
// row 0 is the one compared to recognise Yuyv.
const uint8_t kGuids[][16] = {
    {'Y', 'U', 'Y', '2', 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71},
    {'M', 'J', 'P', 'G'},
    {'N', 'V', '1', '2', 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71},
};

// UVC_FRAME_FORMAT_UNCOMPRESSED accepts Yuyv and OtherUncompressed alike, while
// UVC_FRAME_FORMAT_YUYV accepts only the former. Formats not named here match nothing, so asking
// for them ends in UVC_ERROR_INVALID_MODE.
bool kindMatches(uvc_frame_format wanted, StreamFormat::Kind kind)
{
    switch (wanted) {
    case UVC_FRAME_FORMAT_ANY: return true;
    case UVC_FRAME_FORMAT_UNCOMPRESSED: return kind != StreamFormat::Mjpeg;
    case UVC_FRAME_FORMAT_COMPRESSED:
    case UVC_FRAME_FORMAT_MJPEG: return kind == StreamFormat::Mjpeg;
    case UVC_FRAME_FORMAT_YUYV: return kind == StreamFormat::Yuyv;
    default: return false;
    }
}

// Decides the format that delivered frames carry. An uncompressed format other than Yuyv is
// reported as unknown.
uvc_frame_format frameFormatOf(const uvc_format_desc_t &format)
{
    if (format.bDescriptorSubtype == UVC_VS_FORMAT_MJPEG)
        return UVC_FRAME_FORMAT_MJPEG;
    return std::memcmp(format.guidFormat, kGuids[0], 16) == 0 ? UVC_FRAME_FORMAT_YUYV : UVC_FRAME_FORMAT_UNKNOWN;
}

// libuvc's own rule: a discrete interval matches when 10000000 / interval
// equals fps in integer division; a continuous range when 10000000 / fps is
// inside it and on its step.
uint32_t matchingInterval(const uvc_frame_desc_t &frame, int fps)
{
    // 333333 matches 30 fps, but 333667 gives 29 and so matches 29, not 30. An fps of 0 takes the
    // first interval listed. The loop stops at the terminating zero before it could divide by it.
    if (frame.intervals) {
        for (const uint32_t *interval = frame.intervals; *interval; ++interval)
            if (fps == 0 || 10000000 / *interval == static_cast<uint32_t>(fps))
                return *interval;
        return 0;
    }
    // A range has no first entry to fall back on, so an fps of 0 finds nothing here, and the
    // division below is never by zero.
    if (fps <= 0)
        return 0;
    const uint32_t wanted = 10000000 / static_cast<uint32_t>(fps);
    // Wraps around when wanted is below the minimum, but the range check returns before the offset
    // is used.
    const uint32_t offset = wanted - frame.dwMinFrameInterval;
    if (wanted < frame.dwMinFrameInterval || wanted > frame.dwMaxFrameInterval)
        return 0;
    // With minimum 200000 and step 100000, 25 fps wants 400000, which is two steps up and matches;
    // 30 fps wants 333333, which is off the step. A step of 0 leaves only the minimum itself.
    if (offset && (frame.dwFrameIntervalStep == 0 || offset % frame.dwFrameIntervalStep))
        return 0;
    return wanted;
}

// Head of the linked list, or null when no formats were set or the set was empty. Uses find so
// that asking does not create an entry.
const uvc_format_desc_t *formatsOf(int position)
{
    const auto it = streams().descriptors.find(position);
    return it == streams().descriptors.end() || it->second.formats.empty() ? nullptr : &it->second.formats.front();
}

// A handle's stream, or the newest of a device's (a handle abandoned after
// an unplug keeps its stream, as libuvc does).
Stream *findStream(const uvc_device_handle *devh, int position)
{
    auto &running = streams().running;
    // Searched from the end so that the newest stream wins by position: after a replaced handle,
    // an abandoned older stream may still be in the list. The pointer is good only while the lock
    // is held and running is unchanged.
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (devh ? it->devh == devh : it->position == position)
            return &*it;
    return nullptr;
}

// Taking the mutex is what waits for a delivery in progress. A handle has at most one stream,
// because uvc_start_streaming refuses a second, so the search may stop at the first match. Without
// a stream nothing happens.
void endStreamOf(const uvc_device_handle *devh)
{
    std::lock_guard<std::mutex> lock(streams().mutex);
    auto &running = streams().running;
    for (auto it = running.begin(); it != running.end(); ++it) {
        if (it->devh == devh) {
            running.erase(it);
            return;
        }
    }
}

void resetStreaming()
{
    std::lock_guard<std::mutex> lock(streams().mutex);
    streams().descriptors.clear();
    streams().running.clear();
}

} // namespace

// Replaces the formats of that position. Descriptor pointers handed out for it before are dead
// afterwards, so this belongs before the caller reads the formats.
void set_stream_formats(int position, const std::vector<StreamFormat> &formats)
{
    std::lock_guard<std::mutex> lock(streams().mutex);
    Descriptors &d = streams().descriptors[position];
    d = Descriptors{};
    for (const StreamFormat &format : formats) {
        uvc_format_desc_t f{};
        f.bDescriptorSubtype = format.kind == StreamFormat::Mjpeg ? UVC_VS_FORMAT_MJPEG : UVC_VS_FORMAT_UNCOMPRESSED;
        // Indices count from 1, and frame indices start again at 1 in each format: two formats of
        // two frames give 1/1, 1/2, 2/1 and 2/2. uvc_start_streaming finds the frame by this pair.
        f.bFormatIndex = static_cast<uint8_t>(d.formats.size() + 1);
        f.bNumFrameDescriptors = static_cast<uint8_t>(format.frames.size());
        std::memcpy(f.guidFormat, kGuids[format.kind], 16);
        d.formats.push_back(f);
        // Links must point at the copy stored in the deque, not at the local f, which ends with
        // this pass of the loop.
        uvc_format_desc_t &placed = d.formats.back();
        if (d.formats.size() > 1)
            d.formats[d.formats.size() - 2].next = &placed;
        uvc_frame_desc_t *previous = nullptr;
        for (const StreamFrame &frame : format.frames) {
            uvc_frame_desc_t fr{};
            fr.parent = &placed;
            fr.bDescriptorSubtype = format.kind == StreamFormat::Mjpeg ? UVC_VS_FRAME_MJPEG : UVC_VS_FRAME_UNCOMPRESSED;
            fr.bFrameIndex = static_cast<uint8_t>(previous ? previous->bFrameIndex + 1 : 1);
            fr.wWidth = frame.width;
            fr.wHeight = frame.height;
            // Without listed intervals the pointer stays null, which tells matchingInterval to use
            // the minimum, maximum and step instead.
            if (!frame.intervals.empty()) {
                d.intervals.push_back(frame.intervals);
                // The terminator goes in before data() is taken, because push_back may move the
                // vector's buffer.
                d.intervals.back().push_back(0);
                fr.intervals = d.intervals.back().data();
                fr.bFrameIntervalType = static_cast<uint8_t>(frame.intervals.size());
            }
            fr.dwMinFrameInterval = frame.min_interval;
            fr.dwMaxFrameInterval = frame.max_interval;
            fr.dwFrameIntervalStep = frame.interval_step;
            d.frames.push_back(fr);
            uvc_frame_desc_t *placedFrame = &d.frames.back();
            if (previous)
                previous->next = placedFrame;
            else
                placed.frame_descs = placedFrame;
            previous = placedFrame;
        }
    }
}

bool streaming(int position)
{
    std::lock_guard<std::mutex> lock(streams().mutex);
    return findStream(nullptr, position) != nullptr;
}

// Takes only the streams' lock, and calls back on the calling thread before it returns. False
// means that no stream runs at that position and nothing was delivered.
bool deliver_frame(int position, const std::vector<uint8_t> &data, uint32_t sequence)
{
    std::lock_guard<std::mutex> lock(streams().mutex);
    const Stream *found = findStream(nullptr, position);
    if (!found)
        return false;
    const Stream stream = *found;
    // The frame and its bytes last only until the callback returns, so a receiver that wants to
    // keep the image has to copy it.
    std::vector<uint8_t> bytes = data;   // libuvc hands over a buffer of its own
    uvc_frame_t frame{};
    frame.data = bytes.data();
    frame.data_bytes = bytes.size();
    frame.width = stream.width;
    frame.height = stream.height;
    frame.frame_format = stream.format;
    frame.sequence = sequence;
    stream.callback(&frame, stream.user);
    return true;
}

} // namespace fake_uvc

// The records belong to the fake and stay valid until the formats of this position are set again
// or reset() runs. Null means the camera has no formats.
const uvc_format_desc_t *uvc_get_format_descs(uvc_device_handle_t *devh)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::cameraOf(devh, "uvc_get_format_descs");
    fake_uvc::record("uvc_get_format_descs", devh->dev->position, {});
    std::lock_guard<std::mutex> lock(fake_uvc::streams().mutex);
    return fake_uvc::formatsOf(devh->dev->position);
}

uvc_error_t uvc_get_stream_ctrl_format_size(uvc_device_handle_t *devh, uvc_stream_ctrl_t *ctrl,
                                            enum uvc_frame_format format, int width, int height, int fps)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    const fake_uvc::Camera *camera = fake_uvc::cameraOf(devh, "uvc_get_stream_ctrl_format_size");
    fake_uvc::record("uvc_get_stream_ctrl_format_size", devh->dev->position, {format, width, height, fps});
    if (!camera || camera->unplugged)
        return UVC_ERROR_NO_DEVICE;
    if (const int status = fake_uvc::forcedStatus(*camera, "uvc_get_stream_ctrl_format_size"))
        return static_cast<uvc_error_t>(status);
    std::lock_guard<std::mutex> lock(fake_uvc::streams().mutex);
    // Formats and frames are tried in the order the test listed them and the first fit wins, so
    // with UVC_FRAME_FORMAT_ANY a size offered by two formats comes from the earlier one.
    for (const uvc_format_desc_t *f = fake_uvc::formatsOf(devh->dev->position); f; f = f->next) {
        const auto kind = f->bDescriptorSubtype == UVC_VS_FORMAT_MJPEG ? fake_uvc::StreamFormat::Mjpeg
            : std::memcmp(f->guidFormat, fake_uvc::kGuids[0], 16) == 0 ? fake_uvc::StreamFormat::Yuyv
                                                                        : fake_uvc::StreamFormat::OtherUncompressed;
        if (!fake_uvc::kindMatches(format, kind))
            continue;
        for (const uvc_frame_desc_t *frame = f->frame_descs; frame; frame = frame->next) {
            if (frame->wWidth != width || frame->wHeight != height)
                continue;
            // An interval of 0 means this frame does not offer the rate; the search goes on, as
            // another record of the same size may. *ctrl is written only on a match.
            if (const uint32_t interval = fake_uvc::matchingInterval(*frame, fps)) {
                *ctrl = uvc_stream_ctrl_t{};
                ctrl->bmHint = 1;
                ctrl->bFormatIndex = f->bFormatIndex;
                ctrl->bFrameIndex = frame->bFrameIndex;
                ctrl->dwFrameInterval = interval;
                ctrl->bInterfaceNumber = 1;
                return UVC_SUCCESS;
            }
        }
    }
    return UVC_ERROR_INVALID_MODE;
}

uvc_error_t uvc_start_streaming(uvc_device_handle_t *devh, uvc_stream_ctrl_t *ctrl, uvc_frame_callback_t *cb,
                                void *user_ptr, uint8_t /*flags*/)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    const fake_uvc::Camera *camera = fake_uvc::cameraOf(devh, "uvc_start_streaming");
    fake_uvc::record("uvc_start_streaming", devh->dev->position,
                     {ctrl->bFormatIndex, ctrl->bFrameIndex, static_cast<long>(ctrl->dwFrameInterval)});
    if (!camera || camera->unplugged)
        return UVC_ERROR_NO_DEVICE;
    if (const int status = fake_uvc::forcedStatus(*camera, "uvc_start_streaming"))
        return static_cast<uvc_error_t>(status);
    std::lock_guard<std::mutex> lock(fake_uvc::streams().mutex);
    const int position = devh->dev->position;
    // The handle is not null here, so this looks for its own stream and ignores the position. A
    // stream left by an abandoned handle does not make a new handle busy.
    if (fake_uvc::findStream(devh, position))
        return UVC_ERROR_BUSY;
    for (const uvc_format_desc_t *f = fake_uvc::formatsOf(position); f; f = f->next) {
        if (f->bFormatIndex != ctrl->bFormatIndex)
            continue;
        for (const uvc_frame_desc_t *frame = f->frame_descs; frame; frame = frame->next) {
            if (frame->bFrameIndex != ctrl->bFrameIndex)
                continue;
            // The negotiated control carries only indices, so size and format come from the
            // matching descriptors. The stream goes to the end of the list, where the search by
            // position finds it first.
            fake_uvc::streams().running.push_back(fake_uvc::Stream{
                devh, position, cb, user_ptr, fake_uvc::frameFormatOf(*f), frame->wWidth, frame->wHeight});
            return UVC_SUCCESS;
        }
    }
    return UVC_ERROR_INVALID_MODE;
}

// Once this returns, the callback is no longer running or called for this handle, so the caller
// may free what user_ptr points to. Stopping a handle without a stream is allowed and still
// logged.
void uvc_stop_streaming(uvc_device_handle_t *devh)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    const fake_uvc::Camera *camera = fake_uvc::cameraOf(devh, "uvc_stop_streaming");
    fake_uvc::record("uvc_stop_streaming", devh->dev->position, {});
    if (camera && camera->unplugged)
        fake_uvc::misuse("uvc_stop_streaming", "on an unplugged camera (libusb 1.0.26 aborts the process here)");
    fake_uvc::endStreamOf(devh);
}

// ---- The device of a handle ----------------------------------------------------

uvc_device_t *uvc_get_device(uvc_device_handle_t *devh)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    fake_uvc::cameraOf(devh, "uvc_get_device");
    // The caller gets a reference of its own and has to return it with uvc_unref_device; the
    // device then stays valid even after the handle is closed.
    ++devh->dev->refs;
    return devh->dev;
}

// Gives back a reference from uvc_get_device, or from a list freed without unreferencing. If it
// was the last one, the device is deleted.
void uvc_unref_device(uvc_device_t *dev)
{
    fake_uvc::Guard guard = fake_uvc::lock();
    if (!dev)
        fake_uvc::misuse("uvc_unref_device", "called with a null device");
    fake_uvc::unref(dev);
}
