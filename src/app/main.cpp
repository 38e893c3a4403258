#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "commandline.h"
#include "mainwindow.h"
#include "platformchoice.h"
#include "quitonsignal.h"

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
    setUpCommandLine(commandLine);
    QStringList arguments;
    {
        // The command line is read before QApplication exists, which would
        // need a display even for --help; the parser takes the program's
        // name for its help text from an application object, and a core one
        // needs no display.
        int parseArgc = argc;
        const QCoreApplication parsing(parseArgc, argv);
        arguments = QCoreApplication::arguments();
        if (const auto done = parseCommandLine(commandLine, arguments)) {
            print(done->text, done->toStandardError ? stderr : stdout);
            return done->status;
        }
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

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // Fractional screen scales as they are: 1.5 at 144 DPI rather than 2,
    // which made the window larger than a 1080p laptop's screen.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QuitOnSignal quitOnSignal;
    MainWindow window;
    window.show();
    return app.exec();
}
