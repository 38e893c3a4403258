// SPDX-License-Identifier: MIT
// What the shared camera offers for a camera's modes, which camera mode a
// consumer's choice takes, the node's name, and MJPEG decoded to NV12.

#include "nv12decoder.h"
#include "videooffer.h"

#include <turbojpeg.h>

#include <QtTest>

#include <cstdlib>
#include <optional>

using Modes = std::vector<VideoMode>;
using Offers = std::vector<VideoOffer>;
using Choice = std::optional<CameraChoice>;

// QFETCH reads its columns out of a QVariant, so types used as columns must be registered, and the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Modes)
Q_DECLARE_METATYPE(Offers)
Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(OfferedFormat)
Q_DECLARE_METATYPE(CameraIdentity)

namespace {

// The modes of a typical camera: HD only as MJPEG, VGA in both.
const Modes kCamera = {
    {PixelFormat::Mjpeg, 1280, 720, 30}, {PixelFormat::Mjpeg, 1280, 720, 15}, {PixelFormat::Mjpeg, 640, 480, 30},
    {PixelFormat::Yuyv, 640, 480, 30},   {PixelFormat::Yuyv, 640, 480, 15},   {PixelFormat::Yuyv, 320, 240, 30},
};

// Flattens the offers into one line, so a single string comparison covers their order, sizes and
// rates, and a failure prints readably. An empty list gives an empty string.
QString describe(const Offers &offers)
{
    // Indexed by the value of OfferedFormat, so the names must follow the order of that enum; a
    // new format needs a name here, or the lookup reads past the array.
    static const char *const names[] = {"YUY2", "MJPEG", "NV12"};
    QStringList list;
    for (const VideoOffer &o : offers) {
        QStringList rates;
        for (int r : o.rates)
            rates << QString::number(r);
        list << QStringLiteral("%1 %2x%3 @%4").arg(names[static_cast<int>(o.format)]).arg(o.width).arg(o.height).arg(rates.join('/'));
    }
    return list.join(", ");
}

// Names the camera's own format, hence YUYV here against YUY2 in the offers. The last placeholder
// takes either nothing or " decoded", so a mode passed through has no trailing space.
QString describe(const Choice &c)
{
    if (!c)
        return "none";
    return QStringLiteral("%1 %2x%3 %4%5")
        .arg(QString::fromStdString(pixelFormatName(c->mode.format)))
        .arg(c->mode.width)
        .arg(c->mode.height)
        .arg(c->mode.fps)
        .arg(c->decode ? " decoded" : "");
}

struct Rgb {
    std::uint8_t r, g, b;
};
// Four vertical bars and their BT.601 YUV as libjpeg computes it.
const Rgb kBars[4] = {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}};
// Full-range values, as JPEG uses them: red has Y = 0.299 * 255 = 76 and blue Y = 0.114 * 255 =
// 29. Blue's U would be 128 + 0.5 * 255 = 255.5 and is held at 255.
const int kBarY[4] = {255, 76, 29, 0};
const int kBarU[4] = {128, 85, 255, 128};
const int kBarV[4] = {128, 255, 107, 128};

// Returns an empty vector if compression fails, which callers must check before they use the data.
std::vector<std::uint8_t> jpegOfBars(int width, int height, int subsampling)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Multiplying before dividing gives four equal bars: at width 64, x = 15 gives 60 / 64
            // = 0, x = 16 gives 1 and x = 63 gives 252 / 64 = 3, so the index stays within kBars.
            const Rgb &c = kBars[x * 4 / width];
            std::uint8_t *p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    tjhandle h = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(h, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, subsampling, 95, 0);
    std::vector<std::uint8_t> jpeg;
    if (status == 0)
        jpeg.assign(out, out + size);
    // Releases the compressor's own buffer, which is why the bytes were copied into jpeg first.
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

bool near(int actual, int expected) { return std::abs(actual - expected) <= 6; }

} // namespace

class TestVideoOffer : public QObject {
    Q_OBJECT

private slots:
    void offers_data();
    void offers();
    void choice_data();
    void choice();
    void previewMode_data();
    void previewMode();
    void nodeName_data();
    void nodeName();
    void decodesToNv12_data();
    void decodesToNv12();
    void refusesWhatDoesNotDecode();
};

