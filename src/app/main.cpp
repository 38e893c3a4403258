#include <QApplication>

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
    // Made before the window, so that it outlives the camera the window holds.
    const std::unique_ptr<VideoPublisher> video = startVideoSharing(app.arguments(), nullptr);
    MainWindow window;
    window.show();
    return app.exec();
}
