// SPDX-License-Identifier: MIT
#include "cameramodel.h"

#include "wireformat.h"

#include <algorithm>
#include <sstream>

namespace emucam {
namespace {

// Standard requests.
constexpr std::uint8_t kGetStatus = 0x00;
// bmRequestType packs three things: bit 7 is the direction, bits 6 to 5 the type and bits 4 to 0
// the recipient. So 0xA1 splits into 0x80 (IN), 0x20 (class) and 0x01 (interface).
constexpr std::uint8_t kGetDescriptor = 0x06;
constexpr std::uint8_t kTypeMask = 0x60;
constexpr std::uint8_t kTypeStandard = 0x00;
constexpr std::uint8_t kTypeClass = 0x20;
constexpr std::uint8_t kRecipientMask = 0x1F;
constexpr std::uint8_t kRecipientInterface = 0x01;
constexpr std::uint8_t kDirectionIn = 0x80;

// GET_INFO capability bits: a control that can be both read and set answers 0x03.
constexpr std::uint8_t kInfoGet = 0x01;
constexpr std::uint8_t kInfoSet = 0x02;

// For an interface request the low byte of wIndex is the interface number and the high byte the
// entity. Entity 0 means the interface itself rather than a terminal or unit.
constexpr std::uint8_t kVideoControlInterface = 0;
constexpr std::uint8_t kInterfaceEntity = 0;

enum class Entity { Interface, CameraTerminal, ProcessingUnit };

// Ties a control to its address in a request (entity and selector), its name in events and its bit
// in the descriptors.
struct ControlInfo {
    Control control;
    Entity entity;
    std::uint8_t selector;
    const char *name;
    int bit;                  // bmControls bit, -1: none
};

// Selectors repeat across entities: 0x06 is focus_abs on the camera terminal and hue on the
// processing unit, so a lookup needs both. The constructor walks the rows in this order to build
// the control list and the bmControls masks.
constexpr ControlInfo kControlTable[] = {
    {Control::RequestErrorCode, Entity::Interface, 0x02, "request_error_code", -1},
    {Control::PanTiltAbsolute, Entity::CameraTerminal, 0x0D, "pantilt_abs", 11},
    {Control::PanTiltRelative, Entity::CameraTerminal, 0x0E, "pantilt_rel", 12},
    {Control::ZoomAbsolute, Entity::CameraTerminal, 0x0B, "zoom_abs", 9},
    {Control::ZoomRelative, Entity::CameraTerminal, 0x0C, "zoom_rel", 10},
    {Control::FocusAbsolute, Entity::CameraTerminal, 0x06, "focus_abs", 5},
    {Control::FocusRelative, Entity::CameraTerminal, 0x07, "focus_rel", 6},
    {Control::RollAbsolute, Entity::CameraTerminal, 0x0F, "roll_abs", 13},
    {Control::BacklightCompensation, Entity::ProcessingUnit, 0x01, "backlight_compensation", 8},
    {Control::Brightness, Entity::ProcessingUnit, 0x02, "brightness", 0},
    {Control::Contrast, Entity::ProcessingUnit, 0x03, "contrast", 1},
    {Control::Gain, Entity::ProcessingUnit, 0x04, "gain", 9},
    {Control::PowerLineFrequency, Entity::ProcessingUnit, 0x05, "power_line_frequency", 10},
    {Control::Hue, Entity::ProcessingUnit, 0x06, "hue", 2},
    {Control::Saturation, Entity::ProcessingUnit, 0x07, "saturation", 3},
    {Control::Sharpness, Entity::ProcessingUnit, 0x08, "sharpness", 4},
    {Control::Gamma, Entity::ProcessingUnit, 0x09, "gamma", 5},
    {Control::WhiteBalanceTemperature, Entity::ProcessingUnit, 0x0A, "white_balance_temperature", 6},
    {Control::WhiteBalanceTemperatureAuto, Entity::ProcessingUnit, 0x0B,
     "white_balance_temperature_auto", 12},
};

// The search result is dereferenced without a test for the end, so each Control value needs a row
// in the table. The reference points into static storage and stays valid.
const ControlInfo &controlInfo(Control control)
{
    return *std::find_if(std::begin(kControlTable), std::end(kControlTable),
                         [control](const ControlInfo &s) { return s.control == control; });
}

// These helpers give the byte size, signedness, minimum, maximum, step and default of one field,
// and start its current value at the default.
Field u8(std::int32_t min, std::int32_t max, std::int32_t def) { return {1, false, min, max, 1, def, def}; }
Field s8(std::int32_t min, std::int32_t max) { return {1, true, min, max, 1, 0, 0}; }
Field u16(std::int32_t min, std::int32_t max, std::int32_t def) { return {2, false, min, max, 1, def, def}; }
Field s16(std::int32_t min, std::int32_t max, std::int32_t def) { return {2, true, min, max, 1, def, def}; }
Field s32(std::int32_t min, std::int32_t max, std::int32_t res) { return {4, true, min, max, res, 0, 0}; }

// Sum of the field sizes, which is the exact data stage length of the control: two s32 fields make
// 8 bytes.
int length(const std::vector<Field> &fields)
{
    int n = 0;
    for (const Field &f : fields)
        n += f.size;
    return n;
}

enum class Which { Min, Max, Res, Def, Cur };

// Writes the chosen attribute of each field back to back, low byte first, without padding.
Bytes encode(const std::vector<Field> &fields, Which which)
{
    Bytes b;
    for (const Field &f : fields) {
        std::int32_t v = which == Which::Min   ? f.min
                         : which == Which::Max ? f.max
                         : which == Which::Res ? f.res
                         : which == Which::Def ? f.def
                                               : f.cur;
        // The unsigned cast makes the shifts plain bit moves for negative values: -3600 becomes
        // 0xFFFFF1F0 and goes out as F0 F1 FF FF, and -1 in a one-byte field as FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < f.size; ++i)
            b.push_back((u >> (8 * i)) & 0xFF);
    }
    return b;
}

// Reverse of encode(). The result has one value per field whatever the length of the bytes, so
// callers may index it like the field list.
std::vector<std::int32_t> decode(const std::vector<Field> &fields, const Bytes &b)
{
    std::vector<std::int32_t> values;
    std::size_t at = 0;
    for (const Field &f : fields) {
        // A field that can't be read from the bytes counts as 0, and the offset still moves on by
        // its size.
        values.push_back(readField(b, at, f.size, f.isSigned).value_or(0));
        at += f.size;
    }
    return values;
}

const char *requestName(std::uint8_t request)
{
    switch (request) {
    case kSetCur: return "set";
    case kGetCur: return "get_cur";
    case kGetMin: return "get_min";
    case kGetMax: return "get_max";
    case kGetRes: return "get_res";
    case kGetLen: return "get_len";
    case kGetInfo: return "get_info";
    case kGetDef: return "get_def";
    default: return "unknown_request";
    }
}

// Direction 0 is told as a stop whatever the speed: 1 and 12 on the pan axis give "pan right speed
// 12", while 0 and 12 give "pan stop".
std::string motionText(const char *axis, int direction, int speed, const char *plus,
                       const char *minus)
{
    std::ostringstream t;
    t << axis << ' ';
    if (direction == 0)
        t << "stop";
    else
        t << (direction > 0 ? plus : minus) << " speed " << speed;
    return t.str();
}

Motion motion(int direction, int speed)
{
    Motion m;
    m.direction = direction;
    // A stopped axis is stored with speed 0, so a stop sent with a leftover speed such as 12 ends
    // in the same state as one sent with 0.
    m.speed = direction == 0 ? 0 : speed;
    return m;
}

} // namespace

std::string controlName(Control control) { return controlInfo(control).name; }

// The order of the fields is their order on the wire, because encode() and decode() walk them in
// sequence. apply() and position() also pick values by index, so a change of order here must be
// carried over there.
std::vector<Field> defaultFields(Control control)
{
    switch (control) {
    case Control::RequestErrorCode: return {u8(0, 0xFF, 0)};
    // Arc seconds: pan +-170 degrees, tilt +-90 degrees, in steps of 1 degree.
    case Control::PanTiltAbsolute: return {s32(-612000, 612000, 3600), s32(-324000, 324000, 3600)};
    // A speed of 0 is taken with direction 0 (a stop of one axis).
    case Control::PanTiltRelative: return {s8(-1, 1), u8(0, 24, 0), s8(-1, 1), u8(0, 20, 0)};
    case Control::ZoomAbsolute: return {u16(0, 16384, 0)};
    // Three fields: the direction, a middle value that is stored but has no part in the motion,
    // and the speed.
    case Control::ZoomRelative: return {s8(-1, 1), u8(0, 1, 0), u8(0, 7, 0)};
    case Control::FocusAbsolute: return {u16(0, 1023, 0)};
    case Control::FocusRelative: return {s8(-1, 1), u8(0, 7, 0)};
    case Control::RollAbsolute:
        // The upper bound makes take() refuse higher codes before roll() gets to see them.
        return {s16(0, kHighestRollCode, 0)};
    case Control::BacklightCompensation: return {u16(0, 2, 1)};
    case Control::Brightness: return {s16(-64, 64, 0)};
    case Control::Contrast: return {u16(0, 95, 32)};
    case Control::Gain: return {u16(0, 100, 0)};
    case Control::PowerLineFrequency: return {u8(0, 2, 1)};
    case Control::Hue: return {s16(-2000, 2000, 0)};
    case Control::Saturation: return {u16(0, 100, 60)};
    case Control::Sharpness: return {u16(0, 7, 2)};
    case Control::Gamma: return {u16(100, 300, 100)};
    case Control::WhiteBalanceTemperature: return {u16(2800, 6500, 4600)};
    case Control::WhiteBalanceTemperatureAuto: return {u8(0, 1, 1)};
    }
    // Reached just for a value outside the enumeration, as the switch has no default.
    return {};
}

std::string outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return "ok";
    case Outcome::Stall: return "stall";
    case Outcome::Short: return "short";
    case Outcome::Pending: return "pending";
    case Outcome::NoDevice: return "no_device";
    }
    return "?";
}

