// SPDX-License-Identifier: MIT
#include "camerawatcher.h"

#include <libusb.h>

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr std::uint16_t kCameraProductId = 0x8888;
// libuvc lists a device only when one of its interfaces is a video
// streaming one.
constexpr std::uint8_t kVideoClass = 0x0e;
constexpr std::uint8_t kVideoStreamingSubclass = 0x02;
// libuvc reads the strings into buffers of this size, so a longer product
// string arrives cut alike on both roads.
constexpr int kStringBuffer = 64;
// How long one wait for libusb's events lasts; stop() cuts it short.
constexpr timeval kEventWait{1, 0};

using Place = std::pair<std::uint8_t, std::uint8_t>;   // bus, address

bool hasVideoStreaming(libusb_device *device)
{
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
        return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface &interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting && !found; ++a)
            found = interface.altsetting[a].bInterfaceClass == kVideoClass
                 && interface.altsetting[a].bInterfaceSubClass == kVideoStreamingSubclass;
    }
    libusb_free_config_descriptor(config);
    return found;
}

// What the cached descriptors tell, without touching the camera.
std::optional<CameraIdentity> cameraOf(libusb_device *device)
{
    libusb_device_descriptor descriptor;
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS
        || descriptor.idProduct != kCameraProductId || !hasVideoStreaming(device))
        return std::nullopt;
    CameraIdentity camera;
    camera.bus = libusb_get_bus_number(device);
    camera.address = libusb_get_device_address(device);
    camera.vendor_id = descriptor.idVendor;
    camera.product_id = descriptor.idProduct;
    return camera;
}

// The serial number and product string, read as libuvc reads them; both
// stay empty when this user may not open the camera.
void readStrings(libusb_device *device, CameraIdentity &camera)
{
    libusb_device_descriptor descriptor;
    libusb_device_handle *handle = nullptr;
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS
        || libusb_open(device, &handle) != LIBUSB_SUCCESS)
        return;
    const auto read = [handle](std::uint8_t index, std::string &into) {
        unsigned char text[kStringBuffer];
        if (libusb_get_string_descriptor_ascii(handle, index, text, sizeof text) > 0)
            into = reinterpret_cast<const char *>(text);
    };
    read(descriptor.iSerialNumber, camera.serial);
    read(descriptor.iProduct, camera.product);
    libusb_close(handle);
}

} // namespace

struct CameraWatcher::State {
    explicit State(CameraWatcher *owner) : q(owner) {}

    struct Known {
        CameraIdentity identity;
        bool stringsRead = false;
    };

    // Compares libusb's device list with the known cameras and tells the
    // difference. A listing that fails changes nothing: it must not look
    // as if every camera had left.
    void scan(bool announce, bool withStrings)
    {
        libusb_device **list = nullptr;
        const ssize_t count = libusb_get_device_list(ctx, &list);
        if (count < 0)
            return;
        std::map<Place, std::pair<CameraIdentity, libusb_device *>> present;
        for (ssize_t i = 0; i < count; ++i)
            if (const std::optional<CameraIdentity> camera = cameraOf(list[i]))
                present.emplace(Place{camera->bus, camera->address}, std::make_pair(*camera, list[i]));

        for (auto it = known.begin(); it != known.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            if (announce)
                post(&CameraWatcher::cameraLeft, it->second.identity);
            it = known.erase(it);
        }
        for (auto &[place, entry] : present) {
            auto [it, arrived] = known.try_emplace(place, Known{entry.first, false});
            if (withStrings && !it->second.stringsRead) {
                readStrings(entry.second, it->second.identity);
                it->second.stringsRead = true;
            }
            if (arrived && announce)
                post(&CameraWatcher::cameraArrived, it->second.identity);
        }
        libusb_free_device_list(list, 1);
    }

    void post(void (CameraWatcher::*signal)(const CameraIdentity &), const CameraIdentity &camera)
    {
        CameraWatcher *owner = q;
        QMetaObject::invokeMethod(owner, [owner, signal, camera] { (owner->*signal)(camera); },
                                  Qt::QueuedConnection);
    }

    void run()
    {
        // The cameras present at start get their strings now, unannounced.
        scan(true, true);
        while (!stopping) {
            if (method == Method::HotPlug) {
                timeval wait = kEventWait;
                libusb_handle_events_timeout_completed(ctx, &wait, nullptr);
                if (changed.exchange(false))
                    scan(true, true);
            } else {
                std::unique_lock<std::mutex> lock(mutex);
                if (wake.wait_for(lock, pollInterval, [this] { return stopping.load(); }))
                    break;
                lock.unlock();
                scan(true, true);
            }
        }
    }

    static int LIBUSB_CALL onHotPlug(libusb_context *, libusb_device *, libusb_hotplug_event, void *self)
    {
        // libusb has already changed its device list: the next scan sees it.
        static_cast<State *>(self)->changed = true;
        return 0;
    }

    CameraWatcher *q;
    libusb_context *ctx = nullptr;
    libusb_hotplug_callback_handle callback = 0;
    Method method = Method::HotPlug;
    std::chrono::milliseconds pollInterval = kPollInterval;
    std::map<Place, Known> known;   // the watcher's thread's once it runs
    bool stringsAtStart = true;
    std::atomic<bool> changed{false};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
};

CameraWatcher::CameraWatcher(QObject *parent) : QObject(parent), d(std::make_unique<State>(this))
{
    qRegisterMetaType<CameraIdentity>();
}

CameraWatcher::~CameraWatcher()
{
    stop();
}

bool CameraWatcher::start(Method method, std::chrono::milliseconds pollInterval)
{
    if (d->ctx)
        return true;
    if (libusb_init(&d->ctx) != LIBUSB_SUCCESS) {
        d->ctx = nullptr;
        return false;
    }
    d->method = method;
    d->pollInterval = pollInterval;
    if (method == Method::HotPlug) {
        const bool hotPlug = libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)
            && libusb_hotplug_register_callback(
                   d->ctx, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                   LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, kCameraProductId, LIBUSB_HOTPLUG_MATCH_ANY,
                   &State::onHotPlug, d.get(), &d->callback) == LIBUSB_SUCCESS;
        if (!hotPlug)
            d->method = Method::Polling;
    }
    // Registered first, listed second: a camera arriving in between is
    // either in this list or announced, never missed.
    d->scan(false, false);
    if (!d->stringsAtStart)
        for (auto &entry : d->known)
            entry.second.stringsRead = true;   // as far as they ever will be
    d->stopping = false;
    d->thread = std::thread([this] { d->run(); });
    return true;
}

void CameraWatcher::stop()
{
    if (!d->ctx)
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->method == Method::HotPlug)
        libusb_interrupt_event_handler(d->ctx);
    d->thread.join();
    if (d->method == Method::HotPlug)
        libusb_hotplug_deregister_callback(d->ctx, d->callback);
    libusb_exit(d->ctx);
    d->ctx = nullptr;
    d->known.clear();
    d->changed = false;
}

void CameraWatcher::setReadStringsAtStart(bool read)
{
    d->stringsAtStart = read;
}

bool CameraWatcher::isWatching() const
{
    return d->ctx != nullptr;
}

CameraWatcher::Method CameraWatcher::method() const
{
    return d->method;
}
