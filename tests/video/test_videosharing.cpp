// The panel without PipeWire, and with --no-video: no sharing, and a reason
// only when the user did not ask for none. Runs with a runtime directory of
// its own, where no PipeWire listens.

#include "videosharing.h"

#include <QTemporaryDir>
#include <QtTest>

class TestVideoSharing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void offWithoutPipeWire_data();
    void offWithoutPipeWire();

private:
    QTemporaryDir runtime_;
};

void TestVideoSharing::initTestCase()
{
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qunsetenv("PIPEWIRE_REMOTE");
}

void TestVideoSharing::offWithoutPipeWire_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no pipewire") << QStringList{"ptz-panel"} << "Video sharing is off: PipeWire is not running";
    QTest::newRow("--no-video") << QStringList{"ptz-panel", "--no-video"} << QString();
}

void TestVideoSharing::offWithoutPipeWire()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QCommandLineParser parser;
    addVideoOptions(parser);
    QVERIFY(parser.parse(arguments));
    QString off;
    const std::unique_ptr<VideoPublisher> video = startVideoSharing(parser, &off);
    QVERIFY(!video);
    QCOMPARE(off, message);
}

QTEST_GUILESS_MAIN(TestVideoSharing)
#include "test_videosharing.moc"