// Builds the control list and the descriptor layout in one pass, so that what the generated
// descriptors announce and what the requests accept agree.
CameraModel::CameraModel(int id, const CameraConfig &config) : id_(id), config_(config)
{
    layout_.vendorId = config.vendorId;
    layout_.productId = config.productId;
    // A string counts as present when it is given as text or as raw bytes. Without either, the
    // device descriptor carries index 0 for it.
    layout_.hasManufacturer = config.manufacturer.has_value() || config.rawStrings.count(kManufacturerIndex);
    layout_.hasProduct = config.product.has_value() || config.rawStrings.count(kProductIndex);
    layout_.hasSerial = config.serial.has_value() || config.rawStrings.count(kSerialIndex);
    layout_.processingUnit = config.processingUnit;
    for (const ControlInfo &s : kControlTable) {
        // A control skipped here is missing from the list and its bmControls bit stays clear, so
        // requests to it stall.
        if (config.absent.count(s.control))
            continue;
        if (s.entity == Entity::ProcessingUnit && !config.processingUnit)
            continue;
        // An override replaces the whole field list, not single fields. It must keep the number
        // and order of the default fields, since later code indexes them by position.
        auto over = config.fields.find(s.control);
        controls_.push_back({s.control, over != config.fields.end() ? over->second
                                                                    : defaultFields(s.control)});
        // Interface controls match neither branch. That matters because their bit is -1, which
        // can't be used as a shift count. For pantilt_abs, bit 11 sets 0x0800.
        if (s.entity == Entity::CameraTerminal)
            layout_.cameraControls |= 1u << s.bit;
        else if (s.entity == Entity::ProcessingUnit)
            layout_.processingControls |= 1u << s.bit;
    }
    driverAttached = config.kernelDriverBound;
}