void TestVideoOffer::offers_data()
{
    QTest::addColumn<Modes>("modes");
    QTest::addColumn<QString>("expected");
    // Modes of one format and size merge into one offer with several rates. NV12 repeats the MJPEG
    // entries only: 640x480 is listed at 30 and not at 15, since the camera has that rate only as
    // YUYV.
    QTest::newRow("yuyv, mjpeg, then mjpeg decoded")
        << kCamera
        << "YUY2 640x480 @30/15, YUY2 320x240 @30, MJPEG 1280x720 @30/15, MJPEG 640x480 @30, "
           "NV12 1280x720 @30/15, NV12 640x480 @30";
    QTest::newRow("yuyv only: nothing to decode")
        << Modes{{PixelFormat::Yuyv, 640, 480, 30}} << "YUY2 640x480 @30";
    QTest::newRow("no modes") << Modes{} << "";
}

void TestVideoOffer::offers()
{
    QFETCH(Modes, modes);
    QFETCH(QString, expected);
    QCOMPARE(describe(offersFor(modes)), expected);
}

void TestVideoOffer::choice_data()
{
    QTest::addColumn<OfferedFormat>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("yuy2 passes yuyv through") << OfferedFormat::Yuy2 << 640 << 480 << 15 << "YUYV 640x480 15";
    QTest::newRow("mjpeg passes through") << OfferedFormat::Mjpeg << 1280 << 720 << 30 << "MJPEG 1280x720 30";
    QTest::newRow("nv12 decodes the mjpeg") << OfferedFormat::Nv12 << 1280 << 720 << 15 << "MJPEG 1280x720 15 decoded";
    // A rate of 0 leaves the choice open; of the camera's 30 and 15 at this size, 30 wins.
    QTest::newRow("open rate takes the highest") << OfferedFormat::Nv12 << 1280 << 720 << 0 << "MJPEG 1280x720 30 decoded";
    // There is no falling back to another format: 1280x720 exists only as MJPEG, and a consumer
    // that chose YUY2 could not read that.
    QTest::newRow("yuy2 at an mjpeg-only size") << OfferedFormat::Yuy2 << 1280 << 720 << 30 << "none";
    // The camera does have 640x480 at 15, but only as YUYV, so format, size and rate must match in
    // the same mode.
    QTest::newRow("a rate the camera lacks") << OfferedFormat::Mjpeg << 640 << 480 << 15 << "none";
    QTest::newRow("an unknown size") << OfferedFormat::Mjpeg << 800 << 600 << 0 << "none";
}

void TestVideoOffer::choice()
{
    QFETCH(OfferedFormat, format);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fps);
    QFETCH(QString, expected);
    QCOMPARE(describe(choiceFor(format, width, height, fps, kCamera)), expected);
}

void TestVideoOffer::previewMode_data()
{
    QTest::addColumn<Modes>("modes");
    QTest::addColumn<QString>("expected");
    // MJPEG goes before size: the camera's YUYV 320x240 is smaller but is passed over.
    QTest::newRow("the smallest mjpeg at its highest rate") << kCamera << "MJPEG 640x480 30";
    // The slower 320x240 mode is listed first, so the result shows that the rate decides and not
    // the order.
    QTest::newRow("yuyv only: the smallest")
        << Modes{{PixelFormat::Yuyv, 640, 480, 30}, {PixelFormat::Yuyv, 320, 240, 15}, {PixelFormat::Yuyv, 320, 240, 30}}
        << "YUYV 320x240 30";
}

void TestVideoOffer::previewMode()
{
    QFETCH(Modes, modes);
    QFETCH(QString, expected);
    // Wrapped in a choice only to reuse describe(); false keeps " decoded" out of the text.
    QCOMPARE(describe(Choice{CameraChoice{previewModeFor(modes), false}}), expected);
}

void TestVideoOffer::nodeName_data()
{
    QTest::addColumn<CameraIdentity>("identity");
    QTest::addColumn<QString>("name");
    // The name takes the two USB ids as four lower-case hex digits and then the serial. The
    // leading 1 and 2 and the text "PTZ" leave no trace in it.
    QTest::newRow("with a serial") << CameraIdentity{1, 2, 0x1209, 0x8888, "EMU0001", "PTZ"} << "ptz-panel.camera-1209-8888-EMU0001";
    // The space, the dot and the slash each become an underscore, so "A 1.2/3" turns into
    // "A_1_2_3".
    QTest::newRow("serial with spaces and dots") << CameraIdentity{1, 2, 0x2bd9, 0x8888, "A 1.2/3", ""}
                                                 << "ptz-panel.camera-2bd9-8888-A_1_2_3";
    // Without a serial its separator goes too, so the name does not end in a dash.
    QTest::newRow("no serial") << CameraIdentity{1, 2, 0x2bd9, 0x8888, "", "PTZ"} << "ptz-panel.camera-2bd9-8888";
}

