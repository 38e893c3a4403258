// SPDX-License-Identifier: MIT
#include "cameracontroller.h"

#include "statustext.h"

#include <iterator>
#include <utility>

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

// What the clients have left the camera doing along one of its motions
// (pan and tilt, zoom, focus): it goes on with the move it last took until
// it gets its stop.
struct Motion {
    bool moving = false;     // a start went out, and no stop since
    bool stopOwed = false;   // a stop was refused while a request was stuck
};

CommandResult started(Motion &motion, CommandResult result)
{
    if (result == CommandResult::Sent)
        motion.moving = true;
    return result;
}

CommandResult stopped(Motion &motion, CommandResult result)
{
    motion.stopOwed = result == CommandResult::NotResponding;
    if (result == CommandResult::Sent)
        motion.moving = false;
    return result;
}

bool presetInRange(int n)
{
    return n >= 0 && n < CameraController::kPresetCount;
}

ImageValues valuesOf(const USBDevice &device, const PropertyInfo &record)
{
    return {static_cast<int>(record.cur), static_cast<int>(record.min), static_cast<int>(record.max),
            static_cast<int>(record.def), record.valid == 1, device.WritesDefault(record)};
}

} // namespace

struct CameraController::State {
    // Lives until the process ends: a camera is let go by close(), never by
    // a destructor, so that a camera that stopped answering cannot hold the
    // program's exit.
    USBDevice *device = new USBDevice;
    CameraThread thread{*device};
    std::vector<DeviceInfo> listed;
    // By listed number, as the list is kept up to date: what identifies
    // each camera (its latest place on the bus) and whether it is plugged in.
    std::vector<CameraIdentity> identities;
    std::vector<bool> present;
    // The number chosen last: the camera opened again when it comes back.
    int wanted = -1;
    std::unique_ptr<CameraWatcher> watcher;
    int openNumber = -1;
    std::array<bool, kCameraFlagCount> flags{};
    FocusMode focusMode = FocusMode::Auto;
    ImageLoad load{};
    std::optional<PanTiltMove> lastSteer;
    // A stop owed is sent once the camera answers again; a camera closed
    // while moving gets its stops first.
    Motion panTiltMotion;
    Motion zoomMotion;
    Motion focusMotion;
    QString openFailure;
    // What the last listing saw but could not read.
    UnreadableDevices unreadable;
    // The result of an open that missed the deadline, filled when it ends.
    std::shared_ptr<std::optional<OpenResult>> lateOpen;
};