// The namespace qualifier is needed: inside the class the plain name would find this member, which
// hides the free function.
Bytes CameraModel::deviceDescriptor() const { return emucam::deviceDescriptor(layout_); }
Bytes CameraModel::configurationDescriptor() const
{
    // Raw bytes from the configuration are returned as they are, so in that case they need not
    // match the control list.
    return config_.rawConfiguration.value_or(emucam::configurationDescriptor(layout_));
}

// Dispatches on the request type. Class requests get through just for the VideoControl interface:
// wIndex 0x0200 is entity 2 on interface 0 and is handled, while 0x0201 names interface 1 and
// stalls.
Answer CameraModel::handle(const Setup &setup, const Bytes &out, Event &event)
{
    // Set before the dispatch so that the event carries the camera on each path, stalls included.
    event.camera = id_;
    const std::uint8_t type = setup.bmRequestType & kTypeMask;
    if (type == kTypeStandard)
        return handleStandard(setup, event);
    if (type == kTypeClass && (setup.bmRequestType & kRecipientMask) == kRecipientInterface
        && (setup.wIndex & 0xFF) == kVideoControlInterface)
        return handleClass(setup, out, event);
    event.control = "unsupported";
    event.op = requestName(setup.bRequest);
    event.text = "unsupported request";
    return stall(ErrorCode::InvalidRequest);
}

