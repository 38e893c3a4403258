#include "cameracontroller.h"

#include <iterator>

#include "camerathread.h"

namespace {

// The camera's own requests for one image control: the record a load
// fills and the writer of its value. In the order of ImageControlId.
struct ImageControlOps {
    PropertyInfo USBDevice::*record;
    bool (USBDevice::*write)(int);
};
const ImageControlOps kImageControlOps[] = {
    {&USBDevice::blc, &USBDevice::SetBLC},
    {&USBDevice::gamma, &USBDevice::SetGamma},
    {&USBDevice::contrast, &USBDevice::SetContrast},
    {&USBDevice::saturation, &USBDevice::SetSaturation},
    {&USBDevice::brightness, &USBDevice::SetBrightness},
    {&USBDevice::hue, &USBDevice::SetHue},
    {&USBDevice::sharpness, &USBDevice::SetSharpness},
    {&USBDevice::wb, &USBDevice::SetWhiteBalance},
};
static_assert(std::size(kImageControlOps) == kImageControlCount);

const ImageControlOps &opsOf(ImageControlId control)
{
    return kImageControlOps[static_cast<std::size_t>(control)];
}

// How each switched function is sent, and whether a camera just opened is
// assumed to have it off. Nothing can be read back of what the last
// camera's flip, mirror and menu were left at; off is the safe assumption
// (a menu believed open would let the joystick start a move whose release
// sends no stop). The others keep what was last commanded. In the order of
// CameraFlag.
struct FlagOps {
    bool (*send)(USBDevice &device, bool on);
    bool offWhenOpened;
};
template <bool (USBDevice::*on)(), bool (USBDevice::*off)()>
bool sendPair(USBDevice &device, bool state)
{
    return (device.*(state ? on : off))();
}
const FlagOps kFlagOps[] = {
    {sendPair<&USBDevice::OpenFlip, &USBDevice::CloseFlip>, true},
    {sendPair<&USBDevice::OpenMirror, &USBDevice::CloseMirror>, true},
    {sendPair<&USBDevice::OpenMenu, &USBDevice::CloseMenu>, true},
    {sendPair<&USBDevice::OpenAI, &USBDevice::CloseAI>, false},
    {sendPair<&USBDevice::OpenMute, &USBDevice::CloseMute>, false},
    {sendPair<&USBDevice::OpenFreeze, &USBDevice::CloseFreeze>, false},
    {sendPair<&USBDevice::OpenBLC, &USBDevice::CloseBLC>, false},
    {[](USBDevice &device, bool on) { return device.SetWhiteBalanceAuto(on ? 1 : 0); }, false},
};
static_assert(std::size(kFlagOps) == kCameraFlagCount);

int sign(int value)
{
    return (value > 0) - (value < 0);
}

bool presetInRange(int n)
{
    return n >= 0 && n < CameraController::kPresetCount;
}

ImageValues valuesOf(const PropertyInfo &record)
{
    return {static_cast<int>(record.cur), static_cast<int>(record.min),
            static_cast<int>(record.max), static_cast<int>(record.def), record.valid == 1};
}

} // namespace

struct CameraController::State {
    // Lives until the process ends: a camera is let go by close(), never by
    // a destructor, so that a camera that stopped answering cannot hold the
    // program's exit.
    USBDevice *device = new USBDevice;
    CameraThread thread{*device};
    std::vector<DeviceInfo> listed;
    int openNumber = -1;
    std::array<bool, kCameraFlagCount> flags{};
    FocusMode focusMode = FocusMode::Auto;
    ImageLoad load{};
    std::optional<PanTiltMove> lastSteer;
};

CameraController::CameraController(QObject *parent)
    : QObject(parent), d(std::make_unique<State>())
{
    qRegisterMetaType<CommandResult>();
    qRegisterMetaType<ImageControlId>();
    qRegisterMetaType<CameraFlag>();
    qRegisterMetaType<FocusMode>();
    qRegisterMetaType<ImageLoad>();
    connect(&d->thread, &CameraThread::answeringAgain, this, &CameraController::answeringAgain);
}