CameraController::CameraController(QObject *parent)
    : QObject(parent), d(std::make_unique<State>())
{
    qRegisterMetaType<CommandResult>();
    qRegisterMetaType<ImageControlId>();
    qRegisterMetaType<CameraFlag>();
    qRegisterMetaType<FocusMode>();
    qRegisterMetaType<ImageLoad>();
    connect(&d->thread, &CameraThread::answeringAgain, this, &CameraController::lateRequestEnded);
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

void CameraController::missedDeadline()
{
    emit notResponding();
}

// A request that came back late may have come back because the camera was
// unplugged: its failure does not tell, the camera's presence does.
void CameraController::lateRequestEnded()
{
    emit answeringAgain();
    if (const auto opened = std::exchange(d->lateOpen, nullptr); opened && *opened) {
        finishOpen(**opened);
        return;
    }
    if (send([](USBDevice &device) { return device.CameraGone(); }) == CommandResult::Sent) {
        emit cameraGone();
        return;
    }
    sendOwedStops();
}

void CameraController::sendOwedStops()
{
    if (d->panTiltMotion.stopOwed) {
        // What the joystick's release stood for has now been sent.
        d->lastSteer = PanTiltMove{};
        stopMove();
    }
    if (d->zoomMotion.stopOwed)
        stopZoom();
    if (d->focusMotion.stopOwed)
        stopFocus();
}

CommandResult CameraController::send(std::function<bool(USBDevice &)> request)
{
    if (const auto refused = refusal())
        return *refused;
    const std::optional<bool> ok = d->thread.call(std::move(request));
    if (!ok) {
        missedDeadline();
        return CommandResult::NotResponding;
    }
    return *ok ? CommandResult::Sent : CommandResult::Refused;
}

// ---- cameras -----------------------------------------------------------------

CommandResult CameraController::listCameras(std::vector<DeviceInfo> &cameras)
{
    if (!d->thread.answering())
        return CommandResult::NotResponding;
    struct Listed {
        bool found = false;
        std::vector<DeviceInfo> cameras;
        std::vector<CameraIdentity> identities;
        UnreadableDevices unreadable;
    };
    const std::optional<Listed> listed = d->thread.call(std::function<Listed(USBDevice &)>([](USBDevice &) {
        Listed result;
        result.found = USBDevice::EnumDevices(result.cameras, &result.unreadable);
        result.identities = USBDevice::ListedCameras();
        return result;
    }));
    if (!listed) {
        missedDeadline();
        return CommandResult::NotResponding;
    }
    d->listed = listed->cameras;
    d->identities = listed->identities;
    d->present.assign(d->identities.size(), true);
    d->unreadable = listed->unreadable;
    cameras = listed->cameras;
    return listed->found ? CommandResult::Sent : CommandResult::NoCamera;
}

CommandResult CameraController::close()
{
    if (!d->thread.answering())
        return CommandResult::NotResponding;
    const bool wasOpen = isOpen();
    // A camera let go in the middle of a move would go on with it: what the
    // clients left running is stopped first.
    if (wasOpen) {
        if (d->panTiltMotion.moving)
            stopMove();
        if (d->zoomMotion.moving)
            stopZoom();
        if (d->focusMotion.moving)
            stopFocus();
        if (!d->thread.answering())
            return CommandResult::NotResponding;
    }
    const bool done = d->thread.call(std::function<bool(USBDevice &)>([](USBDevice &device) {
        device.CloseDevice();
        return true;
    })).has_value();
    d->openNumber = -1;
    if (!done)
        missedDeadline();
    if (wasOpen)
        emit cameraClosed();
    return done ? CommandResult::Sent : CommandResult::NotResponding;
}

CommandResult CameraController::chooseCamera(int listedNumber)
{
    if (const CommandResult closed = close(); closed == CommandResult::NotResponding)
        return closed;

    d->wanted = listedNumber;
    auto opened = std::make_shared<std::optional<OpenResult>>();
    const bool inTime = d->thread.callInto(opened, std::function<OpenResult(USBDevice &)>(
        [listedNumber, identities = d->identities](USBDevice &device) {
            OpenResult result;
            result.listedNumber = listedNumber;
            // The list as it stands now, with the cameras that arrived
            // since the enumeration and the places of those that returned.
            USBDevice::SetListedCameras(identities);
            result.opened = device.OpenDevice(listedNumber);
            if (!result.opened) {
                result.status = device.last_status;
                result.failure = device.OpenFailureText();
                return result;
            }
            device.GetPropertyValues();
            for (std::size_t i = 0; i < kImageControlCount; ++i)
                result.load[i] = valuesOf(device, device.*kImageControlOps[i].record);
            return result;
        }));
    if (!inTime) {
        // Finished when the camera answers after all: the camera chosen is
        // then open, and it is the one the controller commands.
        d->lateOpen = opened;
        missedDeadline();
        return CommandResult::NotResponding;
    }
    return finishOpen(**opened);
}

CommandResult CameraController::finishOpen(const OpenResult &opened)
{
    d->openFailure = QString::fromStdString(opened.failure);
    if (!opened.opened) {
        emit openFailed(opened.listedNumber, opened.status);
        return CommandResult::NoCamera;
    }
    d->load = opened.load;
    d->openNumber = opened.listedNumber;
    d->panTiltMotion = d->zoomMotion = d->focusMotion = Motion();
    for (std::size_t i = 0; i < kCameraFlagCount; ++i) {
        if (kFlagOps[i].offWhenOpened) {
            d->flags[i] = false;
            emit flagChanged(static_cast<CameraFlag>(i), false);
        }
    }
    emit cameraOpened(opened.listedNumber, cameraName());
    emit loadDone(d->load);
    return CommandResult::Sent;
}

// ---- cameras that come and go ------------------------------------------------

bool CameraController::watchBus(CameraWatcher::Method method)
{
    if (!d->watcher) {
        d->watcher = std::make_unique<CameraWatcher>();
        // The listing and the opens read the cameras themselves.
        d->watcher->setReadStringsAtStart(false);
        connect(d->watcher.get(), &CameraWatcher::cameraArrived, this, &CameraController::noteArrival);
        connect(d->watcher.get(), &CameraWatcher::cameraLeft, this, &CameraController::noteDeparture);
    }
    return d->watcher->start(method);
}

void CameraController::noteArrival(const CameraIdentity &camera)
{
    const std::size_t count = d->identities.size();
    // Already listed where it is: it arrived while the list was being made.
    for (std::size_t i = 0; i < count; ++i)
        if (d->present[i] && d->identities[i].samePlace(camera) && d->identities[i].sameCamera(camera))
            return;

    // One of the listed cameras that left, saying the same about itself,
    // is back. When two of them could be it nothing tells which, and
    // neither is taken for it (an open would then refuse it as well).
    int back = -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (d->present[i] || !d->identities[i].sameCamera(camera))
            continue;
        if (back >= 0)
            return;
        back = static_cast<int>(i);
    }
    if (back >= 0) {
        const auto at = static_cast<std::size_t>(back);
        d->identities[at] = camera;
        d->present[at] = true;
        emit cameraReturned(back);
        // The camera chosen last, let go when it left (or still held, when
        // its departure went unseen): opened and loaded as it was chosen.
        if (back == d->wanted && (!isOpen() || d->openNumber == back))
            chooseCamera(back);
        return;
    }

    const int number = static_cast<int>(count);
    d->identities.push_back(camera);
    d->present.push_back(true);
    d->listed.push_back({number, camera.product});
    emit cameraListed(number, QString::fromStdString(camera.product));
}

