// SPDX-License-Identifier: MIT
// Figures of the real program on the emulated cameras, over the real libuvc
// and libusb: start-up to a loaded camera, one property load, one joystick
// tick through to the wire, and what the demo costs while nothing happens.
// It prints the figures and checks only that each measured step sent what
// it should (otherwise a figure would describe something else).
//
// Usage: bench_emulated [idle seconds, default 10]
// Runs itself under the umockdev preload; the idle figure starts ptz-sim
// with ptz-panel as a child process.

#include "emucam.h"
#include "proctree.h"
#include "mainwindow.h"
#include "usbdevice.h"
#include "winright.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCameraA = 0;
constexpr int kCameraB = 1;
constexpr int kLoadReads = 36;
constexpr int kLoads = 50;
constexpr int kTicks = 200;
constexpr auto kWait = 60s;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double median, min, max;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

bool isImageRead(const emucam::Event &e, int camera)
{
    return e.camera == camera && e.op.rfind("get_", 0) == 0
           && e.control != emucam::controlName(emucam::Control::RequestErrorCode);
}

std::size_t countEvents(const emucam::EmulatedBus &bus,
                        const std::function<bool(const emucam::Event &)> &match,
                        std::size_t from = 0)
{
    const std::vector<emucam::Event> events = bus.events();
    return std::count_if(events.begin() + static_cast<long>(std::min(from, events.size())),
                         events.end(), match);
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_emulated: %s\n", what);
    std::exit(1);
}

