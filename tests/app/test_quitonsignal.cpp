// A termination signal ends the event loop the ordinary way, so that what
// the program does on quitting (handing the camera back) also runs then.

#include "quitonsignal.h"

#include <QtTest>

#include <csignal>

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
        const auto counter = connect(qApp, &QCoreApplication::aboutToQuit, [&] { ++aboutToQuit; });
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });   // watchdog
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(aboutToQuit, 1);
        disconnect(counter);
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "test_quitonsignal.moc"
