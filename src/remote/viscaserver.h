#ifndef PTZ_REMOTE_VISCASERVER_H
#define PTZ_REMOTE_VISCASERVER_H

#include "viscadispatcher.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// Where the server listens. A port left empty is not opened; port 0 takes
// any free one (tests read the one taken from the server).
struct ViscaEndpoints {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    std::optional<quint16> ipUdpPort = quint16(52381);   // Sony framing
    std::optional<quint16> tcpPort = quint16(5678);      // raw VISCA
    std::optional<quint16> rawUdpPort = quint16(1259);   // raw VISCA
};

// VISCA over IP on up to three sockets, answering every message on the
// event loop of the thread it lives in. Replies go to the address and port
// each request came from. Input is bounded: a TCP client is read a little
// at a time and dropped when it stops reading its replies, a burst of
// datagrams is taken in slices, so that a flood slows the server's clients
// down but never holds up the event loop it shares with the window.
class ViscaServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxTcpClients = 16;

    explicit ViscaServer(ViscaTarget &target, QObject *parent = nullptr);
    ~ViscaServer() override;

    // Opens every port asked for, or none: on failure *error says which port
    // and why.
    bool listen(const ViscaEndpoints &endpoints, QString *error = nullptr);
    void close();

    // The ports really taken (0 when that socket is off).
    quint16 ipUdpPort() const;
    quint16 tcpPort() const;
    quint16 rawUdpPort() const;
    int tcpClientCount() const { return int(clients_.size()); }

signals:
    void tcpClientsChanged(int count);

private:
    struct Client;
    void acceptClients();
    void readClient(QTcpSocket *socket);
    void dropClient(QTcpSocket *socket);
    void readDatagrams(QUdpSocket *socket, bool framed);

    ViscaDispatcher dispatcher_;
    QUdpSocket *ipUdp_ = nullptr;
    QTcpServer *tcp_ = nullptr;
    QUdpSocket *rawUdp_ = nullptr;
    std::map<QTcpSocket *, std::unique_ptr<Client>> clients_;
};

#endif
