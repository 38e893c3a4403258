// SPDX-License-Identifier: MIT
#ifndef PTZ_CONTROL_CAMERACONTROLLER_H
#define PTZ_CONTROL_CAMERACONTROLLER_H

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camerawatcher.h"
#include "usbdevice.h"

// What happened to one command.
enum class CommandResult {
    Sent,           // the camera took every request of the command
    Ignored,        // nothing to send: a joystick report equal to the last one,
                    // a direction the open menu does not take
    OutOfRange,     // an argument the camera cannot take (a preset beyond 39, ...); nothing sent
    Unsupported,    // the camera has no request for this; nothing sent
    Refused,        // sent, and the camera (or libuvc) answered with an error
    NoCamera,       // no camera open (or it went away during the request); nothing sent
    NotResponding,  // the camera has not answered an earlier request yet; nothing sent
};

// The image controls with a slider, in the order in which a load reads them.
enum class ImageControlId : int {
    Backlight, Gamma, Contrast, Saturation, Brightness, Hue, Sharpness, WhiteBalance,
};
constexpr std::size_t kImageControlCount = 8;

// One image control as the last load read it. A control is valid only when
// the camera answered its current value and its range.
struct ImageValues {
    int cur = 0;
    int min = 0;
    int max = 0;
    int def = 0;
    bool valid = false;
    bool defaultWritable = false;   // Reset writes def: the camera answered it, within the range
};
// Indexed by ImageControlId.
using ImageLoad = std::array<ImageValues, kImageControlCount>;

// One pan/tilt command: each direction -1, 0 or 1 (pan -1 left, 1 right;
// tilt 1 up, -1 down), each speed as the camera takes it (the joystick
// sends pan 0..24 and tilt 0..16).
struct PanTiltMove {
    int panDirection = 0;
    int panSpeed = 0;
    int tiltDirection = 0;
    int tiltSpeed = 0;
    bool operator==(const PanTiltMove &other) const
    {
        return panDirection == other.panDirection && panSpeed == other.panSpeed
            && tiltDirection == other.tiltDirection && tiltSpeed == other.tiltSpeed;
    }
    bool operator!=(const PanTiltMove &other) const { return !(*this == other); }
};

enum class FocusMode { Auto, Manual };
enum class PowerLine { Off = 0, Hz50 = 1, Hz60 = 2 };   // the UVC standard's values

// The camera functions that are switched on and off and that the camera
// cannot report: each flag is what was last commanded.
enum class CameraFlag : int {
    Flip, Mirror, Menu, Ai, Mute, Freeze, Backlight, WhiteBalanceAuto,
};
constexpr std::size_t kCameraFlagCount = 8;

