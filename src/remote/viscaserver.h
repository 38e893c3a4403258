// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCASERVER_H
#define PTZ_REMOTE_VISCASERVER_H

#include "viscadispatcher.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <deque>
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
// each request came from. Messages wait in one queue, in the order they
// came, and are carried out a few per turn of the event loop, so that a
// flood never holds up the loop it shares with the window. The queue is
// bounded: datagrams beyond it are dropped (as the kernel drops them when
// its buffer is full), a TCP client is not read while it has messages
// waiting (TCP then slows it down) and is dropped when it stops reading
// its replies.
class ViscaServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxTcpClients = 16;
    // Messages waiting to be carried out, of all clients together, and of
    // one TCP client.
    static constexpr std::size_t kMaxQueued = 256;
    static constexpr int kMaxQueuedPerClient = 32;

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

private:
    struct Client;
    // One message (or, on the Sony port, one datagram) waiting.
    struct Job {
        enum class Kind { IpDatagram, RawDatagram, TcpMessage } kind = Kind::IpDatagram;
        QByteArray data;
        QUdpSocket *udp = nullptr;     // datagrams: the socket and the sender
        QHostAddress sender;
        quint16 senderPort = 0;
        QTcpSocket *tcp = nullptr;     // TCP: the client, checked before use
    };
    void acceptClients();
    void readClient(QTcpSocket *socket);
    void dropClient(QTcpSocket *socket);
    void readDatagrams(QUdpSocket *socket, bool framed);
    void enqueue(Job job);
    void runQueued();
    void run(const Job &job);

    ViscaDispatcher dispatcher_;
    std::deque<Job> queue_;
    bool runScheduled_ = false;
    bool running_ = false;
    int dropped_ = 0;
    QUdpSocket *ipUdp_ = nullptr;
    QTcpServer *tcp_ = nullptr;
    QUdpSocket *rawUdp_ = nullptr;
    std::map<QTcpSocket *, std::unique_ptr<Client>> clients_;
};

#endif
