// SPDX-License-Identifier: MIT
#include "viscalog.h"

// Defines both VISCA log categories; message debugging is off by default.
Q_LOGGING_CATEGORY(lcVisca, "ptz.visca")
Q_LOGGING_CATEGORY(lcViscaMessages, "ptz.visca.messages", QtInfoMsg)
