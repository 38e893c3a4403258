// SPDX-License-Identifier: MIT
// The virtual USB bus: one umockdev testbed whose usbfs device nodes are
// answered here, on umockdev's worker thread.
//
// Every ioctl is answered at once (the worker thread must never block). A
// camera that does not answer is modelled by holding its URB, and the
// status interrupt URB is held until the device goes away, as a camera with
// nothing to report does.
//
// Device nodes are FIFOs rather than umockdev's regular files: libusb polls
// each open node for POLLOUT, and a regular file is always ready, which
// makes libusb's event thread spin. The FIFO's pipe holds one page and is
// kept full (one byte) while nothing can be reaped, so poll reports it ready
// exactly while a completed URB waits.

#include "emucam.h"

#include "cameramodel.h"
#include "videostreaming.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace emucam {
namespace {

constexpr const char *kPreloadLibrary = "libumockdev-preload.so.0";
constexpr int kBusNumber = 1;
constexpr int kFirstDeviceNumber = 2;   // 1 is the root hub
// Ports count down so that the device added first sorts last by sysfs path:
// libusb inserts each enumerated device at the head of its list.
constexpr int kFirstPort = 999;
constexpr std::size_t kSetupSize = 8;
constexpr std::uint8_t kDirectionIn = 0x80;
constexpr const char *kKernelDriver = "uvcvideo";
constexpr const char *kUsbfsDriver = "usbfs";
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION
                                        | USBDEVFS_CAP_NO_PACKET_SIZE_LIM
                                        | USBDEVFS_CAP_REAP_AFTER_DISCONNECT
                                        // one URB per bulk transfer, not 16 KiB pieces
                                        | USBDEVFS_CAP_BULK_SCATTER_GATHER;
constexpr std::uint8_t kStreamingInterface = 1;
constexpr std::uint8_t kClassInterfaceRequest = 0x21;   // class, to an interface
// steady_clock is CLOCK_MONOTONIC, the clock of the frame tags.
std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string hex(const Bytes &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 0xF];
    }
    return s;
}

std::string format(const char *fmt, int value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

const char *ioctlName(unsigned long request)
{
    switch (request) {
    case USBDEVFS_SUBMITURB: return "SUBMITURB";
    case USBDEVFS_REAPURB: return "REAPURB";
    case USBDEVFS_REAPURBNDELAY: return "REAPURBNDELAY";
    case USBDEVFS_DISCARDURB: return "DISCARDURB";
    case USBDEVFS_GET_CAPABILITIES: return "GET_CAPABILITIES";
    case USBDEVFS_GETDRIVER: return "GETDRIVER";
    case USBDEVFS_IOCTL: return "IOCTL";
    case USBDEVFS_CLAIMINTERFACE: return "CLAIMINTERFACE";
    case USBDEVFS_RELEASEINTERFACE: return "RELEASEINTERFACE";
    case USBDEVFS_SETINTERFACE: return "SETINTERFACE";
    case USBDEVFS_CONNECTINFO: return "CONNECTINFO";
    case USBDEVFS_CLEAR_HALT: return "CLEAR_HALT";
    case USBDEVFS_RESET: return "RESET";
    case USBDEVFS_RESETEP: return "RESETEP";
    default: return "OTHER";
    }
}

UMockdevIoctlData *resolve(UMockdevIoctlData *parent, std::size_t offset, std::size_t length)
{
    GError *error = nullptr;
    UMockdevIoctlData *data = umockdev_ioctl_data_resolve(parent, offset, length, &error);
    if (error)
        g_error_free(error);
    return data;
}

// Our reference to an UMockdevIoctlData, dropped with the owner.
struct DataRef {
    UMockdevIoctlData *p = nullptr;
    DataRef() = default;
    explicit DataRef(UMockdevIoctlData *d) : p(d) {}
    DataRef(DataRef &&o) noexcept : p(o.p) { o.p = nullptr; }
    DataRef &operator=(DataRef &&o) noexcept
    {
        std::swap(p, o.p);
        return *this;
    }
    ~DataRef()
    {
        if (p)
            g_object_unref(p);
    }
};

} // namespace

class EmulatedBus::Impl {
public:
    struct Urb {
        UMockdevIoctlClient *client = nullptr;
        DataRef urb;
        DataRef buffer;
        bool control = false;
        bool video = false;       // a bulk IN transfer of the video endpoint
        bool reapable = false;
        int status = 0;
        int actualLength = 0;
        Bytes answer;
        long logIndex = -1;   // the request of a pending control transfer
    };