// Being const, this can't change the stored error code: a standard request that stalls leaves the
// code of the last class request in place.
Answer CameraModel::handleStandard(const Setup &setup, Event &event) const
{
    event.control = "standard";
    event.op = "standard";
    Answer a;
    Bytes data;
    const bool in = setup.bmRequestType & kDirectionIn;
    if (in && setup.bRequest == kGetDescriptor) {
        // The high byte of wValue is the descriptor type and the low byte its index: 0x0302 asks
        // for string 2, here the product.
        const int kind = setup.wValue >> 8;
        const int index = setup.wValue & 0xFF;
        std::ostringstream t;
        t << "get_descriptor ";
        // The position in this array is the string index, so the order has to agree with the index
        // constants placed in the device descriptor. Slot 0 is null because index 0 is the
        // language list.
        const std::optional<std::string> *strings[] = {nullptr, &config_.manufacturer,
                                                       &config_.product, &config_.serial};
        if (kind == 1) {
            t << "device";
            data = deviceDescriptor();
        } else if (kind == 2) {
            t << "configuration";
            data = configurationDescriptor();
        } else if (kind == 3) {
            t << "string " << index;
            // Raw strings come first and can replace any index, even the language list at 0 or an
            // index above 3.
            const auto raw = config_.rawStrings.find(static_cast<std::uint8_t>(index));
            if (raw != config_.rawStrings.end())
                data = raw->second;
            else if (index == 0)
                data = languageDescriptor();
            else if (index < 4 && strings[index]->has_value())
                data = stringDescriptor(**strings[index]);
        } else {
            t << "type " << kind;
        }
        event.text = t.str();
    } else if (in && setup.bRequest == kGetStatus) {
        event.text = "get_status";
        data = {0, 0};
    } else {
        event.text = "standard request " + std::to_string(setup.bRequest);
    }
    // Empty data is the sign for a request with no answer: an unknown descriptor type, an absent
    // string or another standard request. An empty raw string therefore stalls too. The test must
    // come before the cut below, since a wLength of 0 is a valid request with an empty answer.
    if (data.empty()) {
        a.outcome = Outcome::Stall;
        return a;
    }
    // The host may ask for less than the whole, for instance the first 9 bytes of a configuration
    // to learn its total length. A longer wLength isn't padded; actualLength tells the true size.
    data.resize(std::min<std::size_t>(data.size(), setup.wLength));
    a.data = data;
    a.actualLength = static_cast<int>(data.size());
    event.bytes = data;
    return a;
}

// Refuses a request and keeps the reason, which the host can then read through request_error_code
// until a later class request changes it.
Answer CameraModel::stall(ErrorCode code)
{
    error_ = code;
    Answer a;
    a.outcome = Outcome::Stall;
    return a;
}

// The pointer goes into controls_, which isn't resized after construction, so it stays valid while
// a request is handled.
CameraModel::ControlValue *CameraModel::find(std::uint8_t entity, std::uint8_t selector)
{
    for (ControlValue &v : controls_) {
        const ControlInfo &s = controlInfo(v.control);
        const std::uint8_t id = s.entity == Entity::Interface        ? kInterfaceEntity
                                : s.entity == Entity::CameraTerminal ? kCameraTerminalId
                                                                     : kProcessingUnitId;
        if (id == entity && s.selector == selector)
            return &v;
    }
    return nullptr;
}

