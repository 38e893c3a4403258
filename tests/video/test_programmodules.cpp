// SPDX-License-Identifier: MIT
// The real program, offscreen and without a camera: a start that neither
// serves VISCA nor finds PipeWire maps none of the libraries its modules
// bring, nor libuvc and libusb before it looks for a camera; --visca loads
// the server's module, from the program's own place only.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList kModuleLibraries{"libQt5Network", "libgssapi_krb5", "libpipewire", "libturbojpeg",
                                   "ptz-visca.so",  "ptz-video.so",   "libuvc.so",   "libusb-1.0.so"};

// The ones of kModuleLibraries the running process has mapped.
QStringList mappedOf(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps)")};
    const QByteArray text = maps.readAll();
    QStringList found;
    for (const QString &library : kModuleLibraries)
        if (text.contains(("/" + library).toLatin1()))
            found << library;
    return found;
}

class Panel
{
public:
    Panel(const QString &program, const QStringList &arguments, const QString &runtimeDir)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtimeDir);
        for (const char *name : {"PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_CONFIG_DIR",
                                 "PIPEWIRE_CONFIG_NAME"})
            environment.remove(name);
        process_.setProcessEnvironment(environment);
        process_.start(program, arguments);
        process_.waitForStarted(5000);
    }
    ~Panel()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Waits until standard error says it (or the program ends).
    bool waitToSay(const QByteArray &text, int ms = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!err_.contains(text) && process_.state() == QProcess::Running && clock.elapsed() < ms) {
            process_.waitForReadyRead(100);
            err_ += process_.readAllStandardError();
        }
        return err_.contains(text);
    }
    int finish()
    {
        process_.waitForFinished(20000);
        err_ += process_.readAllStandardError();
        return process_.exitCode();
    }
    qint64 pid() const { return process_.processId(); }
    const QByteArray &err() const { return err_; }

private:
    QProcess process_;
    QByteArray err_;
};

} // namespace

class TestProgramModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(runtime_.isValid()); }

    void loadedOnlyWhenAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("said");   // once said, the step is done
        QTest::addColumn<QStringList>("mapped");
        QTest::newRow("the window alone")
            << QStringList{} << QByteArray("Video sharing is off: PipeWire is not running") << QStringList{};
        QTest::newRow("serving VISCA")
            << QStringList{"--visca", "--visca-udp-port=0", "--visca-tcp-port=0", "--visca-raw-udp-port=0"}
            << QByteArray("VISCA on 127.0.0.1")
            << QStringList{"libQt5Network", "libgssapi_krb5", "ptz-visca.so"};
        // The search for a camera, after the start, is libuvc's first use.
        QTest::newRow("once it looked for a camera")
            << QStringList{} << QByteArray("No PTZ camera found") << QStringList{"libuvc.so", "libusb-1.0.so"};
    }
    void loadedOnlyWhenAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, said);
        QFETCH(QStringList, mapped);
        Panel panel(QStringLiteral(PTZ_PANEL), arguments, runtime_.path());
        QVERIFY2(panel.waitToSay(said), panel.err().constData());
        // The window shown and its event loop running.
        QTest::qWait(300);
        QCOMPARE(mappedOf(panel.pid()).join(QLatin1Char(' ')), mapped.join(QLatin1Char(' ')));
    }

    // A copy of the program elsewhere finds no modules, even when started
    // from a directory where their relative path leads to the real ones.
    void searchedNextToTheProgramOnly()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString copy = elsewhere.filePath("ptz-panel");
        QVERIFY(QFile::copy(QStringLiteral(PTZ_PANEL), copy));
        QProcess process;
        process.setWorkingDirectory(QFileInfo(QStringLiteral(PTZ_PANEL)).absolutePath());
        process.start(copy, {"--visca"});
        QVERIFY(process.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 1);
        // ../lib/... from the copy's directory
        const QString beside = QFileInfo(elsewhere.path()).absolutePath() + QStringLiteral("/lib/");
        QVERIFY2(err.startsWith(QStringLiteral("ptz-panel: VISCA is not available: ") + beside), qPrintable(err));
        QVERIFY2(err.trimmed().endsWith(QLatin1String("ptz-visca.so: no such file")), qPrintable(err));
    }

private:
    QTemporaryDir runtime_;   // no PipeWire listens here
};

QTEST_GUILESS_MAIN(TestProgramModules)
#include "test_programmodules.moc"
