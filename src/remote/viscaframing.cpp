// SPDX-License-Identifier: MIT
#include "viscaframing.h"

#include "viscaprotocol.h"

#include <QtEndian>

namespace visca {

namespace {

// Packs and unpacks the 8-byte header of framed datagrams and cuts raw byte streams into messages.
// unframe() yields either a packet or an error, while resetAck() and messageError() build their
// replies through frame(). RawSplitter carries unfinished bytes from one feed() to the next, so
// each stream needs a splitter of its own.
bool knownType(quint16 type)
{
    switch (PayloadType(type)) {
    case PayloadType::Command:
    case PayloadType::Inquiry:
    case PayloadType::Reply:
    case PayloadType::DeviceSetting:
    case PayloadType::Control:
    case PayloadType::ControlReply:
        return true;
    }
    return false;
}

} // namespace

Unframed unframe(const QByteArray &datagram)
{
    Unframed out;
    if (datagram.size() < kHeaderSize) {
        out.error = FrameError::TooShort;
        return out;
    }
    const auto *raw = reinterpret_cast<const uchar *>(datagram.constData());
    const quint16 type = qFromBigEndian<quint16>(raw);
    const quint16 length = qFromBigEndian<quint16>(raw + 2);
    // Set before the checks below, so that a rejected datagram can still be answered under its own
    // number.
    out.sequence = qFromBigEndian<quint32>(raw + 4);
    const int payloadSize = datagram.size() - kHeaderSize;
    // The first failing check names the error: 8 bytes with a known type are TooShort whatever the
    // length field says, and 17 payload bytes are BadLength even if the header also says 17.
    if (!knownType(type))
        out.error = FrameError::UnknownType;
    else if (payloadSize == 0)
        out.error = FrameError::TooShort;
    else if (payloadSize > kMaxMessage)
        out.error = FrameError::BadLength;
    else if (length != payloadSize)
        out.error = FrameError::LengthMismatch;
    else
        out.packet = IpPacket{type, *out.sequence, datagram.mid(kHeaderSize)};
    return out;
}

QByteArray frame(PayloadType type, quint32 sequence, const QByteArray &payload)
{
    QByteArray out(kHeaderSize, '\0');
    auto *raw = reinterpret_cast<uchar *>(out.data());
    qToBigEndian<quint16>(quint16(type), raw);
    qToBigEndian<quint16>(quint16(payload.size()), raw + 2);
    qToBigEndian<quint32>(sequence, raw + 4);
    return out + payload;
}

const char *errorName(FrameError error)
{
    switch (error) {
    case FrameError::None: return "none";
    case FrameError::TooShort: return "too short";
    case FrameError::LengthMismatch: return "header length differs from the payload";
    case FrameError::BadLength: return "payload too long";
    case FrameError::UnknownType: return "unknown payload type";
    }
    return "?";
}

bool isReset(const IpPacket &packet)
{
    return packet.type == quint16(PayloadType::Control) && packet.payload == QByteArray(1, '\x01');
}

QByteArray resetAck(quint32 sequence)
{
    return frame(PayloadType::ControlReply, sequence, QByteArray(1, '\x01'));
}

QByteArray messageError(quint32 sequence)
{
    return frame(PayloadType::Control, sequence, QByteArray("\x0F\x02", 2));
}

QList<QByteArray> RawSplitter::feed(const QByteArray &data)
{
    QList<QByteArray> messages;
    for (char c : data) {
        if (dropping_) {
            // The FF that ends the overlong run is swallowed too; the byte after it starts a new
            // message.
            dropping_ = c != kTerminator;
            continue;
        }
        pending_.append(c);
        // Tested before the size: an FF as the 17th byte ends the message there, and nothing after
        // it is dropped.
        if (c == kTerminator) {
            messages.append(pending_);
            pending_.clear();
        } else if (pending_.size() > kMaxMessage) {
            messages.append(pending_);
            pending_.clear();
            dropping_ = true;
        }
    }
    return messages;
}

void RawSplitter::clear()
{
    // Both must be reset: with dropping_ left set, new input would be lost up to its first FF.
    pending_.clear();
    dropping_ = false;
}

} // namespace visca