    // One appearance of a device on the bus; a replug makes a new node.
    struct Node {
        int camera = -1;
        int devnum = 0;
        std::string devnode;
        std::string syspath;
        int fifo = -1;
        bool present = true;
        bool drained = false;
        std::vector<Urb> urbs;
    };

    // The video of a camera: what was committed, and where the frames stand.
    struct Video {
        StreamingControls controls;
        FrameSource source;
        std::optional<StreamSettings> running;
        std::string mode;
        std::uint64_t nextFrame = 0;
        std::int64_t dueNs = 0;
        std::uint64_t sent = 0;
        std::uint64_t missed = 0;
        EmulatedBus::VideoFault fault = EmulatedBus::VideoFault::None;
    };

    struct Camera {
        int id = -1;
        std::unique_ptr<CameraModel> model;
        Video video;
        int port = 0;
        Node *node = nullptr;          // while plugged
        UMockdevIoctlClient *claimant = nullptr;
        int openHandles = 0;
        std::vector<std::string> ioctls;
    };

    Impl();
    ~Impl();

    int add(const CameraConfig &config);
    void plug(int id);
    void unplug(int id);

    void onIoctl(UMockdevIoctlClient *client);
    void onConnected(UMockdevIoctlClient *client);
    void onClientClosed(UMockdevIoctlClient *client);
    // umockdev tells of a closed handle only through the client's
    // "connected" property, whose change it does not always notify: the
    // bus looks for closed handles whenever it acts. Lock held.
    void purgeClosed();
    void forget(UMockdevIoctlClient *client);

    Camera &camera(int id);
    const Camera &camera(int id) const;
    void record(const Request &request, const Event &event);
    void addEvent(int camera, const std::string &text);
    void forgetLogs();

    UMockdevTestbed *testbed = nullptr;
    UMockdevIoctlBase *handler = nullptr;
    // Guards the members below it (the cameras and their state, the nodes,
    // the clients, the request and event logs, the next device number):
    // umockdev's worker thread answers ioctls while the caller's thread plugs,
    // unplugs and reads the logs. `changed` is signalled under it.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::unique_ptr<Camera>> cameras;
    std::vector<std::unique_ptr<Node>> nodes;
    std::map<UMockdevIoctlClient *, Node *> clients;
    std::vector<Request> requests;
    std::vector<Event> events;
    int nextDevnum = kFirstDeviceNumber;

    // The pacer: one thread for every camera's video, woken at each frame
    // that is due.
    void startStream(Camera &cam, const StreamSettings &settings);
    void stopStream(Camera &cam, const char *why);
    void pace();
    void sendDueFrames(Camera &cam, std::int64_t now);
    std::condition_variable paced;
    std::thread pacer;
    bool quitting = false;

private:
    Node *nodeFor(const std::string &devnode);
    void submit(Camera &cam, Node &node, UMockdevIoctlClient *client, UMockdevIoctlData *arg);
    void reap(Node &node, UMockdevIoctlClient *client, UMockdevIoctlData *arg);
    void kernelDriverIoctl(Camera &cam, UMockdevIoctlClient *client, UMockdevIoctlData *arg);
    void updateReadiness(Node &node);
};

namespace {

gboolean handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
{
    static_cast<EmulatedBus::Impl *>(self)->onIoctl(client);
    return TRUE;
}

void clientConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
{
    static_cast<EmulatedBus::Impl *>(self)->onConnected(client);
}

void connectionChanged(GObject *client, GParamSpec *, gpointer self)
{
    auto *c = UMOCKDEV_IOCTL_CLIENT(client);
    if (!umockdev_ioctl_client_get_connected(c))
        static_cast<EmulatedBus::Impl *>(self)->onClientClosed(c);
}

} // namespace

void ensurePreload(char **argv)
{
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "libumockdev-preload.so"))
        return;
    std::string value = kPreloadLibrary;
    if (preload && *preload)
        value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("emucam: cannot re-execute under the umockdev preload");
    std::_Exit(127);
}

