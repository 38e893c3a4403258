// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>

#include "commandline.h"
#include "headless.h"
#include "localization.h"
#include "mainwindow.h"
#include "platformchoice.h"
#include "previewpane.h"
#include "quitonsignal.h"
#include "scalepolicy.h"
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
        const ViscaOptionsRead read = readViscaOptions(commandLine);
        if (!read.error.isEmpty()) {
            print(QStringLiteral("ptz-panel: %1\n").arg(read.error), stderr);
            return kUsageError;
        }
        visca = read.options;
    }
    // Made before any camera is opened and kept until the camera is closed
    // again: the video learns of every camera the program opens.
    QString videoOff;
    const std::unique_ptr<VideoPublisher> video = startVideoSharing(commandLine, &videoOff);
    if (visca.headless) {
        if (!videoOff.isEmpty())
            print(QStringLiteral("ptz-panel: %1\n").arg(videoOff), stderr);
        return runHeadless(argc, argv, visca);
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
    MainWindow window;
    // Said once, through the status line, which writes it to standard error
    // as well; the first camera to open clears the line again.
    if (!videoOff.isEmpty())
        window.setStatusText(videoOff);
    // The preview is built on its first showing; video outlives the window.
    if (VideoPublisher *frames = video.get())
        window.offerPreview([frames](QWidget *parent) {
            return new PreviewPane(parent, [frames](FrameSink *sink) { frames->setPreview(sink); });
        });
    std::optional<ViscaService> remote;
    if (visca.serve) {
        remote.emplace(window.cameraController());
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
