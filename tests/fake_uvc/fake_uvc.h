// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_FAKE_UVC_H
#define PTZ_TESTS_FAKE_UVC_H

// A link-time stand-in for libuvc: it defines the libuvc functions that the
// camera layer calls, with libuvc's own C signatures, and answers them from
// the set-up below. Tests link it in place of the real library, so a test
// sees exactly what reached libuvc (after the conversion to its parameter
// types) and decides what libuvc answers.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake_uvc {

// One value set of a control, per request code.
struct ControlState { long cur = 0, min = 0, max = 0, def = 0; };

struct Camera {
    uint16_t vendor_id = 0x2bd9;
    uint16_t product_id = 0x8888;
    std::optional<std::string> product = std::string("PTZ Camera"); // nullopt: descriptor has no product string
    std::optional<std::string> serial;                               // nullopt: no serial number string
    bool has_camera_terminal = true;
    bool has_processing_unit = true;
    int descriptor_status = 0;   // status of uvc_get_device_descriptor for this device
    int open_status = 0;         // status of uvc_open for this device
    // Keyed by libuvc's control name: "brightness", "contrast", "hue", "saturation", "sharpness",
    // "gamma", "backlight_compensation", "white_balance_temperature",
    // "white_balance_temperature_auto", "gain", "power_line_frequency", "zoom_abs", "focus_abs".
    // A getter answers from here (GET_CUR -> cur, GET_MIN -> min, ...); a successful setter stores cur.
    std::map<std::string, ControlState> controls;
    // Forced statuses: key "uvc_set_gamma" (every request of that function) or
    // "uvc_get_gamma:0x82" (one request code). Negative = libuvc error; positive = short answer
    // (getter returns that byte count and leaves its output unwritten, as libuvc 0.0.6 does).
    std::map<std::string, int> status;
    // The camera has been unplugged: it is missing from new device lists, every request on a
    // handle still open answers UVC_ERROR_NO_DEVICE, and uvc_close (or uvc_exit closing it)
    // aborts the test, as libusb 1.0.26 aborts the process there.
    bool unplugged = false;
    // Every device sits on bus 1 (uvc_get_bus_number); its address is this, or position + 1
    // when 0 (uvc_get_device_address). A camera plugged in again gets a new address.
    int address = 0;
    // Functions ("uvc_set_brightness", "uvc_get_ctrl") whose requests the camera does not answer:
    // the call is recorded and then blocks, as libuvc waits for an answer without a timeout, until
    // answer_silent() lets it answer as set up here, or unplug() (or reset()) makes it fail with
    // UVC_ERROR_NO_DEVICE.
    std::set<std::string> silent;
};

void reset();                          // no devices, no failures, empty log, init/list succeed
int add_camera(const Camera &camera);  // appends to libuvc's device list, returns its position
Camera &camera(int position);          // change a device's set-up between calls
void set_init_status(int status);      // uvc_init result (negative = fails)
void set_list_status(int status);      // uvc_get_device_list result

// The fake may be called from another thread than the test's. Every function here takes the
// fake's one lock; a reference from camera() or calls() is for use while no request runs.
void answer_silent();                  // the held requests answer; every camera's silent emptied
void unplug(int position);             // unplugged = true, also for a request held now
int blocked_requests();                // requests held by Camera::silent right now

// One call as libuvc received it. function: libuvc's name ("uvc_set_pantilt_rel").
// device: list position of the handle's device (-1 for calls without a handle).
// args: the arguments after the handle, converted to long AFTER the conversion to
// libuvc's parameter types (so int8_t -1 is -1, uint8_t 300 is 44, int16_t 40000 is -25536);
// for getters the last arg is the request code (0x81...).
struct Call { std::string function; int device = -1; std::vector<long> args; };
const std::vector<Call> &calls();
void clear_calls();
std::vector<Call> control_calls();     // only the control requests (uvc_get_*/uvc_set_*), in order
int open_handles();                    // handles opened and not yet closed (leak/close checks)
int live_contexts();                   // contexts made by uvc_init and not yet released
int live_lists();                      // device lists fetched and not yet freed
int live_descriptors();                // device descriptors read and not yet freed

// Behaviour beyond the set-up above, as libuvc 0.0.6 has it:
// - a control that is missing from Camera::controls answers 0 and succeeds; a rejected or
//   short request is always one forced through Camera::status;
// - a forced status on a setter is returned as it is, and nothing is stored;
// - uvc_exit closes the handles still open in its context (as libuvc does), so a handle
//   closed that way is not counted by open_handles() but does not appear as "uvc_close" in calls();
// - calls on a device (uvc_get_device_descriptor, uvc_open) carry its list position in
//   Call::device as well;
// - a handle whose device position is no longer set up (after reset()) answers every request
//   with UVC_ERROR_NO_DEVICE, like an unplugged camera;
// - uvc_get_ctrl (a raw control read) is recorded with the args unit, selector, length and
//   request code, and answers the length on a present camera;
// - reset() keeps the counters: objects still alive from before stay counted;
// - uvc_strerror answers "fake uvc_strerror(<code>)", so a test sees which code it got.

// ---- Streaming --------------------------------------------------------------
// A camera's VideoStreaming formats, as uvc_get_format_descs lists them.
struct StreamFrame {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> intervals;     // discrete intervals in 100 ns units; empty: continuous
    uint32_t min_interval = 0, max_interval = 0, interval_step = 0;   // the continuous range
};
struct StreamFormat {
    enum Kind { Yuyv, Mjpeg, OtherUncompressed } kind = Yuyv;   // OtherUncompressed: an NV12 GUID
    std::vector<StreamFrame> frames;
};
// Replaces the formats of the device at that list position (none by default).
void set_stream_formats(int position, const std::vector<StreamFormat> &formats);
// True while a stream of that device runs (started and neither stopped nor closed;
// a handle left open after an unplug keeps its stream).
bool streaming(int position);
// Hands one frame to the callback of the device's newest running stream on
// the calling thread, as libuvc's streaming thread would; false when nothing
// streams. The frame carries the committed size and format.
bool deliver_frame(int position, const std::vector<uint8_t> &data, uint32_t sequence);

// The streaming calls are recorded like the others:
// - "uvc_get_stream_ctrl_format_size" with args format (uvc_frame_format), width, height, fps;
//   it finds the mode as libuvc 0.0.6 does (fps == 10000000 / interval) and answers
//   UVC_ERROR_INVALID_MODE when there is none;
// - "uvc_start_streaming" with args bFormatIndex, bFrameIndex, dwFrameInterval of the control
//   block it got; UVC_ERROR_BUSY while a stream runs;
// - "uvc_stop_streaming": on an unplugged camera it aborts the test, as libusb 1.0.26 aborts;
// - "uvc_get_format_descs".
// Forced statuses (Camera::status) apply to the first two; uvc_close ends a running stream.
// None of them is a control request for control_calls().
//
// uvc_get_device hands out one more reference to a handle's device, which
// uvc_unref_device gives back (neither is recorded).

}

#endif
