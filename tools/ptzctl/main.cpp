// SPDX-License-Identifier: MIT
// ptzctl: one VISCA command to a running PTZ Panel, over TCP.

#include "ptzctlplan.h"
#include "viscaframing.h"
#include "viscaprotocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

// A command waits for the camera, which the panel gives a second per request.
constexpr int kConnectMs = 3000;
constexpr int kReplyMs = 5000;

// Ctrl+C (or SIGTERM) during `move --for` cuts the pause short: the stop
// still goes out, so that the camera does not go on moving.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

void pause(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!interrupted && !deadline.hasExpired())
        QThread::msleep(10);
}

int fail(int status, const QString &message)
{
    std::fprintf(stderr, "ptzctl: %s\n", qPrintable(message));
    return status;
}

// The reply that ends a step: a Completion, an inquiry's answer or an error.
struct Ending {
    QByteArray reply;
    QString problem;   // set when no reply ended it
};

Ending awaitEnd(QTcpSocket &socket, visca::RawSplitter &splitter, const QString &where)
{
    const QDeadlineTimer deadline(kReplyMs);
    for (;;) {
        for (const QByteArray &reply : splitter.feed(socket.readAll())) {
            if (ptzctl::kindOf(reply) != ptzctl::ReplyKind::Ack)
                return Ending{reply, {}};
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            return Ending{{}, QStringLiteral("%1 closed the connection").arg(where)};
        if (deadline.hasExpired())
            return Ending{{}, QStringLiteral("no reply from %1 within %2 s").arg(where).arg(kReplyMs / 1000)};
        socket.waitForReadyRead(int(deadline.remainingTime()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ptzctl::Plan plan = ptzctl::plan(app.arguments().mid(1));
    if (plan.help) {
        std::fputs(qPrintable(ptzctl::helpText()), stdout);
        return ptzctl::kExitDone;
    }
    if (!plan.error.isEmpty())
        return fail(ptzctl::kExitUsage, plan.error + QStringLiteral("\nTry 'ptzctl --help'."));

    const QString where = QStringLiteral("%1:%2").arg(plan.host).arg(plan.port);
    QTcpSocket socket;
    socket.connectToHost(plan.host, plan.port);
    if (!socket.waitForConnected(kConnectMs))
        return fail(ptzctl::kExitNotListening,
                    QStringLiteral("no PTZ Panel listening on %1: start ptz-panel --visca").arg(where));

    visca::RawSplitter splitter;
    for (const ptzctl::Step &step : plan.steps) {
        socket.write(step.message);
        socket.flush();
        const Ending end = awaitEnd(socket, splitter, where);
        if (!end.problem.isEmpty())
            return fail(ptzctl::kExitCameraError, end.problem);
        const ptzctl::ReplyKind kind = ptzctl::kindOf(end.reply);
        if (kind == ptzctl::ReplyKind::Error)
            return fail(ptzctl::kExitCameraError,
                        QStringLiteral("the camera side answered %1").arg(ptzctl::errorMeaning(end.reply)));
        if (plan.query != ptzctl::Query::None) {
            const QString text = ptzctl::formatAnswer(plan.query, end.reply, plan.json);
            if (kind != ptzctl::ReplyKind::Answer || text.isEmpty())
                return fail(ptzctl::kExitCameraError,
                            QStringLiteral("unexpected answer %1").arg(visca::hex(end.reply)));
            std::printf("%s\n", qPrintable(text));
        } else if (kind != ptzctl::ReplyKind::Completion) {
            return fail(ptzctl::kExitCameraError,
                        QStringLiteral("unexpected reply %1").arg(visca::hex(end.reply)));
        }
        if (step.pauseAfterMs > 0) {
            std::signal(SIGINT, onInterrupt);
            std::signal(SIGTERM, onInterrupt);
            pause(step.pauseAfterMs);
        }
    }
    return ptzctl::kExitDone;
}