CameraController::~CameraController() = default;

// ---- the way to the camera ---------------------------------------------------

std::optional<CommandResult> CameraController::refusal() const
{
    if (!d->thread.answering())
        return CommandResult::NotResponding;
    if (!isOpen())
        return CommandResult::NoCamera;
    return std::nullopt;
}

bool CameraController::onCameraThread(const std::function<void(USBDevice &)> &job)
{
    if (d->thread.run(job))
        return true;
    emit notResponding();
    return false;
}

CommandResult CameraController::send(const std::function<bool(USBDevice &)> &request)
{
    if (const auto refused = refusal())
        return *refused;
    bool ok = false;
    if (!onCameraThread([&](USBDevice &device) { ok = request(device); }))
        return CommandResult::NotResponding;
    return ok ? CommandResult::Sent : CommandResult::Refused;
}

// ---- cameras -----------------------------------------------------------------

CommandResult CameraController::listCameras(std::vector<DeviceInfo> &cameras)
{
    if (!d->thread.answering())
        return CommandResult::NotResponding;
    bool found = false;
    std::vector<DeviceInfo> list;
    if (!onCameraThread([&](USBDevice &) { found = USBDevice::EnumDevices(list); }))
        return CommandResult::NotResponding;
    d->listed = list;
    cameras = list;
    return found ? CommandResult::Sent : CommandResult::NoCamera;
}

CommandResult CameraController::close()
{
    if (!d->thread.answering())
        return CommandResult::NotResponding;
    const bool wasOpen = isOpen();
    const bool done = onCameraThread([](USBDevice &device) { device.CloseDevice(); });
    d->openNumber = -1;
    if (wasOpen)
        emit cameraClosed();
    return done ? CommandResult::Sent : CommandResult::NotResponding;
}

CommandResult CameraController::chooseCamera(int listedNumber)
{
    if (const CommandResult closed = close(); closed == CommandResult::NotResponding)
        return closed;

    bool opened = false;
    int status = -1;
    if (!onCameraThread([&](USBDevice &device) {
            opened = device.OpenDevice(listedNumber);
            if (opened)
                device.GetPropertyValues();
            else if (device.last_status < 0)
                status = device.last_status;
        }))
        return CommandResult::NotResponding;
    if (!opened) {
        emit openFailed(listedNumber, status);
        return CommandResult::NoCamera;
    }

    for (std::size_t i = 0; i < kImageControlCount; ++i)
        d->load[i] = valuesOf(d->device->*kImageControlOps[i].record);
    d->openNumber = listedNumber;
    for (std::size_t i = 0; i < kCameraFlagCount; ++i) {
        if (kFlagOps[i].offWhenOpened) {
            d->flags[i] = false;
            emit flagChanged(static_cast<CameraFlag>(i), false);
        }
    }
    emit cameraOpened(listedNumber, cameraName());
    emit loadDone(d->load);
    return CommandResult::Sent;
}

bool CameraController::isOpen() const { return d->openNumber >= 0; }
bool CameraController::isAnswering() const { return d->thread.answering(); }
int CameraController::openNumber() const { return d->openNumber; }
const std::vector<DeviceInfo> &CameraController::listedCameras() const { return d->listed; }

QString CameraController::cameraName() const
{
    if (!isOpen() || static_cast<std::size_t>(d->openNumber) >= d->listed.size())
        return QString();
    return QString::fromStdString(d->listed[static_cast<std::size_t>(d->openNumber)].name);
}

// ---- pan and tilt --------------------------------------------------------------

CommandResult CameraController::move(int panDirection, int panSpeed, int tiltDirection, int tiltSpeed)
{
    return move(PanTiltMove{panDirection, panSpeed, tiltDirection, tiltSpeed});
}

