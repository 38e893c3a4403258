// SPDX-License-Identifier: MIT
#include "viscaservice.h"

#include "cameracontroller.h"
#include "statustext.h"

#include <cstdio>

// Keeps one camera open and serves it over VISCA without a window, driven by signals on the event
// loop. tryOpen lists the cameras, picks one through wantedCamera and asks the controller to open
// it; the controller's signals then stop or restart the retry timer. A failed command or a
// departure on the bus leads to checkPresence, which lists again and calls letGo when the open
// camera's name is gone. letGo closes the camera and restarts the timer, so the search begins
// anew.
HeadlessService::HeadlessService(CameraController &controller, const ViscaOptions &options,
                                 const ViscaModule &module, QObject *parent)
    : QObject(parent), controller_(controller), options_(options), visca_(controller, module)
{
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &HeadlessService::tryOpen);
    connect(&controller_, &CameraController::cameraOpened, this,
            [this](int number, const QString &name) {
                retry_.stop();
                say(QStringLiteral("camera %1 \"%2\" open").arg(number).arg(name));
            });
    connect(&controller_, &CameraController::openFailed, this, [this](int number, int status) {
        say(QStringLiteral("camera %1 could not be opened: %2; trying again")
                .arg(number)
                .arg(QString::fromStdString(StatusText(status))));
        retry_.start();
    });
    connect(&controller_, &CameraController::cameraGone, this, &HeadlessService::letGo);
    visca_.target().setFailureHandler([this] {
        // Several commands failing in one turn of the event loop share one check; checkPresence
        // clears the flag before it does anything else.
        if (presenceCheckQueued_)
            return;
        presenceCheckQueued_ = true;
        // After the reply has gone out.
        QTimer::singleShot(0, this, &HeadlessService::checkPresence);
    });
    connect(&watcher_, &CameraWatcher::cameraArrived, this, [this] {
        if (!controller_.isOpen())
            tryOpen();
    });
    connect(&watcher_, &CameraWatcher::cameraLeft, this, [this](const CameraIdentity &camera) {
        if (controller_.isOpen() && QString::fromStdString(camera.product) == controller_.cameraName())
            checkPresence();
    });
    connect(&controller_, &CameraController::notResponding, this,
            [this] { say(QStringLiteral("camera not responding")); });
    connect(&controller_, &CameraController::answeringAgain, this,
            [this] { say(QStringLiteral("camera answering again")); });
}

bool HeadlessService::start(QString *error)
{
    // The ports come first: when one cannot be opened, the camera has not been touched. A missing
    // camera is no failure here, since the retry timer goes on looking.
    if (!visca_.start(options_.endpoints, error))
        return false;
    const QString warning = exposureWarning(options_.endpoints);
    if (!warning.isEmpty())
        std::fprintf(stderr, "ptz-panel: warning: %s\n", qPrintable(warning));
    // Before the first listing, so that no arrival falls between the two.
    if (!watcher_.start())
        say(QStringLiteral("cannot watch the USB bus; looking for the camera every second"));
    tryOpen();
    return true;
}

void HeadlessService::stop()
{
    // Timer and watcher stop before the camera is closed, as either could otherwise open it again.
    retry_.stop();
    watcher_.stop();
    visca_.server().close();
    if (controller_.isOpen()) {
        controller_.close();
        say(QStringLiteral("camera handed back"));
    }
}

void HeadlessService::tryOpen()
{
    if (controller_.isOpen()) {
        retry_.stop();
        return;
    }
    // Started before the attempt, so that a cameraOpened raised inside chooseCamera stops a timer
    // already running. The early returns below leave it running for the next try.
    retry_.start();
    std::vector<DeviceInfo> cameras;
    if (controller_.listCameras(cameras) != CommandResult::Sent) {
        say(QStringLiteral("no PTZ camera found (USB product id 8888); looking again every second"));
        return;
    }
    const int number = wantedCamera(cameras);
    if (number < 0) {
        say(QStringLiteral("camera %1 not listed; looking again every second")
                .arg(options_.cameraName ? QStringLiteral("\"%1\"").arg(*options_.cameraName)
                                         : QString::number(*options_.cameraNumber)));
        return;
    }
    controller_.chooseCamera(number);   // cameraOpened or openFailed tell the rest
}

void HeadlessService::checkPresence()
{
    presenceCheckQueued_ = false;
    if (!controller_.isOpen())
        return;
    const std::string name = controller_.cameraName().toStdString();
    std::vector<DeviceInfo> cameras;
    controller_.listCameras(cameras);
    for (const DeviceInfo &camera : cameras)
        if (camera.name == name)
            return;   // still there: it refused the command
    letGo();
}

void HeadlessService::letGo()
{
    say(QStringLiteral("camera gone (unplugged?); waiting for it to come back"));
    controller_.close();
    retry_.start();
}

int HeadlessService::wantedCamera(const std::vector<DeviceInfo> &cameras) const
{
    QStringList names;
    for (const DeviceInfo &camera : cameras)
        names << QString::fromStdString(camera.name);
    const int position = cameraAsked(options_, names);
    // cameraAsked gives a position in the list of names, while chooseCamera takes the index the
    // camera was listed with.
    return position < 0 ? -1 : cameras[std::size_t(position)].index;
}

// Each state is told once, not at every retry.
void HeadlessService::say(const QString &what)
{
    // Compared with the last message alone: A, A, B, A is printed as A, B, A.
    if (what == lastSaid_)
        return;
    lastSaid_ = what;
    std::fprintf(stderr, "ptz-panel: %s\n", qPrintable(what));
}