EmulatedBus::Impl::Impl()
{
    testbed = umockdev_testbed_new();
    // Asked only now: umockdev caches the first answer, and asking before a
    // testbed exists would switch its hot-plug uevents off for good.
    if (!umockdev_in_mock_environment()) {
        std::fprintf(stderr, "emucam: the process must run under %s "
                             "(umockdev-wrapper or emucam::ensurePreload)\n", kPreloadLibrary);
        std::abort();
    }
    handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(handleIoctl), this);
    g_signal_connect(handler, "client-connected", G_CALLBACK(clientConnected), this);
}

EmulatedBus::Impl::~Impl()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    paced.notify_all();
    if (pacer.joinable())
        pacer.join();
    g_signal_handlers_disconnect_by_data(handler, this);
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto &entry : clients) {
            g_signal_handlers_disconnect_by_data(entry.first, this);
            g_object_unref(entry.first);
        }
        clients.clear();
        for (auto &node : nodes) {
            node->urbs.clear();
            if (node->fifo >= 0)
                close(node->fifo);
        }
    }
    g_object_unref(testbed);
    g_object_unref(handler);
}

EmulatedBus::Impl::Camera &EmulatedBus::Impl::camera(int id) { return *cameras.at(id); }
const EmulatedBus::Impl::Camera &EmulatedBus::Impl::camera(int id) const { return *cameras.at(id); }

int EmulatedBus::Impl::add(const CameraConfig &config)
{
    int id;
    {
        std::lock_guard<std::mutex> lock(mutex);
        id = static_cast<int>(cameras.size());
        auto cam = std::make_unique<Camera>();
        cam->id = id;
        cam->model = std::make_unique<CameraModel>(id, config);
        cam->port = kFirstPort - id;
        cameras.push_back(std::move(cam));
    }
    plug(id);
    return id;
}

void EmulatedBus::Impl::plug(int id)
{
    std::string record;
    std::string devnode;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Camera &cam = camera(id);
        if (cam.node)
            return;
        auto node = std::make_unique<Node>();
        node->camera = id;
        node->devnum = nextDevnum++;
        node->devnode = format("/dev/bus/usb/001/%03d", node->devnum);
        node->syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + format("1-%d", cam.port);

        gchar *root = umockdev_testbed_get_root_dir(testbed);
        const std::string path = root + node->devnode;
        g_free(root);
        g_mkdir_with_parents(path.substr(0, path.rfind('/')).c_str(), 0755);
        if (mkfifo(path.c_str(), 0666) != 0
            || (node->fifo = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
            std::perror("emucam: cannot create the device node");
            std::abort();
        }
        fcntl(node->fifo, F_SETPIPE_SZ, getpagesize());
        const char full = 1;
        if (write(node->fifo, &full, 1) != 1)
            std::perror("emucam: cannot prime the device node");

        const CameraModel &model = *cam.model;
        const CameraConfig &c = model.config();
        char ids[64];
        std::snprintf(ids, sizeof ids, "%04x", c.vendorId);
        const std::string vendor = ids;
        std::snprintf(ids, sizeof ids, "%04x", c.productId);
        const std::string product = ids;
        const std::string num = format("%03d", node->devnum);
        // "\\n": umockdev unescapes the attribute values, and libusb wants
        // the trailing newline that sysfs gives.
        record = "P: " + node->syspath.substr(4) + "\n"
                 "E: SUBSYSTEM=usb\n"
                 "E: DEVTYPE=usb_device\n"
                 "E: DEVNAME=" + node->devnode + "\n"
                 "E: BUSNUM=001\n"
                 "E: DEVNUM=" + num + "\n"
                 "E: PRODUCT=" + vendor + "/" + product + "/100\n"
                 "A: busnum=" + std::to_string(kBusNumber) + "\\n\n"
                 "A: devnum=" + std::to_string(node->devnum) + "\\n\n"
                 "A: speed=480\\n\n"
                 "A: idVendor=" + vendor + "\\n\n"
                 "A: idProduct=" + product + "\\n\n"
                 "A: bConfigurationValue=1\\n\n"
                 "A: bNumConfigurations=1\\n\n"
                 "A: dev=189:" + std::to_string(node->devnum) + "\\n\n"
                 "H: descriptors=" + hex(model.deviceDescriptor())
                 + hex(model.configurationDescriptor()) + "\n";
        devnode = node->devnode;
        cam.node = node.get();
        nodes.push_back(std::move(node));
        addEvent(id, "plugged");
    }
    GError *error = nullptr;
    umockdev_testbed_attach_ioctl(testbed, devnode.c_str(), handler, &error);
    if (!error)
        umockdev_testbed_add_from_string(testbed, record.c_str(), &error);
    if (error) {
        std::fprintf(stderr, "emucam: cannot add the device: %s\n", error->message);
        std::abort();
    }
}

