// SPDX-License-Identifier: MIT
// The panel without PipeWire, and with --no-video: no sharing, and a reason
// only when the user did not ask for none; without PipeWire the video still
// serves the preview. Runs with a runtime directory of its own, where no
// PipeWire listens.

#include "videopublisher.h"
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

// The plan, made without the video's libraries, and the video it starts.
void TestVideoSharing::offWithoutPipeWire()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, preview);
    QFETCH(QString, message);
    QCommandLineParser parser;
    addVideoOptions(parser);
    QVERIFY(parser.parse(arguments));
    const VideoPlan plan = planVideo(parser);
    QCOMPARE(plan.video, preview);
    QVERIFY(!plan.share);
    QCOMPARE(plan.offMessage, message);
    if (!plan.video)
        return;
    // Tried anyway, it finds no PipeWire either, and says so in the same words.
    for (const auto sharing : {VideoPublisher::Sharing::Off, VideoPublisher::Sharing::Try}) {
        std::string whyNot;
        const std::unique_ptr<VideoPublisher> video = VideoPublisher::start(&whyNot, sharing);
        QVERIFY(video);
        QVERIFY(!video->shared());
        QCOMPARE(video->nodeName(), std::string());
        QCOMPARE(videoOffMessage(whyNot), message);
    }
}

QTEST_GUILESS_MAIN(TestVideoSharing)
#include "test_videosharing.moc"
