// SPDX-License-Identifier: MIT
#include "videopublisher.h"

#include "nv12decoder.h"
#include "pipewiresocket.h"
#include "videooffer.h"
#include "videostream.h"

#include <QtGlobal>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Shares the camera's video as a PipeWire source and feeds the preview from the same stream.
// PipeWire's callbacks and setPreview record what is wanted; decideWant settles on one camera
// mode, and the worker thread stops and starts the camera to match. Frames come in through
// frameArrived, go to the preview, and are then published as they are or handed to the decoder
// thread, which publishes them as NV12. handleOpened and handleClosing swap the camera under
// cameraMutex, while the node outlives a close. Where these locks nest, the order is cameraMutex,
// loop lock, wantMutex.
constexpr int kBuffersWanted = 4;
constexpr int kBuffersMin = 2;
constexpr int kBuffersMax = 8;

// Holds the thread loop's lock for a scope.
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop *loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~LoopLock() { pw_thread_loop_unlock(loop_); }
    // A copy would unlock the loop a second time.
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pw_thread_loop *loop_;
};

// Writes one EnumFormat object into the builder's memory and returns a pointer into it, so that
// memory must outlive the use of the pod. Needs at least one rate, which offersFor gives every
// offer.
const spa_pod *buildOffer(spa_pod_builder *b, const VideoOffer &offer)
{
    spa_pod_frame object{}, choice{};
    spa_pod_builder_push_object(b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(b, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(b, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(b, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(b, offer.format == OfferedFormat::Mjpeg ? SPA_MEDIA_SUBTYPE_mjpg : SPA_MEDIA_SUBTYPE_raw);
    // MJPEG is a subtype of its own and has no raw pixel format to name.
    if (offer.format != OfferedFormat::Mjpeg) {
        spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_format, 0);
        spa_pod_builder_id(b, offer.format == OfferedFormat::Yuy2 ? SPA_VIDEO_FORMAT_YUY2 : SPA_VIDEO_FORMAT_NV12);
    }
    spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_rectangle(b, static_cast<uint32_t>(offer.width), static_cast<uint32_t>(offer.height));
    spa_pod_builder_prop(b, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(b, &choice, SPA_CHOICE_Enum, 0);
    // An Enum choice lists its default first and then the alternatives, so the first rate is
    // written twice: rates 30 and 15 go in as 30, 30, 15.
    spa_pod_builder_fraction(b, static_cast<uint32_t>(offer.rates.front()), 1);   // the default
    for (int rate : offer.rates)
        spa_pod_builder_fraction(b, static_cast<uint32_t>(rate), 1);
    spa_pod_builder_pop(b, &choice);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(b, &object));
}

// What a consumer settled on.
struct Negotiated {
    OfferedFormat format = OfferedFormat::Yuy2;
    int width = 0;
    int height = 0;
    int fps = 0;
};

// Reads back the format negotiated from the offers. Whatever is not YUY2, NV12 or MJPEG video
// gives nullopt, which leaves the node without a format and the consumer without frames.
std::optional<Negotiated> parseFormat(const spa_pod *param)
{
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video)
        return std::nullopt;
    spa_rectangle size{};
    spa_fraction rate{};
    Negotiated n;
    if (mediaSubtype == SPA_MEDIA_SUBTYPE_mjpg) {
        spa_video_info_mjpg info{};
        if (spa_format_video_mjpg_parse(param, &info) < 0)
            return std::nullopt;
        n.format = OfferedFormat::Mjpeg;
        size = info.size;
        rate = info.framerate;
    } else if (mediaSubtype == SPA_MEDIA_SUBTYPE_raw) {
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0)
            return std::nullopt;
        if (info.format == SPA_VIDEO_FORMAT_YUY2)
            n.format = OfferedFormat::Yuy2;
        else if (info.format == SPA_VIDEO_FORMAT_NV12)
            n.format = OfferedFormat::Nv12;
        else
            return std::nullopt;
        size = info.size;
        rate = info.framerate;
    } else {
        return std::nullopt;
    }
    n.width = static_cast<int>(size.width);
    n.height = static_cast<int>(size.height);
    // Whole frames per second: 30/1 gives 30. A rate of 0/1 or a zero denominator gives 0, which
    // choiceFor takes as a rate left open.
    n.fps = rate.denom ? static_cast<int>(rate.num / rate.denom) : 0;
    return n;
}

} // namespace

