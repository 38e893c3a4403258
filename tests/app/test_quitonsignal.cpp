// SPDX-License-Identifier: MIT
// A termination signal ends the event loop the ordinary way, so that what
// the program does on quitting (handing the camera back) also runs then.

#include "quitonsignal.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestQuitOnSignal : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsTheLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalEndsTheLoop()
    {
        QFETCH(int, signal);
        QuitOnSignal quitOnSignal;
        int aboutToQuit = 0;
        const auto counter = connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] { ++aboutToQuit; });
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });   // watchdog
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(aboutToQuit, 1);
        disconnect(counter);
    }

    // A loop that never gets to the first signal (the thread is stuck in a
    // request to a silent camera) must not make the program unkillable,
    // whichever two of the signals come: Ctrl+C and then SIGTERM, say.
    void secondSignalEndsAStuckProcess_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        const std::pair<int, const char *> kinds[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
        for (const auto &[first, firstName] : kinds)
            for (const auto &[second, secondName] : kinds)
                QTest::addRow("%s then %s", firstName, secondName) << first << second;
    }
    void secondSignalEndsAStuckProcess()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            QuitOnSignal quitOnSignal;
            std::raise(first);    // queued for a loop that never runs
            std::raise(second);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), second);
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "test_quitonsignal.moc"
