// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCATARGET_H
#define PTZ_REMOTE_VISCATARGET_H

#include "viscaprotocol.h"

// What the VISCA server asks of the camera side. The program's
// implementation forwards to the camera controller, so that a command from
// the network becomes the same requests as the same gesture in the window.
class ViscaTarget
{
public:
    enum class Result {
        Done,          // sent, and the camera took it
        Ignored,       // nothing to send under the panel's rules (a diagonal while the menu is open)
        Unsupported,   // the camera has no request for it
        Failed,        // no camera, a refused request, an argument the camera cannot take
    };

    virtual ~ViscaTarget() = default;

    virtual Result move(int panDirection, int panSpeed, int tiltDirection, int tiltSpeed) = 0;
    virtual Result stopMove() = 0;
    virtual Result home() = 0;
    virtual Result zoom(int direction, int speed) = 0;     // direction 0 stops
    virtual Result focus(int direction, int speed) = 0;    // > 0 farther, 0 stops
    virtual Result setFocusAuto(bool autoFocus) = 0;
    virtual Result toggleFocusMode() = 0;
    virtual Result focusOnePush() = 0;
    virtual Result recallPreset(int n) = 0;
    virtual Result storePreset(int n) = 0;
    virtual Result clearPreset(int n) = 0;
    virtual Result setFunction(visca::Function function, bool on) = 0;
    virtual Result toggleFunction(visca::Function function) = 0;
    virtual Result whiteBalanceAuto() = 0;
    virtual Result whiteBalanceOnePush() = 0;

    virtual bool isOpen() const = 0;
    virtual bool focusAuto() const = 0;
    // false when the position cannot be read now
    virtual bool readZoom(long &value) = 0;
    virtual bool readFocus(long &value) = 0;
};

#endif