// Null when the camera was built without this control.
const CameraModel::ControlValue *CameraModel::find(Control control) const
{
    for (const ControlValue &v : controls_)
        if (v.control == control)
            return &v;
    return nullptr;
}

Answer CameraModel::handleClass(const Setup &setup, const Bytes &out, Event &event)
{
    // Must be set before lookUp(), which builds the event text from it.
    event.op = requestName(setup.bRequest);
    ControlValue *value = lookUp(setup, event);
    if (!value) {
        const std::uint8_t entity = setup.wIndex >> 8;
        // Tells a missing control from a missing unit: an unknown selector on the camera terminal
        // gives InvalidControl, while a request to the processing unit of a camera without one
        // gives InvalidUnit.
        const bool unitExists = entity == kInterfaceEntity || entity == kCameraTerminalId
                                || (entity == kProcessingUnitId && config_.processingUnit);
        return stall(unitExists ? ErrorCode::InvalidControl : ErrorCode::InvalidUnit);
    }
    // Looked up after the control itself, so a fault set on an absent control has no effect. A
    // stored Fault::None counts as no fault, because setFault() overwrites the entry rather than
    // erasing it.
    auto fault = faults_.find(value->control);
    if (fault != faults_.end() && fault->second != Fault::None)
        return misbehave(fault->second, *value, setup, event);
    if (setup.bRequest == kSetCur)
        return take(*value, setup, out, event);
    return answer(*value, setup, event);
}

// The control a class request addresses, with the event named after it;
// none when the camera has no such control.
CameraModel::ControlValue *CameraModel::lookUp(const Setup &setup, Event &event)
{
    // Both sit in the high bytes: wIndex 0x0100 with wValue 0x0D00 means entity 1, selector 0x0D.
    const std::uint8_t entity = setup.wIndex >> 8;
    const std::uint8_t selector = setup.wValue >> 8;
    ControlValue *value = find(entity, selector);
    if (!value) {
        std::ostringstream t;
        t << "entity " << int(entity) << " selector " << int(selector);
        event.control = "unknown";
        event.text = t.str();
        return nullptr;
    }
    event.control = controlInfo(value->control).name;
    // This is the text a stalled request keeps. answer() appends the values to it and apply()
    // replaces it with the action.
    event.text = event.op + " " + event.control;
    return value;
}

// A request to a control with a fault switched on: it stalls, never
// completes, or moves half of what was asked and changes nothing.
Answer CameraModel::misbehave(Fault fault, const ControlValue &value, const Setup &setup,
                              Event &event)
{
    Answer a;
    // Just the Stall case records an error code; the other two leave the earlier one as it was.
    switch (fault) {
    case Fault::Stall:
        return stall(ErrorCode::NotReady);
    case Fault::NoAnswer:
        a.outcome = Outcome::Pending;
        return a;
    case Fault::Short:
    case Fault::None:
        break;
    }
    a.outcome = Outcome::Short;
    // Integer division: 5 bytes asked give 2, and 1 gives 0.
    a.actualLength = setup.wLength / 2;
    // The bytes are those of the current value whichever GET was sent. For pantilt_abs with
    // wLength 8, the 4 bytes answered are the pan value without the tilt. If half of wLength is
    // more than the control holds, the rest is filled with zeros.
    if (setup.bmRequestType & kDirectionIn) {
        a.data = encode(value.fields, Which::Cur);
        a.data.resize(std::min<std::size_t>(a.data.size(), a.actualLength));
        a.data.resize(a.actualLength, 0);
    }
    event.bytes = a.data;
    return a;
}

