// SPDX-License-Identifier: MIT
#include "descriptors.h"

#include "emucam.h"
#include "videostreaming.h"

#include <iterator>

namespace emucam {
namespace {

constexpr std::uint8_t kDeviceType = 0x01;
constexpr std::uint8_t kConfigurationType = 0x02;
constexpr std::uint8_t kStringType = 0x03;
constexpr std::uint8_t kInterfaceType = 0x04;
constexpr std::uint8_t kEndpointType = 0x05;
constexpr std::uint8_t kInterfaceAssociationType = 0x0B;
constexpr std::uint8_t kCsInterface = 0x24;
constexpr std::uint8_t kCsEndpoint = 0x25;

constexpr std::uint8_t kVideoClass = 0x0E;
constexpr std::uint8_t kVideoControl = 0x01;
constexpr std::uint8_t kVideoStreaming = 0x02;
constexpr std::uint8_t kVideoInterfaceCollection = 0x03;

constexpr std::uint8_t kVcHeader = 0x01;
constexpr std::uint8_t kVcInputTerminal = 0x02;
constexpr std::uint8_t kVcOutputTerminal = 0x03;
constexpr std::uint8_t kVcProcessingUnit = 0x05;
constexpr std::uint8_t kVsInputHeader = 0x01;
constexpr std::uint8_t kVsFormatUncompressed = 0x04;
constexpr std::uint8_t kVsFrameUncompressed = 0x05;
constexpr std::uint8_t kVsFormatMjpeg = 0x06;
constexpr std::uint8_t kVsFrameMjpeg = 0x07;
// The format is named by a 16-byte GUID: the four characters of the code, then the fixed tail
// shared by such GUIDs, with its leading groups in little-endian order.
constexpr std::uint8_t kYuy2Guid[16] = {'Y', 'U', 'Y', '2', 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
constexpr std::uint8_t kEpInterrupt = 0x03;

constexpr std::uint16_t kUvc11 = 0x0110;
constexpr std::uint16_t kCameraTerminalType = 0x0201;
constexpr std::uint16_t kStreamingTerminalType = 0x0101;
// Bit 7 of an endpoint address marks the IN direction, so these are IN endpoints 3 and 1.
constexpr std::uint8_t kStatusEndpoint = 0x83;
constexpr std::uint8_t kVideoEndpoint = 0x81;

// Appends the low 16 bits, low byte first; higher bits are dropped, so the total lengths passed in
// must stay below 65536.
void put16(Bytes &b, std::uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

// Low half first: 48000000 is 0x02DC6C00 and goes out as 00 6C DC 02.
void put32(Bytes &b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void append(Bytes &to, const Bytes &from) { to.insert(to.end(), from.begin(), from.end()); }

// The VideoControl interface's class-specific descriptors (header first).
Bytes videoControlBlock(const DeviceLayout &layout)
{
    // Collected before the header, because the header states the length of the whole block.
    Bytes units;
    // Camera terminal, bControlSize 3.
    units.insert(units.end(), {18, kCsInterface, kVcInputTerminal, kCameraTerminalId});
    put16(units, kCameraTerminalType);
    units.insert(units.end(), {0, 0});      // bAssocTerminal, iTerminal
    put16(units, 0);                        // wObjectiveFocalLengthMin
    put16(units, 0);                        // wObjectiveFocalLengthMax
    put16(units, 0);                        // wOcularFocalLength
    // The size must equal the number of mask bytes that follow. Bit 11, pantilt_abs, lands in the
    // second byte as 0x08.
    units.push_back(3);
    units.push_back(layout.cameraControls & 0xFF);
    units.push_back((layout.cameraControls >> 8) & 0xFF);
    units.push_back((layout.cameraControls >> 16) & 0xFF);
    // The output terminal names the entity that feeds it: the camera terminal directly, or the
    // processing unit when there is one in between.
    std::uint8_t outputSource = kCameraTerminalId;
    if (layout.processingUnit) {
        // UVC 1.1 layout: bControlSize 2, iProcessing, bmVideoStandards.
        units.insert(units.end(), {12, kCsInterface, kVcProcessingUnit, kProcessingUnitId,
                                   kCameraTerminalId});
        put16(units, 0);                    // wMaxMultiplier
        units.push_back(2);
        put16(units, layout.processingControls);
        units.insert(units.end(), {0, 0});  // iProcessing, bmVideoStandards
        outputSource = kProcessingUnitId;
    }
    units.insert(units.end(), {9, kCsInterface, kVcOutputTerminal, kOutputTerminalId});
    put16(units, kStreamingTerminalType);
    units.insert(units.end(), {0, outputSource, 0});

    Bytes header = {13, kCsInterface, kVcHeader};
    put16(header, kUvc11);
    // Covers the 13 header bytes and everything after them: 13 + 18 + 12 + 9 = 52 with a
    // processing unit, 40 without.
    put16(header, static_cast<std::uint32_t>(13 + units.size()));
    put32(header, 48000000);                // dwClockFrequency
    header.insert(header.end(), {1, 1});    // one streaming interface: number 1
    append(header, units);
    return header;
}

// The streaming interface's class-specific descriptors: the input header,
// then each format of streamFormats() with its frames.
Bytes videoStreamingBlock()
{
    const std::vector<StreamFormatSpec> &formats = streamFormats();
    Bytes body;
    for (std::size_t f = 0; f < formats.size(); ++f) {
        const StreamFormatSpec &format = formats[f];
        // Format and frame indexes count from 1, and the default frame index 1 below means the
        // first frame in the list.
        const auto index = static_cast<std::uint8_t>(f + 1);
        const auto frames = static_cast<std::uint8_t>(format.frames.size());
        if (format.format == VideoFormat::Mjpeg) {
            // bmFlags 1: fixed-size samples.
            body.insert(body.end(), {11, kCsInterface, kVsFormatMjpeg, index, frames, 1, 1, 0, 0, 0, 0});
        } else {
            body.insert(body.end(), {27, kCsInterface, kVsFormatUncompressed, index, frames});
            body.insert(body.end(), std::begin(kYuy2Guid), std::end(kYuy2Guid));
            body.insert(body.end(), {16, 1, 0, 0, 0, 0});   // bits per pixel, default frame
        }
        for (std::size_t i = 0; i < format.frames.size(); ++i) {
            const StreamFrameSpec &frame = format.frames[i];
            // Two bytes per pixel, so 640x480 gives 614400. MJPEG frames use the same figure as
            // their buffer size.
            const std::uint32_t bytes = static_cast<std::uint32_t>(frame.width) * frame.height * 2;
            // Intervals are in units of 100 ns, so 333333 gives 30 frames per second. The list
            // must not be empty or start with 0, and its first entry must be the shortest for this
            // to be the highest rate.
            const std::uint32_t fastest = 10000000 / frame.intervals.front();
            // 26 fixed bytes plus 4 for each interval: three intervals give 38. The length is a
            // single byte, which limits a frame to 57 intervals.
            body.insert(body.end(), {static_cast<std::uint8_t>(26 + 4 * frame.intervals.size()), kCsInterface,
                                     format.format == VideoFormat::Mjpeg ? kVsFrameMjpeg : kVsFrameUncompressed,
                                     static_cast<std::uint8_t>(i + 1), 0});
            put16(body, frame.width);
            put16(body, frame.height);
            // The minimum is one frame per second and the maximum the fastest rate. The product is
            // 32 bits wide: 3840x2160 at 30 frames gives 3981312000, which still fits.
            put32(body, bytes * 8);             // dwMinBitRate
            put32(body, bytes * 8 * fastest);   // dwMaxBitRate
            put32(body, bytes);                 // dwMaxVideoFrameBufferSize
            // The first interval is also the default one.
            put32(body, frame.intervals.front());
            body.push_back(static_cast<std::uint8_t>(frame.intervals.size()));
            for (std::uint32_t interval : frame.intervals)
                put32(body, interval);
        }
    }
    const auto count = static_cast<std::uint8_t>(formats.size());
    // The header grows by one control byte per format, so two formats make 15 bytes.
    const std::size_t headerBytes = 13 + formats.size();
    Bytes header = {static_cast<std::uint8_t>(headerBytes), kCsInterface, kVsInputHeader, count};
    put16(header, static_cast<std::uint32_t>(headerBytes + body.size()));
    // bEndpointAddress, bmInfo, bTerminalLink, bStillCaptureMethod,
    // bTriggerSupport, bTriggerUsage, bControlSize, then bmaControls per format
    header.insert(header.end(), {kVideoEndpoint, 0, kOutputTerminalId, 0, 0, 0, 1});
    // One byte each, to match the bControlSize of 1 above; zero announces no controls for the
    // format.
    header.insert(header.end(), formats.size(), 0);
    append(header, body);
    return header;
}

} // namespace

Bytes deviceDescriptor(const DeviceLayout &layout)
{
    // Class EF/02/01: the device uses interface association descriptors.
    Bytes d = {18, kDeviceType};
    // Release numbers are binary-coded decimal: 0x0200 is USB 2.0, and 0x0100 below is device
    // release 1.00.
    put16(d, 0x0200);
    d.insert(d.end(), {0xEF, 0x02, 0x01, 64});
    put16(d, layout.vendorId);
    put16(d, layout.productId);
    put16(d, 0x0100);
    // Index 0 tells the host that there is no such string, so it doesn't ask for one.
    d.push_back(layout.hasManufacturer ? kManufacturerIndex : 0);
    d.push_back(layout.hasProduct ? kProductIndex : 0);
    d.push_back(layout.hasSerial ? kSerialIndex : 0);
    d.push_back(1);
    return d;
}

// The order matters to a host parsing it: each class-specific block follows the interface it
// belongs to, and each endpoint comes after that block.
Bytes configurationDescriptor(const DeviceLayout &layout)
{
    // The association groups two interfaces starting at number 0, so that control and streaming
    // are seen as one video function.
    Bytes body = {8, kInterfaceAssociationType, 0, 2, kVideoClass, kVideoInterfaceCollection, 0, 0};
    body.insert(body.end(), {9, kInterfaceType, 0, 0, 1, kVideoClass, kVideoControl, 0, 0});
    append(body, videoControlBlock(layout));
    // An interrupt endpoint with packets of 16 bytes; the class-specific descriptor after it
    // repeats 16 as the largest transfer.
    body.insert(body.end(), {7, kEndpointType, kStatusEndpoint, 0x03, 16, 0, 8});
    body.insert(body.end(), {5, kCsEndpoint, kEpInterrupt, 16, 0});
    body.insert(body.end(), {9, kInterfaceType, 1, 0, 1, kVideoClass, kVideoStreaming, 0, 0});
    append(body, videoStreamingBlock());
    // A bulk endpoint with packets of 512 bytes (00 02, low byte first). It sits in alternate
    // setting 0, the one setting this interface has.
    body.insert(body.end(), {7, kEndpointType, kVideoEndpoint, 0x02, 0x00, 0x02, 0});

    Bytes config = {9, kConfigurationType};
    // The total includes the 9 bytes of this descriptor itself, which is why the body is built
    // first.
    put16(config, static_cast<std::uint32_t>(9 + body.size()));
    // Two interfaces, configuration value 1, no string, bus powered, and 250 units of 2 mA, which
    // is 500 mA.
    config.insert(config.end(), {2, 1, 0, 0x80, 250});
    append(config, body);
    return config;
}

// Descriptor 0 lists language codes instead of text; 0x0409 is sent low byte first.
Bytes languageDescriptor()
{
    return {4, kStringType, 0x09, 0x04};   // US English only
}

Bytes stringDescriptor(const std::string &text)
{
    // The emulated strings are ASCII; UTF-16LE is then one zero high byte
    // each. A descriptor holds at most 126 characters.
    const std::string shown = text.substr(0, 126);
    // The length must fit one byte: 126 characters give 254, while 127 would give 256 and wrap to
    // 0. The text "abc" becomes 08 03 61 00 62 00 63 00.
    Bytes d = {static_cast<std::uint8_t>(2 + 2 * shown.size()), kStringType};
    for (unsigned char c : shown) {
        d.push_back(c);
        d.push_back(0);
    }
    return d;
}

} // namespace emucam
