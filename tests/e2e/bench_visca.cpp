// SPDX-License-Identifier: MIT
// bench_visca: how fast VISCA over IP reaches the emulated camera, and what
// a steady stream of drive commands costs the window's event loop.
//
//   latency   a Sony-framed drive datagram sent on 127.0.0.1 until its
//             PanTilt request is on the camera's wire: median, 99th
//             percentile and worst over the samples (and, to compare, the
//             same move called on the camera controller directly);
//   load      1,000 drive commands a second for 10 s: how many were
//             answered and reached the wire, and the longest the window's
//             event loop went without running a 10 ms timer.
//
// Run under umockdev-wrapper (as the end-to-end tests are); it prints its
// figures and asserts nothing.

#include "panelrig.h"
#include "viscaframing.h"
#include "viscaprotocol.h"
#include "viscaservice.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace std::chrono;
using namespace emucam;

namespace {

constexpr int kLatencySamples = 400;
constexpr int kRate = 1000;           // commands a second
constexpr int kLoadSeconds = 10;
constexpr int kTickMs = 10;

// A UDP socket of its own, used from the sending thread only.
class Sender
{
public:
    explicit Sender(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        to_.sin_family = AF_INET;
        to_.sin_port = htons(port);
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout{0, 1000};   // 1 ms: replies are drained, not waited for
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Sender() { ::close(fd_); }
    void send(const QByteArray &datagram)
    {
        ::sendto(fd_, datagram.constData(), size_t(datagram.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to_), sizeof to_);
    }
    int drainReplies()
    {
        char buffer[64];
        int n = 0;
        while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            ++n;
        return n;
    }

private:
    int fd_ = -1;
    sockaddr_in to_{};
};

QByteArray drive(quint32 sequence, int panDirection)
{
    return visca::frame(visca::PayloadType::Command, sequence,
                        visca::request::drive(panDirection, 12, 0, 0));
}

bool isPanTiltSet(const Event &e) { return e.control == "pantilt_rel" && e.op == "set"; }

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "72");
    QApplication app(argc, argv);
    EmulatedBus bus;
    rig::PanelRig panel(bus);
    const int cam = panel.addCamera();
    panel.start();
    if (!panel.window || !panel.window->cameraController().isOpen()) {
        std::fprintf(stderr, "bench_visca: the window did not open the emulated camera\n");
        return 1;
    }
    ViscaService service(panel.window->cameraController(), linkedViscaModule());
    QString error;
    if (!service.start({QStringLiteral("127.0.0.1"), 0, std::nullopt, std::nullopt}, &error)) {
        std::fprintf(stderr, "bench_visca: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = service.server().ipUdpPort();

    // ---- latency: one datagram at a time, the loop running meanwhile ----
    std::vector<double> latencies;
    QEventLoop latencyLoop;
    std::thread latencyThread([&] {
        Sender sender(port);
        for (int i = 0; i < kLatencySamples; ++i) {
            const std::size_t from = bus.events(cam).size();
            const auto start = steady_clock::now();
            // Alternate directions, so that every datagram is a new request.
            sender.send(drive(quint32(i), i % 2 ? 1 : -1));
            if (!bus.waitForEvent(isPanTiltSet, milliseconds(2000), from)) {
                std::fprintf(stderr, "bench_visca: datagram %d never reached the wire\n", i);
                break;
            }
            latencies.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
            sender.drainReplies();
            std::this_thread::sleep_for(milliseconds(2));
        }
        QMetaObject::invokeMethod(&latencyLoop, "quit", Qt::QueuedConnection);
    });
    latencyLoop.exec();   // the window's own loop serves the datagrams
    latencyThread.join();
    if (latencies.empty())
        return 1;
    std::printf("latency, datagram in to request on the wire, %zu samples: median %.3f ms, "
                "p99 %.3f ms, worst %.3f ms\n",
                latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.99),
                *std::max_element(latencies.begin(), latencies.end()));

    // ---- the same moves straight to the controller, for comparison ------
    {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kLatencySamples; ++i)
            panel.window->cameraController().move(i % 2 ? 1 : -1, 12, 0, 0);
        std::printf("controller alone, %d moves: %.3f ms each\n", kLatencySamples,
                    double(clock.nsecsElapsed()) / 1e6 / kLatencySamples);
    }
    // ---- load: 1,000 a second for 10 s, the window's loop watched -------
    bus.clearLogs();
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worstGap = std::max(worstGap, sinceTick.restart());
    });
    std::atomic<int> replies{0};
    QEventLoop loadLoop;
    const int total = kRate * kLoadSeconds;
    sinceTick.start();
    ticker.start(kTickMs);
    std::thread loadThread([&] {
        Sender sender(port);
        const auto start = steady_clock::now();
        for (int i = 0; i < total; ++i) {
            std::this_thread::sleep_until(start + microseconds(i * 1000000LL / kRate));
            sender.send(drive(quint32(i), i % 2 ? 1 : -1));
            replies += sender.drainReplies();
        }
        const auto drainUntil = steady_clock::now() + seconds(2);
        while (steady_clock::now() < drainUntil) {
            replies += sender.drainReplies();
            std::this_thread::sleep_for(milliseconds(5));
        }
        QMetaObject::invokeMethod(&loadLoop, "quit", Qt::QueuedConnection);
    });
    QElapsedTimer wall;
    wall.start();
    loadLoop.exec();
    loadThread.join();
    ticker.stop();
    std::size_t onWire = 0;
    for (const Event &e : bus.events(cam))
        onWire += isPanTiltSet(e) ? 1 : 0;
    std::printf("load, %d drive datagrams at %d/s: %d replies (2 per command), %zu requests on "
                "the wire, longest event-loop gap %lld ms (timer every %d ms), %.1f s\n",
                total, kRate, replies.load(), onWire, static_cast<long long>(worstGap), kTickMs,
                double(wall.elapsed()) / 1000.0);

    service.server().close();
    panel.finish();
    return 0;
}
