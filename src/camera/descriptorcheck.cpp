// SPDX-License-Identifier: MIT
#include "descriptorcheck.h"

#include <libusb.h>

#include <cstdio>
#include <set>

namespace descriptorcheck {
namespace {

constexpr std::uint8_t kCsInterface = 0x24;
constexpr std::uint8_t kVideoClass = 0x0E;
constexpr std::uint8_t kVideoControl = 0x01;

// VideoControl descriptor subtypes that libuvc parses.
constexpr std::uint8_t kVcHeader = 0x01;
constexpr std::uint8_t kVcInputTerminal = 0x02;
constexpr std::uint8_t kVcSelectorUnit = 0x04;
constexpr std::uint8_t kVcProcessingUnit = 0x05;
constexpr std::uint8_t kVcExtensionUnit = 0x06;
constexpr std::uint16_t kCameraTerminalType = 0x0201;

// VideoStreaming descriptor subtypes that libuvc parses. It goes by the
// subtype byte alone, whatever the descriptor's type.
constexpr std::uint8_t kVsInputHeader = 0x01;
constexpr std::uint8_t kVsFormatUncompressed = 0x04;
constexpr std::uint8_t kVsFrameUncompressed = 0x05;
constexpr std::uint8_t kVsFormatMjpeg = 0x06;
constexpr std::uint8_t kVsFrameMjpeg = 0x07;
constexpr std::uint8_t kVsFormatFrameBased = 0x10;
constexpr std::uint8_t kVsFrameFrameBased = 0x11;

template <typename... Args>
std::string say(const char *format, Args... args)
{
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// One descriptor inside a block: its bytes and its bLength, which the walk
// has found to lie within the block.
struct Descriptor {
    const std::uint8_t *bytes;
    std::size_t length;
    std::uint8_t operator[](std::size_t at) const { return bytes[at]; }
    unsigned word(std::size_t at) const { return bytes[at] | bytes[at + 1] << 8; }
};

// Calls check(descriptor) for every descriptor of a block, in order, and
// returns the first fault: of the walk itself (libuvc steps by bLength and
// loops for ever on 0, or runs past the block on a length too large), or
// of a descriptor. A descriptor must hold at least minimum bytes (those
// libuvc reads of every descriptor), a class-specific one at least three.
template <typename Check>
std::string walk(const std::vector<std::uint8_t> &block, const char *what, std::size_t minimum,
                 Check check)
{
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t left = block.size() - at;
        const std::size_t length = block[at];
        const bool classSpecific = left > 1 && block[at + 1] == kCsInterface;
        if (length < minimum || (classSpecific && length < 3))
            return say("a %s descriptor has bLength %zu", what, length);
        if (length > left)
            return say("a %s descriptor of %zu bytes runs past the end of its block (%zu bytes left)",
                       what, length, left);
        std::string fault = check(Descriptor{block.data() + at, length});
        if (!fault.empty())
            return fault;
        at += length;
    }
    return {};
}

// A descriptor must hold its fixed fields...
std::string shortFault(const Descriptor &d, const char *what, std::size_t fixed)
{
    if (d.length < fixed)
        return say("%s of %zu bytes is shorter than its %zu fixed bytes", what, d.length, fixed);
    return {};
}

// ...and the array its count field declares: after `fixed` bytes (up to
// and with the count at `countAt`), count entries of `entry` bytes and
// `after` bytes more.
std::string arrayFault(const Descriptor &d, const char *what, std::size_t fixed, std::size_t countAt,
                       const char *entries, std::size_t entry = 1, std::size_t after = 0)
{
    std::string fault = shortFault(d, what, fixed);
    const std::size_t count = fault.empty() ? d[countAt] : 0;
    if (fault.empty() && fixed + count * entry + after > d.length)
        fault = say("%s declares %zu %s, more than its %zu bytes hold", what, count, entries, d.length);
    return fault;
}

std::string videoControlUnitFault(const Descriptor &d, std::size_t interfaces)
{
    if (d[1] != kCsInterface)
        return {};
    switch (d[2]) {
    case kVcHeader: {
        // libuvc takes every byte after the fixed twelve as an interface
        // index, whatever bInCollection says.
        std::string fault = shortFault(d, "the VideoControl header", 12);
        for (std::size_t at = 12; fault.empty() && at < d.length; ++at)
            if (d[at] >= interfaces)
                fault = say("the VideoControl header names interface %u, but the configuration has %zu",
                            unsigned{d[at]}, interfaces);
        return fault;
    }
    case kVcInputTerminal: {
        std::string fault = shortFault(d, "an input terminal", 8);
        if (fault.empty() && d.word(4) == kCameraTerminalType)
            fault = arrayFault(d, "the camera terminal", 15, 14, "control bytes");
        return fault;
    }
    case kVcSelectorUnit:
        return arrayFault(d, "a selector unit", 5, 4, "inputs");
    case kVcProcessingUnit:
        return arrayFault(d, "the processing unit", 8, 7, "control bytes");
    case kVcExtensionUnit: {
        // bNrInPins source ids, then bControlSize and its control bytes.
        std::string fault = arrayFault(d, "an extension unit", 22, 21, "inputs", 1, 1);
        if (fault.empty())
            fault = arrayFault(d, "an extension unit", 23 + d[21], 22 + d[21], "control bytes");
        return fault;
    }
    default:
        // libuvc refuses unknown subtypes by itself; output terminals it
        // does not read.
        return {};
    }
}

// A frame's intervals: three (minimum, maximum, step) when it declares
// none, else the count it declares, four bytes each, after 26 fixed bytes.
std::string frameFault(const Descriptor &d, bool formatSeen, std::size_t countAt)
{
    if (!formatSeen)
        return "a VideoStreaming frame descriptor comes before any format";
    std::string fault = shortFault(d, "a VideoStreaming frame descriptor", 26);
    if (!fault.empty())
        return fault;
    if (d[countAt] == 0)
        return shortFault(d, "a VideoStreaming frame descriptor with a continuous range", 38);
    return arrayFault(d, "a VideoStreaming frame descriptor", 26, countAt, "frame intervals", 4);
}

std::string videoStreamingFault(const InterfaceView &interface)
{
    bool formatSeen = false;
    // libuvc reads three bytes of every descriptor here.
    return walk(interface.extra, "VideoStreaming", 3, [&](const Descriptor &d) -> std::string {
        switch (d[2]) {
        case kVsInputHeader:
            return shortFault(d, "a VideoStreaming input header", 9);
        case kVsFormatUncompressed:
            formatSeen = true;
            return shortFault(d, "an uncompressed format descriptor", 27);
        case kVsFormatMjpeg:
            formatSeen = true;
            return shortFault(d, "an MJPEG format descriptor", 11);
        case kVsFormatFrameBased:
            formatSeen = true;
            return shortFault(d, "a frame-based format descriptor", 28);
        case kVsFrameUncompressed:
        case kVsFrameMjpeg:
            return frameFault(d, formatSeen, 25);
        case kVsFrameFrameBased:
            return frameFault(d, formatSeen, 21);
        default:
            return {};
        }
    });
}

ConfigurationView viewOf(const libusb_config_descriptor &config)
{
    ConfigurationView view;
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface &interface = config.interface[i];
        InterfaceView v;
        v.hasSetting = interface.num_altsetting > 0 && interface.altsetting;
        if (v.hasSetting) {
            const libusb_interface_descriptor &setting = interface.altsetting[0];
            v.interfaceClass = setting.bInterfaceClass;
            v.interfaceSubClass = setting.bInterfaceSubClass;
            v.numEndpoints = setting.bNumEndpoints;
            v.endpointsPresent = setting.endpoint != nullptr;
            if (setting.extra && setting.extra_length > 0)
                v.extra.assign(setting.extra, setting.extra + setting.extra_length);
        }
        view.interfaces.push_back(std::move(v));
    }
    return view;
}

} // namespace