class VideoPublisher::Impl : public FrameSink {
public:
    ~Impl() override;
    bool connect(std::string *whyNot, bool share);
    // Ends the worker and the decoder; false when the worker is stuck in a
    // camera that stopped answering, which is then left as it stands.
    bool shutDown(std::chrono::milliseconds limit);

    // ---- the node (PipeWire's thread, or under the loop lock) ----
    struct Node {
        // The stream callbacks get the Node as their data and reach the rest through this pointer,
        // so a Node must keep its address while its stream lives.
        Impl *owner = nullptr;
        pw_stream *stream = nullptr;
        spa_hook listener{};
        CameraIdentity identity;
        std::string name;
        std::vector<VideoMode> modes;
        bool linked = false;                  // the stream is STREAMING
        // Set and cleared by onParamChanged; empty while no usable format is settled.
        std::optional<Negotiated> format;
    };
    void createNode(const CameraIdentity &identity, const std::vector<VideoMode> &modes);
    void destroyNode();
    static void onStateChanged(void *data, pw_stream_state old, pw_stream_state state, const char *error);
    static void onParamChanged(void *data, uint32_t id, const spa_pod *param);
    static void onCoreError(void *data, uint32_t id, int seq, int res, const char *message);
    void wantFromNode();   // loop lock held

    // ---- frames (libuvc's thread and the decoder) ----
    void frameArrived(const VideoFrame &frame) override;
    void publish(OfferedFormat format, const VideoMode &mode, const std::uint8_t *data, std::size_t bytes,
                 std::uint32_t sequence, std::int64_t ptsNs);
    void decodeLoop();

    // ---- the camera (the worker) ----
    void workLoop();
    void wake();

    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    spa_hook coreListener{};
    std::unique_ptr<Node> node;              // changed under the loop lock and cameraMutex

    // The camera, as the handle observer left it.
    mutable std::mutex cameraMutex;
    uvc_device_handle *devh = nullptr;
    std::unique_ptr<VideoStream> video;
    std::optional<CameraChoice> applied;     // what the camera streams now
    // Counts of streams already closed, so that the totals in counts() do not fall back when the
    // camera closes.
    FrameCounts retiredCounts;

    // What the consumer and the preview want, from their threads to the
    // worker: the consumer's mode first, else the preview's.
    std::mutex wantMutex;
    std::condition_variable wantChanged;
    std::optional<CameraChoice> consumerWants;
    bool previewWants = false;
    std::vector<VideoMode> cameraModes;
    // What decideWant last settled on; the worker compares it with applied.
    std::optional<CameraChoice> wanted;
    void decideWant();   // wantMutex held

    // The preview, which gets every frame before it is published.
    std::mutex previewMutex;
    FrameSink *preview = nullptr;
    // Raised under wantMutex for each request to the worker, which compares it with the value it
    // saw last. This tells a request from a spurious wake-up, and keeps requests made while the
    // worker was busy.
    std::uint64_t generation = 0;
    std::atomic<bool> quitting{false};
    std::thread worker;
    // std::thread has no join with a time limit, so shutDown polls this flag.
    std::atomic<bool> workerDone{false};

    // MJPEG frames waiting for the decoder: the newest replaces one not yet taken.
    std::mutex decodeMutex;
    std::condition_variable decodeReady;
    std::vector<std::uint8_t> pending;
    bool havePending = false;
    VideoFrame pendingFrame;
    std::thread decoder;

    // Chooses the route in frameArrived; the worker sets it before the stream starts.
    std::atomic<bool> decoding{false};
    std::atomic<std::uint64_t> published{0}, noBuffer{0}, decodeFailed{0}, decodeSkipped{0};
};

namespace {

// Events whose entries stay null are not reported. The listener keeps a pointer to this table, so
// it must outlive every stream.
const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &VideoPublisher::Impl::onStateChanged;
    events.param_changed = &VideoPublisher::Impl::onParamChanged;
    return events;
}();

const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = &VideoPublisher::Impl::onCoreError;
    return events;
}();

} // namespace

