// SPDX-License-Identifier: MIT
#include "viscaprotocol.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace visca {

namespace {

// Requests carry 81 to 87 as their first byte and parse() treats these seven alike, without
// keeping which one it was. Replies start with 90 whatever address the request named.
constexpr quint8 kCameraAddressFirst = 0x81;
constexpr quint8 kCameraAddressLast = 0x87;
constexpr quint8 kBroadcast = 0x88;
constexpr quint8 kReplyAddress = 0x90;

constexpr quint8 kCommand = 0x01;
constexpr quint8 kInquiry = 0x09;
// Only the high half of a cancel byte is compared with this; the low half carries the socket
// number.
constexpr quint8 kCancelBase = 0x20;

constexpr quint8 kInterface = 0x00;
constexpr quint8 kCamera = 0x04;
constexpr quint8 kPanTilt = 0x06;

constexpr quint8 kOn = 0x02;
constexpr quint8 kOff = 0x03;
constexpr quint8 kToggle = 0x10;

// Functions switched with "on 02 / off 03" after a category and a selector.
struct FunctionBytes {
    Function function;
    quint8 category;
    quint8 selector;
    bool toggles;   // also takes 10, toggle
};
// Read in both directions: parseCommand() finds the function for a category and selector,
// request::setFunction() finds the bytes for a function. A pair must stay unique, because the
// first matching row decides the outcome.
constexpr FunctionBytes kFunctions[] = {
    {Function::Flip, kCamera, 0x66, false},
    {Function::Mirror, kCamera, 0x61, false},
    {Function::Power, kCamera, 0x00, false},
    {Function::Mute, kCamera, 0x75, false},
    {Function::Freeze, kCamera, 0x62, false},
    {Function::Backlight, kCamera, 0x33, false},
    {Function::Menu, kPanTilt, 0x06, true},
};

// Inquiries: category and selector after 81 09.
struct InquiryBytes {
    Action action;
    quint8 category;
    quint8 selector;
};
// Shared by parseInquiry() and request::inquiry(), so both follow a changed row. A new inquiry
// also needs its case in isInquiry().
constexpr InquiryBytes kInquiries[] = {
    {Action::InquirePower, kCamera, 0x00},
    {Action::InquireFocusMode, kCamera, 0x38},
    {Action::InquireZoomPosition, kCamera, 0x47},
    {Action::InquireFocusPosition, kCamera, 0x48},
    {Action::InquireVersion, kInterface, 0x02},
};

constexpr quint8 kZoom = 0x07;
constexpr quint8 kFocus = 0x08;
constexpr quint8 kFocusModeSelector = 0x38;
constexpr quint8 kFocusOnePushSelector = 0x18;
constexpr quint8 kMemory = 0x3F;
constexpr quint8 kWhiteBalanceMode = 0x35;
constexpr quint8 kWhiteBalanceTrigger = 0x10;
constexpr quint8 kDrive = 0x01;
constexpr quint8 kHome = 0x04;

// The memory sub-commands, in their byte order 00, 01, 02.
constexpr Action kMemoryActions[] = {Action::PresetClear, Action::PresetStore,
                                     Action::PresetRecall};

// Takes ints so that callers can pass expressions such as 0x40 | socket without casts; only the
// low 8 bits of each value are kept.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(int(values.size()));
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// Together with accept() this keeps one rule: a Parsed holds either a command with
// ParseError::None, or no command and a reason.
Parsed unknown() { return Parsed{std::nullopt, ParseError::Unknown}; }
Parsed accept(const Command &c) { return Parsed{c, ParseError::None}; }

// An empty result means the byte is no valid state here. 10 counts as one only where the caller
// allows toggling.
std::optional<Switch> switchOf(quint8 b, bool toggles)
{
    if (b == kOn)
        return Switch::On;
    if (b == kOff)
        return Switch::Off;
    if (b == kToggle && toggles)
        return Switch::Toggle;
    return std::nullopt;
}

// The lower bound is 1, so an axis or lens that is asked to move never gets speed 0.
int clampSpeed(int speed, int max) { return std::clamp(speed, 1, max); }

// Zoom and focus share one layout: 00 stop, 02 / 03 at standard speed,
// 2p / 3p at speed p (0 counts as the slowest).
Parsed springDrive(Action action, quint8 b)
{
    Command c;
    c.action = action;
    // The defaults of Command, direction 0 and speed 0, already describe the stop.
    if (b == 0x00)
        return accept(c);
    const int high = b >> 4;
    const int low = b & 0x0F;
    // Without the test on the high half, 22 (speed 2) would be taken for a plain 02 (standard
    // speed).
    if (high == 0 && (low == 0x02 || low == 0x03)) {
        c.direction = low == 0x02 ? 1 : -1;
        c.speed = kStandardSpeed;
        return accept(c);
    }
    // For example, 25 gives direction 1 at speed 5, while 3F gives direction -1 and its speed 15
    // is lowered to 7.
    if (high == 2 || high == 3) {
        c.direction = high == 2 ? 1 : -1;
        c.speed = clampSpeed(low, kSpringSpeedMax);
        return accept(c);
    }
    return unknown();
}

// Needs all seven bytes of body; parseCommand() checks the length before calling.
Parsed panTiltDrive(const QByteArray &body)
{
    // body: 01 06 01 VV WW pp tt
    const quint8 pan = quint8(body[5]);
    const quint8 tilt = quint8(body[6]);
    // Both lambdas turn every byte but 01 and 02 into 0, so the range check below is what tells a
    // valid 03 (axis still) from a wrong value.
    auto panDirection = [](quint8 b) { return b == 0x01 ? -1 : b == 0x02 ? 1 : 0; };
    auto tiltDirection = [](quint8 b) { return b == 0x01 ? 1 : b == 0x02 ? -1 : 0; };
    if (pan < 0x01 || pan > 0x03 || tilt < 0x01 || tilt > 0x03)
        return unknown();
    Command c;
    c.panDirection = panDirection(pan);
    c.tiltDirection = tiltDirection(tilt);
    // 03 03 is the stop. The speed bytes are not looked at, and both speeds stay 0.
    if (c.panDirection == 0 && c.tiltDirection == 0) {
        c.action = Action::PanTiltStop;
        return accept(c);
    }
    c.action = Action::PanTiltDrive;
    // The axis that does not move gets speed 0, as the joystick sends it.
    if (c.panDirection != 0)
        c.panSpeed = clampSpeed(quint8(body[3]), kPanSpeedMax);
    // With VV WW pp tt = 18 18 02 01 the pan goes right at 24 and the tilt goes up, its 24 lowered
    // to 20.
    if (c.tiltDirection != 0)
        c.tiltSpeed = clampSpeed(quint8(body[4]), kTiltSpeedMax);
    return accept(c);
}

// Lengths here count the kind byte but neither address nor terminator: 81 01 04 07 02 FF arrives
// as 01 04 07 02, so n is 4.
Parsed parseCommand(const QByteArray &body)
{
    // body starts with 01, the command kind
    const int n = body.size();
    // Has no bounds check of its own: each use must come after a test of n that covers its index.
    auto at = [&](int i) { return quint8(body[i]); };
    if (n < 3)
        return unknown();
    const quint8 category = at(1);
    const quint8 selector = at(2);

    if (category == kInterface && selector == 0x01 && n == 3)
        return accept(Command{Action::IfClear});

    if (category == kPanTilt && selector == kDrive) {
        if (n == 7)
            return panTiltDrive(body);
        if (n == 5)   // preset drive speed, a PTZOptics extension
            return accept(Command{Action::PresetSpeed});
        return unknown();
    }
    if (category == kPanTilt && selector == kHome && n == 3)
        return accept(Command{Action::PanTiltHome});

    // A row matches only with the right length. Once it does, the result is settled here, and a
    // bad state byte is refused without trying the tests further down.
    for (const FunctionBytes &f : kFunctions) {
        if (category != f.category || selector != f.selector || n != 4)
            continue;
        const std::optional<Switch> state = switchOf(at(3), f.toggles);
        if (!state)
            return unknown();
        Command c;
        c.action = Action::SetFunction;
        c.function = f.function;
        c.state = *state;
        return accept(c);
    }

    // From here on the tests compare the selector alone, so other categories have to be gone by
    // now.
    if (category != kCamera)
        return unknown();
    if (n == 4 && selector == kZoom)
        return springDrive(Action::Zoom, at(3));
    if (n == 4 && selector == kFocus)
        return springDrive(Action::Focus, at(3));
    // Not a row of kFunctions because it yields an action of its own; toggling is allowed.
    if (n == 4 && selector == kFocusModeSelector) {
        const std::optional<Switch> state = switchOf(at(3), true);
        if (!state)
            return unknown();
        Command c;
        c.action = Action::FocusMode;
        c.state = *state;
        return accept(c);
    }
    if (n == 4 && selector == kFocusOnePushSelector && at(3) == 0x01)
        return accept(Command{Action::FocusOnePush});
    // The limit on the sub-command also keeps the index inside kMemoryActions. 3F 02 05 becomes
    // PresetRecall with number 5; the number is passed on without a range check.
    if (n == 5 && selector == kMemory && at(3) <= 0x02) {
        Command c;
        c.action = kMemoryActions[at(3)];
        c.number = at(4);
        return accept(c);
    }
    if (n == 4 && selector == kWhiteBalanceMode && at(3) == 0x00)
        return accept(Command{Action::WhiteBalanceAuto});
    if (n == 4 && selector == kWhiteBalanceTrigger && at(3) == 0x05)
        return accept(Command{Action::WhiteBalanceOnePush});
    return unknown();
}

// An inquiry is exactly kind, category and selector; anything longer or shorter is unknown.
Parsed parseInquiry(const QByteArray &body)
{
    if (body.size() != 3)
        return unknown();
    for (const InquiryBytes &q : kInquiries)
        if (quint8(body[1]) == q.category && quint8(body[2]) == q.selector)
            return accept(Command{q.action});
    return unknown();
}

// Gets the whole message, address and terminator included, so its indexes are one higher than
// those in a body.
Parsed parseBroadcast(const QByteArray &message)
{
    if (message == bytes({0x88, 0x01, 0x00, 0x01, 0xFF}))
        return accept(Command{Action::IfClearBroadcast});
    // The third byte may hold any address; it is not read into the command.
    if (message.size() == 4 && quint8(message[1]) == 0x30)
        return accept(Command{Action::AddressSet});
    return unknown();
}

} // namespace

