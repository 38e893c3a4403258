// SPDX-License-Identifier: MIT
#include "narrator.h"

#include "wireformat.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ptzsim {
namespace {

using emucam::Control;
using emucam::Event;
using emucam::Outcome;

// The value at byte `at` of the request's data; none when the request
// carried too few bytes (a stalled request carries none).
std::optional<int> value(const Event &event, std::size_t at, int size, bool isSigned)
{
    return emucam::readField(event.bytes, at, size, isSigned);
}

std::string speed(const char *motion, int rate)
{
    return std::string(motion) + ", speed " + std::to_string(rate);
}

// One axis of a relative motion: direction 1, -1 or 0 on the wire.
std::string axis(int direction, int rate, const char *plus, const char *minus)
{
    return speed(direction > 0 ? plus : minus, rate);
}

std::string panTilt(const Event &e)
{
    const auto pan = value(e, 0, 1, true), panSpeed = value(e, 1, 1, false);
    const auto tilt = value(e, 2, 1, true), tiltSpeed = value(e, 3, 1, false);
    // Tilt speed is the last of the four bytes, so its presence proves the other three are there
    // and can be dereferenced below.
    if (!tiltSpeed)
        return "pan/tilt";
    std::string words;
    // An axis with direction 0 is left out whatever its speed. The bytes 01 05 FF 03 become "pan
    // right, speed 5 and tilt down, speed 3".
    if (*pan != 0)
        words = axis(*pan, *panSpeed, "pan right", "pan left");
    if (*tilt != 0)
        words += (words.empty() ? "" : " and ") + axis(*tilt, *tiltSpeed, "tilt up", "tilt down");
    return words.empty() ? "stop" : words;
}

std::string lens(const Event &e, const char *name, std::size_t speedAt, const char *plus,
                 const char *minus)
{
    const auto direction = value(e, 0, 1, true);
    const auto rate = value(e, speedAt, 1, false);
    // The speed byte lies after the direction byte in both uses, at offset 2 for zoom and 1 for
    // focus, so having it means the direction is there as well.
    if (!rate)
        return name;
    if (*direction == 0)
        return std::string(name) + " stop";
    return axis(*direction, *rate, plus, minus);
}

// Controls whose one value is shown after their name.
struct ValueControl {
    Control control;
    const char *words;
    // Bytes to read from the start of the request's data; with fewer than this, only the words are
    // shown.
    int size;
    bool isSigned;
};

constexpr ValueControl kValueControls[] = {
    {Control::Brightness, "brightness", 2, true},
    {Control::Contrast, "contrast", 2, false},
    {Control::Hue, "hue", 2, true},
    {Control::Saturation, "saturation", 2, false},
    {Control::Sharpness, "sharpness", 2, false},
    {Control::Gamma, "gamma", 2, false},
    {Control::BacklightCompensation, "backlight compensation", 2, false},
    {Control::WhiteBalanceTemperature, "white balance", 2, false},
    {Control::Gain, "gain", 2, false},
    {Control::ZoomAbsolute, "zoom to", 2, false},
    {Control::FocusAbsolute, "focus to", 2, false},
};

// The processing unit's controls: what a property load reads.
constexpr Control kImageControls[] = {
    Control::Brightness, Control::Contrast, Control::Hue, Control::Saturation,
    Control::Sharpness, Control::Gamma, Control::BacklightCompensation,
    Control::WhiteBalanceTemperature, Control::WhiteBalanceTemperatureAuto, Control::Gain,
    Control::PowerLineFrequency,
};

// Events carry their control as text, so the comparison goes through the name that controlName
// gives.
bool is(const Event &e, Control control) { return e.control == emucam::controlName(control); }

std::string spaced(std::string name)
{
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// Puts a set request into words. Controls with a layout or vocabulary of their own are tried
// first, then the table of single values, and finally the control's bare name. Wherever a value is
// decoded, data that is too short yields a phrase without the value, so a stalled request can
// still be told.
std::string setPhrase(const Event &e)
{
    if (is(e, Control::PanTiltRelative))
        return panTilt(e);
    if (is(e, Control::ZoomRelative))
        return lens(e, "zoom", 2, "zoom in", "zoom out");
    if (is(e, Control::FocusRelative))
        return lens(e, "focus", 1, "focus near", "focus far");
    if (is(e, Control::RollAbsolute)) {
        // Read as signed, so 0xFFFF is reported as unknown command -1.
        const auto code = value(e, 0, 2, true);
        return code ? emucam::readRollCode(*code).words : "command";
    }
    if (is(e, Control::PowerLineFrequency)) {
        static const char *const settings[] = {"flicker off", "flicker 50 Hz", "flicker 60 Hz"};
        const auto v = value(e, 0, 1, false);
        if (!v)
            return "flicker";
        // The value is unsigned, so this one upper bound keeps the array index in range; 3 and
        // above are shown as plain numbers.
        return *v < 3 ? settings[*v] : "flicker setting " + std::to_string(*v);
    }
    if (is(e, Control::WhiteBalanceTemperatureAuto)) {
        const auto v = value(e, 0, 1, false);
        return !v ? "automatic white balance"
                  : std::string("automatic white balance ") + (*v ? "on" : "off");
    }
    if (is(e, Control::PanTiltAbsolute)) {
        // Two four-byte fields, pan first. Tilt can only be read when all eight bytes came, so
        // checking it covers pan too.
        const auto pan = value(e, 0, 4, true), tilt = value(e, 4, 4, true);
        return !tilt ? "pan/tilt position"
                     : "pan to " + std::to_string(*pan) + ", tilt to " + std::to_string(*tilt);
    }
    for (const ValueControl &c : kValueControls)
        if (is(e, c.control)) {
            const auto v = value(e, 0, c.size, c.isSigned);
            return v ? std::string(c.words) + " " + std::to_string(*v) : c.words;
        }
    return spaced(e.control) + " set";
}

std::string busPhrase(const std::string &happening)
{
    struct Words {
        const char *happening;
        const char *words;
    };
    static const Words words[] = {
        {"plugged", "plugged in"},
        {"unplugged", "unplugged"},
        {"kernel driver detached", "kernel driver detached"},
        {"kernel driver attached", "kernel driver attached again"},
    };
    for (const Words &w : words)
        if (happening == w.happening)
            return w.words;
    // A happening without an entry in the table is told in its own text.
    return happening;
}

std::string outcomeWords(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return "";
    case Outcome::Stall: return " (rejected)";
    case Outcome::Short: return " (short answer)";
    case Outcome::Pending: return " (no answer)";
    case Outcome::NoDevice: return " (camera gone)";
    }
    return "";
}

} // namespace