// Starts the PipeWire loop, connects to the daemon if there may be one, then starts the two
// threads. With no daemon it returns false but keeps the loop and the threads, for the preview.
bool VideoPublisher::Impl::connect(std::string *whyNot, bool share)
{
    pw_init(nullptr, nullptr);
    loop = pw_thread_loop_new("ptz-video", nullptr);
    // With no socket to connect to, the context (PipeWire's configuration and
    // modules, megabytes of them) would be made only to fail.
    const bool listening = share && pipeWireMayBeListening();
    context = loop && listening ? pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0) : nullptr;
    // Having no context is an error only when one was tried for.
    if (!loop || (listening && !context) || pw_thread_loop_start(loop) != 0) {
        *whyNot = QT_TRANSLATE_NOOP("VideoOptions", "PipeWire cannot start here");
        if (loop && !context) {
            pw_thread_loop_destroy(loop);
            loop = nullptr;
        }
        return false;
    }
    if (context) {
        // The loop's thread is running by now, so calls on its objects need the lock.
        LoopLock lock(loop);
        core = pw_context_connect(context, nullptr, 0);
        if (core)
            pw_core_add_listener(core, &coreListener, &kCoreEvents, this);
    }
    if (!core)
        *whyNot = QT_TRANSLATE_NOOP("VideoOptions", "PipeWire is not running");
    // The camera's video is taken also when it cannot be shared: the
    // preview shows it.
    worker = std::thread([this] { workLoop(); });
    decoder = std::thread([this] { decodeLoop(); });
    return core != nullptr;
}

bool VideoPublisher::Impl::shutDown(std::chrono::milliseconds limit)
{
    {
        // Both mutexes are held while the flag is set, so neither thread can test it, find it
        // false and then miss the notification.
        std::lock_guard<std::mutex> want(wantMutex);
        std::lock_guard<std::mutex> decode(decodeMutex);
        quitting = true;
    }
    wantChanged.notify_all();
    decodeReady.notify_all();
    // The decoder does not touch the camera, so its end is awaited without a limit.
    if (decoder.joinable())
        decoder.join();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (worker.joinable() && !workerDone && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (worker.joinable() && !workerDone) {
        // The detached worker goes on using this Impl, so after false the caller must not destroy
        // it; ~VideoPublisher releases it instead.
        worker.detach();
        return false;
    }
    if (worker.joinable())
        worker.join();
    // A camera its owner did not close may be one that stopped answering:
    // it is not asked anything more.
    std::lock_guard<std::mutex> lock(cameraMutex);
    if (video)
        video->abandon();
    video.reset();
    return true;
}

// Runs after shutDown has ended both threads. The loop's thread is stopped first, without its lock
// held, so that no callback runs during the rest. Then each object goes before the one it was made
// from: stream, core, context, loop.
VideoPublisher::Impl::~Impl()
{
    if (loop)
        pw_thread_loop_stop(loop);
    if (node && node->stream)
        pw_stream_destroy(node->stream);
    node.reset();
    if (core) {
        spa_hook_remove(&coreListener);
        pw_core_disconnect(core);
    }
    if (context)
        pw_context_destroy(context);
    if (loop)
        pw_thread_loop_destroy(loop);
}

void VideoPublisher::Impl::onCoreError(void *data, uint32_t id, int, int res, const char *message)
{
    static_cast<void>(data);
    // EPIPE on the core object is the lost connection to the daemon; other errors are not
    // reported.
    if (id == PW_ID_CORE && res == -EPIPE)
        std::fprintf(stderr, "ptz-panel: video sharing stopped: PipeWire went away (%s)\n", message ? message : "");
}

// Builds the offers and connects a new stream under the node's name. node is set only when all of
// it has worked; on failure nothing is shared and the preview goes on.
void VideoPublisher::Impl::createNode(const CameraIdentity &identity, const std::vector<VideoMode> &modes)
{
    if (!core)
        return;   // nothing is shared: the video is the preview's alone
    auto fresh = std::make_unique<Node>();
    fresh->owner = this;
    fresh->identity = identity;
    fresh->name = nodeNameFor(identity);
    fresh->modes = modes;
    const std::string description = identity.product.empty() ? "PTZ camera" : identity.product;
    // pw_stream_new takes ownership of the properties, so nothing frees them here.
    pw_properties *props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS, "Video/Source",
                                             PW_KEY_NODE_NAME, fresh->name.c_str(), PW_KEY_NODE_DESCRIPTION,
                                             description.c_str(), nullptr);
    pw_properties_setf(props, "device.vendor.id", "0x%04x", identity.vendor_id);
    pw_properties_setf(props, "device.product.id", "0x%04x", identity.product_id);

    const std::vector<VideoOffer> offers = offersFor(modes);
    // Holds all the pods, and params points into it, so it has to live until pw_stream_connect has
    // returned. Six offers get 1024 + 6 * 512 = 4096 bytes.
    std::vector<std::uint8_t> space(1024 + 512 * offers.size());
    spa_pod_builder b = SPA_POD_BUILDER_INIT(space.data(), static_cast<uint32_t>(space.size()));
    std::vector<const spa_pod *> params;
    for (const VideoOffer &offer : offers)
        params.push_back(buildOffer(&b, offer));

    LoopLock lock(loop);
    fresh->stream = pw_stream_new(core, fresh->name.c_str(), props);
    if (!fresh->stream) {
        std::fprintf(stderr, "ptz-panel: cannot make the camera's video node\n");
        return;
    }
    pw_stream_add_listener(fresh->stream, &fresh->listener, &kStreamEvents, fresh.get());
    // As a driver the node starts each graph cycle itself, with pw_stream_trigger_process in
    // publish, at the camera's pace. MAP_BUFFERS provides the mapped memory that publish writes
    // to.
    const int status = pw_stream_connect(
        fresh->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params.data(),
        static_cast<uint32_t>(params.size()));
    if (status < 0) {
        std::fprintf(stderr, "ptz-panel: cannot offer the camera's video: %s\n", std::strerror(-status));
        pw_stream_destroy(fresh->stream);
        return;
    }
    // The move keeps the Node's address, which the listener holds. The loop lock is still held, so
    // PipeWire's thread cannot see a half-made node.
    node = std::move(fresh);
}

