#ifndef PTZ_REMOTE_VISCADISPATCHER_H
#define PTZ_REMOTE_VISCADISPATCHER_H

#include "viscatarget.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Turns VISCA messages into camera commands and their replies. It keeps no
// state about the protocol (every message is answered on its own), only who
// started the motions still running, so that a controller that goes away
// in the middle of a move does not leave the camera turning.
class ViscaDispatcher
{
public:
    // A connection that can go away (a TCP client); kNoClient for datagrams.
    using ClientId = quint64;
    static constexpr ClientId kNoClient = 0;

    enum class Transport {
        Ip,    // Sony framing: Address Set is not used there and gets no answer
        Raw,
    };

    // The identity CAM_VersionInq reports: no camera maker's vendor id, the
    // USB product id of the cameras the panel drives, the program's version.
    static constexpr unsigned kVendorId = 0x0000;
    static constexpr unsigned kModelId = 0x8888;
    static constexpr unsigned kRomRevision = 0x0001;

    explicit ViscaDispatcher(ViscaTarget &target) : target_(target) {}

    // The replies to one VISCA message, in the order they go out.
    QList<QByteArray> handleMessage(const QByteArray &message, ClientId client,
                                    Transport transport);
    // The replies to one datagram with Sony's header, each framed.
    QList<QByteArray> handleDatagram(const QByteArray &datagram, ClientId client = kNoClient);
    // Stops the motions the client started and nobody changed since.
    void clientGone(ClientId client);

private:
    QList<QByteArray> run(const visca::Command &command, ClientId client);
    QList<QByteArray> answer(const visca::Command &command);
    void noteMotion(std::optional<ClientId> &owner, bool moving, ClientId client);

    ViscaTarget &target_;
    std::optional<ClientId> panTiltOwner_;
    std::optional<ClientId> zoomOwner_;
    std::optional<ClientId> focusOwner_;
};

#endif
