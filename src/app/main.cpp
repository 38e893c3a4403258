#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <vector>

#include <unistd.h>

#include "commandline.h"
#include "mainwindow.h"
#include "platformchoice.h"
#include "quitonsignal.h"
#include "scalepolicy.h"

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
    const bool exactScale =
        wantExactScaleFactors(qgetenv(kScaleRoundingVariable), qgetenv("QT_FONT_DPI"));
    if (exactScale)
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // QApplication takes its own options out of argv; a second start needs
    // them all.
    const std::vector<char *> originalArgv(argv, argv + argc + 1);
    QApplication app(argc, argv);
    if (exactScale && anyScreenBelowFactorOne()) {
        // Qt reads the rounding policy once per process.
        qputenv(kScaleRoundingVariable, "Round");
        execv("/proc/self/exe", originalArgv.data());
        // Not replaced: go on as it is rather than not at all.
    }
    QuitOnSignal quitOnSignal;
    MainWindow window;
    window.show();
    return app.exec();
}