void TestVideoOffer::nodeName()
{
    QFETCH(CameraIdentity, identity);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(nodeNameFor(identity)), name);
}

void TestVideoOffer::decodesToNv12_data()
{
    QTest::addColumn<int>("subsampling");
    QTest::newRow("4:2:2, as cameras send") << int(TJSAMP_422);
    QTest::newRow("4:2:0") << int(TJSAMP_420);
    QTest::newRow("4:4:4") << int(TJSAMP_444);
    QTest::newRow("grey") << int(TJSAMP_GRAY);
}

// Each bar's centre has the bar's luma and, in the interleaved plane, its
// chroma (neutral for a grey JPEG).
void TestVideoOffer::decodesToNv12()
{
    QFETCH(int, subsampling);
    constexpr int w = 64, h = 32;
    const std::vector<std::uint8_t> jpeg = jpegOfBars(w, h, subsampling);
    QVERIFY(!jpeg.empty());
    // The filler 0x33 is 51, more than 6 away from each expected luma and chroma value, so a
    // checked sample the decoder left unwritten fails the comparison.
    std::vector<std::uint8_t> nv12(offeredFrameBytes(OfferedFormat::Nv12, w, h), 0x33);
    Nv12Decoder decoder;
    QVERIFY(decoder.decode(jpeg.data(), jpeg.size(), w, h, nv12.data()));
    const bool grey = subsampling == TJSAMP_GRAY;
    for (int bar = 0; bar < 4; ++bar) {
        // Gives x = 8, 24, 40 and 56, the middle of each 16-pixel bar, away from the edges where
        // subsampled chroma mixes two colours.
        const int x = bar * w / 4 + w / 8;
        // Rows near the top, in the middle and near the bottom catch a wrong stride or a decode
        // that stops early.
        for (int y : {1, h / 2, h - 2}) {
            const int luma = nv12[static_cast<std::size_t>(y) * w + x];
            QVERIFY2(grey || near(luma, kBarY[bar]), qPrintable(QStringLiteral("bar %1 Y %2").arg(bar).arg(luma)));
            // The chroma plane follows w * h = 2048 bytes of luma and has one U, V pair for each
            // 2x2 block, so its rows are also w bytes long. For x = 24, y = 16 the pair is at 2048
            // + 8 * 64 + 24 = 2584.
            const std::uint8_t *uv = &nv12[static_cast<std::size_t>(w) * h + static_cast<std::size_t>(y / 2) * w + (x / 2) * 2];
            const int u = uv[0], v = uv[1];
            QVERIFY2(near(u, grey ? 128 : kBarU[bar]) && near(v, grey ? 128 : kBarV[bar]),
                     qPrintable(QStringLiteral("bar %1 U %2 V %3").arg(bar).arg(u).arg(v)));
        }
    }
}

void TestVideoOffer::refusesWhatDoesNotDecode()
{
    constexpr int w = 64, h = 32;
    const std::vector<std::uint8_t> jpeg = jpegOfBars(w, h, TJSAMP_422);
    std::vector<std::uint8_t> out(offeredFrameBytes(OfferedFormat::Nv12, w, h), 0x5A);
    // Kept to show that a refused frame writes nothing into the caller's buffer. The comparison
    // has to come before the last decode, which succeeds and overwrites out.
    const std::vector<std::uint8_t> untouched = out;
    Nv12Decoder decoder;
    // Twenty bytes keep the JPEG's start marker but end long before any picture data.
    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + 20);
    QVERIFY(!decoder.decode(cut.data(), cut.size(), w, h, out.data()));
    QVERIFY(!decoder.decode(jpeg.data(), jpeg.size(), 32, 32, out.data()));     // not the negotiated size
    std::vector<std::uint8_t> noise(512, 0xA5);
    QVERIFY(!decoder.decode(noise.data(), noise.size(), w, h, out.data()));
    QVERIFY(out == untouched);
    // The decoder is still good for the next frame.
    QVERIFY(decoder.decode(jpeg.data(), jpeg.size(), w, h, out.data()));
}

QTEST_GUILESS_MAIN(TestVideoOffer)
#include "test_videooffer.moc"
