// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCASERVER_H
#define PTZ_REMOTE_VISCASERVER_H

#include "viscadispatcher.h"
#include "viscamodule.h"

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

// VISCA over IP on up to three sockets, answering every message on the
// event loop of the thread it lives in. Replies go to the address and port
// each request came from. Messages wait in one queue, in the order they
// came, and are carried out a few per turn of the event loop, so that a
// flood never holds up the loop it shares with the window. The queue is
// bounded: datagrams beyond it are dropped (as the kernel drops them when
// its buffer is full), a TCP client is not read while it has messages
// waiting (TCP then slows it down) and is dropped when it stops reading
// its replies.
class ViscaServer : public QObject, public ViscaServing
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

    bool listen(const ViscaEndpoints &endpoints, QString *error = nullptr) override;
    void close() override;

    quint16 ipUdpPort() const override;
    quint16 tcpPort() const override;
    quint16 rawUdpPort() const override;
    int tcpClientCount() const override { return int(clients_.size()); }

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