// The order of the checks matters: the length comes first, so that the address and the body can be
// read without further tests, and framing errors are reported before the content is judged.
Parsed parse(const QByteArray &message)
{
    const int n = message.size();
    if (n < kMinMessage)
        return Parsed{std::nullopt, ParseError::TooShort};
    if (n > kMaxMessage)
        return Parsed{std::nullopt, ParseError::TooLong};
    // Finding the first FF at the last position covers both faults at once: a missing terminator
    // gives -1, one inside the message gives a smaller index.
    if (message.indexOf(kTerminator) != n - 1)
        return Parsed{std::nullopt, ParseError::NoTerminator};

    // char may be signed, and 81 would then compare as a negative number; hence the cast.
    const quint8 address = quint8(message[0]);
    if (address == kBroadcast)
        return parseBroadcast(message);
    if (address < kCameraAddressFirst || address > kCameraAddressLast)
        return Parsed{std::nullopt, ParseError::NotRequest};

    // Drops address and terminator. The minimum of three bytes leaves at least one, so body[0]
    // exists.
    const QByteArray body = message.mid(1, n - 2);
    const quint8 kind = quint8(body[0]);
    if (kind == kCommand)
        return parseCommand(body);
    if (kind == kInquiry)
        return parseInquiry(body);
    // 81 21 FF cancels socket 1. With more bytes after the kind it is not a cancel.
    if ((kind & 0xF0) == kCancelBase && body.size() == 1) {
        Command c;
        c.action = Action::Cancel;
        c.number = kind & 0x0F;
        return accept(c);
    }
    return unknown();
}

