// SPDX-License-Identifier: MIT
// ptz-sim: runs a program against emulated PTZ cameras and tells, in plain
// words and as it happens, what the cameras receive.
//
// The cameras live on an emulated USB bus inside this process; the program
// runs as a child under the umockdev preload, which routes its /sys and /dev
// to that bus, so it talks to them through the real libusb and libuvc; the
// bus answers its requests here. The launcher ends with the program and
// exits with its status.

#include "emucam.h"
#include "narrator.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;

constexpr int kDefaultCameras = 2;
constexpr int kMaxCameras = 9;
// A burst of alike requests counts as ended after this long without events.
constexpr auto kBurstEnd = 100ms;
constexpr int kSpawnFailed = 127;
constexpr int kUsageError = 2;
constexpr int kSignalBase = 128;

void usage(std::FILE *to)
{
    std::fprintf(to,
                 "usage: ptz-sim [--cameras N] -- <program> [args...]\n"
                 "Runs the program against %d emulated PTZ cameras (1 to %d with --cameras)\n"
                 "and prints what they receive. Commands on standard input: unplug A,\n"
                 "plug A (any camera letter), quit.\n",
                 kDefaultCameras, kMaxCameras);
}

struct Options {
    int cameras = kDefaultCameras;
    char **program = nullptr;
};

// Reads the arguments into `options`; on a mistake returns what is wrong
// with them, naming the argument, and an empty string otherwise.
std::string parse(int argc, char **argv, Options &options)
{
    const std::string range = "a number from 1 to " + std::to_string(kMaxCameras);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            options.program = argv + i + 1;
            return i + 1 < argc ? "" : "no program after --";
        }
        if (arg == "--cameras") {
            if (i + 1 == argc)
                return "--cameras needs " + range;
            const char *count = argv[++i];
            char *end = nullptr;
            errno = 0;
            const long cameras = std::strtol(count, &end, 10);
            if (end == count || *end != '\0' || errno != 0 || cameras < 1 || cameras > kMaxCameras)
                return "--cameras takes " + range + ", not \"" + count + "\"";
            options.cameras = static_cast<int>(cameras);
        } else if (arg.rfind("-", 0) == 0) {
            return "unknown option \"" + arg + "\"";
        } else {
            return "unexpected argument \"" + arg + "\" (the program goes after --)";
        }
    }
    return "no program given (the program goes after --)";
}

// Prints the narration from its own thread while the program runs. It
// takes the events from the bus as they come, so that neither the bus nor
// the reporter keeps what has been told: memory and the work per event stay
// the same however long the demo runs.
class Reporter {
public:
    explicit Reporter(emucam::EmulatedBus &bus) : bus_(bus), thread_([this] { run(); }) {}
    ~Reporter() { stop(); }

    // Prints what is still to tell and ends the thread.
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    void run()
    {
        const auto any = [](const emucam::Event &) { return true; };
        while (!stopping_) {
            if (bus_.waitForEvent(any, kBurstEnd))
                takeNew();
            else
                print(narrator_.flush());
        }
        takeNew();
        print(narrator_.flush());
    }

    void takeNew()
    {
        for (const emucam::Event &event : bus_.takeEvents())
            print(narrator_.feed(event));
    }

    static void print(const std::vector<std::string> &lines)
    {
        for (const std::string &line : lines)
            std::printf("%s\n", line.c_str());
    }

    emucam::EmulatedBus &bus_;
    ptzsim::Narrator narrator_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Commands come from a pipe or from the terminal we are in the foreground
// of; a file or /dev/null on standard input is not a user typing.
bool commandsOnStdin()
{
    struct stat st;
    if (fstat(STDIN_FILENO, &st) != 0)
        return false;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return true;
    return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Starts the program with default signal handling and nothing blocked;
// it reads /dev/null when our standard input carries commands.
pid_t spawn(char **program, bool quietStdin)
{
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGCHLD, SIGPIPE})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (quietStdin)
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t child = -1;
    const int error = posix_spawnp(&child, program[0], &files, &attr, program, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        std::fprintf(stderr, "ptz-sim: cannot run %s: %s\n", program[0], std::strerror(error));
        return -1;
    }
    return child;
}

