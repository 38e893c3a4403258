// SPDX-License-Identifier: MIT
#include "quitonsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler's end and the loop's end of the socket pair; one instance per
// process.
int signal_fds[2] = {-1, -1};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_fds) != 0)
        return;   // the program still runs; signals then end it the default way
    notifier_ = new QSocketNotifier(signal_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::quitFromLoop);

    struct sigaction action = {};
    action.sa_handler = &QuitOnSignal::onSignal;
    // The other two wait while the handler runs, so that they find the
    // default action in place when it returns.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    if (!notifier_)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    ::close(signal_fds[0]);
    ::close(signal_fds[1]);
    signal_fds[0] = signal_fds[1] = -1;
}

void QuitOnSignal::onSignal(int signal)
{
    // A GUI thread stuck in a request to a camera that does not answer never
    // gets back to its loop: after the first of the three signals, a second
    // one of any kind ends the process the default way.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int each : kSignals)
        sigaction(each, &byDefault, nullptr);

    const char byte = static_cast<char>(signal);
    // Nothing can be done about a full socket here; one byte already waiting
    // is enough to end the loop.
    [[maybe_unused]] const ssize_t written = ::write(signal_fds[0], &byte, 1);
}

void QuitOnSignal::quitFromLoop()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signal_fds[1], &byte, 1);
    QCoreApplication::quit();
}