std::string configurationFault(const ConfigurationView &config)
{
    const std::vector<InterfaceView> &interfaces = config.interfaces;
    const InterfaceView *control = nullptr;
    // libuvc looks at every interface up to its VideoControl interface, the
    // first one of class video, subclass control.
    for (std::size_t i = 0; i < interfaces.size() && !control; ++i) {
        if (!interfaces[i].hasSetting)
            return say("interface %zu of the configuration has no settings", i);
        if (interfaces[i].interfaceClass == kVideoClass && interfaces[i].interfaceSubClass == kVideoControl)
            control = &interfaces[i];
    }
    if (!control)
        return "the camera has no VideoControl interface";
    if (control->numEndpoints > 0 && !control->endpointsPresent)
        return say("the VideoControl interface declares %u endpoint%s, but the endpoint descriptors "
                   "are missing", unsigned{control->numEndpoints}, control->numEndpoints == 1 ? "" : "s");

    std::set<std::size_t> streaming;   // the interfaces the headers name
    std::string fault = walk(control->extra, "VideoControl", 2, [&](const Descriptor &d) {
        std::string unitFault = videoControlUnitFault(d, interfaces.size());
        if (unitFault.empty() && d[1] == kCsInterface && d[2] == kVcHeader)
            for (std::size_t at = 12; at < d.length; ++at)
                streaming.insert(d[at]);
        return unitFault;
    });
    for (auto it = streaming.begin(); fault.empty() && it != streaming.end(); ++it) {
        if (!interfaces[*it].hasSetting)
            return say("interface %zu of the configuration has no settings", *it);
        fault = videoStreamingFault(interfaces[*it]);
    }
    return fault;
}

std::optional<ConfigurationView> readConfiguration(int bus, int address, std::uint16_t productId)
{
    libusb_context *context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS)
        return std::nullopt;
    std::optional<ConfigurationView> view;
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor device{};
        if (libusb_get_bus_number(list[i]) != bus || libusb_get_device_address(list[i]) != address
            || libusb_get_device_descriptor(list[i], &device) != LIBUSB_SUCCESS || device.idProduct != productId)
            continue;
        // The configuration uvc_open parses: the first, from the
        // descriptors libusb cached at enumeration, without any transfer.
        libusb_config_descriptor *config = nullptr;
        if (libusb_get_config_descriptor(list[i], 0, &config) == LIBUSB_SUCCESS) {
            view = viewOf(*config);
            libusb_free_config_descriptor(config);
        }
        break;
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(context);
    return view;
}

std::string openRefusal(int bus, int address, std::uint16_t productId)
{
    const std::optional<ConfigurationView> config = readConfiguration(bus, address, productId);
    if (!config)
        return {};
    const std::string fault = configurationFault(*config);
    return fault.empty() ? fault : "malformed USB descriptors: " + fault;
}

} // namespace descriptorcheck
