// SPDX-License-Identifier: MIT
// Measures what an open emulated camera costs while nothing happens: opens
// it through the real libuvc, then reads this process's user and system CPU
// time over an idle interval. Re-executes itself under the umockdev preload.
//
// Usage: emucam-idle-cpu [seconds]

#include "emucam.h"

#include <libuvc/libuvc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// utime + stime of this process, in clock ticks (fields 14 and 15).
long cpuTicks()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

} // namespace

int main(int argc, char **argv)
{
    emucam::ensurePreload(argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;

    emucam::EmulatedBus bus;
    const int camera = bus.addCamera();
    uvc_context_t *ctx = nullptr;
    uvc_device_t **list = nullptr;
    uvc_device_handle_t *devh = nullptr;
    if (uvc_init(&ctx, nullptr) != UVC_SUCCESS || uvc_get_device_list(ctx, &list) != UVC_SUCCESS
        || !list[0] || uvc_open(list[0], &devh) != UVC_SUCCESS) {
        std::fprintf(stderr, "cannot open the emulated camera\n");
        return 1;
    }
    const std::size_t ioctlsBefore = bus.ioctls(camera).size();
    const long before = cpuTicks();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long ticks = cpuTicks() - before;
    const std::size_t idleIoctls = bus.ioctls(camera).size() - ioctlsBefore;

    const double cpu = double(ticks) / sysconf(_SC_CLK_TCK);
    std::printf("idle %.2f s with the camera open: cpu %.3f s (%.2f %% of one core), "
                "%zu ioctls on the device node\n",
                wall, cpu, 100.0 * cpu / wall, idleIoctls);
    uvc_close(devh);
    uvc_free_device_list(list, 1);
    uvc_exit(ctx);
    return 0;
}
