// SPDX-License-Identifier: MIT
#ifndef PTZ_TOOLS_PTZCTL_PTZCTLPLAN_H
#define PTZ_TOOLS_PTZCTL_PTZCTLPLAN_H

// What ptzctl's command line asks for, as the VISCA messages to send, and
// what a reply means: pure functions, so that the program around them only
// moves bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ptzctl {

constexpr int kExitDone = 0;
constexpr int kExitCameraError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotListening = 3;

constexpr int kDefaultPort = 5678;
constexpr int kDefaultMoveSpeed = 12;

enum class Query { None, Zoom, Focus, Power, FocusMode, Version };

struct Step {
    QByteArray message;
    int pauseAfterMs = 0;   // before the next step (move --for)
};

struct Plan {
    QString error;           // a usage error: nothing else is set
    bool help = false;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultPort;
    QList<Step> steps;
    Query query = Query::None;
    bool json = false;
};

// args without the program name.
Plan plan(const QStringList &args);
QString helpText();

// One reply to a step: a command's steps end at its Completion, an
// inquiry's at its answer; an error ends either.
enum class ReplyKind { Ack, Completion, Answer, Error, Other };
ReplyKind kindOf(const QByteArray &reply);
// "not executable (no camera open, or the camera refused)", ...
QString errorMeaning(const QByteArray &reply);
// What `get` prints for an answer; empty when the answer does not fit.
QString formatAnswer(Query query, const QByteArray &answer, bool json);

} // namespace ptzctl

#endif
