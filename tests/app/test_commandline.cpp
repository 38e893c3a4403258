// SPDX-License-Identifier: MIT
// The command line: what the parser makes of each argument list, when the
// program refuses to start for want of a display, and the real program's
// output and exit status for each.

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include "commandline.h"
#include "platformchoice.h"

namespace {

// Checks the command line at two levels. The table-driven tests call setUpCommandLine,
// parseCommandLine, platformArgument, displayArgument and missingDisplayMessage inside this
// process; the last two pairs start the built program as a child and look at its output and exit
// status. Each _data slot fills the table for the slot of the same name, which Qt Test runs once
// per row. The child tests build on kHeadless, so that the display settings of the machine running
// them do not decide the result.
const QString kNoDisplay = QStringLiteral(
    "ptz-panel: no display: start it from a graphical session; "
    "DISPLAY and WAYLAND_DISPLAY are unset");

// The real program, with the given variables removed from (empty value) or
// set in its environment.
struct Run {
    int status = -1;
    QString out;
    QString err;
    bool finished = false;
};

// This process's environment with each variable of `changes` set, or removed
// when its value is empty.
QProcessEnvironment environmentWith(const QMap<QString, QString> &changes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isEmpty())
            environment.remove(it.key());
        else
            environment.insert(it.key(), it.value());
    }
    return environment;
}

