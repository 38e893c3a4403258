// SPDX-License-Identifier: MIT
// The preview's pictures: which frames are taken, how they become small
// RGB pictures, and the feed that does it off the caller's thread.

#include "previewfeed.h"

#include <turbojpeg.h>

#include <QSignalSpy>
#include <QtTest>

using Bytes = std::vector<std::uint8_t>;

namespace {

// A YUYV frame: the left half white, the right half pure blue (Y 41, U 240,
// V 110), as the BT.601 colour bars have it.
Bytes yuyvHalves(int w, int h)
{
    // YUYV takes two bytes a pixel, so 640x480 needs 614400 bytes.
    Bytes bytes(static_cast<std::size_t>(w) * h * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            // Two neighbouring pixels share four bytes in the order Y, U, Y, V. The width must be
            // even: with an odd one the last pair would run past the end of the buffer.
            std::uint8_t *p = &bytes[(static_cast<std::size_t>(y) * w + x) * 2];
            const bool blue = x >= w / 2;
            // In BT.601's limited range Y 235 with neutral chroma is full white. For the blue
            // half, 1.164 * (41 - 16) + 2.017 * (240 - 128) is about 255, while red and green come
            // out near 0.
            p[0] = p[2] = blue ? 41 : 235;
            p[1] = blue ? 240 : 128;
            p[3] = blue ? 110 : 128;
        }
    return bytes;
}

Bytes grayJpeg(int w, int h)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, 128);
    tjhandle handle = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_422, 80, 0);
    // The compressor allocates the output itself, so the bytes are copied before tjFree() releases
    // them.
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

// The frame only points into bytes and owns nothing, so the caller's buffer must outlive each use
// of the frame. A temporary passed here would leave it dangling after the full expression.
VideoFrame frameOf(const VideoMode &mode, const Bytes &bytes, std::int64_t arrivalNs = 1)
{
    VideoFrame frame;
    frame.mode = mode;
    frame.data = bytes.data();
    frame.bytes = bytes.size();
    frame.arrivalNs = arrivalNs;
    return frame;
}

// Colour conversion and JPEG both round, so each channel may be off by up to 8. Alpha is not
// compared.
bool near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 8 && std::abs(qGreen(actual) - qGreen(expected)) <= 8
           && std::abs(qBlue(actual) - qBlue(expected)) <= 8;
}

} // namespace

class TestPreviewFeed : public QObject {
    Q_OBJECT

private slots:
    void takesAtMostFifteenASecond_data();
    void takesAtMostFifteenASecond();
    void yuyvBecomesASmallPicture();
    void mjpegIsDecodedScaled_data();
    void mjpegIsDecodedScaled();
    void aBrokenFrameGivesNoPicture();
    void feedDecodesOffTheCallersThread();
};

void TestPreviewFeed::takesAtMostFifteenASecond_data()
{
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("taken");
    // Integer division gives 66666666 ns, exactly two camera frames of 33333333 ns, so the row two
    // frames later sits right on the limit. The jitter row is 63333332 ns after the last picture
    // and must still be taken.
    const qint64 spacing = 1000000000 / 15;
    // Only 5 ns separate the two times, yet the frame is taken: a last time of 0 means that no
    // picture was made before.
    QTest::newRow("the first frame") << qint64(0) << qint64(5) << true;
    QTest::newRow("one camera frame at 30 fps later") << qint64(1000) << qint64(1000 + 33333333) << false;
    QTest::newRow("two camera frames at 30 fps later") << qint64(1000) << qint64(1000 + 66666666) << true;
    QTest::newRow("a fifteenth of a second later") << qint64(1000) << qint64(1000 + spacing) << true;
    QTest::newRow("a little early, within the jitter") << qint64(1000) << qint64(1000 + spacing * 95 / 100) << true;
}

void TestPreviewFeed::takesAtMostFifteenASecond()
{
    QFETCH(qint64, last);
    QFETCH(qint64, now);
    QFETCH(bool, taken);
    QCOMPARE(takeForPreview(last, now, 15), taken);
}