// The watcher leaves the strings of the cameras present at its start
// unread, so a departure is matched by place and ids: only one device sits
// at a place at a time.
void CameraController::noteDeparture(const CameraIdentity &camera)
{
    for (std::size_t i = 0; i < d->identities.size(); ++i) {
        const CameraIdentity &listed = d->identities[i];
        if (!d->present[i] || !listed.samePlace(camera) || listed.vendor_id != camera.vendor_id
            || listed.product_id != camera.product_id)
            continue;
        d->present[i] = false;
        const int number = static_cast<int>(i);
        emit cameraUnplugged(number);
        // The open camera stays open, as one gone: its requests fail at
        // once without reaching the bus, and it is let go when it is
        // opened again or another one is (the camera layer checks that a
        // camera is there before it closes it: libusb 1.0.26 aborts in the
        // close of one it saw removed).
        if (number == d->openNumber)
            emit cameraGone();
        return;
    }
}

bool CameraController::isPresent(int listedNumber) const
{
    return listedNumber >= 0 && static_cast<std::size_t>(listedNumber) < d->present.size()
        && d->present[static_cast<std::size_t>(listedNumber)];
}

bool CameraController::isOpen() const { return d->openNumber >= 0; }
bool CameraController::isAnswering() const { return d->thread.answering(); }
int CameraController::openNumber() const { return d->openNumber; }
const std::vector<DeviceInfo> &CameraController::listedCameras() const { return d->listed; }

QString CameraController::openFailureText() const { return d->openFailure; }

QString CameraController::noCameraText() const
{
    return QString::fromStdString(NoCameraText(d->unreadable));
}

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
    return started(d->panTiltMotion, send([pan, tilt, diagonal, m](USBDevice &device) {
        // Both axes in one request: two one-axis requests would each stop
        // the other axis, and the camera would move along the last one only.
        if (diagonal)
            return device.StartMove(pan, m.panSpeed, tilt, m.tiltSpeed);
        if (tilt > 0)
            return device.StartMoveUp(m.tiltSpeed);
        if (tilt < 0)
            return device.StartMoveDown(m.tiltSpeed);
        return pan < 0 ? device.StartMoveLeft(m.panSpeed) : device.StartMoveRight(m.panSpeed);
    }));
}

CommandResult CameraController::stopMove()
{
    if (const auto refused = refusal())
        return stopped(d->panTiltMotion, *refused);
    // The menu takes no stop: a knob let go while it is open sends nothing.
    if (flag(CameraFlag::Menu))
        return stopped(d->panTiltMotion, CommandResult::Ignored);
    return stopped(d->panTiltMotion, send([](USBDevice &device) {
        // One stop per direction, each sent whatever the one before answered.
        const bool up = device.StopMoveUp();
        const bool down = device.StopMoveDown();
        const bool left = device.StopMoveLeft();
        const bool right = device.StopMoveRight();
        return up && down && left && right;
    }));
}