// From building the window to the end of its start-up work: the first
// request (the start-up delay is over), the first load and the second (the
// start-up opens the camera twice). The times are taken on the emulator's
// side, as the requests arrive.
void startup(emucam::EmulatedBus &bus, MainWindow *&window)
{
    Clock::time_point firstRequest, firstLoad, loaded;
    const Clock::time_point start = Clock::now();
    QEventLoop loop;
    std::thread watcher([&] {
        // Each wake is stamped before the new events are looked at.
        const auto any = [](const emucam::Event &) { return true; };
        std::size_t seen = 0, reads = 0;
        bool requested = false;
        const Clock::time_point deadline = start + kWait;
        while (reads < 2 * kLoadReads && Clock::now() < deadline) {
            if (!bus.waitForEvent(any, 100ms, seen))
                continue;
            const Clock::time_point now = Clock::now();
            const std::vector<emucam::Event> events = bus.events();
            for (std::size_t i = seen; i < events.size(); ++i) {
                if (!requested && events[i].op != "bus") {
                    requested = true;
                    firstRequest = now;
                }
                if (isImageRead(events[i], kCameraA) && ++reads % kLoadReads == 0)
                    (reads == kLoadReads ? firstLoad : loaded) = now;
            }
            seen = events.size();
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    window = new MainWindow;
    const Clock::time_point built = Clock::now();
    window->show();
    loop.exec();
    watcher.join();
    if (countEvents(bus, [](const emucam::Event &e) { return isImageRead(e, kCameraA); })
        != 2 * kLoadReads)
        fail("start-up did not load the camera twice");
    std::printf("start-up to a loaded camera: %.1f ms from building the window\n"
                "  window built and shown: %.1f ms; first request at %.1f ms (after the "
                "start-up delay)\n"
                "  first load done at %.1f ms, second open and load at %.1f ms: "
                "%.1f ms of USB work after the delay\n",
                ms(loaded - start), ms(built - start), ms(firstRequest - start),
                ms(firstLoad - start), ms(loaded - start), ms(loaded - firstRequest));
}

// GetPropertyValues on camera B through a camera object of its own (the
// window holds camera A).
void propertyLoad(emucam::EmulatedBus &bus)
{
    USBDevice device;
    if (!device.OpenDevice(kCameraB))
        fail("cannot open camera B");
    std::vector<double> times;
    const std::size_t from = bus.events().size();
    for (int i = 0; i < kLoads; ++i) {
        const Clock::time_point t = Clock::now();
        device.GetPropertyValues();
        times.push_back(ms(Clock::now() - t));
    }
    if (countEvents(bus, [](const emucam::Event &e) { return isImageRead(e, kCameraB); }, from)
        != std::size_t(kLoads) * kLoadReads)
        fail("a property load did not make 36 requests");
    const Spread s = spread(times);
    std::printf("property load (36 requests): median %.2f ms, min %.2f, max %.2f over %d loads "
                "(%.3f ms per request)\n",
                s.median, s.min, s.max, kLoads, s.median / kLoadReads);

    times.clear();
    const std::size_t moveFrom = bus.events().size();
    for (int i = 0; i < kTicks; ++i) {
        const Clock::time_point t = Clock::now();
        device.StartMove(i % 2 ? 1 : -1, 12, 0, 0);
        times.push_back(ms(Clock::now() - t));
    }
    if (countEvents(bus, [](const emucam::Event &e) { return e.op == "set"; }, moveFrom)
        != std::size_t(kTicks))
        fail("StartMove did not make one request each");
    const Spread m = spread(times);
    std::printf("USBDevice::StartMove to the wire: median %.3f ms, min %.3f, max %.3f over %d "
                "requests\n",
                m.median, m.min, m.max, kTicks);
    device.CloseDevice();
}

// One joystick tick as the right panel emits it (direction, pan level,
// tilt level), with the direction changing each time, so that each tick
// makes one PanTilt (Relative) request through MovePlace.
void joystickTick(emucam::EmulatedBus &bus, MainWindow &window)
{
    auto *right = window.findChild<WinRight *>(QStringLiteral("Win_Right"));
    if (!right)
        fail("no right panel");
    constexpr int kLeft = 3, kRight = 5, kPanLevel = 4, kTiltLevel = 2;
    emit right->Speed_Pan(kPanLevel);
    emit right->Speed_Tilt(kTiltLevel);
    std::vector<double> times;
    const std::size_t from = bus.events().size();
    for (int i = 0; i < kTicks; ++i) {
        const Clock::time_point t = Clock::now();
        emit right->keyNumchanged(i % 2 ? kRight : kLeft);
        emit right->Speed_Pan(kPanLevel);
        emit right->Speed_Tilt(kTiltLevel);
        times.push_back(ms(Clock::now() - t));
    }
    const std::string panTilt = emucam::controlName(emucam::Control::PanTiltRelative);
    if (countEvents(bus, [&](const emucam::Event &e) {
            return e.camera == kCameraA && e.control == panTilt && e.op == "set";
        }, from) != std::size_t(kTicks))
        fail("a joystick tick did not make one request");
    const Spread s = spread(times);
    std::printf("joystick tick to the wire (right panel's signals, MovePlace, one request): "
                "median %.3f ms, min %.3f, max %.3f over %d ticks\n",
                s.median, s.min, s.max, kTicks);
}

// utime + stime of a process, in clock ticks.
long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the command: state is field 3; utime and stime are 14 and 15.
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

// The demo as a user starts it, left alone with camera A open.
void idleCost(double seconds)
{
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A bus of its own: not this process's testbed.
    env.remove("LD_PRELOAD");
    env.remove("UMOCKDEV_DIR");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(PTZ_SIM), {"--", QStringLiteral(PTZ_PANEL)});
    QByteArray output;
    const QByteArray loaded = "camera A: image settings read (36 requests)";
    const Clock::time_point deadline = Clock::now() + kWait;
    while (output.count(loaded) < 2 && Clock::now() < deadline && sim.waitForReadyRead(1000))
        output += sim.readAllStandardOutput();
    const qint64 panel = childrenOf(sim.processId()).value(0, -1);
    if (output.count(loaded) < 2 || panel < 0) {
        sim.kill();
        sim.waitForFinished();
        fail("the demo did not load camera A");
    }
    QThread::msleep(1000);   // let the start-up settle
    const long panelBefore = cpuTicks(panel), simBefore = cpuTicks(sim.processId());
    const Clock::time_point t = Clock::now();
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const double wall = std::chrono::duration<double>(Clock::now() - t).count();
    const long panelTicks = cpuTicks(panel) - panelBefore;
    const long simTicks = cpuTicks(sim.processId()) - simBefore;
    const double tick = 1.0 / sysconf(_SC_CLK_TCK);
    std::printf("idle %.1f s with camera A open: ptz-panel %.2f s cpu (%.2f %% of one core), "
                "ptz-sim %.2f s cpu (%.2f %%)\n",
                wall, panelTicks * tick, 100.0 * panelTicks * tick / wall, simTicks * tick,
                100.0 * simTicks * tick / wall);
    sim.write("quit\n");
    if (!sim.waitForFinished(10000)) {
        sim.kill();
        sim.waitForFinished();
    }
}

} // namespace

int main(int argc, char **argv)
{
    emucam::ensurePreload(argv);
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    emucam::EmulatedBus bus;
    for (const char *name : {"PTZ Camera A", "PTZ Camera B"}) {
        emucam::CameraConfig camera;
        camera.product = std::string(name);
        bus.addCamera(camera);
    }
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    // The window's diagnostics would be mixed into the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    MainWindow *window = nullptr;
    startup(bus, window);
    propertyLoad(bus);
    joystickTick(bus, *window);
    idleCost(idleSeconds);
    return 0;
}
