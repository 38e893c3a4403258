// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_QUITONSIGNAL_H
#define PTZ_APP_QUITONSIGNAL_H

#include <QObject>

class QSocketNotifier;

// Ends the event loop (with status 0) when the process gets SIGINT, SIGTERM
// or SIGHUP, so that Ctrl+C in a terminal or a session ending runs the same
// way out as the close button, camera hand-back included. A signal handler
// may do almost nothing, so it only writes the signal number to a socket
// that the event loop watches; a second signal of any of the three kinds,
// while the loop has not got to the first, ends the process the default way.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

private:
    static void onSignal(int signal);
    void quitFromLoop();

    QSocketNotifier *notifier_ = nullptr;
};

#endif