// A GET request to a working control: the answer of exactly wLength bytes,
// told in the event with its decoded values.
Answer CameraModel::answer(const ControlValue &value, const Setup &setup, Event &event)
{
    // The error control is special throughout: it is read-only, has no limits, takes its value
    // from error_ instead of its field, and isn't cleared by being read.
    const bool errorControl = value.control == Control::RequestErrorCode;
    const int len = length(value.fields);
    Answer a;
    switch (setup.bRequest) {
    case kGetInfo:
        a.data = {static_cast<std::uint8_t>(errorControl ? kInfoGet : kInfoGet | kInfoSet)};
        break;
    case kGetLen:
        // The length is itself a two-byte value, low byte first: 8 is sent as 08 00.
        a.data = {static_cast<std::uint8_t>(len & 0xFF), static_cast<std::uint8_t>(len >> 8)};
        break;
    case kGetCur:
        a.data = errorControl ? Bytes{static_cast<std::uint8_t>(error_)}
                              : encode(value.fields, Which::Cur);
        break;
    case kGetMin:
    case kGetMax:
    case kGetRes:
    case kGetDef:
        if (errorControl)
            return stall(ErrorCode::InvalidRequest);
        a.data = encode(value.fields, setup.bRequest == kGetMin   ? Which::Min
                                      : setup.bRequest == kGetMax ? Which::Max
                                      : setup.bRequest == kGetRes ? Which::Res
                                                                  : Which::Def);
        break;
    // Unknown class requests end here too, as handleClass() sends everything but SET_CUR to this
    // method.
    default:
        return stall(ErrorCode::InvalidRequest);
    }
    // Unlike descriptors, control answers aren't cut to fit: GET_INFO needs wLength 1, GET_LEN 2,
    // and the value requests the full control length. GET_CUR on pantilt_abs with wLength 4
    // stalls.
    if (setup.wLength != a.data.size())
        return stall(ErrorCode::InvalidRequest);
    // Success on another control clears the last error. Reading the error control leaves it, so
    // the code can be read more than once.
    if (!errorControl)
        error_ = ErrorCode::None;
    a.actualLength = static_cast<int>(a.data.size());
    event.bytes = a.data;
    std::ostringstream t;
    t << event.text << " =";
    // GET_INFO and GET_LEN answers don't have the layout of the control, so they are decoded as a
    // single field as wide as the answer. The text then reads like "get_len pantilt_abs = 8".
    for (std::int32_t v : decode(setup.bRequest == kGetInfo || setup.bRequest == kGetLen
                                     ? std::vector<Field>{{static_cast<int>(a.data.size())}}
                                     : value.fields,
                                 a.data))
        t << ' ' << v;
    event.text = t.str();
    return a;
}

// A SET_CUR to a working control: taken whole and within range, or not at
// all.
Answer CameraModel::take(ControlValue &value, const Setup &setup, const Bytes &out, Event &event)
{
    const int len = length(value.fields);
    // Both the announced length and the bytes at hand must match, so the decoding below has data
    // for each field.
    if (value.control == Control::RequestErrorCode || setup.wLength != len
        || static_cast<int>(out.size()) != len)
        return stall(ErrorCode::InvalidRequest);
    // Recorded before the range check, so that the event of a refused value still shows its bytes.
    event.bytes = out;
    const std::vector<std::int32_t> v = decode(value.fields, out);
    // All fields are checked before one is written. For pantilt_rel with 1, 12, 1, 25 the tilt
    // speed exceeds 20, so the pan part isn't taken either.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] < value.fields[i].min || v[i] > value.fields[i].max)
            return stall(ErrorCode::OutOfRange);
    // The values must be stored before apply(), which reads them from the fields.
    for (std::size_t i = 0; i < v.size(); ++i)
        value.fields[i].cur = v[i];
    Answer a;
    a.actualLength = len;
    apply(value, event);
    error_ = ErrorCode::None;
    return a;
}