void VideoPublisher::Impl::destroyNode()
{
    LoopLock lock(loop);
    if (!node)
        return;
    // Unhooked first, so that state changes during the destruction do not come back to this node.
    spa_hook_remove(&node->listener);
    pw_stream_destroy(node->stream);
    node.reset();
    std::lock_guard<std::mutex> want(wantMutex);
    // The consumer's wish goes with its node; the camera then falls back to the preview's mode, or
    // stops when no preview is set.
    consumerWants.reset();
    decideWant();
}

// PipeWire calls this with the loop lock held. In every state but STREAMING the consumer counts as
// absent, so a paused one lets the camera stop unless the preview needs it.
void VideoPublisher::Impl::onStateChanged(void *data, pw_stream_state, pw_stream_state state, const char *)
{
    Node *n = static_cast<Node *>(data);
    n->linked = state == PW_STREAM_STATE_STREAMING;
    n->owner->wantFromNode();
}

void VideoPublisher::Impl::onParamChanged(void *data, uint32_t id, const spa_pod *param)
{
    if (id != SPA_PARAM_Format)
        return;
    Node *n = static_cast<Node *>(data);
    // A null param means that the format was taken back.
    n->format = param ? parseFormat(param) : std::nullopt;
    if (n->format) {
        const Negotiated &f = *n->format;
        // For 1280x720, YUY2 has 1843200 bytes and a stride of 2560, NV12 has 1382400 and 1280.
        // MJPEG has no rows of fixed length, hence stride 0, and its size is an upper bound.
        const std::size_t bytes = offeredFrameBytes(f.format, f.width, f.height);
        const int stride = f.format == OfferedFormat::Yuy2 ? f.width * 2 : f.format == OfferedFormat::Nv12 ? f.width : 0;
        std::uint8_t space[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
        const spa_pod *params[2];
        // One block per buffer: the Y and UV planes of NV12 lie one after the other in it, as
        // Nv12Decoder writes them.
        params[0] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(kBuffersWanted, kBuffersMin, kBuffersMax), SPA_PARAM_BUFFERS_blocks,
            SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(static_cast<int>(bytes)), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(stride)));
        // Asks for a header in each buffer, where publish puts the time stamp and the sequence
        // number.
        params[1] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
        pw_stream_update_params(n->stream, params, 2);
    }
    n->owner->wantFromNode();
}

