// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCADISPATCHER_H
#define PTZ_REMOTE_VISCADISPATCHER_H

#include "viscatarget.h"

#include <QByteArray>
#include <QList>

// Turns VISCA messages into camera commands and their replies. It keeps no
// state: every message is answered on its own. A controller that goes away
// leaves the camera doing what it last asked for, as a network camera does
// (a command-line client sends a move and disconnects; the move goes on
// until a stop).
class ViscaDispatcher
{
public:
    enum class Transport {
        Ip,    // Sony framing: Address Set is not used there and gets no answer
        Raw,
    };

    // The identity CAM_VersionInq reports: no camera maker's vendor id (a
    // controller must not take the panel for a camera it knows), the USB
    // product id of the cameras the panel drives, and ROM revision 1.
    static constexpr unsigned kVendorId = 0x0000;
    static constexpr unsigned kModelId = 0x8888;
    static constexpr unsigned kRomRevision = 0x0001;

    explicit ViscaDispatcher(ViscaTarget &target) : target_(target) {}

    // The replies to one VISCA message, in the order they go out.
    QList<QByteArray> handleMessage(const QByteArray &message, Transport transport);
    // The replies to one datagram with Sony's header, each framed.
    QList<QByteArray> handleDatagram(const QByteArray &datagram);

private:
    QList<QByteArray> run(const visca::Command &command);
    QList<QByteArray> answer(const visca::Command &command);

    ViscaTarget &target_;
};

#endif