void EmulatedBus::Impl::unplug(int id)
{
    std::string syspath;
    {
        std::lock_guard<std::mutex> lock(mutex);
        purgeClosed();
        Camera &cam = camera(id);
        if (!cam.node)
            return;
        Node &node = *cam.node;
        node.present = false;
        // As the kernel does on a disconnect: every URB in flight dies.
        for (Urb &urb : node.urbs) {
            if (urb.reapable)
                continue;
            urb.reapable = true;
            urb.status = -ESHUTDOWN;
            urb.actualLength = 0;
            if (urb.logIndex >= 0)
                requests[urb.logIndex].outcome = Outcome::NoDevice;
        }
        updateReadiness(node);
        stopStream(cam, "unplugged");
        cam.node = nullptr;
        cam.claimant = nullptr;
        syspath = node.syspath;
        addEvent(id, "unplugged");
    }
    umockdev_testbed_uevent(testbed, syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed, syspath.c_str());
}

EmulatedBus::Impl::Node *EmulatedBus::Impl::nodeFor(const std::string &devnode)
{
    // Device numbers are never reused, so a node path names one appearance.
    for (auto &node : nodes)
        if (node->devnode == devnode)
            return node.get();
    return nullptr;
}

void EmulatedBus::Impl::onConnected(UMockdevIoctlClient *client)
{
    std::lock_guard<std::mutex> lock(mutex);
    Node *node = nodeFor(umockdev_ioctl_client_get_devnode(client));
    if (!node)
        return;
    // Held until the handle closes, so that the pointer stays ours.
    clients[g_object_ref(client)] = node;
    camera(node->camera).openHandles++;
    g_signal_connect(client, "notify::connected", G_CALLBACK(connectionChanged), this);
}

void EmulatedBus::Impl::onClientClosed(UMockdevIoctlClient *client)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (clients.count(client))
        forget(client);
}

void EmulatedBus::Impl::purgeClosed()
{
    std::vector<UMockdevIoctlClient *> closed;
    for (const auto &entry : clients)
        if (!umockdev_ioctl_client_get_connected(entry.first))
            closed.push_back(entry.first);
    for (UMockdevIoctlClient *client : closed)
        forget(client);
}

void EmulatedBus::Impl::forget(UMockdevIoctlClient *client)
{
    auto it = clients.find(client);
    Node &node = *it->second;
    clients.erase(it);
    // A closed file handle takes its URBs and its interface claim along.
    node.urbs.erase(std::remove_if(node.urbs.begin(), node.urbs.end(),
                                   [client](const Urb &u) { return u.client == client; }),
                    node.urbs.end());
    updateReadiness(node);
    Camera &cam = camera(node.camera);
    cam.openHandles--;
    if (cam.claimant == client)
        cam.claimant = nullptr;
    if (cam.openHandles == 0)
        stopStream(cam, "closed");
    g_signal_handlers_disconnect_by_data(client, this);
    g_object_unref(client);
    changed.notify_all();
}