void VideoPublisher::Impl::wantFromNode()
{
    std::optional<CameraChoice> choice;
    // No node yet, no link or no format counts as no consumer; so does a format for which the
    // camera has no mode.
    if (node && node->linked && node->format)
        choice = choiceFor(node->format->format, node->format->width, node->format->height, node->format->fps,
                           node->modes);
    std::lock_guard<std::mutex> lock(wantMutex);
    consumerWants = choice;
    decideWant();
}

void VideoPublisher::Impl::decideWant()
{
    std::optional<CameraChoice> choice = consumerWants;
    if (!choice && previewWants && !cameraModes.empty())
        choice = CameraChoice{previewModeFor(cameraModes), false};
    // A second event for the same choice ends here, so the worker is not woken and the stream runs
    // on undisturbed.
    if (choice == wanted)
        return;
    wanted = choice;
    ++generation;
    wantChanged.notify_all();
}

// Has the worker look again although wanted is the same. After the same camera is reopened
// decideWant finds no change, but applied is empty and the stream has to be started on the new
// handle.
void VideoPublisher::Impl::wake()
{
    std::lock_guard<std::mutex> lock(wantMutex);
    ++generation;
    wantChanged.notify_all();
}

// Brings the camera to what the consumer wants: stop, probe and commit the
// mode, start. Runs on a thread of its own, as starting and stopping take
// tens of milliseconds and must hold neither PipeWire's thread nor the
// caller of a camera command.
void VideoPublisher::Impl::workLoop()
{
    std::uint64_t seen = 0;
    for (;;) {
        std::optional<CameraChoice> want;
        {
            std::unique_lock<std::mutex> lock(wantMutex);
            // Changes that come while the worker is busy fold into one pass, which takes the
            // newest choice.
            wantChanged.wait(lock, [&] { return quitting || generation != seen; });
            if (quitting) {
                workerDone = true;
                return;
            }
            seen = generation;
            want = wanted;
        }
        // wantMutex is free again by now, so PipeWire's callbacks can record a new choice during a
        // slow start or stop.
        std::lock_guard<std::mutex> lock(cameraMutex);
        // With no camera open the choice stays in wanted, and handleOpened wakes the worker again.
        if (!video || want == applied)
            continue;
        video->stop();
        // Cleared before the start, so that after a failed one the next wake-up tries again, even
        // for the same mode.
        applied.reset();
        if (!want)
            continue;
        // Set while the stream is stopped, so that its first frame already takes the right route.
        decoding = want->decode;
        const int status = video->start(want->mode, this);
        if (status == 0)
            applied = want;
        else
            std::fprintf(stderr, "ptz-panel: the camera did not start its video (%s %dx%d at %d fps): error %d\n",
                         pixelFormatName(want->mode.format).c_str(), want->mode.width, want->mode.height,
                         want->mode.fps, status);
    }
}

// Takes the frame on the camera's thread. It must not take cameraMutex, which the worker and
// handleClosing hold while they stop the stream: a stop that waits for this call would then never
// end.
void VideoPublisher::Impl::frameArrived(const VideoFrame &frame)
{
    {
        std::lock_guard<std::mutex> lock(previewMutex);
        if (preview)
            preview->frameArrived(frame);
    }
    if (!decoding) {
        const OfferedFormat own = frame.mode.format == PixelFormat::Yuyv ? OfferedFormat::Yuy2 : OfferedFormat::Mjpeg;
        publish(own, frame.mode, frame.data, frame.bytes, frame.sequence, frame.arrivalNs);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(decodeMutex);
        if (havePending)
            ++decodeSkipped;
        // Copied, as the frame's memory is the caller's; the pointer is cleared below so that it
        // is not used later.
        pending.assign(frame.data, frame.data + frame.bytes);
        pendingFrame = frame;
        pendingFrame.data = nullptr;
        havePending = true;
    }
    decodeReady.notify_one();
}

