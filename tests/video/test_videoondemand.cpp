// SPDX-License-Identifier: MIT
// When the program's video starts: not before a camera opens with sharing
// planned, or the preview first shows; once, whatever fails; with the
// camera already open handed over.

#include "handleobserver.h"
#include "videoondemand.h"
#include "videosource.h"
#include "videostream.h"

#include <QWidget>
#include <QtTest>

namespace {

uvc_device_handle *handle(std::uintptr_t n)
{
    return reinterpret_cast<uvc_device_handle *>(n);
}

class RecordingSource : public VideoSource
{
public:
    RecordingSource(QStringList &log, bool shared) : log_(log), shared_(shared) {}
    bool shared() const override { return shared_; }
    void setPreview(FrameSink *sink) override { log_ << (sink ? "preview on" : "preview off"); }
    void handleOpened(uvc_device_handle *devh) override
    {
        log_ << QStringLiteral("opened %1").arg(reinterpret_cast<std::uintptr_t>(devh));
    }
    void handleClosing(uvc_device_handle *devh) override
    {
        log_ << QStringLiteral("closing %1").arg(reinterpret_cast<std::uintptr_t>(devh));
    }

private:
    QStringList &log_;
    bool shared_;
};

// The video module's stand-in: logs every call, its video shared or not.
class RecordingModule : public VideoModule
{
public:
    std::unique_ptr<VideoSource> startVideo(bool share, std::string *whyNotShared) const override
    {
        log << QStringLiteral("start, share %1").arg(share);
        if (!share || !pipeWire)
            *whyNotShared = "PipeWire is not running";
        return std::make_unique<RecordingSource>(log, share && pipeWire);
    }
    QWidget *makePreview(QWidget *parent, FrameTap tap) const override
    {
        log << "preview made";
        tap_ = std::move(tap);
        return new QWidget(parent);
    }

    mutable QStringList log;
    mutable FrameTap tap_;
    bool pipeWire = true;
};

class FakeSink : public FrameSink
{
public:
    void frameArrived(const VideoFrame &) override {}
};

} // namespace

class TestVideoOnDemand : public QObject
{
    Q_OBJECT

private slots:
    void startsWhenNeeded_data()
    {
        QTest::addColumn<bool>("share");       // what the plan says
        QTest::addColumn<bool>("pipeWire");    // whether the video then finds it
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("sharing: the first camera opened starts it")
            << true << true
            << QStringList{"load", "start, share 1", "opened 1", "closing 1", "opened 2", "preview on", "preview off"}
            << QStringList{};
        QTest::newRow("sharing, but PipeWire refuses: told once, the preview still fed")
            << true << false
            << QStringList{"load", "start, share 1", "opened 1", "closing 1", "opened 2", "preview on", "preview off"}
            << QStringList{"Video sharing is off: PipeWire is not running"};
        QTest::newRow("not sharing: the preview starts it, with the camera open")
            << false << false
            << QStringList{"load", "start, share 0", "opened 2", "preview on", "preview off"}
            << QStringList{};
    }
    // A camera opened, closed and another opened, then the preview shown
    // and hidden.
    void startsWhenNeeded()
    {
        QFETCH(bool, share);
        QFETCH(bool, pipeWire);
        QFETCH(QStringList, log);
        QFETCH(QStringList, told);
        RecordingModule module;
        module.pipeWire = pipeWire;
        QStringList reports;
        VideoOnDemand video(
            VideoPlan{true, share, QString()},
            [&module](QString *) {
                module.log << "load";
                return &module;
            },
            [&reports](const QString &message) { reports << message; });
        QVERIFY(!video.source());
        notifyHandleOpened(handle(1));
        notifyHandleClosing(handle(1));
        notifyHandleOpened(handle(2));
        QWidget window;
        std::unique_ptr<QWidget> preview(video.makePreview(&window));
        QVERIFY(preview);
        QCOMPARE(preview->parentWidget(), &window);
        QVERIFY(video.makePreview(&window));   // a second one needs no second start
        FakeSink sink;
        module.tap_(&sink);
        module.tap_(nullptr);
        module.log.removeAll("preview made");
        QCOMPARE(module.log.join(" / "), log.join(" / "));
        QCOMPARE(reports, told);
    }

    // A module that cannot be loaded is told of once, in the status
    // line's words, and tried no more; the window goes on without preview.
    void aMissingModuleIsToldOnce()
    {
        int loads = 0;
        QStringList reports;
        VideoOnDemand video(
            VideoPlan{true, true, QString()},
            [&loads](QString *error) {
                ++loads;
                *error = QStringLiteral("ptz-video.so: cannot open shared object file");
                return nullptr;
            },
            [&reports](const QString &message) { reports << message; });
        notifyHandleOpened(handle(1));
        notifyHandleClosing(handle(1));
        notifyHandleOpened(handle(1));
        QWidget window;
        QCOMPARE(video.makePreview(&window), nullptr);
        QVERIFY(!video.source());
        QCOMPARE(loads, 1);
        QCOMPARE(reports, QStringList{"Video sharing is off: the video module cannot be loaded "
                                      "(ptz-video.so: cannot open shared object file)"});
        notifyHandleClosing(handle(1));
    }

    // Gone, it is no longer the camera layer's observer.
    void letsGoOfTheCameraLayer()
    {
        RecordingModule module;
        {
            VideoOnDemand video(VideoPlan{true, true, QString()}, [&module](QString *) { return &module; });
            notifyHandleOpened(handle(3));
            notifyHandleClosing(handle(3));
        }
        notifyHandleOpened(handle(4));
        QCOMPARE(module.log.join(" / "), QStringLiteral("start, share 1 / opened 3 / closing 3"));
    }
};

QTEST_MAIN(TestVideoOnDemand)
#include "test_videoondemand.moc"