// Camera letter of a command such as "unplug B"; -1 when there is none.
int cameraOf(const std::string &word, int cameras)
{
    if (word.size() != 1)
        return -1;
    const int id = std::toupper(static_cast<unsigned char>(word[0])) - 'A';
    return id >= 0 && id < cameras ? id : -1;
}

void runCommand(const std::string &line, emucam::EmulatedBus &bus, int cameras, pid_t child)
{
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const int camera = cameraOf(rest, cameras);
    if (verb == "quit" && rest.empty())
        kill(child, SIGTERM);
    else if (verb == "unplug" && camera >= 0)
        bus.unplug(camera);
    else if (verb == "plug" && camera >= 0)
        bus.plug(camera);
    else if (!line.empty())
        std::fprintf(stderr, "ptz-sim: unknown command \"%s\" (unplug A, plug A, quit)\n",
                     line.c_str());
}

// Runs until the child ends; returns its wait status.
int superviseChild(pid_t child, int signals, bool commands, emucam::EmulatedBus &bus, int cameras)
{
    pollfd fds[2] = {{signals, POLLIN, 0}, {commands ? STDIN_FILENO : -1, POLLIN, 0}};
    std::string pending;
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("ptz-sim: poll");
            kill(child, SIGTERM);
            int status = 0;
            waitpid(child, &status, 0);
            return status;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            if (read(signals, &info, sizeof info) == sizeof info) {
                int status = 0;
                if (info.ssi_signo != SIGCHLD)
                    kill(child, static_cast<int>(info.ssi_signo));
                else if (waitpid(child, &status, WNOHANG) == child)
                    return status;
            }
        }
        if (fds[1].revents) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                fds[1].fd = -1;   // end of input: the program runs on
                continue;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                runCommand(line, bus, cameras, child);
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The launcher runs under the preload as well: umockdev resolves the
    // device of a hot-plug event through libudev in the sending process, so
    // unplug and plug reach the program only from a process that sees the
    // emulated /sys. The program inherits LD_PRELOAD and the bus's
    // UMOCKDEV_DIR.
    emucam::ensurePreload(argv);
    Options options;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (const std::string mistake = parse(argc, argv, options); !mistake.empty()) {
        std::fprintf(stderr, "ptz-sim: %s\n", mistake.c_str());
        usage(stderr);
        return kUsageError;
    }
    // Lines reach a pipe as they happen, not when a buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // Blocked before any thread starts, so that every thread inherits the
    // mask and the signals arrive only through the descriptor.
    sigset_t handled;
    sigemptyset(&handled);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM})
        sigaddset(&handled, sig);
    sigprocmask(SIG_BLOCK, &handled, nullptr);
    const int signals = signalfd(-1, &handled, SFD_CLOEXEC);
    // A reader that goes away must not take us down before the program.
    signal(SIGPIPE, SIG_IGN);

    emucam::EmulatedBus bus;
    std::string names;
    for (int i = 0; i < options.cameras; ++i) {
        emucam::CameraConfig camera;
        const std::string letter(1, ptzsim::cameraLetter(i));
        camera.product = "PTZ Camera " + letter;
        camera.serial = "PTZSIM-" + letter;
        bus.addCamera(camera);
        names += (i ? ", \"" : "\"") + *camera.product + "\"";
    }
    const bool commands = commandsOnStdin();
    std::printf("ptz-sim: emulated cameras %s%s\n", names.c_str(),
                commands ? "; commands: unplug A, plug A, quit" : "");

    int status = 0;
    {
        Reporter reporter(bus);
        const pid_t child = spawn(options.program, commands);
        if (child < 0)
            return kSpawnFailed;
        status = superviseChild(child, signals, commands, bus, options.cameras);
    }
    if (WIFSIGNALED(status)) {
        std::printf("ptz-sim: %s killed by signal %d\n", options.program[0], WTERMSIG(status));
        return kSignalBase + WTERMSIG(status);
    }
    std::printf("ptz-sim: %s ended with exit status %d\n", options.program[0], WEXITSTATUS(status));
    return WEXITSTATUS(status);
}
