// SPDX-License-Identifier: MIT
// The panel without PipeWire, and with --no-video: no sharing, and a reason
// only when the user did not ask for none; without PipeWire the video still
// serves the preview. Runs with a runtime directory of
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
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("message");
    QTest::newRow("no pipewire: the preview alone") << QStringList{"ptz-panel"} << true
                                                    << "Video sharing is off: PipeWire is not running";
    QTest::newRow("--no-video: no video at all") << QStringList{"ptz-panel", "--no-video"} << false << QString();
}

void TestVideoSharing::offWithoutPipeWire()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, preview);
    QFETCH(QString, message);
    QCommandLineParser parser;
    addVideoOptions(parser);
    QVERIFY(parser.parse(arguments));
    QString off;
    const std::unique_ptr<VideoPublisher> video = startVideoSharing(parser, &off);
    QCOMPARE(video != nullptr, preview);
    if (video) {
        QVERIFY(!video->shared());
        QCOMPARE(video->nodeName(), std::string());
    }
    QCOMPARE(off, message);
}

QTEST_GUILESS_MAIN(TestVideoSharing)
#include "test_videosharing.moc"
