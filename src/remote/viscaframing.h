// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCAFRAMING_H
#define PTZ_REMOTE_VISCAFRAMING_H

// How VISCA messages travel: behind Sony's 8-byte header on UDP (payload
// type, payload length, sequence number, all big-endian), or raw, one
// message after another, ended by FF, on TCP and on raw UDP.

#include <QByteArray>
#include <QList>

#include <optional>

namespace visca {

enum class PayloadType : quint16 {
    Command = 0x0100,
    Inquiry = 0x0110,
    Reply = 0x0111,
    DeviceSetting = 0x0120,
    Control = 0x0200,
    ControlReply = 0x0201,
};

constexpr int kHeaderSize = 8;

struct IpPacket {
    quint16 type = 0;
    quint32 sequence = 0;
    QByteArray payload;
};

enum class FrameError {
    None,
    TooShort,        // no complete header, or no payload
    LengthMismatch,  // the header's length is not the payload's
    BadLength,       // a payload over 16 bytes
    UnknownType,     // a payload type that is not Sony's
};

struct Unframed {
    std::optional<IpPacket> packet;
    FrameError error = FrameError::None;
    // The header's sequence number whenever a header could be read, so that
    // even an error reply carries it.
    std::optional<quint32> sequence;
};

Unframed unframe(const QByteArray &datagram);
QByteArray frame(PayloadType type, quint32 sequence, const QByteArray &payload);
const char *errorName(FrameError error);

// Control messages of the device.
bool isReset(const IpPacket &packet);
QByteArray resetAck(quint32 sequence);        // 02 01 00 01 <seq> 01
QByteArray messageError(quint32 sequence);    // 02 00 00 02 <seq> 0F 02

// Splits a raw byte stream into messages at each FF. A message can arrive in
// pieces and several in one piece. A run of more than 16 bytes without FF is
// given out once, cut to 17 bytes (so that it parses as too long), and the
// rest of it up to the next FF is dropped: the buffer never holds more than
// one message.
class RawSplitter
{
public:
    QList<QByteArray> feed(const QByteArray &data);
    // Bytes of an unfinished message (empty while dropping an overlong one).
    QByteArray pending() const { return pending_; }
    void clear();

private:
    QByteArray pending_;
    bool dropping_ = false;
};

} // namespace visca

#endif