void EmulatedBus::Impl::onIoctl(UMockdevIoctlClient *client)
{
    std::lock_guard<std::mutex> lock(mutex);
    purgeClosed();
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    auto it = clients.find(client);
    if (it == clients.end()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    Node &node = *it->second;
    Camera &cam = camera(node.camera);
    cam.ioctls.push_back(ioctlName(request));
    changed.notify_all();

    if (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB) {
        // Blocking REAPURB is not used by libusb; both answer at once.
        reap(node, client, arg);
        return;
    }
    if (!node.present) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    switch (request) {
    case USBDEVFS_SUBMITURB:
        submit(cam, node, client, arg);
        return;
    case USBDEVFS_DISCARDURB: {
        const auto address = *reinterpret_cast<unsigned long *>(arg->data);
        for (Urb &urb : node.urbs)
            if (urb.client == client && urb.urb.p->client_addr == address && !urb.reapable) {
                urb.reapable = true;
                urb.status = -ENOENT;
                updateReadiness(node);
                umockdev_ioctl_client_complete(client, 0, 0);
                return;
            }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    case USBDEVFS_GET_CAPABILITIES: {
        DataRef caps(resolve(arg, 0, sizeof(std::uint32_t)));
        if (!caps.p) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        std::memcpy(caps.p->data, &kCapabilities, sizeof kCapabilities);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    case USBDEVFS_CONNECTINFO: {
        DataRef info(resolve(arg, 0, sizeof(usbdevfs_connectinfo)));
        if (!info.p) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        auto *ci = reinterpret_cast<usbdevfs_connectinfo *>(info.p->data);
        ci->devnum = node.devnum;
        ci->slow = 0;
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
        kernelDriverIoctl(cam, client, arg);
        return;
    case USBDEVFS_SETINTERFACE: {
        DataRef d(resolve(arg, 0, sizeof(usbdevfs_setinterface)));
        if (!d.p) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        // Alternate setting 0 of the streaming interface has no bandwidth:
        // the camera stops sending.
        const auto *set = reinterpret_cast<usbdevfs_setinterface *>(d.p->data);
        if (set->interface == kStreamingInterface && set->altsetting == 0)
            stopStream(cam, "interface reset");
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return;
    }
}

// Interface 0 (VideoControl) may be held by the kernel's uvcvideo driver;
// the interfaces are numbered 0 and 1.
void EmulatedBus::Impl::kernelDriverIoctl(Camera &cam, UMockdevIoctlClient *client,
                                          UMockdevIoctlData *arg)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    CameraModel &model = *cam.model;
    auto done = [client](long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
    };
    if (request == USBDEVFS_GETDRIVER) {
        DataRef d(resolve(arg, 0, sizeof(usbdevfs_getdriver)));
        if (!d.p)
            return done(-1, EFAULT);
        auto *g = reinterpret_cast<usbdevfs_getdriver *>(d.p->data);
        const char *driver = g->interface != 0 ? nullptr
                             : model.driverAttached ? kKernelDriver
                             : cam.claimant      ? kUsbfsDriver
                                                 : nullptr;
        if (!driver)
            return done(-1, ENODATA);
        std::snprintf(g->driver, sizeof g->driver, "%s", driver);
        return done(0, 0);
    }
    if (request == USBDEVFS_IOCTL) {
        DataRef d(resolve(arg, 0, sizeof(usbdevfs_ioctl)));
        if (!d.p)
            return done(-1, EFAULT);
        const auto *command = reinterpret_cast<usbdevfs_ioctl *>(d.p->data);
        if (command->ifno < 0 || command->ifno > 1)
            return done(-1, EINVAL);
        if (command->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
            if (command->ifno != 0 || !model.driverAttached)
                return done(-1, ENODATA);
            model.driverAttached = false;
            addEvent(cam.id, "kernel driver detached");
            return done(0, 0);
        }
        if (command->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
            // The kernel binds a driver only to a free interface; with no
            // driver for it, the result 0 tells "none bound".
            if (command->ifno != 0 || !model.config().kernelDriverBound)
                return done(0, 0);
            if (model.driverAttached || cam.claimant)
                return done(-1, EBUSY);
            model.driverAttached = true;
            addEvent(cam.id, "kernel driver attached");
            return done(1, 0);
        }
        return done(-1, ENOTTY);
    }
    DataRef d(resolve(arg, 0, sizeof(unsigned int)));
    if (!d.p)
        return done(-1, EFAULT);
    const unsigned int interface = *reinterpret_cast<unsigned int *>(d.p->data);
    if (interface > 1)
        return done(-1, EINVAL);
    if (interface != 0)
        return done(0, 0);
    if (request == USBDEVFS_CLAIMINTERFACE) {
        if (model.driverAttached || (cam.claimant && cam.claimant != client))
            return done(-1, EBUSY);
        cam.claimant = client;
        return done(0, 0);
    }
    if (cam.claimant != client)
        return done(-1, EINVAL);
    cam.claimant = nullptr;
    return done(0, 0);
}

void EmulatedBus::Impl::submit(Camera &cam, Node &node, UMockdevIoctlClient *client,
                               UMockdevIoctlData *arg)
{
    Urb urb;
    urb.client = client;
    urb.urb = DataRef(resolve(arg, 0, sizeof(usbdevfs_urb)));
    if (!urb.urb.p) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    auto *u = reinterpret_cast<usbdevfs_urb *>(urb.urb.p->data);
    if (u->type == USBDEVFS_URB_TYPE_BULK && (u->endpoint & kDirectionIn)) {
        // Its buffer is resolved when it is reaped, and then only the bytes
        // sent: resolving it here would carry the whole buffer both ways.
        urb.video = true;
        node.urbs.push_back(std::move(urb));
        if (cam.video.running && cam.video.dueNs == 0) {
            cam.video.dueNs = monotonicNs() + cam.video.running->interval * 100LL;
            paced.notify_all();
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    if (u->buffer_length > 0)
        urb.buffer = DataRef(resolve(urb.urb.p, offsetof(usbdevfs_urb, buffer), u->buffer_length));

    if (u->type == USBDEVFS_URB_TYPE_INTERRUPT) {
        // The status endpoint: nothing to report, so it stays in flight.
        node.urbs.push_back(std::move(urb));
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    if (u->type != USBDEVFS_URB_TYPE_CONTROL || !urb.buffer.p
        || static_cast<std::size_t>(u->buffer_length) < kSetupSize) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    const std::uint8_t *b = urb.buffer.p->data;
    Setup setup;
    setup.bmRequestType = b[0];
    setup.bRequest = b[1];
    setup.wValue = b[2] | (b[3] << 8);
    setup.wIndex = b[4] | (b[5] << 8);
    setup.wLength = b[6] | (b[7] << 8);
    const bool in = setup.bmRequestType & kDirectionIn;
    const std::size_t room = u->buffer_length - kSetupSize;
    Bytes out;
    if (!in)
        out.assign(b + kSetupSize, b + kSetupSize + std::min<std::size_t>(setup.wLength, room));

    Event event;
    const bool toStreaming = (setup.bmRequestType & ~kDirectionIn) == kClassInterfaceRequest
                             && (setup.wIndex & 0xFF) == kStreamingInterface;
    event.camera = node.camera;
    Answer answer = toStreaming ? cam.video.controls.handle(setup, out, event) : cam.model->handle(setup, out, event);
    event.outcome = answer.outcome;
    if (toStreaming)
        if (const std::optional<StreamSettings> commit = cam.video.controls.takeCommit())
            startStream(cam, *commit);

    Request logged;
    logged.camera = node.camera;
    logged.bmRequestType = setup.bmRequestType;
    logged.bRequest = setup.bRequest;
    logged.wValue = setup.wValue;
    logged.wIndex = setup.wIndex;
    logged.wLength = setup.wLength;
    logged.outcome = answer.outcome;
    if (!in && answer.outcome != Outcome::Pending)
        logged.data = out;
    else if (in)
        logged.data = answer.data;

    urb.control = true;
    switch (answer.outcome) {
    case Outcome::Ok:
    case Outcome::Short:
        urb.reapable = true;
        urb.actualLength = std::min<int>(answer.actualLength, static_cast<int>(room));
        urb.answer = answer.data;
        break;
    case Outcome::Stall:
        urb.reapable = true;
        urb.status = -EPIPE;
        break;
    case Outcome::Pending:
    case Outcome::NoDevice:
        urb.logIndex = static_cast<long>(requests.size());
        break;
    }
    record(logged, event);
    node.urbs.push_back(std::move(urb));
    updateReadiness(node);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedBus::Impl::reap(Node &node, UMockdevIoctlClient *client, UMockdevIoctlData *arg)
{
    auto it = std::find_if(node.urbs.begin(), node.urbs.end(),
                           [client](const Urb &u) { return u.client == client && u.reapable; });
    if (it == node.urbs.end()) {
        umockdev_ioctl_client_complete(client, -1, node.present ? EAGAIN : ENODEV);
        return;
    }
    auto *u = reinterpret_cast<usbdevfs_urb *>(it->urb.p->data);
    u->status = it->status;
    u->actual_length = it->actualLength;
    if (it->control && it->buffer.p && !it->answer.empty())
        std::memcpy(it->buffer.p->data + kSetupSize, it->answer.data(),
                    std::min<std::size_t>(it->answer.size(), it->actualLength));
    if (it->video && it->actualLength > 0) {
        DataRef buffer(resolve(it->urb.p, offsetof(usbdevfs_urb, buffer), it->actualLength));
        if (buffer.p)
            std::memcpy(buffer.p->data, it->answer.data(), it->actualLength);
    }
    DataRef target(resolve(arg, 0, sizeof(void *)));
    if (!target.p) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    umockdev_ioctl_data_set_ptr(target.p, 0, it->urb.p);
    node.urbs.erase(it);
    updateReadiness(node);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedBus::Impl::startStream(Camera &cam, const StreamSettings &settings)
{
    Video &video = cam.video;
    video.running = settings;
    video.mode = describe(settings);
    video.nextFrame = 0;
    // The picture is made now, so that the first frame costs no more than
    // the others (encoding an HD JPEG takes longer than a frame interval in
    // a slow build).
    video.source.frame(settings, FrameTag{});
    // A bulk camera starts on the commit, and its first frame is made once
    // the host reads (see submit): the frames of the time in between would
    // only be lost.
    video.dueNs = 0;
    addEvent(cam.id, "streaming " + video.mode);
    if (!pacer.joinable())
        pacer = std::thread([this] { pace(); });
    paced.notify_all();
}

void EmulatedBus::Impl::stopStream(Camera &cam, const char *why)
{
    if (!cam.video.running)
        return;
    cam.video.running.reset();
    addEvent(cam.id, std::string("streaming stopped: ") + why);
}

void EmulatedBus::Impl::pace()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!quitting) {
        std::int64_t next = 0;
        for (const auto &cam : cameras)
            if (cam->video.running && cam->video.dueNs && (!next || cam->video.dueNs < next))
                next = cam->video.dueNs;
        if (!next) {
            paced.wait(lock);
            continue;
        }
        const auto due = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next));
        if (paced.wait_until(lock, due) != std::cv_status::timeout)
            continue;   // a stream started or stopped, or the bus is going
        const std::int64_t now = monotonicNs();
        for (auto &cam : cameras)
            sendDueFrames(*cam, now);
    }
}

// Each frame that is due goes out as payloads into the host's waiting video
// transfers, oldest first. A frame that finds too few waiting is not sent,
// as a camera's buffer overflows. A pacer woken late sends the frames due
// meanwhile at once, as a camera would have made them in time; only after a
// stall of the whole process (half a second) are the frames of the stall
// skipped rather than sent in a burst.
void EmulatedBus::Impl::sendDueFrames(Camera &cam, std::int64_t now)
{
    Video &video = cam.video;
    if (!video.running || !video.dueNs || !cam.node)
        return;
    constexpr std::int64_t kStallNs = 500000000;
    const std::int64_t intervalNs = video.running->interval * 100LL;
    Node &node = *cam.node;
    while (video.running && video.dueNs <= now) {
        const bool stale = now - video.dueNs > kStallNs;
        const FrameTag tag{video.nextFrame, video.dueNs};
        ++video.nextFrame;
        video.dueNs += intervalNs;
        if (stale) {
            ++video.missed;
            continue;
        }
        std::vector<Bytes> payloads = bulkPayloads(video.source.frame(*video.running, tag), tag.number & 1,
                                                   static_cast<std::uint32_t>(tag.captureNs / 1000));
        constexpr std::uint8_t kErrorBit = 0x40;
        if (video.fault == EmulatedBus::VideoFault::ErrorBit && tag.number % 4 == 3 && payloads.size() > 1)
            payloads[1][1] |= kErrorBit;
        std::vector<Urb *> waiting;
        for (Urb &urb : node.urbs)
            if (urb.video && !urb.reapable && waiting.size() < payloads.size())
                waiting.push_back(&urb);
        if (waiting.size() < payloads.size()) {
            ++video.missed;
            continue;
        }
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            Urb &urb = *waiting[i];
            const auto *u = reinterpret_cast<const usbdevfs_urb *>(urb.urb.p->data);
            urb.answer = payloads[i];
            urb.actualLength = std::min<int>(static_cast<int>(payloads[i].size()), u->buffer_length);
            urb.status = 0;
            urb.reapable = true;
        }
        ++video.sent;
    }
    updateReadiness(node);
}

void EmulatedBus::Impl::updateReadiness(Node &node)
{
    const bool ready = std::any_of(node.urbs.begin(), node.urbs.end(),
                                   [](const Urb &u) { return u.reapable; });
    char byte = 1;
    if (ready && !node.drained)
        node.drained = read(node.fifo, &byte, 1) == 1;
    else if (!ready && node.drained)
        node.drained = write(node.fifo, &byte, 1) != 1;
}

void EmulatedBus::Impl::record(const Request &request, const Event &event)
{
    requests.push_back(request);
    events.push_back(event);
    changed.notify_all();
}

void EmulatedBus::Impl::addEvent(int camera, const std::string &text)
{
    Event event;
    event.camera = camera;
    event.control = "device";
    event.op = "bus";
    event.text = text;
    events.push_back(event);
    changed.notify_all();
}

EmulatedBus::EmulatedBus() : d(std::make_unique<Impl>()) {}
EmulatedBus::~EmulatedBus() = default;

int EmulatedBus::addCamera(const CameraConfig &config) { return d->add(config); }

int EmulatedBus::addWebcam()
{
    CameraConfig webcam;
    webcam.productId = 0x0102;
    webcam.product = std::string("Emulated Webcam");
    webcam.serial.reset();
    // A plain webcam: image controls only, no motion and no Roll channel.
    for (Control c : {Control::PanTiltAbsolute, Control::PanTiltRelative, Control::ZoomAbsolute,
                      Control::ZoomRelative, Control::FocusAbsolute, Control::FocusRelative,
                      Control::RollAbsolute})
        webcam.absent.insert(c);
    return d->add(webcam);
}

void EmulatedBus::unplug(int id) { d->unplug(id); }
void EmulatedBus::plug(int id) { d->plug(id); }

void EmulatedBus::setFault(int id, Control control, Fault fault)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->camera(id).model->setFault(control, fault);
}

void EmulatedBus::setVideoFault(int id, VideoFault fault)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->camera(id).video.fault = fault;
}

void EmulatedBus::setCurrent(int id, Control control, const std::vector<std::int32_t> &cur)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->camera(id).model->setCurrent(control, cur);
}

std::vector<std::int32_t> EmulatedBus::current(int id, Control control) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->camera(id).model->current(control);
}