// Cameras count from 0, so camera 1 is B.
char cameraLetter(int camera) { return static_cast<char>('A' + camera); }

std::string phrase(const Event &event)
{
    // Bus happenings return here and so never get an outcome appended.
    if (event.op == "bus")
        return busPhrase(event.text);
    std::string words;
    if (event.op == "standard") {
        words = "device descriptors read";
    } else if (event.control == "unknown" || event.control == "unsupported") {
        // Tested before the set branch, so that an unrecognised control is not passed to
        // setPhrase, whatever the operation.
        words = "unknown request";
    } else if (event.op == "set") {
        words = setPhrase(event);
    } else {
        // All image controls share one phrase, which lets the narrator fold a whole property load
        // into a single counted line. Operations that reach this branch are all worded as reads.
        const bool image = std::any_of(std::begin(kImageControls), std::end(kImageControls),
                                       [&](Control c) { return is(event, c); });
        words = image ? "image settings read" : spaced(event.control) + " read";
    }
    // The outcome is part of the phrase, so a rejected request is not counted together with
    // accepted ones.
    return words + outcomeWords(event.outcome);
}

// Holds back the latest phrase and counts its repeats, returning lines only once something
// different arrives. Three "zoom stop" requests to camera 0 return nothing at first; the next
// different event returns "camera A: zoom stop (3 requests)". The caller must use flush to get the
// last run when no further event follows.
std::vector<std::string> Narrator::feed(const Event &event)
{
    const std::string words = phrase(event);
    if (event.camera == camera_ && words == held_) {
        ++count_;
        return {};
    }
    // The held run is closed first, so its line comes before that of the event that ended it.
    std::vector<std::string> done = flush();
    // A happening on the bus is one of a kind: told at once.
    if (event.op == "bus") {
        done.push_back(std::string("camera ") + cameraLetter(event.camera) + ": " + words);
        return done;
    }
    camera_ = event.camera;
    held_ = words;
    count_ = 1;
    return done;
}

// Ends the current run and returns its line, or nothing when no run is held, so repeated calls are
// harmless. The launcher calls it after a quiet spell and once more at the end.
std::vector<std::string> Narrator::flush()
{
    if (count_ == 0)
        return {};
    std::string line = std::string("camera ") + cameraLetter(camera_) + ": " + held_;
    if (count_ > 1)
        line += " (" + std::to_string(count_) + " requests)";
    // With the run cleared, an equal request arriving later starts a new line with its count back
    // at 1.
    count_ = 0;
    held_.clear();
    camera_ = -1;
    return {line};
}

} // namespace ptzsim
