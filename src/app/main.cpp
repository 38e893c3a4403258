#include <QApplication>

#include "localization.h"
#include "mainwindow.h"
#include "platformchoice.h"
#include "quitonsignal.h"

int main(int argc, char **argv)
{
    const QByteArray platform = preferredPlatform(currentSessionEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PTZ_APP_ID));
    installTranslations(app, installedTranslationsDirectory());
    QuitOnSignal quitOnSignal;
    MainWindow window;
    window.show();
    return app.exec();
}
