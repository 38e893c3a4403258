// SPDX-License-Identifier: MIT
#include "controllertarget.h"

#include "cameracontroller.h"

namespace {

using Result = ViscaTarget::Result;

// Hands VISCA commands to the shared camera controller and translates each outcome into the
// smaller set of results that the dispatcher turns into replies. Controller commands pass through
// take(), which may call the failure handler before resultOf() maps the outcome. Position reads
// and state queries go around take(), so a failed read does not call the handler. Functions are
// first looked up in flagOf(), and one without a flag takes the power path.
Result resultOf(CommandResult result)
{
    switch (result) {
    case CommandResult::Sent:
        return Result::Done;
    case CommandResult::Ignored:
        return Result::Ignored;
    case CommandResult::Unsupported:
        return Result::Unsupported;
    // These four look the same to a VISCA client: Failed becomes the not-executable reply. An
    // outcome missing from this switch would end up there too.
    case CommandResult::OutOfRange:
    case CommandResult::Refused:
    case CommandResult::NoCamera:
    case CommandResult::NotResponding:
        break;
    }
    return Result::Failed;
}

// Power has no flag: the camera cannot be switched off over UVC.
std::optional<CameraFlag> flagOf(visca::Function function)
{
    switch (function) {
    case visca::Function::Flip: return CameraFlag::Flip;
    case visca::Function::Mirror: return CameraFlag::Mirror;
    case visca::Function::Menu: return CameraFlag::Menu;
    case visca::Function::Mute: return CameraFlag::Mute;
    case visca::Function::Freeze: return CameraFlag::Freeze;
    case visca::Function::Backlight: return CameraFlag::Backlight;
    // Leaves the switch for nullopt, which setFunction() takes as its cue to call setPower().
    case visca::Function::Power: break;
    }
    return std::nullopt;
}

} // namespace

Result ControllerViscaTarget::take(CommandResult result)
{
    // NotResponding also becomes Failed but does not call the handler. The handler runs inside the
    // command's own call, before the reply exists, and an unset one is skipped.
    if ((result == CommandResult::Refused || result == CommandResult::NoCamera) && onFailure_)
        onFailure_();
    return resultOf(result);
}

Result ControllerViscaTarget::move(int panDirection, int panSpeed, int tiltDirection, int tiltSpeed)
{
    return take(controller_.move(panDirection, panSpeed, tiltDirection, tiltSpeed));
}

Result ControllerViscaTarget::stopMove() { return take(controller_.stopMove()); }
Result ControllerViscaTarget::home() { return take(controller_.home()); }

Result ControllerViscaTarget::zoom(int direction, int speed)
{
    // Direction 0 means stop, and the speed is then unused: zoom(0, 5) calls stopZoom().
    return take(direction == 0 ? controller_.stopZoom() : controller_.zoom(direction, speed));
}

Result ControllerViscaTarget::focus(int direction, int speed)
{
    return take(direction == 0 ? controller_.stopFocus() : controller_.focus(direction, speed));
}

Result ControllerViscaTarget::setFocusAuto(bool autoFocus)
{
    return take(controller_.setFocusMode(autoFocus ? FocusMode::Auto : FocusMode::Manual));
}

Result ControllerViscaTarget::toggleFocusMode() { return take(controller_.toggleFocusMode()); }
Result ControllerViscaTarget::focusOnePush() { return take(controller_.focusOnePush()); }
Result ControllerViscaTarget::recallPreset(int n) { return take(controller_.recallPreset(n)); }
Result ControllerViscaTarget::storePreset(int n) { return take(controller_.storePreset(n)); }
Result ControllerViscaTarget::clearPreset(int n) { return take(controller_.clearPreset(n)); }

Result ControllerViscaTarget::setFunction(visca::Function function, bool on)
{
    if (const std::optional<CameraFlag> flag = flagOf(function))
        return take(controller_.setFlag(*flag, on));
    return take(controller_.setPower(on));
}

Result ControllerViscaTarget::toggleFunction(visca::Function function)
{
    if (const std::optional<CameraFlag> flag = flagOf(function))
        return take(controller_.toggleFlag(*flag));
    // Returned without take(): the controller is not called, and neither is the failure handler.
    return Result::Unsupported;
}

Result ControllerViscaTarget::whiteBalanceAuto()
{
    return take(controller_.setWhiteBalanceAuto(true));
}

Result ControllerViscaTarget::whiteBalanceOnePush()
{
    return take(controller_.whiteBalanceOnePush());
}

bool ControllerViscaTarget::isOpen() const { return controller_.isOpen(); }
bool ControllerViscaTarget::focusAuto() const { return controller_.focusMode() == FocusMode::Auto; }

bool ControllerViscaTarget::readZoom(long &value)
{
    // Any outcome but Sent, Ignored included, counts as no reading, and the dispatcher then sends
    // an error instead of a position.
    return controller_.readZoomPosition(value) == CommandResult::Sent;
}

bool ControllerViscaTarget::readFocus(long &value)
{
    return controller_.readFocusPosition(value) == CommandResult::Sent;
}
