// SPDX-License-Identifier: MIT
// Figures of the shared video, not a test: latency from the camera's
// capture to a consumer in another process (median and 99th percentile),
// the panel process's CPU per stream for passthrough and for MJPEG decoded
// to NV12, the decode time of one frame, the preview's cost, and the cost of
// a shared camera that nobody takes. The panel side runs in this process (emulated camera,
// real libuvc, VideoPublisher) against a PipeWire of its own; the consumer
// is this program again with --consume, a plain pw_stream.
//
// Usage: bench_video [seconds per figure, default 5]
// Most of the panel process's CPU is the emulated camera (umockdev's
// round trip per ioctl), not a prediction for a real camera.

#include "emucam.h"
#include "nv12decoder.h"
#include "previewfeed.h"
#include "privatepipewire.h"
#include "usbdevice.h"
#include "videopublisher.h"
#include "videostreaming.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

// Nanoseconds of the steady clock, which on Linux counts alike in every process, so the consumer
// can subtract a stamp taken on the panel side. Wall-clock changes do not touch it.
std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User plus system time of all threads in the calling process, without its children, so the
// consumer's work never lands in the panel's figure. The total only grows; callers take the
// difference of two readings.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sorts its own copy and takes the value at index p * n, rounded down, without interpolating: 200
// values with p 0.5 give index 100, 150 values with p 0.99 give index 148. The cap keeps p = 1
// inside the vector, and no values give 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// ---- the consumer -----------------------------------------------------------

struct Consumer {
    pw_main_loop *loop = nullptr;
    pw_stream *stream = nullptr;
    // True when number and capture time are read from the picture's own bytes; false for NV12,
    // whose bytes are decoder output, so the buffer's header metadata is used instead.
    bool tagged = true;
    // Deadline on monotonicNs()'s clock. It is looked at only when a frame arrives.
    std::int64_t endNs = 0;
    std::vector<double> latencyMs;
    // Grows together with latencyMs, one entry a frame, in order of arrival.
    std::vector<std::int64_t> numbers;
};