// A SET_CUR that passed the range check: the camera acts on it.
void CameraModel::apply(ControlValue &value, Event &event)
{
    std::vector<std::int32_t> v;
    for (const Field &f : value.fields)
        v.push_back(f.cur);
    std::ostringstream t;
    switch (value.control) {
    case Control::PanTiltRelative:
        motion_.pan = motion(v[0], v[1]);
        motion_.tilt = motion(v[2], v[3]);
        t << motionText("pan", v[0], v[1], "right", "left") << ", "
          << motionText("tilt", v[2], v[3], "up", "down");
        break;
    case Control::ZoomRelative:
        // The speed is the third field; v[1] has no effect on the motion.
        motion_.zoom = motion(v[0], v[2]);
        t << motionText("zoom", v[0], v[2], "tele", "wide");
        break;
    case Control::FocusRelative:
        motion_.focus = motion(v[0], v[1]);
        t << motionText("focus", v[0], v[1], "near", "far");
        break;
    case Control::PanTiltAbsolute:
        t << "pan to " << v[0] << ", tilt to " << v[1];
        break;
    case Control::ZoomAbsolute:
        t << "zoom to " << v[0];
        break;
    case Control::FocusAbsolute:
        t << "focus to " << v[0];
        break;
    case Control::RollAbsolute:
        t << roll(v[0]);
        break;
    default:
        t << controlName(value.control) << ' ' << v[0];
        break;
    }
    event.text = t.str();
}

// Carries out a roll value as a command and returns its wording for the event.
std::string CameraModel::roll(int code)
{
    // Kept for unknown codes as well.
    motion_.lastRollCode = code;
    const RollAction action = readRollCode(code);
    switch (action.kind) {
    case RollAction::Kind::Switch:
        // The flag is a pointer to a member of CameraState, so one line serves all switches; a
        // Switch action must come with it set.
        motion_.*action.flag = action.value;
        break;
    case RollAction::Kind::Home: {
        // Starting from the current position keeps zoom and focus where they are.
        Position p = position();
        p.pan = 0;
        p.tilt = 0;
        moveTo(p);
        break;
    }
    case RollAction::Kind::StorePreset:
        // Storing to a preset in use overwrites it.
        motion_.presets[action.preset] = position();
        break;
    case RollAction::Kind::ClearPreset:
        motion_.presets.erase(action.preset);
        break;
    case RollAction::Kind::RecallPreset: {
        // Noted before the lookup, so recalling an empty preset is recorded too, although the
        // camera stays where it is.
        motion_.lastRecalled = action.preset;
        auto stored = motion_.presets.find(action.preset);
        if (stored == motion_.presets.end())
            return action.words + " (empty)";
        moveTo(stored->second);
        break;
    }
    case RollAction::Kind::Unknown:
        break;
    }
    return action.words;
}

// Computed from the current values of the absolute controls, which are the one place the position
// is kept. An axis whose control is absent keeps the default of Position.
Position CameraModel::position() const
{
    Position p;
    if (const ControlValue *v = find(Control::PanTiltAbsolute)) {
        p.pan = v->fields[0].cur;
        p.tilt = v->fields[1].cur;
    }
    if (const ControlValue *v = find(Control::ZoomAbsolute))
        p.zoom = v->fields[0].cur;
    if (const ControlValue *v = find(Control::FocusAbsolute))
        p.focus = v->fields[0].cur;
    return p;
}

// The results are ignored on purpose of the flow: an absent control returns false and the other
// axes still move.
void CameraModel::moveTo(const Position &p)
{
    setCurrent(Control::PanTiltAbsolute, {p.pan, p.tilt});
    setCurrent(Control::ZoomAbsolute, {p.zoom});
    setCurrent(Control::FocusAbsolute, {p.focus});
}

// Sets values without a range check, an event or a change of the error code. It returns false and
// changes nothing when the control is absent or the number of values differs from its fields.
bool CameraModel::setCurrent(Control control, const std::vector<std::int32_t> &cur)
{
    for (ControlValue &v : controls_)
        if (v.control == control && v.fields.size() == cur.size()) {
            for (std::size_t i = 0; i < cur.size(); ++i)
                v.fields[i].cur = cur[i];
            return true;
        }
    return false;
}

// Empty when the camera lacks the control.
std::vector<std::int32_t> CameraModel::current(Control control) const
{
    std::vector<std::int32_t> cur;
    if (const ControlValue *v = find(control))
        for (const Field &f : v->fields)
            cur.push_back(f.cur);
    return cur;
}

// motion_ doesn't track position or driver, so both are filled into the copy at the time of the
// call.
CameraState CameraModel::state() const
{
    CameraState s = motion_;
    s.position = position();
    s.kernelDriverAttached = driverAttached;
    return s;
}

} // namespace emucam
