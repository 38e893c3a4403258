// SPDX-License-Identifier: MIT
#ifndef PTZ_TESTS_E2E_WIRETEXT_H
#define PTZ_TESTS_E2E_WIRETEXT_H

// Requests on endpoint 0 as text, the way the end-to-end tests write what
// they expect on the wire: "21 01 0E00 0100 0004 [FF 0F 01 0A]".

#include "emucam.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace rig {

inline QString hexBytes(const std::vector<std::uint8_t> &data)
{
    QStringList bytes;
    for (std::uint8_t b : data)
        bytes << QString::asprintf("%02X", b);
    return bytes.join(' ');
}

// The setup stage alone: "A1 81 0200 0000 0001".
inline QString setupText(std::uint8_t bmRequestType, std::uint8_t bRequest, std::uint16_t wValue,
                         std::uint16_t wIndex, std::uint16_t wLength)
{
    return QString::asprintf("%02X %02X %04X %04X %04X", bmRequestType, bRequest, wValue, wIndex,
                             wLength);
}

inline QString setupText(const emucam::Request &r)
{
    return setupText(r.bmRequestType, r.bRequest, r.wValue, r.wIndex, r.wLength);
}

// The setup stage and the data, with " stall" etc. unless the request went
// through.
inline QString describe(const emucam::Request &r)
{
    QString s = setupText(r) + " [" + hexBytes(r.data) + ']';
    if (r.outcome != emucam::Outcome::Ok)
        s += ' ' + QString::fromStdString(emucam::outcomeName(r.outcome));
    return s;
}

} // namespace rig

#endif
