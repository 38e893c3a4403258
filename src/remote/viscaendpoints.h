// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCAENDPOINTS_H
#define PTZ_REMOTE_VISCAENDPOINTS_H

#include <QString>

#include <optional>

// Where the VISCA server listens. A port left empty is not opened; port 0
// takes any free one (tests read the one taken from the server). The
// address is text, in the form the server module writes it
// (ViscaModule::canonicalAddress), so that the program needs no network
// library until it serves.
struct ViscaEndpoints {
    QString address = QStringLiteral("127.0.0.1");
    std::optional<quint16> ipUdpPort = quint16(52381);   // Sony framing
    std::optional<quint16> tcpPort = quint16(5678);      // raw VISCA
    std::optional<quint16> rawUdpPort = quint16(1259);   // raw VISCA
};

#endif