const char *errorName(ParseError error)
{
    switch (error) {
    case ParseError::None: return "none";
    case ParseError::TooShort: return "too short";
    case ParseError::TooLong: return "too long";
    case ParseError::NoTerminator: return "no terminator";
    case ParseError::NotRequest: return "not a request";
    case ParseError::Unknown: return "unknown or unsupported";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

bool isInquiry(Action action)
{
    switch (action) {
    case Action::InquirePower:
    case Action::InquireFocusMode:
    case Action::InquireZoomPosition:
    case Action::InquireFocusPosition:
    case Action::InquireVersion:
        return true;
    default:
        return false;
    }
}

// The socket goes into the low half of the second byte, so ack(1) is 90 41 FF; the mask keeps a
// larger number from changing the reply type.
QByteArray ack(int socket) { return bytes({kReplyAddress, 0x40 | (socket & 0x0F), 0xFF}); }
QByteArray completion(int socket) { return bytes({kReplyAddress, 0x50 | (socket & 0x0F), 0xFF}); }
QByteArray syntaxError() { return bytes({kReplyAddress, 0x60, 0x02, 0xFF}); }
QByteArray notExecutable(int socket)
{
    return bytes({kReplyAddress, 0x60 | (socket & 0x0F), 0x41, 0xFF});
}
QByteArray noSocket(int socket) { return bytes({kReplyAddress, 0x60 | (socket & 0x0F), 0x05, 0xFF}); }

QByteArray inquiryAnswer(const QByteArray &data)
{
    return bytes({kReplyAddress, 0x50}) + data + kTerminator;
}

QByteArray onOffAnswer(bool on) { return inquiryAnswer(bytes({on ? kOn : kOff})); }

// Sends the low 16 bits as four bytes of four bits each, highest first: 0x1234 becomes 90 50 01 02
// 03 04 FF. No data byte can therefore look like the terminator.
QByteArray positionAnswer(unsigned value)
{
    value &= 0xFFFF;
    return inquiryAnswer(bytes({int(value >> 12) & 0x0F, int(value >> 8) & 0x0F,
                                int(value >> 4) & 0x0F, int(value) & 0x0F}));
}

// Three 16-bit words, high byte first, then one byte for the socket count: seven data bytes.
QByteArray versionAnswer(unsigned vendor, unsigned model, unsigned rom)
{
    constexpr int kMaxSocket = 2;
    auto word = [](unsigned v) { return bytes({int(v >> 8) & 0xFF, int(v) & 0xFF}); };
    return inquiryAnswer(word(vendor) + word(model) + word(rom) + char(kMaxSocket));
}

QByteArray addressSetReply(int nextAddress)
{
    return bytes({kBroadcast, 0x30, nextAddress & 0x0F, 0xFF});
}

namespace request {

namespace {
// Adds what each command shares, so callers give only the bytes from the category on.
QByteArray command(std::initializer_list<int> body)
{
    return bytes({kCameraAddressFirst, kCommand}) + bytes(body) + kTerminator;
}
}

// The reverse of panTiltDrive(), but speeds are written as given; bringing them into range is left
// to the receiving side.
QByteArray drive(int panDirection, int panSpeed, int tiltDirection, int tiltSpeed)
{
    const int pan = panDirection < 0 ? 0x01 : panDirection > 0 ? 0x02 : 0x03;
    const int tilt = tiltDirection > 0 ? 0x01 : tiltDirection < 0 ? 0x02 : 0x03;
    return command({kPanTilt, kDrive, panSpeed, tiltSpeed, pan, tilt});
}

// 03 03 makes it a stop; panTiltDrive() ignores the two speeds of 01.
QByteArray stop() { return command({kPanTilt, kDrive, 0x01, 0x01, 0x03, 0x03}); }
QByteArray home() { return command({kPanTilt, kHome}); }

QByteArray zoom(int direction, int speed)
{
    if (direction == 0)
        return command({kCamera, kZoom, 0x00});
    const int base = direction > 0 ? 0x02 : 0x03;
    if (speed <= 0)
        return command({kCamera, kZoom, base});
    // Direction in the high half, speed in the low: tele at speed 5 is 25. The cap at 0F keeps the
    // speed out of the direction bits.
    return command({kCamera, kZoom, (base << 4) | std::min(speed, 0x0F)});
}

QByteArray focus(int direction, int speed)
{
    if (direction == 0)
        return command({kCamera, kFocus, 0x00});
    const int base = direction > 0 ? 0x02 : 0x03;
    if (speed <= 0)
        return command({kCamera, kFocus, base});
    return command({kCamera, kFocus, (base << 4) | std::min(speed, 0x0F)});
}

QByteArray focusMode(Switch state)
{
    return command({kCamera, kFocusModeSelector,
                    state == Switch::On ? kOn : state == Switch::Off ? kOff : kToggle});
}

QByteArray focusOnePush() { return command({kCamera, kFocusOnePushSelector, 0x01}); }

// The action must be one of kMemoryActions, since its position there is the sub-command byte:
// PresetStore gives 01.
QByteArray preset(Action action, int number)
{
    const auto *found = std::find(std::begin(kMemoryActions), std::end(kMemoryActions), action);
    return command({kCamera, kMemory, int(found - std::begin(kMemoryActions)), number & 0xFF});
}

QByteArray setFunction(Function function, Switch state)
{
    for (const FunctionBytes &f : kFunctions)
        if (f.function == function)
            return command({f.category, f.selector,
                            state == Switch::On ? kOn : state == Switch::Off ? kOff : kToggle});
    return {};
}

// An action without a row in kInquiries gives an empty array, not a message.
QByteArray inquiry(Action action)
{
    for (const InquiryBytes &q : kInquiries)
        if (q.action == action)
            return bytes({kCameraAddressFirst, kInquiry, q.category, q.selector, 0xFF});
    return {};
}

} // namespace request

QString hex(const QByteArray &data)
{
    QStringList out;
    // The cast keeps a signed char from being widened with its sign, which would print FF as
    // FFFFFFFF.
    for (char c : data)
        out << QString::asprintf("%02X", quint8(c));
    return out.join(' ');
}

} // namespace visca