// Blocks until the program ends, for at most 20 seconds. A program that could not be started or is
// still running leaves `finished` false, and the other fields then prove nothing, so callers check
// it first. A child still running is killed when `process` goes out of scope.
Run runPanel(const QStringList &arguments, const QMap<QString, QString> &env)
{
    QProcess process;
    process.setProcessEnvironment(environmentWith(env));
    process.start(QStringLiteral(PTZ_PANEL), arguments);
    Run run;
    run.finished = process.waitForFinished(20000);
    run.status = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Empty values mean removal in environmentWith. QT_QPA_PLATFORM is among them because a test
// machine often sets it to offscreen, and the child would inherit that and start where a refusal
// is expected.
const QMap<QString, QString> kHeadless = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The version is made up, so the parse rows can compare it
    // exactly; it holds for this process only, and the child reports its own.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("ptz-panel"));
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    }

    // `starts` is true where the parser should leave the program to go on. In those rows the
    // remaining columns are placeholders that parse never compares.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("toStandardError");
        QTest::addColumn<QString>("textContains");
        QTest::newRow("none") << QStringList{} << true << 0 << false << "";
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << false << "--version";
        QTest::newRow("-h") << QStringList{"-h"} << false << 0 << false << "Usage:";
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << false
                                   << "ptz-panel 9.8.7\n";
        QTest::newRow("-v") << QStringList{"-v"} << false << 0 << false << "ptz-panel 9.8.7\n";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << false << 2 << true
                                        << "ptz-panel: Unknown option 'frobnicate'.";
        QTest::newRow("stray argument") << QStringList{"camera"} << false << 2 << true
                                        << "ptz-panel: Unexpected argument 'camera'.";
        // The value after -platform has to be taken as part of the option; left on its own it
        // would be refused like the stray argument above.
        QTest::newRow("Qt's -platform") << QStringList{"-platform", "offscreen"} << true << 0
                                        << false << "";
        // Mixes options that take a value with --reverse, which takes none, and one dash with two.
        QTest::newRow("Qt's options") << QStringList{"-style", "fusion", "--reverse",
                                                     "-display", ":3", "-qwindowgeometry",
                                                     "10x10"}
                                      << true << 0 << false << "";
        QTest::newRow("help wins over Qt's") << QStringList{"-platform", "xcb", "--help"}
                                             << false << 0 << false << "Usage:";
    }
    // parseCommandLine returns an empty optional when the program should start, and otherwise the
    // text, the exit status and the stream to write to.
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, starts);
        QFETCH(int, status);
        QFETCH(bool, toStandardError);
        QFETCH(QString, textContains);
        QCommandLineParser parser;
        setUpCommandLine(parser);
        // The parser takes the first entry for the program's name and skips it, so the name is put
        // before each row's arguments.
        const auto done = parseCommandLine(parser, QStringList{"ptz-panel"} + arguments);
        QCOMPARE(!done.has_value(), starts);
        if (done) {
            QCOMPARE(done->status, status);
            QCOMPARE(done->toStandardError, toStandardError);
            QVERIFY2(done->text.contains(textContains), qPrintable(done->text));
        }
    }

    // Qt's own options stay out of the help.
    void helpListsOnlyTheProgramsOptions()
    {
        QCommandLineParser parser;
        setUpCommandLine(parser);
        const auto done = parseCommandLine(parser, {"ptz-panel", "--help"});
        // A failed QVERIFY leaves the slot, so `done` is not dereferenced below when it is empty.
        QVERIFY(done);
        QVERIFY(!done->text.contains("platform"));
        QVERIFY(!done->text.contains("stylesheet"));
    }

    // Another part of the program adds an option to the same parser.
    void optionsAddedByOthersAreRead()
    {
        QCommandLineParser parser;
        setUpCommandLine(parser);
        parser.addOption(QCommandLineOption("camera", "Camera to open.", "name"));
        // The option is added after setUpCommandLine but before parsing, which is the order
        // another part of the program has to keep. An empty result means that neither option was
        // refused.
        QVERIFY(!parseCommandLine(parser, {"ptz-panel", "--camera", "B", "-platform", "xcb"}));
        QCOMPARE(parser.value("camera"), QStringLiteral("B"));
        // Shows that -platform with one dash is read as one long name and not as a row of
        // single-letter options.
        QCOMPARE(parser.value("platform"), QStringLiteral("xcb"));
    }

    // Unlike the rows of parse_data, these lists carry the program's name themselves.
    void platformArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("display");
        QTest::newRow("none") << QStringList{"ptz-panel"} << QByteArray() << false;
        QTest::newRow("-platform") << QStringList{"ptz-panel", "-platform", "offscreen"}
                                   << QByteArray("offscreen") << false;
        QTest::newRow("--platform") << QStringList{"ptz-panel", "--platform", "minimal"}
                                    << QByteArray("minimal") << false;
        // With nothing after the option the result must be empty, and the lookup must not read
        // past the end of the list.
        QTest::newRow("-platform last, no value") << QStringList{"ptz-panel", "-platform"}
                                                  << QByteArray() << false;
        QTest::newRow("-display") << QStringList{"ptz-panel", "-display", ":5"} << QByteArray()
                                  << true;
    }
    void platformArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, platform);
        QFETCH(bool, display);
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the free function.
        QCOMPARE(::platformArgument(arguments), platform);
        QCOMPARE(displayArgument(arguments), display);
    }

    // The first three columns stand for the environment and the next two for the command line. A
    // row is refused when the platform in force needs a display and neither the environment nor
    // -display names one.
    void missingDisplay_data()
    {
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("platformOption");
        QTest::addColumn<bool>("displayOption");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray()
                                     << QByteArray() << false << true;
        QTest::newRow("DISPLAY") << QByteArray() << QByteArray(":0") << QByteArray()
                                 << QByteArray() << false << false;
        QTest::newRow("WAYLAND_DISPLAY") << QByteArray() << QByteArray()
                                         << QByteArray("wayland-0") << QByteArray() << false
                                         << false;
        QTest::newRow("xcb chosen") << QByteArray("xcb") << QByteArray() << QByteArray()
                                    << QByteArray() << false << true;
        // What follows the colon is arguments to the platform, so this still counts as xcb.
        QTest::newRow("xcb with arguments") << QByteArray("xcb:nomitshm") << QByteArray()
                                            << QByteArray() << QByteArray() << false << true;
        QTest::newRow("wayland chosen") << QByteArray("wayland-egl") << QByteArray()
                                        << QByteArray() << QByteArray() << false << true;
        QTest::newRow("offscreen chosen") << QByteArray("offscreen") << QByteArray()
                                          << QByteArray() << QByteArray() << false << false;
        // One entry that needs no display is enough for the whole list to be accepted.
        QTest::newRow("a list with offscreen") << QByteArray("wayland;offscreen") << QByteArray()
                                               << QByteArray() << QByteArray() << false << false;
        QTest::newRow("-platform offscreen") << QByteArray() << QByteArray() << QByteArray()
                                             << QByteArray("offscreen") << false << false;
        // The command line outranks the environment: offscreen alone would be accepted, but the
        // xcb given as an option is what counts.
        QTest::newRow("-platform xcb over offscreen")
            << QByteArray("offscreen") << QByteArray() << QByteArray() << QByteArray("xcb")
            << false << true;
        QTest::newRow("-display given") << QByteArray() << QByteArray() << QByteArray()
                                        << QByteArray() << true << false;
    }
    void missingDisplay()
    {
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, platformOption);
        QFETCH(bool, displayOption);
        QFETCH(bool, refused);
        // The braces take wayland before x11, the reverse of the column order. All four values are
        // byte arrays, so swapping two would still compile.
        const QString message =
            missingDisplayMessage({qpa, QByteArray(), wayland, x11}, platformOption, displayOption);
        QCOMPARE(message, refused ? kNoDisplay : QString());
    }

    // The program itself: each of these ends at once, before any window.
    void programExits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage:" << "";
        // PTZ_VERSION is joined to the text at compile time, so the row expects the version this
        // test was built with, not the one set in initTestCase.
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QStringLiteral("ptz-panel " PTZ_VERSION "\n") << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "ptz-panel: Unknown option 'bogus'.\n"
                                           "Try 'ptz-panel --help' for more information.\n";
        // A missing display gives status 1, while a bad argument gives 2, so a caller can tell
        // them apart.
        QTest::newRow("no display") << QStringList{} << 1 << "" << kNoDisplay + "\n";
    }
    void programExits()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // No display anywhere: none of these may need one.
        const Run run = runPanel(arguments, kHeadless);
        QVERIFY(run.finished);
        QCOMPARE(run.status, status);
        // An empty `out` demands that nothing was printed; otherwise only the beginning is
        // compared, as the help goes on after "Usage:". Standard error below is compared whole.
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out),
                 qPrintable(run.out));
        QCOMPARE(run.err, err);
    }

    // Without a display, a platform that needs none still starts the panel:
    // it runs until told to quit and then ends the ordinary way.
    void offscreenStillStarts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("qpa");
        QTest::newRow("QT_QPA_PLATFORM") << QStringList{} << "offscreen";
        // The empty value removes the variable from the child's environment, so here the platform
        // comes from the argument alone.
        QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << "";
    }
    void offscreenStillStarts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, qpa);
        QMap<QString, QString> env = kHeadless;
        // Replaces the empty entry copied from kHeadless; DISPLAY and WAYLAND_DISPLAY stay
        // removed.
        env["QT_QPA_PLATFORM"] = qpa;
        QProcess process;
        process.setProcessEnvironment(environmentWith(env));
        process.start(QStringLiteral(PTZ_PANEL), arguments);
        QVERIFY(process.waitForStarted());
        // Here running out of time is the success: the program must still be alive after 1.5
        // seconds. If it ended sooner, its error output becomes the failure message.
        QVERIFY2(!process.waitForFinished(1500),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        // On Unix this sends SIGTERM. A process that dies of the signal is reported as CrashExit,
        // so the checks below pass only if the program handles it and leaves with status 0.
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!process.readAllStandardError().contains("no display"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)

#include "test_commandline.moc"
