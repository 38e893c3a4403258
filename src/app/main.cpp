// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>

#include <cstdio>
#include <optional>

#include "commandline.h"
#include "headless.h"
#include "localization.h"
#include "mainwindow.h"
#include "platformchoice.h"
#include "programmodules.h"
#include "quitonsignal.h"
#include "scalepolicy.h"
#include "videoondemand.h"
#include "videosharing.h"
#include "viscaoptions.h"
#include "viscaservice.h"

namespace {

void print(const QString &text, FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("ptz-panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PTZ_PANEL_VERSION));

    QCommandLineParser commandLine;
    QStringList arguments;
    ViscaOptions visca;
    const ViscaModule *server = nullptr;
    {
        // The command line is read before QApplication exists, which would
        // need a display even for --help; the parser takes the program's
        // name for its help text from an application object, and a core one
        // needs no display.
        int parseArgc = argc;
        QCoreApplication parsing(parseArgc, argv);
        // The options' descriptions are looked up as they are added, so the
        // help comes out in the user's language.
        installTranslations(parsing, installedTranslationsDirectory());
        setUpCommandLine(commandLine);
        addViscaOptions(commandLine);
        addVideoOptions(commandLine);
        arguments = expandViscaShorthand(QCoreApplication::arguments());
        if (const auto done = parseCommandLine(commandLine, arguments)) {
            print(done->text, done->toStandardError ? stderr : stdout);
            return done->status;
        }
        // The server's module (and with it the network library) only when
        // the server is asked for; it reads the address too.
        if (viscaAsked(commandLine)) {
            QString error;
            server = loadViscaModule(&error);
            if (!server) {
                print(QStringLiteral("ptz-panel: VISCA is not available: %1\n").arg(error), stderr);
                return 1;
            }
        }
        const ViscaOptionsRead read = readViscaOptions(
            commandLine, [server](const QString &text) { return server->canonicalAddress(text); });
        if (!read.error.isEmpty()) {
            print(QStringLiteral("ptz-panel: %1\n").arg(read.error), stderr);
            return kUsageError;
        }
        visca = read.options;
    }
    // The video is made before any camera is opened and kept until the
    // camera is closed again: it learns of every camera the program opens.
    // Its libraries are loaded when it is first needed.
    const VideoPlan videoPlan = planVideo(commandLine);
    if (visca.headless) {
        if (!videoPlan.offMessage.isEmpty())
            print(QStringLiteral("ptz-panel: %1\n").arg(videoPlan.offMessage), stderr);
        std::optional<VideoOnDemand> video;
        if (videoPlan.video)
            video.emplace(videoPlan, loadVideoModule);
        return runHeadless(argc, argv, visca, *server);
    }

    SessionEnvironment session = currentSessionEnvironment();
    const QByteArray platform = preferredPlatform(session);
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
        session.qpaPlatform = platform;
    }
    // Qt aborts when its platform plugin finds no display; say why instead.
    const QString noDisplay = missingDisplayMessage(session, platformArgument(arguments),
                                                    displayArgument(arguments));
    if (!noDisplay.isEmpty()) {
        print(noDisplay + QLatin1Char('\n'), stderr);
        return 1;
    }

    useDesktopScaleRounding();
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PTZ_APP_ID));
    installTranslations(app, installedTranslationsDirectory());
    QuitOnSignal quitOnSignal;
    // Its reports go to the window, which is made after it: the video
    // outlives the window, whose preview it feeds. The guard forgets the
    // window when it goes, so that a late report goes to standard error.
    QPointer<MainWindow> shown;
    std::optional<VideoOnDemand> video;
    if (videoPlan.video)
        video.emplace(videoPlan, loadVideoModule, [&app, &shown](const QString &message) {
            QMetaObject::invokeMethod(
                &app,
                [&shown, message] {
                    if (shown)
                        shown->setStatusText(message);
                    else
                        print(QStringLiteral("ptz-panel: %1\n").arg(message), stderr);
                },
                Qt::QueuedConnection);
        });
    MainWindow window;
    shown = &window;
    // Said once, through the status line, which writes it to standard error
    // as well; the first camera to open clears the line again.
    if (!videoPlan.offMessage.isEmpty())
        window.setStatusText(videoPlan.offMessage);
    // The preview is built on its first showing.
    if (video)
        window.offerPreview([&video](QWidget *parent) { return video->makePreview(parent); });
    std::optional<ViscaService> remote;
    if (visca.serve) {
        remote.emplace(window.cameraController(), *server);
        QString error;
        if (!remote->start(visca.endpoints, &error)) {
            print(QStringLiteral("ptz-panel: %1\n").arg(error), stderr);
            return 1;
        }
        // Kept in view: whenever a camera opens, the status line has
        // nothing more pressing to say.
        const QString notice = exposureNotice(visca.endpoints);
        if (!notice.isEmpty()) {
            print(QStringLiteral("ptz-panel: warning: %1\n").arg(exposureWarning(visca.endpoints)),
                  stderr);
            window.setStatusText(notice);
            QObject::connect(&window.cameraController(), &CameraController::cameraOpened, &window,
                             [&window, notice] { window.setStatusText(notice); });
        }
    }
    window.show();
    return app.exec();
}
