// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_CONTROLLERTARGET_H
#define PTZ_REMOTE_CONTROLLERTARGET_H

#include "viscatarget.h"

#include <functional>

class CameraController;
enum class CommandResult;

// The VISCA server's camera side in the program: every command goes to the
// camera controller that the window (or the headless service) also uses.
class ControllerViscaTarget : public ViscaTarget
{
public:
    explicit ControllerViscaTarget(CameraController &controller) : controller_(controller) {}

    // Called when the camera refused a command or was not there: the camera
    // may have gone away.
    void setFailureHandler(std::function<void()> handler) { onFailure_ = std::move(handler); }

    Result move(int panDirection, int panSpeed, int tiltDirection, int tiltSpeed) override;
    Result stopMove() override;
    Result home() override;
    Result zoom(int direction, int speed) override;
    Result focus(int direction, int speed) override;
    Result setFocusAuto(bool autoFocus) override;
    Result toggleFocusMode() override;
    Result focusOnePush() override;
    Result recallPreset(int n) override;
    Result storePreset(int n) override;
    Result clearPreset(int n) override;
    Result setFunction(visca::Function function, bool on) override;
    Result toggleFunction(visca::Function function) override;
    Result whiteBalanceAuto() override;
    Result whiteBalanceOnePush() override;

    bool isOpen() const override;
    bool focusAuto() const override;
    bool readZoom(long &value) override;
    bool readFocus(long &value) override;

private:
    Result take(CommandResult result);

    CameraController &controller_;
    std::function<void()> onFailure_;
};

#endif
