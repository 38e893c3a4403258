// SPDX-License-Identifier: MIT
#ifndef PTZ_EMUCAM_EMUCAM_H
#define PTZ_EMUCAM_EMUCAM_H

// A software USB Video Class camera on a virtual USB bus, for running the
// real libusb and libuvc without hardware.
//
// The bus is a umockdev testbed inside the calling process; the emulated
// device nodes answer usbfs ioctls from umockdev's worker thread. The process
// must run with libumockdev-preload.so.0 in LD_PRELOAD: CTest starts test
// executables through `umockdev-wrapper`, and a program that starts itself
// can call emucam::ensurePreload(argv) first thing in main() (it re-executes
// the program with the preload when it is missing).
//
// Create the EmulatedBus and add the devices before the first uvc_init():
// libusb reads the bus when a context starts. Devices added later arrive as
// hot-plug events. Keep one bus per process: umockdev keeps its testbed in
// the process environment and libusb's hot-plug monitor is process-wide, so
// a second bus in the same process is not supported.
//
// Every accessor is thread-safe; the returned records are copies.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emucam {

// Re-executes the running program with the umockdev preload when it is not
// loaded yet; returns only when the preload is active.
void ensurePreload(char **argv);

// The controls the emulated camera implements.
enum class Control {
    RequestErrorCode,          // VideoControl interface, entity 0, selector 2
    PanTiltAbsolute,           // camera terminal
    PanTiltRelative,
    ZoomAbsolute,
    ZoomRelative,
    FocusAbsolute,
    FocusRelative,
    RollAbsolute,
    BacklightCompensation,     // processing unit
    Brightness,
    Contrast,
    Gain,
    PowerLineFrequency,
    Hue,
    Saturation,
    Sharpness,
    Gamma,
    WhiteBalanceTemperature,
    WhiteBalanceTemperatureAuto,
};

// Name used in decoded events, e.g. "pantilt_rel", "brightness".
std::string controlName(Control control);

// Entity ids in the emulated descriptors.
constexpr std::uint8_t kCameraTerminalId = 1;
constexpr std::uint8_t kProcessingUnitId = 2;
constexpr std::uint8_t kOutputTerminalId = 3;

// Values of the request-error-code control.
enum class ErrorCode : std::uint8_t {
    None = 0x00,
    NotReady = 0x01,
    OutOfRange = 0x04,
    InvalidUnit = 0x05,
    InvalidControl = 0x06,
    InvalidRequest = 0x07,
};

// One field of a control's value (a control such as PanTilt (Relative) has
// several); the wire value is the fields in order, little-endian.
struct Field {
    int size = 2;          // bytes: 1, 2 or 4
    bool isSigned = false;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t res = 1;
    std::int32_t def = 0;
    std::int32_t cur = 0;
};

// The camera's ranges for one control, as GET_MIN/MAX/RES/DEF report them.
std::vector<Field> defaultFields(Control control);

// A fault switched on for one control: every request to it misbehaves.
enum class Fault {
    None,
    Stall,       // STALL, request error code NotReady
    Short,       // answers (or takes) half of wLength, changes nothing
    NoAnswer,    // the transfer never completes (until the device is unplugged)
};

struct CameraConfig {
    std::uint16_t vendorId = 0x1209;
    std::uint16_t productId = 0x8888;
    std::optional<std::string> product = std::string("Emulated PTZ Camera");
    std::optional<std::string> manufacturer = std::string("PTZ Panel Team");
    std::optional<std::string> serial = std::string("EMU0001");
    bool processingUnit = true;       // false: descriptors without one
    bool kernelDriverBound = true;    // uvcvideo holds interface 0 at start
    std::set<Control> absent;         // controls the camera lacks
    std::map<Control, std::vector<Field>> fields;  // overrides of defaultFields
    // Descriptors served byte for byte, for cameras that are unusual or
    // malformed: the whole configuration descriptor (also in sysfs) in place
    // of the one built from the fields above, and string descriptors by
    // index (0: the language list; 1, 2, 3: manufacturer, product, serial)
    // in place of the strings above (an empty one is answered with a STALL).
    std::optional<std::vector<std::uint8_t>> rawConfiguration;
    std::map<std::uint8_t, std::vector<std::uint8_t>> rawStrings;
};

struct Motion {
    int direction = 0;   // -1, 0, 1 as on the wire
    int speed = 0;
    bool operator==(const Motion &o) const { return direction == o.direction && speed == o.speed; }
};

struct Position {
    std::int32_t pan = 0;
    std::int32_t tilt = 0;
    std::int32_t zoom = 0;
    std::int32_t focus = 0;
    bool operator==(const Position &o) const
    {
        return pan == o.pan && tilt == o.tilt && zoom == o.zoom && focus == o.focus;
    }
};