// The one camera of the program and everything that decides what is sent
// to it. The window, the keyboard and the network all command the camera
// through here, so the same command always becomes the same requests. It
// owns the camera object and runs it on a thread of its own; each command
// waits for the camera's answer for a bounded time, so a camera that stops
// answering never holds the caller longer than answerDeadline().
//
// Every command is called from the thread the controller lives in (the GUI
// thread), returns what happened, and emits the state signals that follow
// from it before it returns.
class CameraController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPresetCount = 40;          // presets 0..39; the keypad uses 0..8
    static constexpr std::chrono::milliseconds kDefaultAnswerDeadline{1000};

    explicit CameraController(QObject *parent = nullptr);
    // Waits for the camera thread unless a request is stuck in it, in which
    // case the thread and the camera are left as they are.
    ~CameraController() override;

    // ---- cameras ---------------------------------------------------------
    // Lists the cameras (numbered 0, 1, ... in the list's order). Sent when
    // at least one is listed, NoCamera when none is or the list fails.
    CommandResult listCameras(std::vector<DeviceInfo> &cameras);
    // After a listing that found none: why, in words ("No PTZ camera found
    // (USB product id 8888)", or the reason devices present could not be read).
    QString noCameraText() const;
    // Closes the open camera, opens the listed camera of that number and
    // loads its image controls: cameraClosed (if one was open), then
    // cameraOpened and loadDone, or openFailed. Flip, mirror and menu are
    // assumed off on the camera just opened.
    CommandResult chooseCamera(int listedNumber);
    // Closes the open camera (it goes back to the kernel's driver), after the
    // stops of the moves it was left doing (pan and tilt, zoom, focus). While
    // the camera is not responding nothing is touched and NotResponding
    // returned.
    CommandResult close();

    // ---- cameras that come and go ------------------------------------------
    // Follows the USB bus from now on (see CameraWatcher): call it before
    // listCameras, so that no camera falls between the two. False when the
    // bus cannot be watched; the list then stays as listCameras made it.
    bool watchBus(CameraWatcher::Method method = CameraWatcher::Method::HotPlug);
    // A camera arrived, or left, as the watcher reports it. The numbers of
    // the listed cameras keep their meaning: a camera that arrives and is
    // not one of them is listed with the next number (cameraListed); a
    // listed one that leaves stays listed, as unplugged (cameraUnplugged),
    // until it comes back (cameraReturned). When the open camera leaves,
    // cameraGone: it still counts as open, and its commands fail without
    // reaching the bus (Refused). When the camera chosen last comes back
    // while it is not open, or open as gone, it is opened and loaded
    // again, as chooseCamera does. No other arrival touches the open camera.
    void noteArrival(const CameraIdentity &camera);
    void noteDeparture(const CameraIdentity &camera);
    // Whether the listed camera of that number is plugged in, as far as the
    // listing and the watcher know; false for a number that names none.
    bool isPresent(int listedNumber) const;

    bool isOpen() const;
    bool isAnswering() const;
    int openNumber() const;                 // -1 when none is open
    QString cameraName() const;             // the listed product string of the open camera
    const std::vector<DeviceInfo> &listedCameras() const;
    // Why the last chooseCamera could not open its camera, as the status
    // line says it; empty after a successful open.
    QString openFailureText() const;

    // ---- pan and tilt ------------------------------------------------------
    // One request for any direction, diagonals included; both directions 0
    // is stopMove(). While the camera's menu is open the moves steer the
    // menu: only the four straight directions are sent, a diagonal is
    // Ignored.
    CommandResult move(int panDirection, int panSpeed, int tiltDirection, int tiltSpeed);
    CommandResult move(const PanTiltMove &m);
    // The four stop requests; Ignored while the menu is open. A stop, of
    // these or of zoom or focus, refused because the camera is not answering
    // is sent once it answers again (answeringAgain), unless it was
    // unplugged meanwhile.
    CommandResult stopMove();
    // The joystick's continuous report: the move it stands for, or nullopt
    // for a report that names no direction. A report equal to the last one
    // is Ignored, so a knob held still sends nothing new; a new one sends one
    // command (a centred move stops), under the menu rule. The last report is
    // kept across cameras, and also without a camera; a report refused
    // because the camera is not answering is not kept, so that its next
    // repetition is sent once the camera answers.
    CommandResult steer(std::optional<PanTiltMove> report);
    std::optional<PanTiltMove> lastSteer() const;

    // ---- zoom and focus ----------------------------------------------------
    // direction > 0 zooms in (tele), < 0 out (wide); 0 stops. Speed 1..7.
    CommandResult zoom(int direction, int speed);
    CommandResult stopZoom();
    // direction > 0 focuses farther, < 0 nearer; 0 stops. Speed 1..7.
    CommandResult focus(int direction, int speed);
    CommandResult stopFocus();
    CommandResult setFocusMode(FocusMode mode);
    // The AF/MF button: the other mode than the one last set.
    CommandResult toggleFocusMode();
    CommandResult focusOnePush();            // Unsupported: the camera has no such request
    FocusMode focusMode() const;             // Auto until set
    // Current positions, for inquiries; value untouched unless Sent.
    CommandResult readZoomPosition(long &value);
    CommandResult readFocusPosition(long &value);

    // ---- presets and positions ---------------------------------------------
    CommandResult recallPreset(int n);       // n 0..39, else OutOfRange
    CommandResult storePreset(int n);
    CommandResult clearPreset(int n);
    CommandResult home();

    // ---- switched functions ------------------------------------------------
    // Sends the command for the state asked for and records it, also when
    // the camera refuses (it cannot be read back). NoCamera/NotResponding
    // leave the flag as it was.
    CommandResult setFlag(CameraFlag flag, bool on);
    CommandResult toggleFlag(CameraFlag flag);
    bool flag(CameraFlag flag) const;
    // Named forms of the above.
    CommandResult setFlip(bool on) { return setFlag(CameraFlag::Flip, on); }
    CommandResult toggleFlip() { return toggleFlag(CameraFlag::Flip); }
    CommandResult setMirror(bool on) { return setFlag(CameraFlag::Mirror, on); }
    CommandResult toggleMirror() { return toggleFlag(CameraFlag::Mirror); }
    CommandResult setMenu(bool on) { return setFlag(CameraFlag::Menu, on); }
    CommandResult toggleMenu() { return toggleFlag(CameraFlag::Menu); }
    CommandResult setAi(bool on) { return setFlag(CameraFlag::Ai, on); }
    CommandResult setMute(bool on) { return setFlag(CameraFlag::Mute, on); }
    CommandResult setFreeze(bool on) { return setFlag(CameraFlag::Freeze, on); }
    CommandResult setBacklight(bool on) { return setFlag(CameraFlag::Backlight, on); }
    // Automatic white balance off also puts the white balance back to the
    // loaded default, when the camera answered one within its range
    // (imageValueChanged follows).
    CommandResult setWhiteBalanceAuto(bool on) { return setFlag(CameraFlag::WhiteBalanceAuto, on); }
    CommandResult setPower(bool on);         // Unsupported
    CommandResult whiteBalanceOnePush();     // Unsupported

    // ---- image controls ----------------------------------------------------
    // Unsupported for a control the last load could not read, OutOfRange
    // for a value outside the range it read; nothing is sent then.
    CommandResult setImageControl(ImageControlId control, int value);
    // Writes the defaults the camera answered, within its range; the
    // controls written report their default through imageValueChanged.
    CommandResult resetImage();
    CommandResult setPowerLine(PowerLine frequency);
    ImageValues imageValues(ImageControlId control) const;
    const ImageLoad &imageLoad() const;

    // ---- the camera thread -------------------------------------------------
    // How long a command waits for the camera before the camera counts as
    // not responding.
    std::chrono::milliseconds answerDeadline() const;
    void setAnswerDeadline(std::chrono::milliseconds deadline);

