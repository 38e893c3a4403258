// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCALOG_H
#define PTZ_REMOTE_VISCALOG_H

#include <QLoggingCategory>

// Connections, refusals and failures: on by default (standard error).
Q_DECLARE_LOGGING_CATEGORY(lcVisca)
// Every message and its replies: off unless QT_LOGGING_RULES turns on
// "ptz.visca.messages.debug".
Q_DECLARE_LOGGING_CATEGORY(lcViscaMessages)

#endif
