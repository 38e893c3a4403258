// SPDX-License-Identifier: MIT
#include "viscaserver.h"

#include "viscaframing.h"
#include "viscalog.h"

#include <QNetworkDatagram>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace {

// A message is at most 16 bytes (24 with the header): anything read beyond
// that in one datagram is garbage, however long the datagram was.
constexpr qint64 kDatagramRead = 512;
// Messages carried out per turn of the event loop. A camera request takes
// up to a few milliseconds and blocks this thread (the window's).
constexpr int kMessagesPerTurn = 16;
// A TCP client is read this much at a time.
constexpr qint64 kTcpReadChunk = 256;
// Qt's read buffer for a TCP client: beyond it the data waits in the
// kernel, and TCP slows the client down.
constexpr qint64 kTcpReadBuffer = 4096;
// Replies piled up for a client that does not read them.
constexpr qint64 kMaxUnsent = 64 * 1024;

QString peerName(const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

} // namespace

struct ViscaServer::Client {
    QString name;
    visca::RawSplitter splitter;
    int queued = 0;
};

ViscaServer::ViscaServer(ViscaTarget &target, QObject *parent)
    : QObject(parent), dispatcher_(target)
{
}

ViscaServer::~ViscaServer() { close(); }

bool ViscaServer::listen(const ViscaEndpoints &endpoints, QString *error)
{
    close();
    const QHostAddress address(endpoints.address);
    if (address.isNull()) {
        if (error)
            *error = QStringLiteral("cannot listen on \"%1\": not an IP address").arg(endpoints.address);
        return false;
    }
    auto fail = [&](const QString &what, quint16 port, const QString &why) {
        if (error)
            *error = QStringLiteral("cannot listen on %1 %2: %3")
                         .arg(what, peerName(address, port), why);
        close();
        return false;
    };
    auto openUdp = [&](const std::optional<quint16> &port, bool framed) -> QUdpSocket * {
        auto *socket = new QUdpSocket(this);
        // Another program on the port must be an error, not a silent share.
        if (!socket->bind(address, *port, QAbstractSocket::DontShareAddress)) {
            const QString why = socket->errorString();
            delete socket;
            fail(QStringLiteral("UDP"), *port, why);
            return nullptr;
        }
        connect(socket, &QUdpSocket::readyRead, this,
                [this, socket, framed] { readDatagrams(socket, framed); });
        return socket;
    };

    if (endpoints.ipUdpPort && !(ipUdp_ = openUdp(endpoints.ipUdpPort, true)))
        return false;
    if (endpoints.rawUdpPort && !(rawUdp_ = openUdp(endpoints.rawUdpPort, false)))
        return false;
    if (endpoints.tcpPort) {
        tcp_ = new QTcpServer(this);
        if (!tcp_->listen(address, *endpoints.tcpPort))
            return fail(QStringLiteral("TCP"), *endpoints.tcpPort, tcp_->errorString());
        connect(tcp_, &QTcpServer::newConnection, this, &ViscaServer::acceptClients);
    }
    QStringList open;
    if (ipUdp_)
        open << QStringLiteral("UDP %1 (Sony framing)").arg(ipUdpPort());
    if (tcp_)
        open << QStringLiteral("TCP %1 (raw)").arg(tcpPort());
    if (rawUdp_)
        open << QStringLiteral("UDP %1 (raw)").arg(rawUdpPort());
    qCInfo(lcVisca, "VISCA on %s: %s", qPrintable(address.toString()),
           qPrintable(open.isEmpty() ? QStringLiteral("every port off") : open.join(QStringLiteral(", "))));
    return true;
}

void ViscaServer::close()
{
    for (auto &entry : clients_) {
        QTcpSocket *socket = entry.first;
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    clients_.clear();
    queue_.clear();
    for (QObject *socket : {static_cast<QObject *>(ipUdp_), static_cast<QObject *>(tcp_),
                            static_cast<QObject *>(rawUdp_)})
        delete socket;
    ipUdp_ = nullptr;
    tcp_ = nullptr;
    rawUdp_ = nullptr;
}

quint16 ViscaServer::ipUdpPort() const { return ipUdp_ ? ipUdp_->localPort() : 0; }
quint16 ViscaServer::tcpPort() const { return tcp_ ? tcp_->serverPort() : 0; }
quint16 ViscaServer::rawUdpPort() const { return rawUdp_ ? rawUdp_->localPort() : 0; }

void ViscaServer::acceptClients()
{
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket *socket = tcp_->nextPendingConnection();
        const QString name = peerName(socket->peerAddress(), socket->peerPort());
        if (int(clients_.size()) >= kMaxTcpClients) {
            qCWarning(lcVisca, "refused TCP client %s: already %d clients",
                      qPrintable(name), kMaxTcpClients);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kTcpReadBuffer);
        auto client = std::make_unique<Client>();
        client->name = name;
        clients_[socket] = std::move(client);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropClient(socket); });
        qCInfo(lcVisca, "TCP client %s connected", qPrintable(name));
    }
}