signals:
    void cameraOpened(int listedNumber, const QString &name);
    void cameraClosed();
    // A request found the open camera unplugged (libuvc's UVC_ERROR_NO_DEVICE),
    // or the bus watcher saw it leave: it counts as closed from then on.
    void cameraGone();
    // A camera that arrived after the listing, now listed under that number.
    void cameraListed(int listedNumber, const QString &name);
    // A listed camera left the bus; it keeps its number.
    void cameraUnplugged(int listedNumber);
    // A listed camera that had left is back; emitted before it is opened
    // again (when it is the one chosen last).
    void cameraReturned(int listedNumber);
    // status: the camera layer's last_status of the failed open (libuvc's
    // status of the failed step, UVC_ERROR_NO_DEVICE when the listed camera
    // is not present, 0 for a number that names no camera);
    // openFailureText() says why in words.
    void openFailed(int listedNumber, int status);
    void loadDone(const ImageLoad &load);
    void flagChanged(CameraFlag flag, bool on);
    void focusModeChanged(FocusMode mode);
    // A command wrote a control's value (a slider of another client, Reset,
    // automatic white balance switched off).
    void imageValueChanged(ImageControlId control, int value);
    // A request has not come back within answerDeadline(); every command is
    // refused until it does.
    void notResponding();
    // The stuck request came back; when the camera was unplugged meanwhile,
    // cameraGone follows.
    void answeringAgain();

private:
    // Why a command cannot reach the camera now, or nullopt when it can.
    std::optional<CommandResult> refusal() const;
    CommandResult readPosition(bool (USBDevice::*get)(long *), long &value);
    // A job on the camera thread that did not end within the deadline.
    void missedDeadline();
    void lateRequestEnded();
    void sendOwedStops();
    // What an open and its load found, made on the camera thread.
    struct OpenResult {
        int listedNumber = -1;
        bool opened = false;
        int status = 0;
        std::string failure;
        ImageLoad load{};
    };
    CommandResult finishOpen(const OpenResult &opened);
    // One command of one or more requests: the gates, then the request on
    // the camera thread, which answers true when the camera took them all.
    // The request runs on after a missed deadline, so it owns what it
    // captures.
    CommandResult send(std::function<bool(USBDevice &)> request);

    struct State;
    std::unique_ptr<State> d;
};

Q_DECLARE_METATYPE(CommandResult)
Q_DECLARE_METATYPE(ImageControlId)
Q_DECLARE_METATYPE(CameraFlag)
Q_DECLARE_METATYPE(FocusMode)
Q_DECLARE_METATYPE(ImageLoad)

#endif
