// SPDX-License-Identifier: MIT
#include "videostreaming.h"

#include "wireformat.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emucam {
namespace {

// Emulates the video streaming side of a UVC camera: it answers probe and commit requests, draws
// tagged colour-bar frames and cuts them into bulk payloads. The table in streamFormats() is what
// both halves share, since a StreamSettings holds only 1-based indices into it plus an interval. A
// set request goes through parse() into the probe or commit state, and an accepted commit also
// waits in pendingCommit_ until takeCommit() collects it. Frames come from FrameSource::frame(),
// go through bulkPayloads(), and can be recognised again with readFrameTag().
constexpr std::uint8_t kProbeControl = 0x01;
constexpr std::uint8_t kCommitControl = 0x02;
// UVC 1.1 blocks; a UVC 1.0 host sends the first 26 bytes.
constexpr std::uint16_t kBlockBytes = 34;
// The short form ends just before the clock frequency at offset 26, so cutting the long block to
// this length loses only the later fields.
constexpr std::uint16_t kShortBlockBytes = 26;
constexpr std::uint32_t kClockFrequency = 48000000;

// Intervals count units of 100 ns, so 333333 is about 33.3 ms.
constexpr std::uint32_t k30fps = 333333;
constexpr std::uint32_t k15fps = 666666;

constexpr char kTagMagic[8] = {'P', 'T', 'Z', 'F', 'T', 'A', 'G', '1'};

// The header bits of a payload.
constexpr std::uint8_t kFid = 0x01;
constexpr std::uint8_t kEof = 0x02;
constexpr std::uint8_t kPts = 0x04;
constexpr std::uint8_t kScr = 0x08;
constexpr std::uint8_t kEoh = 0x80;

void put16(std::uint8_t *p, std::uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}

void put32(std::uint8_t *p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void put64(std::uint8_t *p, std::uint64_t v)
{
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t get32(const std::uint8_t *p)
{
    // The top byte is widened to unsigned before the shift; as a promoted int, a value of 0x80 or
    // more would run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t get64(const std::uint8_t *p)
{
    return get32(p) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}

// Fills 24 bytes: magic, frame number, then capture time, both numbers little-endian. The caller
// must have checked that they fit.
void writeTag(std::uint8_t *at, const FrameTag &tag)
{
    std::memcpy(at, kTagMagic, sizeof kTagMagic);
    put64(at + 8, tag.number);
    put64(at + 16, static_cast<std::uint64_t>(tag.captureNs));
}

// Eight vertical colour bars, as (Y, U, V).
struct Yuv {
    std::uint8_t y, u, v;
};
constexpr Yuv kBars[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                          {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

Bytes yuyvBars(int width, int height)
{
    Bytes image(static_cast<std::size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = image.data() + static_cast<std::size_t>(y) * width * 2;
        for (int x = 0; x < width; x += 2) {
            // Scales the column to a bar index from 0 to 7. At width 640 a bar is 80 pixels wide:
            // x = 78 gives 624 / 640 = 0, x = 80 gives 1. Each pass writes two pixels that share
            // one U and V, so the width must be even.
            const Yuv &bar = kBars[x * 8 / width];
            row[2 * x] = bar.y;
            row[2 * x + 1] = bar.u;
            row[2 * x + 2] = bar.y;
            row[2 * x + 3] = bar.v;
        }
    }
    return image;
}

// The bars as a baseline JPEG (4:2:2, as cameras send) with room for the
// tag in a comment segment right after SOI.
Bytes jpegBars(int width, int height)
{
    Bytes rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Yuv &bar = kBars[x * 8 / width];
            const double c = bar.y - 16, d = bar.u - 128, e = bar.v - 128;
            // The conversion can leave the byte range, so it is clamped before the cast. The bar
            // (81, 90, 240) has c = 65, d = -38, e = 112, which gives red 254.4, green about -0.5
            // and blue about -1, stored as 254, 0, 0.
            const auto clamp = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); };
            std::uint8_t *p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = clamp(1.164 * c + 1.596 * e);
            p[1] = clamp(1.164 * c - 0.392 * d - 0.813 * e);
            p[2] = clamp(1.164 * c + 2.017 * d);
        }
    tjhandle compressor = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, TurboJPEG allocates the output itself, which is why each path
    // below releases it with tjFree. Pitch 0 means tightly packed rows.
    const int status = tjCompress2(compressor, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size,
                                   TJSAMP_422, 80, 0);
    if (status != 0 || size < 4) {
        std::fprintf(stderr, "emucam: cannot encode a test image: %s\n", tjGetErrorStr2(compressor));
        tjFree(jpeg);
        tjDestroy(compressor);
        return {};
    }
    Bytes image;
    image.reserve(size + 4 + kFrameTagBytes);
    image.insert(image.end(), jpeg, jpeg + 2);   // SOI
    // A JPEG segment length counts its own two bytes but not the FF FE marker, and is stored high
    // byte first, unlike the little-endian fields elsewhere here.
    const std::uint16_t segment = 2 + kFrameTagBytes;
    image.insert(image.end(), {0xFF, 0xFE, static_cast<std::uint8_t>(segment >> 8),
                               static_cast<std::uint8_t>(segment & 0xFF)});
    // Reserves zeroed space that FrameSource::frame() overwrites for each frame, so a new tag
    // needs no new encoding.
    image.resize(image.size() + kFrameTagBytes);
    image.insert(image.end(), jpeg + 2, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return image;
}

// Where the tag sits in a frame of this format.
std::size_t tagOffset(VideoFormat format)
{
    // In a JPEG the tag follows SOI (2 bytes), the comment marker (2) and the segment length (2).
    // In YUYV it replaces the first pixels.
    return format == VideoFormat::Mjpeg ? 6 : 0;
}

} // namespace

const std::vector<StreamFormatSpec> &streamFormats()
{
    // Order matters: the host selects by position, counted from 1, so format 2, frame 2 is YUYV
    // 320x240. The first interval of a frame is the one reported as its default.
    static const std::vector<StreamFormatSpec> formats = {
        {VideoFormat::Mjpeg, {{1280, 720, {k30fps, k15fps}}, {640, 480, {k30fps, k15fps}}}},
        {VideoFormat::Yuyv, {{640, 480, {k30fps, k15fps}}, {320, 240, {k30fps}}}},
    };
    return formats;
}

VideoFormat StreamSettings::format() const
{
    // An index of 0 wraps to a huge value, so at() throws for it just as for one past the end.
    return streamFormats().at(formatIndex - 1u).format;
}

const StreamFrameSpec &StreamSettings::frame() const
{
    return streamFormats().at(formatIndex - 1u).frames.at(frameIndex - 1u);
}

std::uint32_t StreamSettings::maxVideoFrameSize() const
{
    // Two bytes per pixel, used for both formats: 1280x720 gives 1843200.
    return static_cast<std::uint32_t>(frame().width) * frame().height * 2;
}

std::string describe(const StreamSettings &settings)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %dx%d %u fps", settings.format() == VideoFormat::Mjpeg ? "MJPEG" : "YUYV",
                  settings.frame().width, settings.frame().height,
                  settings.interval ? 10000000u / settings.interval : 0u);
    return text;
}

std::optional<FrameTag> readFrameTag(const std::uint8_t *data, std::size_t bytes)
{
    // Both positions are tried because the format is not passed in. A JPEG begins with FF D8, so
    // it cannot match the magic at offset 0.
    for (std::size_t offset : {tagOffset(VideoFormat::Yuyv), tagOffset(VideoFormat::Mjpeg)}) {
        if (!data || bytes < offset + kFrameTagBytes || std::memcmp(data + offset, kTagMagic, sizeof kTagMagic) != 0)
            continue;
        return FrameTag{get64(data + offset + 8), static_cast<std::int64_t>(get64(data + offset + 16))};
    }
    return std::nullopt;
}

StreamingControls::StreamingControls()
{
    probe_.interval = streamFormats().front().frames.front().intervals.front();
    commit_ = probe_;
}

Bytes StreamingControls::block(const StreamSettings &settings, std::uint16_t length) const
{
    Bytes b(kBlockBytes, 0);
    put16(&b[0], 1);                       // bmHint: the frame interval is fixed
    b[2] = settings.formatIndex;
    b[3] = settings.frameIndex;
    put32(&b[4], settings.interval);
    put32(&b[18], settings.maxVideoFrameSize());
    put32(&b[22], kMaxPayloadBytes);
    put32(&b[26], kClockFrequency);
    b[30] = 0x03;                          // bmFramingInfo: FID and EOF are used
    b[31] = b[32] = b[33] = 1;             // payload format versions
    // Cuts the block to the length the host asked for; handle() lets only 26 or 34 through.
    b.resize(length);
    return b;
}

// The host's choice, negotiated as a camera does: an unknown format or
// frame is refused, an interval the frame lacks becomes its nearest one.
std::optional<StreamSettings> StreamingControls::parse(const Bytes &out) const
{
    // Only the format, frame and interval are read from the block; the host's other fields are
    // ignored.
    if (out.size() != kBlockBytes && out.size() != kShortBlockBytes)
        return std::nullopt;
    StreamSettings s;
    s.formatIndex = out[2];
    s.frameIndex = out[3];
    const auto &formats = streamFormats();
    if (s.formatIndex < 1 || s.formatIndex > formats.size() || s.frameIndex < 1
        || s.frameIndex > formats[s.formatIndex - 1u].frames.size())
        return std::nullopt;
    const std::uint32_t wanted = get32(&out[4]);
    const std::vector<std::uint32_t> &intervals = s.frame().intervals;
    // Picks the smallest distance, subtracting the smaller value from the larger so the unsigned
    // result cannot wrap. For 400000 the distances are 66667 to 333333 and 266666 to 666666, so
    // 333333 wins. A tie goes to the earlier entry.
    s.interval = *std::min_element(intervals.begin(), intervals.end(), [wanted](std::uint32_t a, std::uint32_t b) {
        return (a > wanted ? a - wanted : wanted - a) < (b > wanted ? b - wanted : wanted - b);
    });
    return s;
}

// Answers one class request and records it in event. Probe and commit share this code and differ
// in which stored settings they touch; a stalled request leaves both unchanged.
Answer StreamingControls::handle(const Setup &setup, const Bytes &out, Event &event)
{
    const std::uint8_t selector = setup.wValue >> 8;
    const bool commit = selector == kCommitControl;
    event.control = commit ? "commit" : "probe";
    Answer a;
    if (selector != kProbeControl && selector != kCommitControl) {
        event.control = "streaming";
        event.text = "unknown streaming control " + std::to_string(selector);
        a.outcome = Outcome::Stall;
        return a;
    }
    StreamSettings &current = commit ? commit_ : probe_;
    switch (setup.bRequest) {
    case kSetCur: {
        event.op = "set";
        const std::optional<StreamSettings> chosen = parse(out);
        event.bytes = out;
        // The data received must also match the length announced in the setup packet, otherwise
        // the current settings stay as they were.
        if (!chosen || setup.wLength != out.size()) {
            event.text = event.control + " refused";
            a.outcome = Outcome::Stall;
            return a;
        }
        current = *chosen;
        event.text = event.control + " " + describe(current);
        if (commit)
            pendingCommit_ = current;
        a.actualLength = static_cast<int>(out.size());
        return a;
    }
    case kGetCur:
    case kGetMin:
    case kGetMax:
    case kGetDef: {
        event.op = setup.bRequest == kGetCur ? "get_cur" : setup.bRequest == kGetMin ? "get_min"
                   : setup.bRequest == kGetMax ? "get_max" : "get_def";
        if (setup.wLength != kBlockBytes && setup.wLength != kShortBlockBytes) {
            a.outcome = Outcome::Stall;
            return a;
        }
        StreamSettings shown = current;
        // Minimum, maximum and default all report the same default settings, whatever has been
        // negotiated; only get_cur shows the stored state.
        if (setup.bRequest != kGetCur) {
            shown = StreamSettings{};
            shown.interval = shown.frame().intervals.front();
        }
        a.data = block(shown, setup.wLength);
        break;
    }
    case kGetLen:
        event.op = "get_len";
        a.data = {kBlockBytes, 0};
        break;
    case kGetInfo:
        event.op = "get_info";
        // Bits 0 and 1 say that the control supports both get and set requests.
        a.data = {0x03};
        break;
    default:
        event.op = "request " + std::to_string(setup.bRequest);
        a.outcome = Outcome::Stall;
        return a;
    }
    // Mostly concerns get_len and get_info, whose answers have a fixed size: a get_len with
    // wLength 1 stalls rather than returning half a number.
    if (a.data.size() > setup.wLength) {
        a.outcome = Outcome::Stall;
        a.data.clear();
        return a;
    }
    a.actualLength = static_cast<int>(a.data.size());
    event.bytes = a.data;
    event.text = event.op + " " + event.control;
    return a;
}

// Hands over each commit once. If the host commits twice before this is called, only the later
// settings are seen.
std::optional<StreamSettings> StreamingControls::takeCommit()
{
    std::optional<StreamSettings> commit = pendingCommit_;
    pendingCommit_.reset();
    return commit;
}

Bytes FrameSource::frame(const StreamSettings &settings, const FrameTag &tag)
{
    const VideoFormat format = settings.format();
    const int width = settings.frame().width, height = settings.frame().height;
    // Cached by format and size, not by interval, so changing the frame rate reuses the picture.
    Bytes &image = images_[{static_cast<int>(format), {width, height}}];
    if (image.empty())
        image = format == VideoFormat::Mjpeg ? jpegBars(width, height) : yuyvBars(width, height);
    // A failed JPEG encoding leaves the cached image empty; the tag is then skipped, an empty
    // frame is returned and the next call tries to encode again.
    if (image.size() >= tagOffset(format) + kFrameTagBytes)
        writeTag(image.data() + tagOffset(format), tag);
    return image;
}

std::vector<Bytes> bulkPayloads(const Bytes &frame, bool fid, std::uint32_t pts)
{
    constexpr std::size_t room = kMaxPayloadBytes - kPayloadHeaderBytes;
    std::vector<Bytes> payloads;
    std::size_t sent = 0;
    // The body runs at least once, so an empty frame still yields one payload, a bare header with
    // EOF set.
    do {
        const std::size_t chunk = std::min(room, frame.size() - sent);
        const bool last = sent + chunk == frame.size();
        Bytes p(kPayloadHeaderBytes + chunk);
        p[0] = kPayloadHeaderBytes;
        // With fid false a middle payload gets 0x8C; with fid true the last one gets 0x8F. FID is
        // the same throughout a frame, so the caller must flip it between frames for the host to
        // tell them apart.
        p[1] = kEoh | kPts | kScr | (fid ? kFid : 0) | (last ? kEof : 0);
        put32(&p[2], pts);
        put32(&p[6], pts);   // SCR: the source clock, here the same count
        put16(&p[10], 0);    // SOF token
        std::memcpy(p.data() + kPayloadHeaderBytes, frame.data() + sent, chunk);
        payloads.push_back(std::move(p));
        sent += chunk;
    } while (sent < frame.size());
    return payloads;
}

} // namespace emucam
