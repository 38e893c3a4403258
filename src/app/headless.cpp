// SPDX-License-Identifier: MIT
#include "headless.h"

#include "cameracontroller.h"
#include "quitonsignal.h"
#include "viscaservice.h"

#include <QCoreApplication>

#include <cstdio>

// Runs the VISCA service on a widget-free event loop; the service is declared after the controller
// it is built on, so it is destroyed first.
int runHeadless(int argc, char **argv, const ViscaOptions &options, const ViscaModule &server)
{
    QCoreApplication app(argc, argv);
    QuitOnSignal quitOnSignal;
    CameraController controller;
    HeadlessService service(controller, options, server);
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "ptz-panel: %s\n", qPrintable(error));
        return 1;
    }
    // Stops the service as the loop ends, while the controller still exists.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &HeadlessService::stop);
    return app.exec();
}