CommandResult CameraController::move(const PanTiltMove &m)
{
    const int pan = sign(m.panDirection);
    const int tilt = sign(m.tiltDirection);
    if (pan == 0 && tilt == 0)
        return stopMove();
    if (const auto refused = refusal())
        return *refused;
    const bool diagonal = pan != 0 && tilt != 0;
    // While the camera's on-screen menu is open the moves steer the menu,
    // which takes the four straight directions only.
    if (diagonal && flag(CameraFlag::Menu))
        return CommandResult::Ignored;
    return send([&](USBDevice &device) {
        // Both axes in one request: two one-axis requests would each stop
        // the other axis, and the camera would move along the last one only.
        if (diagonal)
            return device.StartMove(pan, m.panSpeed, tilt, m.tiltSpeed);
        if (tilt > 0)
            return device.StartMoveUp(m.tiltSpeed);
        if (tilt < 0)
            return device.StartMoveDown(m.tiltSpeed);
        return pan < 0 ? device.StartMoveLeft(m.panSpeed) : device.StartMoveRight(m.panSpeed);
    });
}

CommandResult CameraController::stopMove()
{
    if (const auto refused = refusal())
        return *refused;
    // The menu takes no stop: a knob let go while it is open sends nothing.
    if (flag(CameraFlag::Menu))
        return CommandResult::Ignored;
    return send([](USBDevice &device) {
        // One stop per direction, each sent whatever the one before answered.
        const bool up = device.StopMoveUp();
        const bool down = device.StopMoveDown();
        const bool left = device.StopMoveLeft();
        const bool right = device.StopMoveRight();
        return up && down && left && right;
    });
}

CommandResult CameraController::steer(std::optional<PanTiltMove> report)
{
    if (report == d->lastSteer)
        return CommandResult::Ignored;
    d->lastSteer = report;
    if (!report)
        return CommandResult::Ignored;
    return move(*report);
}

std::optional<PanTiltMove> CameraController::lastSteer() const { return d->lastSteer; }

// ---- zoom and focus ------------------------------------------------------------

CommandResult CameraController::zoom(int direction, int speed)
{
    if (direction == 0)
        return stopZoom();
    return send([&](USBDevice &device) {
        return direction > 0 ? device.StartZoomTele(speed) : device.StartZoomWide(speed);
    });
}

CommandResult CameraController::stopZoom()
{
    return send([](USBDevice &device) { return device.StopZoom(); });
}

CommandResult CameraController::focus(int direction, int speed)
{
    if (direction == 0)
        return stopFocus();
    return send([&](USBDevice &device) {
        return direction > 0 ? device.StartFocusFar(speed) : device.StartFocusNear(speed);
    });
}

CommandResult CameraController::stopFocus()
{
    return send([](USBDevice &device) { return device.StopFocus(); });
}

CommandResult CameraController::setFocusMode(FocusMode mode)
{
    const CommandResult result = send([mode](USBDevice &device) {
        return mode == FocusMode::Auto ? device.SetFocusAuto() : device.SetFocusManual();
    });
    if (result == CommandResult::Sent || result == CommandResult::Refused) {
        d->focusMode = mode;
        emit focusModeChanged(mode);
    }
    return result;
}

CommandResult CameraController::toggleFocusMode()
{
    return setFocusMode(d->focusMode == FocusMode::Auto ? FocusMode::Manual : FocusMode::Auto);
}

CommandResult CameraController::focusOnePush()
{
    return refusal().value_or(CommandResult::Unsupported);
}

FocusMode CameraController::focusMode() const { return d->focusMode; }

CommandResult CameraController::readZoomPosition(long &value)
{
    long read = 0;
    const CommandResult result = send([&](USBDevice &device) { return device.GetZoom(&read); });
    if (result == CommandResult::Sent)
        value = read;
    return result;
}

CommandResult CameraController::readFocusPosition(long &value)
{
    long read = 0;
    const CommandResult result = send([&](USBDevice &device) { return device.GetFocus(&read); });
    if (result == CommandResult::Sent)
        value = read;
    return result;
}

