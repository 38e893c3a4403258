#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "mainwindow.h"
#include "platformchoice.h"
#include "quitonsignal.h"
#include "videosharing.h"

int main(int argc, char **argv)
{
    const QByteArray platform = preferredPlatform(currentSessionEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    QuitOnSignal quitOnSignal;
    QCommandLineParser commandLine;
    addVideoOptions(commandLine);
    commandLine.parse(app.arguments());
    // Made before the window, so that it outlives the camera the window holds.
    QString videoOff;
    const std::unique_ptr<VideoPublisher> video = startVideoSharing(commandLine, &videoOff);
    if (!videoOff.isEmpty())
        std::fprintf(stderr, "ptz-panel: %s\n", qPrintable(videoOff));
    MainWindow window;
    window.show();
    return app.exec();
}
