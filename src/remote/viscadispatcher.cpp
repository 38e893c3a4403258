// SPDX-License-Identifier: MIT
#include "viscadispatcher.h"

#include "viscaframing.h"

using visca::Action;
using visca::Command;
using visca::Switch;
using Result = ViscaTarget::Result;

namespace {

// The controllers' view of a command's outcome. An error replaces the ACK.
QList<QByteArray> repliesFor(Result result)
{
    switch (result) {
    case Result::Done:
    case Result::Ignored:   // carried out by the panel's rules, which send nothing then
        return {visca::ack(), visca::completion()};
    case Result::Unsupported:
        return {visca::syntaxError()};
    case Result::Failed:
        break;
    }
    return {visca::notExecutable()};
}

bool isReplyAddress(const QByteArray &message)
{
    return !message.isEmpty() && (quint8(message[0]) & 0xF0) == 0x90;
}

} // namespace

QList<QByteArray> ViscaDispatcher::handleMessage(const QByteArray &message, Transport transport)
{
    const visca::Parsed parsed = visca::parse(message);
    if (!parsed.command) {
        // Answering a reply could start two devices answering each other.
        if (parsed.error == visca::ParseError::NotRequest && isReplyAddress(message))
            return {};
        return {visca::syntaxError()};
    }
    const Command &command = *parsed.command;
    switch (command.action) {
    case Action::IfClear:
        return {visca::completion(0)};
    case Action::IfClearBroadcast:
        return {message};
    case Action::AddressSet:
        // One camera behind this address: the next free one is 2.
        if (transport == Transport::Ip)
            return {};
        return {visca::addressSetReply(2)};
    case Action::Cancel:
        // Every command has finished by the time it is acknowledged.
        return {visca::noSocket(command.number)};
    default:
        break;
    }
    if (visca::isInquiry(command.action))
        return answer(command);
    return run(command);
}

QList<QByteArray> ViscaDispatcher::handleDatagram(const QByteArray &datagram)
{
    const visca::Unframed unframed = visca::unframe(datagram);
    if (!unframed.packet) {
        if (!unframed.sequence)
            return {};   // no header: nothing to address a reply to
        return {visca::messageError(*unframed.sequence)};
    }
    const visca::IpPacket &packet = *unframed.packet;
    switch (visca::PayloadType(packet.type)) {
    case visca::PayloadType::Reply:
    case visca::PayloadType::ControlReply:
        return {};
    case visca::PayloadType::Control:
        // Numbering is not enforced (controllers in the field do not keep
        // to it), so a RESET has no counter to clear and is only confirmed.
        if (visca::isReset(packet))
            return {visca::resetAck(packet.sequence)};
        return {visca::messageError(packet.sequence)};
    default:
        break;
    }
    // The payload type says command or inquiry, but clients mix them up:
    // the VISCA bytes decide.
    QList<QByteArray> replies;
    for (const QByteArray &reply : handleMessage(packet.payload, Transport::Ip))
        replies << visca::frame(visca::PayloadType::Reply, packet.sequence, reply);
    return replies;
}

QList<QByteArray> ViscaDispatcher::run(const Command &c)
{
    Result result = Result::Failed;
    switch (c.action) {
    case Action::PanTiltDrive:
        result = target_.move(c.panDirection, c.panSpeed, c.tiltDirection, c.tiltSpeed);
        break;
    case Action::PanTiltStop:
        result = target_.stopMove();
        break;
    case Action::PanTiltHome:
        result = target_.home();
        break;
    case Action::PresetSpeed:
        result = Result::Done;
        break;
    case Action::Zoom:
        result = target_.zoom(c.direction, c.speed);
        break;
    case Action::Focus:
        result = target_.focus(c.direction, c.speed);
        break;
    case Action::FocusMode:
        result = c.state == Switch::Toggle ? target_.toggleFocusMode()
                                           : target_.setFocusAuto(c.state == Switch::On);
        break;
    case Action::FocusOnePush:
        result = target_.focusOnePush();
        break;
    case Action::PresetRecall:
        if (c.number == visca::kMenuPreset)
            result = target_.setFunction(visca::Function::Menu, true);
        else if (c.number < visca::kPresetCount)
            result = target_.recallPreset(c.number);
        break;
    case Action::PresetStore:
        if (c.number < visca::kPresetCount)
            result = target_.storePreset(c.number);
        break;
    case Action::PresetClear:
        if (c.number < visca::kPresetCount)
            result = target_.clearPreset(c.number);
        break;
    case Action::SetFunction:
        result = c.state == Switch::Toggle ? target_.toggleFunction(c.function)
                                           : target_.setFunction(c.function, c.state == Switch::On);
        break;
    case Action::WhiteBalanceAuto:
        result = target_.whiteBalanceAuto();
        break;
    case Action::WhiteBalanceOnePush:
        result = target_.whiteBalanceOnePush();
        break;
    default:
        return {visca::syntaxError()};
    }
    return repliesFor(result);
}

QList<QByteArray> ViscaDispatcher::answer(const Command &c)
{
    long value = 0;
    switch (c.action) {
    case Action::InquirePower:
        return {visca::onOffAnswer(target_.isOpen())};
    case Action::InquireFocusMode:
        return {visca::onOffAnswer(target_.focusAuto())};
    case Action::InquireZoomPosition:
        if (target_.readZoom(value))
            return {visca::positionAnswer(unsigned(value))};
        break;
    case Action::InquireFocusPosition:
        if (target_.readFocus(value))
            return {visca::positionAnswer(unsigned(value))};
        break;
    case Action::InquireVersion:
        return {visca::versionAnswer(kVendorId, kModelId, kRomRevision)};
    default:
        break;
    }
    // Not 90 60 41 for an inquiry: some controllers drop the connection on it.
    return {visca::syntaxError()};
}