void TestPreviewFeed::yuyvBecomesASmallPicture()
{
    const VideoMode mode{PixelFormat::Yuyv, 640, 480, 30};
    const Bytes bytes = yuyvHalves(640, 480);
    const QImage picture = previewPicture(frameOf(mode, bytes), 320);
    QCOMPARE(picture.size(), QSize(320, 240));
    // The halves meet at x = 160 in the small picture. Columns 40 and 280 come from around 80 and
    // 560 in the frame, well clear of the blended edge.
    QVERIFY(near(picture.pixel(40, 120), qRgb(255, 255, 255)));
    QVERIFY2(near(picture.pixel(280, 120), qRgb(0, 0, 255)), qPrintable(QString::number(picture.pixel(280, 120), 16)));
}

void TestPreviewFeed::mjpegIsDecodedScaled_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("picture");
    // 1280 / 4 = 320 and 720 / 4 = 180, so the width limit of 320 is met exactly and the shape is
    // kept.
    QTest::newRow("hd at a quarter") << QSize(1280, 720) << QSize(320, 180);
    QTest::newRow("vga at a half") << QSize(640, 480) << QSize(320, 240);
    QTest::newRow("small ones as they are") << QSize(320, 240) << QSize(320, 240);
}

void TestPreviewFeed::mjpegIsDecodedScaled()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, picture);
    const Bytes jpeg = grayJpeg(frame.width(), frame.height());
    const QImage shown = previewPicture(frameOf({PixelFormat::Mjpeg, frame.width(), frame.height(), 30}, jpeg), 320);
    QCOMPARE(shown.size(), picture);
    QVERIFY(near(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(128, 128, 128)));
}

void TestPreviewFeed::aBrokenFrameGivesNoPicture()
{
    // The noise lacks the FF D8 a JPEG starts with, and the YUYV buffer below holds 100 bytes
    // where its mode calls for 614400. Both must give a null image, and the short one must not be
    // read past its end.
    const Bytes noise(400, 0xA5);
    QVERIFY(previewPicture(frameOf({PixelFormat::Mjpeg, 640, 480, 30}, noise), 320).isNull());
    const Bytes shortYuyv(100, 0x80);
    QVERIFY(previewPicture(frameOf({PixelFormat::Yuyv, 640, 480, 30}, shortYuyv), 320).isNull());
}

// A second of frames at 30 fps gives fifteen pictures at most, made on the
// feed's own thread.
void TestPreviewFeed::feedDecodesOffTheCallersThread()
{
    PreviewFeed feed;
    QThread *madeOn = nullptr;
    int made = 0;
    // The direct connection runs the lambda on whichever thread emits the signal. A queued one
    // would run it on the thread the feed object lives on, and madeOn would say nothing about
    // where the picture was made.
    connect(&feed, &PreviewFeed::pictureReady, &feed, [&](const QImage &picture) {
        madeOn = QThread::currentThread();
        made += picture.size() == QSize(320, 240);
    }, Qt::DirectConnection);
    QSignalSpy pictures(&feed, &PreviewFeed::pictureReady);
    const VideoMode mode{PixelFormat::Yuyv, 640, 480, 30};
    const Bytes bytes = yuyvHalves(640, 480);
    // The arrival times span about a second though the loop runs much faster. At 33333333 ns apart
    // every second frame is due, i = 0, 2, ... 28, which makes the fifteen allowed below.
    for (int i = 0; i < 30; ++i) {
        feed.frameArrived(frameOf(mode, bytes, 1 + i * 33333333LL));
        QTest::qWait(5);   // the feed keeps only the newest frame not yet taken
    }
    // Ten rather than fifteen leaves room for due frames that a newer one replaced before the
    // feed's thread got to them.
    QTRY_VERIFY(pictures.count() >= 10);
    QVERIFY(pictures.count() <= 15);
    QCOMPARE(made, pictures.count());
    QVERIFY(madeOn && madeOn != QThread::currentThread());
}

QTEST_MAIN(TestPreviewFeed)
#include "test_previewfeed.moc"