CommandResult CameraController::steer(std::optional<PanTiltMove> report)
{
    if (report == d->lastSteer)
        return CommandResult::Ignored;
    const std::optional<PanTiltMove> previous = d->lastSteer;
    d->lastSteer = report;
    if (!report)
        return CommandResult::Ignored;
    const CommandResult result = move(*report);
    // Not taken as the last report while the camera is not answering: the
    // joystick's next repetition tries again, and acts once it answers.
    if (result == CommandResult::NotResponding)
        d->lastSteer = previous;
    return result;
}

std::optional<PanTiltMove> CameraController::lastSteer() const { return d->lastSteer; }

// ---- zoom and focus ------------------------------------------------------------

CommandResult CameraController::zoom(int direction, int speed)
{
    if (direction == 0)
        return stopZoom();
    return started(d->zoomMotion, send([direction, speed](USBDevice &device) {
        return direction > 0 ? device.StartZoomTele(speed) : device.StartZoomWide(speed);
    }));
}

CommandResult CameraController::stopZoom()
{
    return stopped(d->zoomMotion, send([](USBDevice &device) { return device.StopZoom(); }));
}

CommandResult CameraController::focus(int direction, int speed)
{
    if (direction == 0)
        return stopFocus();
    return started(d->focusMotion, send([direction, speed](USBDevice &device) {
        return direction > 0 ? device.StartFocusFar(speed) : device.StartFocusNear(speed);
    }));
}

CommandResult CameraController::stopFocus()
{
    return stopped(d->focusMotion, send([](USBDevice &device) { return device.StopFocus(); }));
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

CommandResult CameraController::readPosition(bool (USBDevice::*get)(long *), long &value)
{
    auto read = std::make_shared<long>(0);
    const CommandResult result = send([get, read](USBDevice &device) { return (device.*get)(read.get()); });
    if (result == CommandResult::Sent)
        value = *read;
    return result;
}

CommandResult CameraController::readZoomPosition(long &value)
{
    return readPosition(&USBDevice::GetZoom, value);
}

CommandResult CameraController::readFocusPosition(long &value)
{
    return readPosition(&USBDevice::GetFocus, value);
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
    const ImageValues wb = imageValues(ImageControlId::WhiteBalance);
    const bool backToDefaultWb = which == CameraFlag::WhiteBalanceAuto && !on && wb.defaultWritable;
    const int defaultWb = wb.def;
    const CommandResult result = send([index, on, backToDefaultWb, defaultWb](USBDevice &device) {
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
    // Only values the camera has: a control it did not answer for has none,
    // and a value outside its range it would reject.
    const ImageValues known = imageValues(control);
    if (!refusal() && !known.valid)
        return CommandResult::Unsupported;
    if (!refusal() && (value < known.min || value > known.max))
        return CommandResult::OutOfRange;
    const CommandResult result = send([control, value](USBDevice &device) {
        return (device.*opsOf(control).write)(value);
    });
    if (result == CommandResult::Sent || result == CommandResult::Refused)
        emit imageValueChanged(control, value);
    return result;
}

CommandResult CameraController::resetImage()
{
    if (const auto refused = refusal())
        return *refused;
    // Only a default the camera took may show: one it refused leaves the
    // control where it was.
    struct Reset {
        bool sent = false;
        std::array<bool, kImageControlCount> written{};
    };
    const std::optional<Reset> reset = d->thread.call(std::function<Reset(USBDevice &)>([](USBDevice &device) {
        Reset result;
        result.sent = device.SetDefaultValues();
        for (std::size_t i = 0; i < kImageControlCount; ++i)
            result.written[i] = device.DefaultWritten(device.*kImageControlOps[i].record);
        return result;
    }));
    if (!reset) {
        missedDeadline();
        return CommandResult::NotResponding;
    }
    bool allTaken = reset->sent;
    for (std::size_t i = 0; i < kImageControlCount; ++i) {
        if (!d->load[i].defaultWritable)
            continue;
        if (reset->written[i])
            emit imageValueChanged(static_cast<ImageControlId>(i), d->load[i].def);
        else
            allTaken = false;
    }
    return allTaken ? CommandResult::Sent : CommandResult::Refused;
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