// Runs on the main loop's thread, since the stream is connected without the real-time flag; that
// is why it may grow vectors and quit the loop without locks.
void onProcess(void *data)
{
    auto *c = static_cast<Consumer *>(data);
    pw_buffer *b = pw_stream_dequeue_buffer(c->stream);
    if (!b)
        return;
    // Read before the frame is examined, so that the parsing does not count as latency.
    const std::int64_t now = monotonicNs();
    spa_data &d = b->buffer->datas[0];
    const auto *bytes = static_cast<const std::uint8_t *>(d.data) + d.chunk->offset;
    if (c->tagged) {
        // A frame without a readable tag adds neither latency nor number, so it shows up as a gap
        // between its neighbours.
        if (auto tag = emucam::readFrameTag(bytes, d.chunk->size)) {
            c->latencyMs.push_back((now - tag->captureNs) / 1e6);
            c->numbers.push_back(static_cast<std::int64_t>(tag->number));
        }
    } else if (auto *h = static_cast<spa_meta_header *>(
                   spa_buffer_find_meta_data(b->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {

        // The panel stamps each frame with the time libuvc handed it over.
        c->latencyMs.push_back((now - h->pts) / 1e6);
        c->numbers.push_back(h->seq);
    }
    // Every dequeued buffer has to go back, also one that gave no figure, or the stream runs out
    // of buffers.
    pw_stream_queue_buffer(c->stream, b);
    if (now > c->endNs)
        pw_main_loop_quit(c->loop);
}

// Asks for the header metadata, which carries the panel's sequence number
// and time stamp.
void onParamChanged(void *data, uint32_t id, const spa_pod *param)
{
    // A null param means the format was cleared; only a format that is set gets an answer.
    if (id != SPA_PARAM_Format || !param)
        return;
    auto *c = static_cast<Consumer *>(data);
    std::uint8_t space[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_pod *meta = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
    pw_stream_update_params(c->stream, &meta, 1);
}

// Takes the node's video in one format for a while and prints one line:
// frames, gaps, latency median and p99 in ms, its own CPU seconds.
int consume(const char *node, const char *format, int width, int height, int seconds)
{
    // The order of work matters: the stream is connected, then deadline and timer are set, and
    // only then does the loop run and deliver callbacks.
    pw_init(nullptr, nullptr);
    Consumer c;
    c.loop = pw_main_loop_new(nullptr);
    c.tagged = std::strcmp(format, "NV12") != 0;
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.process = onProcess;
    events.param_changed = onParamChanged;
    c.stream = pw_stream_new_simple(pw_main_loop_get_loop(c.loop), "bench-consumer",
                                    pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                      PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_TARGET_OBJECT, node, nullptr),
                                    &events, &c);
    std::uint8_t space[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
    spa_pod_frame f{};
    // Each property gets one fixed value instead of a choice, so the stream links in exactly this
    // format and size or not at all. The frame rate is left out and so stays open.
    spa_pod_builder_push_object(&b, &f, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
    const bool mjpeg = std::strcmp(format, "MJPEG") == 0;
    spa_pod_builder_id(&b, mjpeg ? SPA_MEDIA_SUBTYPE_mjpg : SPA_MEDIA_SUBTYPE_raw);
    // Only raw video has a pixel format. Any name other than MJPEG and NV12 ends up as YUY2.
    if (!mjpeg) {
        spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
        spa_pod_builder_id(&b, std::strcmp(format, "NV12") == 0 ? SPA_VIDEO_FORMAT_NV12 : SPA_VIDEO_FORMAT_YUY2);
    }
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_rectangle(&b, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_pop(&b, &f))};
    // MAP_BUFFERS is what lets onProcess read the frame through the data pointer.
    pw_stream_connect(c.stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    const double cpuBefore = cpuSeconds();
    // Set before the loop runs; with endNs still 0 the first frame would end the run. The long
    // long factor keeps the product out of int range trouble, as 5 s is already 5000000000 ns.
    c.endNs = monotonicNs() + seconds * 1000000000LL;
    // Ends also when no frame comes at all.
    spa_source *timer = pw_loop_add_timer(pw_main_loop_get_loop(c.loop),
                                          [](void *loop, uint64_t) { pw_main_loop_quit(static_cast<pw_main_loop *>(loop)); },
                                          c.loop);
    // One shot, relative to now. With 5 s per figure a running stream ends with the first frame
    // after 5 s, a silent one after 10 s.
    timespec timeout{seconds + 5, 0}, none{0, 0};
    pw_loop_update_timer(pw_main_loop_get_loop(c.loop), timer, &timeout, &none, false);
    pw_main_loop_run(c.loop);
    int gaps = 0;
    // Counts breaks in the numbering, not lost frames: 3, 4, 8 is one gap although three frames
    // are missing. A repeated number counts too.
    for (std::size_t i = 1; i < c.numbers.size(); ++i)
        gaps += c.numbers[i] != c.numbers[i - 1] + 1;
    // main() splits this line at the spaces and wants exactly five fields, so nothing else may go
    // to standard output here. Without frames it still prints five, with zeros.
    std::printf("%zu %d %.2f %.2f %.3f\n", c.numbers.size(), gaps, percentile(c.latencyMs, 0.5),
                percentile(c.latencyMs, 0.99), cpuSeconds() - cpuBefore);
    pw_stream_destroy(c.stream);
    pw_main_loop_destroy(c.loop);
    return 0;
}

// ---- the panel side ------------------------------------------------------------

struct Case {
    const char *label;
    // Passed on to consume(), which knows MJPEG and NV12 by name.
    const char *format;
    int width, height;
};

// Decodes one and the same JPEG 200 times with one decoder; the median keeps a slow first round
// out of the figure.
double decodeMs()
{
    emucam::FrameSource source;
    emucam::StreamSettings hd;   // the first format and frame: MJPEG 1280x720
    hd.interval = 333333;
    const emucam::Bytes jpeg = source.frame(hd, {1, monotonicNs()});
    // Full-size luma plus half as much chroma: 921600 + 460800 = 1382400 bytes.
    std::vector<std::uint8_t> nv12(1280 * 720 * 3 / 2);
    Nv12Decoder decoder;
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        const std::int64_t start = monotonicNs();
        decoder.decode(jpeg.data(), jpeg.size(), 1280, 720, nv12.data());
        times.push_back((monotonicNs() - start) / 1e6);
    }
    return percentile(times, 0.5);
}

} // namespace

int main(int argc, char **argv)
{
    // Program name plus six arguments. This comes before any set-up, so the child starts neither a
    // PipeWire nor a camera of its own.
    if (argc == 7 && std::strcmp(argv[1], "--consume") == 0)
        return consume(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    emucam::ensurePreload(argv);
    // At least 1, because the figures are divided by it; text that is no number gives 0 and so
    // becomes 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    PrivatePipeWire pipewire;
    QString error;
    const bool up = pipewire.start(&error);
    // Has to precede VideoPublisher::start, as the PipeWire client library looks for its socket in
    // this directory.
    qputenv("XDG_RUNTIME_DIR", pipewire.runtimeDir().toLocal8Bit());
    QCoreApplication app(argc, argv);
    if (!up) {
        std::fprintf(stderr, "bench_video: no PipeWire: %s\n", qPrintable(error));
        return 1;
    }
    std::string whyNot;
    std::unique_ptr<VideoPublisher> video = VideoPublisher::start(&whyNot);
    if (!video || !video->shared()) {
        std::fprintf(stderr, "bench_video: %s\n", whyNot.c_str());
        return 1;
    }
    // The observer is a bare pointer: it is set before the device opens and taken back after it
    // closes, while video still exists.
    setCameraHandleObserver(video.get());
    emucam::EmulatedBus bus;
    const int camera = bus.addCamera();
    USBDevice device;
    std::vector<DeviceInfo> listed;
    if (!USBDevice::EnumDevices(listed) || !device.OpenDevice(0)) {
        std::fprintf(stderr, "bench_video: the emulated camera did not open\n");
        return 1;
    }
    const QString node = QString::fromStdString(video->nodeName());
    // The consumer finds its target by this name, so the node should be listed before the first
    // one starts.
    PrivatePipeWire::waitFor([&] { return pipewire.query({"ls", "Node"}).contains(node); }, 5000);

    std::printf("shared video on the emulated camera, %d s per figure\n", seconds);
    std::printf("MJPEG 1280x720 4:2:2 decoded to NV12: %.2f ms a frame (median of 200)\n", decodeMs());

    // Percentages here are of one core: 0.25 s of CPU in 5 s is 5 %, and several busy threads can
    // pass 100 %.
    double before = cpuSeconds();
    QThread::sleep(static_cast<unsigned long>(seconds));
    std::printf("idle, node published, no consumer: %.2f %% CPU, camera streaming: %s, frames sent: %llu\n",
                100 * (cpuSeconds() - before) / seconds, bus.state(camera).streaming ? "yes" : "no",
                static_cast<unsigned long long>(bus.state(camera).framesSent));

    {
        // The preview alone: the camera in its preview mode, at most fifteen
        // small pictures a second.
        PreviewFeed feed;
        // Atomic because the direct connection runs the lambda in whichever thread emits the
        // signal. A queued one would deliver nothing while this thread sleeps.
        std::atomic<int> pictures{0};
        QObject::connect(&feed, &PreviewFeed::pictureReady, &feed, [&](const QImage &) { ++pictures; },
                         Qt::DirectConnection);
        video->setPreview(&feed);
        // Waits for the first picture, so that the camera's start-up stays out of the measured
        // time.
        PrivatePipeWire::waitFor([&] { return pictures > 0; }, 5000);
        before = cpuSeconds();
        const int first = pictures;
        QThread::sleep(static_cast<unsigned long>(seconds));
        std::printf("preview alone (%s): %.1f pictures a second, %.1f %% CPU\n", bus.state(camera).streamMode.c_str(),
                    double(pictures - first) / seconds, 100 * (cpuSeconds() - before) / seconds);
        // The feed lives only in this block, so it is detached before it goes. The wait then lets
        // the stream stop, and the next figure starts from an idle camera.
        video->setPreview(nullptr);
        PrivatePipeWire::waitFor([&] { return !bus.state(camera).streaming; }, 5000);
    }

    const Case cases[] = {
        {"YUYV 640x480 passthrough", "YUY2", 640, 480},
        {"MJPEG 1280x720 passthrough", "MJPEG", 1280, 720},
        {"MJPEG 1280x720 decoded to NV12", "NV12", 1280, 720},
    };
    std::printf("%-32s %7s %5s %6s %9s %9s %10s %10s\n", "stream", "frames", "gaps", "fps", "lat p50", "lat p99",
                "panel CPU", "consumer");
    for (const Case &c : cases) {
        QProcess consumer;
        consumer.setProcessEnvironment(pipewire.environment());
        // Error messages go straight through, which leaves only the line of figures in the output
        // read below.
        consumer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        before = cpuSeconds();
        const std::int64_t start = monotonicNs();
        consumer.start(QCoreApplication::applicationFilePath(),
                       {"--consume", node, c.format, QString::number(c.width), QString::number(c.height),
                        QString::number(seconds)});
        // Longer than the consumer's own limit of seconds + 5, so a consumer that merely gets no
        // frames still ends by itself and reports.
        const bool ended = PrivatePipeWire::waitFor([&] { return consumer.state() == QProcess::NotRunning; },
                                                    (seconds + 15) * 1000);
        // The CPU reading spans the child's start and end as well, so it is divided by the real
        // time and not by the nominal seconds.
        const double wall = (monotonicNs() - start) / 1e9;
        const double panelCpu = 100 * (cpuSeconds() - before) / wall;
        // simplified() drops the line break. Empty output still splits into one empty string,
        // which the size check turns away.
        const QStringList figures = QString::fromUtf8(consumer.readAllStandardOutput()).simplified().split(' ');
        if (!ended || figures.size() != 5) {
            std::printf("%-32s consumer failed\n", c.label);
            consumer.kill();
            consumer.waitForFinished(2000);
            continue;
        }
        std::printf("%-32s %7s %5s %6.2f %6s ms %6s ms %8.1f %% %8.1f %%%s\n", c.label, qPrintable(figures[0]),
                    qPrintable(figures[1]), figures[0].toDouble() / seconds, qPrintable(figures[2]),
                    qPrintable(figures[3]), panelCpu, 100 * figures[4].toDouble() / seconds,
                    std::strcmp(c.format, "NV12") == 0 ? "  (latency from libuvc's hand-over)" : "");
        // The camera stops once the consumer is gone.
        PrivatePipeWire::waitFor([&] { return !bus.state(camera).streaming; }, 5000);
    }
    // Totals of the publisher, read once after the last case, not figures per stream.
    const VideoPublisher::Counts counts = video->counts();
    std::printf("published %llu, no free buffer %llu, decode failed %llu, decode skipped %llu, camera dropped %llu\n",
                static_cast<unsigned long long>(counts.published), static_cast<unsigned long long>(counts.noBuffer),
                static_cast<unsigned long long>(counts.decodeFailed),
                static_cast<unsigned long long>(counts.decodeSkipped),
                static_cast<unsigned long long>(counts.cameraDropped));
    // Taken down in reverse: device, observer, publisher, and last the PipeWire that the publisher
    // is connected to.
    device.CloseDevice();
    setCameraHandleObserver(nullptr);
    video.reset();
    pipewire.stop();
    return 0;
}