void ViscaServer::readClient(QTcpSocket *socket)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end())
        return;
    Client &client = *found->second;
    // What is left unread stays in the socket; runQueued() comes back for it.
    while (client.queued < kMaxQueuedPerClient && socket->bytesAvailable() > 0) {
        for (QByteArray &message : client.splitter.feed(socket->read(kTcpReadChunk))) {
            ++client.queued;
            Job job;
            job.kind = Job::Kind::TcpMessage;
            job.data = std::move(message);
            job.tcp = socket;
            enqueue(std::move(job));
        }
    }
}

void ViscaServer::dropClient(QTcpSocket *socket)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end())
        return;
    qCInfo(lcVisca, "TCP client %s disconnected", qPrintable(found->second->name));
    clients_.erase(found);
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [socket](const Job &job) { return job.tcp == socket; }),
                 queue_.end());
    socket->deleteLater();
}

void ViscaServer::readDatagrams(QUdpSocket *socket, bool framed)
{
    // Datagrams are taken from the socket at once (that is cheap) and the
    // work waits in the queue; a sender faster than even that is read in
    // slices, so that the loop goes round meanwhile.
    for (std::size_t taken = 0; socket->hasPendingDatagrams(); ++taken) {
        if (taken == 2 * kMaxQueued) {
            QTimer::singleShot(0, socket, [this, socket, framed] { readDatagrams(socket, framed); });
            return;
        }
        const QNetworkDatagram datagram = socket->receiveDatagram(kDatagramRead);
        if (!datagram.isValid())
            break;
        Job job;
        job.kind = framed ? Job::Kind::IpDatagram : Job::Kind::RawDatagram;
        job.data = datagram.data();
        job.udp = socket;
        job.sender = datagram.senderAddress();
        job.senderPort = quint16(datagram.senderPort());
        enqueue(std::move(job));
    }
}

void ViscaServer::enqueue(Job job)
{
    // A TCP client never has more than its share waiting, so only datagrams
    // can find the queue full.
    if (queue_.size() >= kMaxQueued && job.kind != Job::Kind::TcpMessage) {
        if (dropped_++ == 0)
            qCWarning(lcVisca, "more datagrams than can be carried out; dropping some");
        return;
    }
    queue_.push_back(std::move(job));
    if (!runScheduled_) {
        runScheduled_ = true;
        QTimer::singleShot(0, this, &ViscaServer::runQueued);
    }
}

void ViscaServer::runQueued()
{
    runScheduled_ = false;
    // A camera request that runs an event loop of its own must not start
    // the next message before it has finished: the order is the clients'.
    if (running_)
        return;
    running_ = true;
    for (int done = 0; done < kMessagesPerTurn && !queue_.empty(); ++done) {
        const Job job = std::move(queue_.front());
        queue_.pop_front();
        run(job);
    }
    running_ = false;
    if (queue_.empty())
        dropped_ = 0;
    // Clients that had their share waiting may be read again.
    for (const auto &entry : clients_)
        if (entry.second->queued < kMaxQueuedPerClient && entry.first->bytesAvailable() > 0)
            readClient(entry.first);
    if (!queue_.empty() && !runScheduled_) {
        runScheduled_ = true;
        QTimer::singleShot(0, this, &ViscaServer::runQueued);
    }
}

void ViscaServer::run(const Job &job)
{
    QList<QByteArray> replies;
    switch (job.kind) {
    case Job::Kind::IpDatagram:
        replies = dispatcher_.handleDatagram(job.data);
        break;
    case Job::Kind::RawDatagram: {
        // Raw datagrams may carry several messages; an unfinished one at
        // the end is answered as one without its terminator.
        visca::RawSplitter splitter;
        QList<QByteArray> messages = splitter.feed(job.data);
        if (!splitter.pending().isEmpty())
            messages << splitter.pending();
        for (const QByteArray &message : messages)
            replies += dispatcher_.handleMessage(message, ViscaDispatcher::Transport::Raw);
        break;
    }
    case Job::Kind::TcpMessage: {
        const auto found = clients_.find(job.tcp);
        if (found == clients_.end())
            return;   // gone meanwhile: its messages go with it
        --found->second->queued;
        replies = dispatcher_.handleMessage(job.data, ViscaDispatcher::Transport::Raw);
        break;
    }
    }
    qCDebug(lcViscaMessages, "%s -> %d replies", qPrintable(visca::hex(job.data)), int(replies.size()));
    if (job.kind != Job::Kind::TcpMessage) {
        for (const QByteArray &reply : replies)
            job.udp->writeDatagram(reply, job.sender, job.senderPort);
        return;
    }
    // The dispatch may have run the event loop of a camera request: look the
    // client up again.
    const auto found = clients_.find(job.tcp);
    if (found == clients_.end())
        return;
    QByteArray out;
    for (const QByteArray &reply : replies)
        out += reply;
    if (!out.isEmpty())
        job.tcp->write(out);
    if (job.tcp->bytesToWrite() > kMaxUnsent) {
        qCWarning(lcVisca, "dropped TCP client %s: it does not read its replies",
                  qPrintable(found->second->name));
        job.tcp->abort();   // disconnected() drops it
    }
}
