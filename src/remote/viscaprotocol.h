// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCAPROTOCOL_H
#define PTZ_REMOTE_VISCAPROTOCOL_H

// VISCA messages as the panel understands them: one request (address byte,
// message bytes, FF) in, one Command or the reason it is not one out, and
// the reply messages a device sends back. Pure functions, no state.

#include <QByteArray>
#include <QString>

#include <optional>

namespace visca {

constexpr int kMinMessage = 3;    // address, one byte, terminator
constexpr int kMaxMessage = 16;
constexpr char kTerminator = char(0xFF);

// Pan and tilt speeds a controller may ask for; anything outside is brought
// into range, since controllers do send tilt speeds above it.
constexpr int kPanSpeedMax = 24;
constexpr int kTiltSpeedMax = 20;
// Zoom and focus speeds of the camera; "standard speed" is the middle one.
constexpr int kSpringSpeedMax = 7;
constexpr int kStandardSpeed = 4;
// Presets the camera tells apart, and the number that PTZOptics controllers
// recall to open the camera's menu.
constexpr int kPresetCount = 40;
constexpr int kMenuPreset = 95;

enum class Switch { On, Off, Toggle };

// The camera functions that are switched on and off.
enum class Function { Flip, Mirror, Menu, Power, Mute, Freeze, Backlight };

enum class Action {
    // commands: ACK and Completion when done
    PanTiltDrive,        // directions -1/0/1 on each axis (not both 0) and speeds
    PanTiltStop,
    PanTiltHome,
    PresetSpeed,         // accepted and ignored
    Zoom,                // direction 1 tele, -1 wide, 0 stop; speed
    Focus,               // direction 1 far, -1 near, 0 stop; speed
    FocusMode,           // state On auto, Off manual, Toggle
    FocusOnePush,
    PresetRecall,        // number 0..255 as sent
    PresetStore,
    PresetClear,
    SetFunction,         // function, state
    WhiteBalanceAuto,
    WhiteBalanceOnePush,
    // interface messages
    IfClear,             // answered with a bare Completion
    IfClearBroadcast,    // comes back unchanged
    AddressSet,          // broadcast; answered with the next free address
    Cancel,              // number: the socket named
    // inquiries: answered with data, never with an ACK
    InquirePower,
    InquireFocusMode,
    InquireZoomPosition,
    InquireFocusPosition,
    InquireVersion,
};

struct Command {
    Action action = Action::PanTiltStop;
    int panDirection = 0;    // -1 left, 1 right
    int panSpeed = 0;
    int tiltDirection = 0;   // 1 up, -1 down
    int tiltSpeed = 0;
    int direction = 0;
    int speed = 0;
    int number = 0;
    Function function = Function::Flip;
    Switch state = Switch::On;
};

enum class ParseError {
    None,
    TooShort,       // fewer than 3 bytes
    TooLong,        // more than 16 bytes
    NoTerminator,   // does not end in FF, or has FF inside
    NotRequest,     // first byte is no controller-to-camera address
    Unknown,        // a request, but not one the panel knows or takes
};

struct Parsed {
    std::optional<Command> command;
    ParseError error = ParseError::None;
};

// One complete message, terminator included.
Parsed parse(const QByteArray &message);
// For diagnostics: "too short", "unknown command", ...
const char *errorName(ParseError error);

bool isInquiry(Action action);

// Replies, as the camera at address 1 sends them.
QByteArray ack(int socket = 1);
QByteArray completion(int socket = 1);
QByteArray syntaxError();                  // 90 60 02 FF
QByteArray notExecutable(int socket = 1);  // 90 6y 41 FF
QByteArray noSocket(int socket);           // 90 6y 05 FF
// 90 50 <data> FF
QByteArray inquiryAnswer(const QByteArray &data);
QByteArray onOffAnswer(bool on);           // 90 50 02/03 FF
QByteArray positionAnswer(unsigned value); // 90 50 0p 0q 0r 0s FF
QByteArray versionAnswer(unsigned vendor, unsigned model, unsigned rom);
QByteArray addressSetReply(int nextAddress);

// Requests, as a controller sends them to camera 1 (for ptzctl and tests).
namespace request {
QByteArray drive(int panDirection, int panSpeed, int tiltDirection, int tiltSpeed);
QByteArray stop();
QByteArray home();
QByteArray zoom(int direction, int speed);            // speed 0: standard speed
QByteArray focus(int direction, int speed);           // the same
QByteArray focusMode(Switch state);
QByteArray focusOnePush();
QByteArray preset(Action action, int number);
QByteArray setFunction(Function function, Switch state);
QByteArray inquiry(Action action);
}

// "81 01 06 01 FF", for messages and logs.
QString hex(const QByteArray &bytes);

} // namespace visca

#endif