ErrorCode EmulatedBus::errorCode(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->camera(id).model->errorCode();
}

CameraState EmulatedBus::state(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->purgeClosed();
    const Impl::Camera &cam = d->camera(id);
    CameraState s = cam.model->state();
    s.interfaceClaimed = cam.claimant != nullptr;
    s.plugged = cam.node != nullptr;
    s.openHandles = cam.openHandles;
    s.streaming = cam.video.running.has_value();
    s.streamMode = cam.video.mode;
    s.framesSent = cam.video.sent;
    s.framesMissed = cam.video.missed;
    return s;
}

int EmulatedBus::deviceNumber(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const Impl::Camera &cam = d->camera(id);
    return cam.node ? cam.node->devnum : 0;
}

std::string EmulatedBus::sysfsPath(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const Impl::Camera &cam = d->camera(id);
    return cam.node ? cam.node->syspath : std::string();
}

std::vector<Request> EmulatedBus::requests(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<Request> r;
    for (const Request &q : d->requests)
        if (id < 0 || q.camera == id)
            r.push_back(q);
    return r;
}

std::vector<Event> EmulatedBus::events(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<Event> r;
    for (const Event &e : d->events)
        if (id < 0 || e.camera == id)
            r.push_back(e);
    return r;
}

std::vector<std::string> EmulatedBus::ioctls(int id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->camera(id).ioctls;
}

// Lock held.
void EmulatedBus::Impl::forgetLogs()
{
    // A pending transfer keeps its place: its request is dropped from the log.
    for (auto &node : nodes)
        for (Urb &urb : node->urbs)
            urb.logIndex = -1;
    requests.clear();
    events.clear();
    for (auto &cam : cameras)
        cam->ioctls.clear();
}

void EmulatedBus::clearLogs()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->forgetLogs();
}

std::vector<Event> EmulatedBus::takeEvents()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<Event> taken;
    taken.swap(d->events);
    d->forgetLogs();
    return taken;
}

bool EmulatedBus::waitForEvent(const std::function<bool(const Event &)> &match,
                               std::chrono::milliseconds timeout, std::size_t from) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, timeout, [&] {
        for (std::size_t i = from; i < d->events.size(); ++i)
            if (match(d->events[i]))
                return true;
        return false;
    });
}

bool EmulatedBus::waitForText(int id, const std::string &text, std::chrono::milliseconds timeout,
                              std::size_t from) const
{
    return waitForEvent([&](const Event &e) { return e.camera == id && e.text == text; }, timeout,
                        from);
}

} // namespace emucam
