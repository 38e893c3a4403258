// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCASERVICE_H
#define PTZ_REMOTE_VISCASERVICE_H

#include "camerawatcher.h"
#include "controllertarget.h"
#include "usbdevice.h"
#include "viscamodule.h"
#include "viscaoptions.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class CameraController;

// VISCA over IP for one camera controller: the server (from the server
// module, loaded or linked) and its camera side.
class ViscaService
{
public:
    ViscaService(CameraController &controller, const ViscaModule &module)
        : target_(controller), server_(module.makeServer(target_))
    {
    }

    // Listens; false, with the reason, when a port cannot be opened.
    bool start(const ViscaEndpoints &endpoints, QString *error)
    {
        return server_->listen(endpoints, error);
    }
    ViscaServing &server() { return *server_; }
    ControllerViscaTarget &target() { return target_; }

private:
    ControllerViscaTarget target_;
    std::unique_ptr<ViscaServing> server_;
};

// Without a window: opens the camera the options name (the first one
// listed by default), serves VISCA, and keeps trying to open the camera
// again whenever it is not open (not plugged in yet, unplugged, refused),
// once a second and at once when a camera arrives. A camera unplugged while
// open is let go when the bus watcher sees it leave, or at the latest at
// the first command that fails (the cameras are listed again, and the open
// one is no longer among them). Writes what happens to standard error.
class HeadlessService : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryMs = 1000;

    HeadlessService(CameraController &controller, const ViscaOptions &options,
                    const ViscaModule &module, QObject *parent = nullptr);

    bool start(QString *error);
    // Hands the camera back to the kernel's driver.
    void stop();
    ViscaServing &server() { return visca_.server(); }

private:
    void tryOpen();
    void checkPresence();
    void letGo();
    // The listed number of the camera asked for, -1 when it is not listed.
    int wantedCamera(const std::vector<DeviceInfo> &cameras) const;
    void say(const QString &what);

    CameraController &controller_;
    ViscaOptions options_;
    ViscaService visca_;
    CameraWatcher watcher_;
    QTimer retry_;
    QString lastSaid_;
    bool presenceCheckQueued_ = false;
};

#endif