// ---- presets and positions -----------------------------------------------------

CommandResult CameraController::recallPreset(int n)
{
    if (!presetInRange(n))
        return CommandResult::OutOfRange;
    return send([n](USBDevice &device) { return device.CallPreset(static_cast<unsigned char>(n)); });
}

CommandResult CameraController::storePreset(int n)
{
    if (!presetInRange(n))
        return CommandResult::OutOfRange;
    return send([n](USBDevice &device) { return device.SetPreset(static_cast<unsigned char>(n)); });
}

CommandResult CameraController::clearPreset(int n)
{
    if (!presetInRange(n))
        return CommandResult::OutOfRange;
    return send([n](USBDevice &device) { return device.ClearPreset(static_cast<unsigned char>(n)); });
}

CommandResult CameraController::home()
{
    return send([](USBDevice &device) { return device.HomePosition(); });
}

// ---- switched functions --------------------------------------------------------

CommandResult CameraController::setFlag(CameraFlag which, bool on)
{
    const std::size_t index = static_cast<std::size_t>(which);
    const bool backToDefaultWb = which == CameraFlag::WhiteBalanceAuto && !on;
    const int defaultWb = imageValues(ImageControlId::WhiteBalance).def;
    const CommandResult result = send([&](USBDevice &device) {
        const bool ok = kFlagOps[index].send(device, on);
        // Back to the camera's default, not to what the user had set before
        // automatic white balance took over.
        if (backToDefaultWb)
            return device.SetWhiteBalance(defaultWb) && ok;
        return ok;
    });
    // The flag remembers the last command, not the camera's state, and
    // follows it whatever the camera answered.
    if (result != CommandResult::Sent && result != CommandResult::Refused)
        return result;
    d->flags[index] = on;
    emit flagChanged(which, on);
    if (backToDefaultWb)
        emit imageValueChanged(ImageControlId::WhiteBalance, defaultWb);
    return result;
}

CommandResult CameraController::toggleFlag(CameraFlag which)
{
    return setFlag(which, !flag(which));
}

bool CameraController::flag(CameraFlag which) const
{
    return d->flags[static_cast<std::size_t>(which)];
}

CommandResult CameraController::setPower(bool)
{
    return refusal().value_or(CommandResult::Unsupported);
}

CommandResult CameraController::whiteBalanceOnePush()
{
    return refusal().value_or(CommandResult::Unsupported);
}

// ---- image controls ------------------------------------------------------------

CommandResult CameraController::setImageControl(ImageControlId control, int value)
{
    const CommandResult result = send([&](USBDevice &device) {
        return (device.*opsOf(control).write)(value);
    });
    if (result == CommandResult::Sent || result == CommandResult::Refused)
        emit imageValueChanged(control, value);
    return result;
}

CommandResult CameraController::resetImage()
{
    const CommandResult result = send([](USBDevice &device) { return device.SetDefaultValues(); });
    if (result != CommandResult::Sent && result != CommandResult::Refused)
        return result;
    for (std::size_t i = 0; i < kImageControlCount; ++i)
        emit imageValueChanged(static_cast<ImageControlId>(i), d->load[i].def);
    return result;
}

CommandResult CameraController::setPowerLine(PowerLine frequency)
{
    return send([frequency](USBDevice &device) {
        return device.SetFlicker(static_cast<int>(frequency));
    });
}

ImageValues CameraController::imageValues(ImageControlId control) const
{
    return d->load[static_cast<std::size_t>(control)];
}

const ImageLoad &CameraController::imageLoad() const { return d->load; }

// ---- the camera thread ---------------------------------------------------------

std::chrono::milliseconds CameraController::answerDeadline() const { return d->thread.deadline(); }

void CameraController::setAnswerDeadline(std::chrono::milliseconds deadline)
{
    d->thread.setDeadline(deadline);
}