// Turns the newest waiting MJPEG frame into NV12 and publishes it. Both steps happen outside
// decodeMutex, so the camera's thread can leave a new frame meanwhile.
void VideoPublisher::Impl::decodeLoop()
{
    Nv12Decoder nv12;
    std::vector<std::uint8_t> jpeg, picture;
    for (;;) {
        VideoFrame frame;
        {
            std::unique_lock<std::mutex> lock(decodeMutex);
            decodeReady.wait(lock, [&] { return quitting || havePending; });
            if (quitting)
                return;
            // Swapping trades the two buffers, so no frame is copied under the lock here and their
            // memory is used again.
            jpeg.swap(pending);
            frame = pendingFrame;
            havePending = false;
        }
        picture.resize(offeredFrameBytes(OfferedFormat::Nv12, frame.mode.width, frame.mode.height));
        // Fails also when the JPEG's own size differs from the mode's, so picture, sized from the
        // mode, is large enough for what is written.
        if (!nv12.decode(jpeg.data(), jpeg.size(), frame.mode.width, frame.mode.height, picture.data())) {
            ++decodeFailed;
            continue;
        }
        publish(OfferedFormat::Nv12, frame.mode, picture.data(), picture.size(), frame.sequence, frame.arrivalNs);
    }
}

// Under the loop lock from any thread: a free buffer, the frame in it, back
// to the stream, and a cycle triggered. Copying in a process callback after
// the trigger instead would fill the previous cycle's buffer and lose frames.
// A frame of another format or size than the one negotiated (one still on
// its way while the consumer changed its choice) is not published.
void VideoPublisher::Impl::publish(OfferedFormat format, const VideoMode &mode, const std::uint8_t *data,
                                   std::size_t bytes, std::uint32_t sequence, std::int64_t ptsNs)
{
    LoopLock lock(loop);
    // node, linked and format change under the loop lock, so what is tested here holds until the
    // frame is queued.
    if (!node || !node->linked || !node->format || node->format->format != format
        || node->format->width != mode.width || node->format->height != mode.height)
        return;
    const std::uint32_t stride = format == OfferedFormat::Yuy2   ? static_cast<std::uint32_t>(mode.width) * 2
                                 : format == OfferedFormat::Nv12 ? static_cast<std::uint32_t>(mode.width)
                                                                 : 0;
    // Null when no buffer is free, as when the consumer still holds them; the frame is then
    // dropped and counted, and the camera is not held up.
    pw_buffer *buffer = pw_stream_dequeue_buffer(node->stream);
    if (!buffer) {
        ++noBuffer;
        return;
    }
    spa_buffer *spa = buffer->buffer;
    spa_data &d = spa->datas[0];
    // A buffer that cannot take the frame goes back empty; one kept here would be lost to the
    // stream.
    if (!d.data || d.maxsize < bytes) {
        d.chunk->size = 0;
        pw_stream_queue_buffer(node->stream, buffer);
        ++noBuffer;
        return;
    }
    std::memcpy(d.data, data, bytes);
    d.chunk->offset = 0;
    d.chunk->size = static_cast<uint32_t>(bytes);
    d.chunk->stride = static_cast<int32_t>(stride);
    d.chunk->flags = 0;
    if (auto *header = static_cast<spa_meta_header *>(spa_buffer_find_meta_data(spa, SPA_META_Header, sizeof(spa_meta_header)))) {
        header->flags = 0;
        header->offset = 0;
        // The time is the frame's arrival from the camera, on the decoded route too, so the time
        // spent decoding does not shift it.
        header->pts = ptsNs;
        header->dts_offset = 0;
        header->seq = sequence;
    }
    pw_stream_queue_buffer(node->stream, buffer);
    pw_stream_trigger_process(node->stream);
    ++published;
}

// ---- the public side -------------------------------------------------------------

VideoPublisher::VideoPublisher() : d(std::make_unique<Impl>()) {}

// Gives back a publisher also when the video cannot be shared, with the reason in whyNotShared if
// that is not null; shared() tells the two cases apart. Without a loop the result is null, as the
// other methods rely on its lock.
std::unique_ptr<VideoPublisher> VideoPublisher::start(std::string *whyNotShared, Sharing sharing)
{
    std::string reason;
    std::unique_ptr<VideoPublisher> publisher(new VideoPublisher);
    if (!publisher->d->connect(&reason, sharing == Sharing::Try) && whyNotShared)
        *whyNotShared = reason;
    if (!publisher->d->loop)
        return nullptr;
    return publisher;
}

