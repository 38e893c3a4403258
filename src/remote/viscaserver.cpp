#include "viscaserver.h"

#include "viscaframing.h"
#include "viscalog.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

// A message is at most 16 bytes (24 with the header): anything read beyond
// that in one datagram is garbage, however long the datagram was.
constexpr qint64 kDatagramRead = 512;
// Work done per turn of the event loop before the rest waits for the next.
constexpr int kDatagramsPerTurn = 64;
constexpr qint64 kTcpBytesPerTurn = 1024;
// What a TCP client may leave in the kernel and in Qt between reads.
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
};

ViscaServer::ViscaServer(ViscaTarget &target, QObject *parent)
    : QObject(parent), dispatcher_(target)
{
}

ViscaServer::~ViscaServer() { close(); }

bool ViscaServer::listen(const ViscaEndpoints &endpoints, QString *error)
{
    close();
    auto fail = [&](const QString &what, quint16 port, const QString &why) {
        if (error)
            *error = QStringLiteral("cannot listen on %1 %2: %3")
                         .arg(what, peerName(endpoints.address, port), why);
        close();
        return false;
    };
    auto openUdp = [&](const std::optional<quint16> &port, bool framed) -> QUdpSocket * {
        auto *socket = new QUdpSocket(this);
        // Another program on the port must be an error, not a silent share.
        if (!socket->bind(endpoints.address, *port, QAbstractSocket::DontShareAddress)) {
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
        if (!tcp_->listen(endpoints.address, *endpoints.tcpPort))
            return fail(QStringLiteral("TCP"), *endpoints.tcpPort, tcp_->errorString());
        connect(tcp_, &QTcpServer::newConnection, this, &ViscaServer::acceptClients);
    }
    qCInfo(lcVisca, "VISCA on %s: UDP %u (Sony framing), TCP %u and UDP %u (raw); 0 is off",
           qPrintable(endpoints.address.toString()), ipUdpPort(), tcpPort(), rawUdpPort());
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
    const bool hadClients = !clients_.empty();
    clients_.clear();
    for (QObject *socket : {static_cast<QObject *>(ipUdp_), static_cast<QObject *>(tcp_),
                            static_cast<QObject *>(rawUdp_)})
        delete socket;
    ipUdp_ = nullptr;
    tcp_ = nullptr;
    rawUdp_ = nullptr;
    if (hadClients)
        emit tcpClientsChanged(0);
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
            qCWarning(lcVisca, "VISCA: refused TCP client %s: already %d clients",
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
        qCInfo(lcVisca, "VISCA: TCP client %s connected", qPrintable(name));
        emit tcpClientsChanged(int(clients_.size()));
    }
}

void ViscaServer::readClient(QTcpSocket *socket)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end())
        return;
    Client &client = *found->second;
    QByteArray out;
    for (const QByteArray &message : client.splitter.feed(socket->read(kTcpBytesPerTurn))) {
        const QList<QByteArray> replies
            = dispatcher_.handleMessage(message, ViscaDispatcher::Transport::Raw);
        qCDebug(lcViscaMessages, "TCP %s: %s -> %d replies", qPrintable(client.name),
                qPrintable(visca::hex(message)), int(replies.size()));
        for (const QByteArray &reply : replies)
            out += reply;
    }
    if (!out.isEmpty())
        socket->write(out);
    if (socket->bytesToWrite() > kMaxUnsent) {
        qCWarning(lcVisca, "VISCA: dropped TCP client %s: it does not read its replies",
                  qPrintable(client.name));
        socket->abort();   // disconnected() drops it
        return;
    }
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, socket, [this, socket] { readClient(socket); });
}

void ViscaServer::dropClient(QTcpSocket *socket)
{
    const auto found = clients_.find(socket);
    if (found == clients_.end())
        return;
    qCInfo(lcVisca, "VISCA: TCP client %s disconnected", qPrintable(found->second->name));
    clients_.erase(found);
    socket->deleteLater();
    emit tcpClientsChanged(int(clients_.size()));
}

void ViscaServer::readDatagrams(QUdpSocket *socket, bool framed)
{
    for (int taken = 0; socket->hasPendingDatagrams(); ++taken) {
        if (taken == kDatagramsPerTurn) {
            QTimer::singleShot(0, socket, [this, socket, framed] { readDatagrams(socket, framed); });
            return;
        }
        const QNetworkDatagram datagram = socket->receiveDatagram(kDatagramRead);
        if (!datagram.isValid())
            break;
        QList<QByteArray> replies;
        if (framed) {
            replies = dispatcher_.handleDatagram(datagram.data());
        } else {
            // Raw datagrams may carry several messages; an unfinished one at
            // the end is answered as one without its terminator.
            visca::RawSplitter splitter;
            QList<QByteArray> messages = splitter.feed(datagram.data());
            if (!splitter.pending().isEmpty())
                messages << splitter.pending();
            for (const QByteArray &message : messages)
                replies += dispatcher_.handleMessage(message, ViscaDispatcher::Transport::Raw);
        }
        qCDebug(lcViscaMessages, "UDP %s: %s -> %d replies",
                qPrintable(peerName(datagram.senderAddress(), quint16(datagram.senderPort()))),
                qPrintable(visca::hex(datagram.data())), int(replies.size()));
        for (const QByteArray &reply : replies)
            socket->writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}