// The camera model's state, as the Roll command channel and the motion
// controls leave it. Positions change only by absolute requests, home and
// preset recall; relative motion is recorded, not integrated over time.
struct CameraState {
    Motion pan, tilt, zoom, focus;
    Position position;
    std::map<int, Position> presets;   // stored presets 0..39
    int lastRecalled = -1;             // preset of the last recall, -1: none
    int lastRollCode = -1;
    bool mirror = false, flip = false, mute = false, focusAuto = true;
    bool menu = false, ai = false, freeze = false;
    bool kernelDriverAttached = false;
    bool interfaceClaimed = false;
    bool plugged = false;
    int openHandles = 0;               // usbfs file handles open right now
    bool streaming = false;            // committed and not stopped
    std::string streamMode;            // of the last commit, "YUYV 640x480 30 fps"
    std::uint64_t framesSent = 0;      // whole frames handed to the host's transfers
    std::uint64_t framesMissed = 0;    // frames due while no transfer waited
};

// The tag at the start of every emulated video frame (the first bytes of a
// YUYV frame, a comment segment right after an MJPEG frame's SOI), so that a
// consumer can count lost frames and measure latency.
struct FrameTag {
    std::uint64_t number = 0;      // 0, 1, 2, ... from the start of a stream
    std::int64_t captureNs = 0;    // CLOCK_MONOTONIC when the camera made the frame
};
constexpr std::size_t kFrameTagBytes = 24;
// The tag of a frame as the camera sent it; nullopt when it carries none.
std::optional<FrameTag> readFrameTag(const std::uint8_t *data, std::size_t bytes);

enum class Outcome { Ok, Stall, Short, Pending, NoDevice };
std::string outcomeName(Outcome outcome);

// One request on endpoint 0, byte for byte. `data` is what the host sent
// (SET) or what the camera answered (GET); a stalled or pending request
// carries none.
struct Request {
    int camera = -1;
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    std::vector<std::uint8_t> data;
    Outcome outcome = Outcome::Ok;
};

// A request (or a bus happening) decoded: control "pantilt_rel" with
// op "set", text "pan left speed 12, tilt stop"; or control "device" with
// text "unplugged", "kernel driver detached", ...
struct Event {
    int camera = -1;
    std::string control;
    std::string op;          // "set", "get_cur", "get_min", ..., "standard", "bus"
    std::vector<std::uint8_t> bytes;
    Outcome outcome = Outcome::Ok;
    std::string text;
};

class EmulatedBus {
public:
    EmulatedBus();
    ~EmulatedBus();
    EmulatedBus(const EmulatedBus &) = delete;
    EmulatedBus &operator=(const EmulatedBus &) = delete;

    // Adds and plugs a device; returns its id. libusb lists the devices
    // present at uvc_init in the order they were added.
    int addCamera(const CameraConfig &config = CameraConfig());
    // Another UVC device (product id 0x0102, "Emulated Webcam"), to place
    // in the list before the cameras.
    int addWebcam();

    // Removes the device from the bus (uevent "remove"): its open handles
    // fail with ENODEV, its held transfers complete with -ESHUTDOWN.
    void unplug(int id);
    // Puts an unplugged device back with a new device number (uevent "add").
    void plug(int id);

    void setFault(int id, Control control, Fault fault);
    // A fault of the video: with ErrorBit, every fourth frame (numbers 3, 7,
    // 11, ...) carries the error bit on its second payload, whose data the
    // host then drops (a frame of a single payload is sent whole).
    enum class VideoFault { None, ErrorBit };
    void setVideoFault(int id, VideoFault fault);
    // Sets a control's current value (one entry per field).
    void setCurrent(int id, Control control, const std::vector<std::int32_t> &cur);
    std::vector<std::int32_t> current(int id, Control control) const;
    ErrorCode errorCode(int id) const;

    CameraState state(int id) const;
    // Device number on bus 1 while plugged.
    int deviceNumber(int id) const;
    // The device's sysfs path ("/sys/devices/..."), empty while unplugged.
    std::string sysfsPath(int id) const;

    std::vector<Request> requests(int id = -1) const;   // -1: all devices
    std::vector<Event> events(int id = -1) const;
    // usbfs ioctls the device node received, by name ("SUBMITURB", ...).
    std::vector<std::string> ioctls(int id) const;
    // Forgets the logs (requests, events, ioctls) of every device.
    void clearLogs();
    // Hands over the events logged since the logs were last forgotten and
    // forgets all logs, in one step: a reader that follows the events this
    // way sees each once and keeps the bus's memory bounded however long it
    // runs.
    std::vector<Event> takeEvents();

    // Waits until an event matching `match` was logged at or after position
    // `from` of events(); true when one came within `timeout`.
    bool waitForEvent(const std::function<bool(const Event &)> &match,
                      std::chrono::milliseconds timeout, std::size_t from = 0) const;
    bool waitForText(int id, const std::string &text, std::chrono::milliseconds timeout,
                     std::size_t from = 0) const;

    class Impl;
private:
    std::unique_ptr<Impl> d;
};

} // namespace emucam

#endif