bool VideoPublisher::shared() const
{
    return d->core != nullptr;
}

void VideoPublisher::setPreview(FrameSink *sink)
{
    {
        // frameArrived calls the sink with this mutex held, so once it is exchanged here the old
        // sink gets no more frames and may be destroyed. For the same reason a sink must not call
        // setPreview from its own frameArrived.
        std::lock_guard<std::mutex> lock(d->previewMutex);
        d->preview = sink;
    }
    std::lock_guard<std::mutex> lock(d->wantMutex);
    d->previewWants = sink != nullptr;
    d->decideWant();
}

VideoPublisher::~VideoPublisher()
{
    // The program's end must not wait for a camera that stopped answering
    // in the middle of a start or stop: then everything is left as it stands.
    if (!d->shutDown(std::chrono::seconds(2)))
        static_cast<void>(d.release());
}

// Takes over a newly opened camera: a new stream object, a node that fits it, and the modes for
// the preview. cameraMutex keeps the worker out until all three agree.
void VideoPublisher::handleOpened(uvc_device_handle *devh)
{
    const CameraIdentity identity = identityOf(devh);
    {
        std::lock_guard<std::mutex> lock(d->cameraMutex);
        d->video = std::make_unique<VideoStream>(devh);
        d->devh = devh;
        d->applied.reset();
        const std::vector<VideoMode> modes = d->video->modes();
        bool same = false;
        {
            LoopLock loop(d->loop);
            // The same camera with the same modes keeps its node, and with it the consumers linked
            // to it; other modes need new offers and so a new node.
            same = d->node && d->node->identity.sameCamera(identity) && d->node->modes == modes;
        }
        if (!same) {
            d->destroyNode();
            if (!modes.empty())
                d->createNode(identity, modes);
        }
        std::lock_guard<std::mutex> want(d->wantMutex);
        d->cameraModes = modes;
        d->decideWant();
    }
    // A consumer still linked to the node of a camera that came back gets
    // its video again.
    d->wake();
}

// Waits on cameraMutex for a start or stop in progress, then ends the stream and drops the handle,
// so that the worker does not use it afterwards.
void VideoPublisher::handleClosing(uvc_device_handle *devh)
{
    std::lock_guard<std::mutex> lock(d->cameraMutex);
    // A handle other than the current one has nothing to stop here.
    if (d->devh != devh)
        return;
    if (d->video) {
        d->video->stop();
        // Added before the stream object is destroyed, as its counts go with it.
        d->retiredCounts += d->video->counts();
    }
    d->video.reset();
    d->devh = nullptr;
    d->applied.reset();
    // The node stays until another camera is opened: a consumer stays linked
    // across the close and open of the same camera (the program's start-up
    // opens it twice, and a camera unplugged is opened again when it is
    // back), and gets its video again once the camera is open.
}

// Empty while there is no node. The name is copied under the lock, since the node may be replaced
// as soon as it is released.
std::string VideoPublisher::nodeName() const
{
    LoopLock lock(d->loop);
    return d->node ? d->node->name : std::string();
}

// May wait while the worker starts or stops the camera, which happens under the same mutex.
bool VideoPublisher::cameraStreaming() const
{
    std::lock_guard<std::mutex> lock(d->cameraMutex);
    return d->applied.has_value();
}

// The counters are read one by one while frames go on, so they need not belong to one moment. The
// camera's drops cover the closed streams and the open one.
VideoPublisher::Counts VideoPublisher::counts() const
{
    Counts c;
    c.published = d->published;
    c.noBuffer = d->noBuffer;
    c.decodeFailed = d->decodeFailed;
    c.decodeSkipped = d->decodeSkipped;
    std::lock_guard<std::mutex> lock(d->cameraMutex);
    FrameCounts camera = d->retiredCounts;
    if (d->video)
        camera += d->video->counts();
    c.cameraDropped = camera.dropped();
    return c;
}
