// SPDX-License-Identifier: MIT
// Draws every picture of the "image" resource collection from code.
//
// Usage: ptz-drawart <output directory>   (normally resources/image)
//
// The output is deterministic: the only randomness is the background grain,
// which comes from a fixed-seed generator of our own, so redrawing gives the
// same bytes and a diff of the PNGs shows only real changes of the art.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>
#include <QTransform>
#include <QVector>
#include <QtMath>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

// The symbols' grey: light enough to read on the dark panel background,
// dim enough not to compete with the white texts.
const QColor kSymbolGrey(163, 163, 163);

const QColor kBackground(60, 60, 60);
const QColor kHideStrip(56, 68, 94);
const QColor kHideGrip(168, 180, 204);
const QColor kButtonOutline(83, 83, 83);
const QColor kCloseCross(204, 198, 198);
const QColor kPadBlue(114, 162, 246);

// splitmix64: tiny, well mixed, and fully specified here, unlike the
// standard library's distributions, whose output may differ between
// implementations.
class Grain
{
public:
    explicit Grain(uint64_t seed) : state_(seed) {}

    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Roughly Gaussian offset in [-spread, spread]: the sum of four uniform
    // draws, so most pixels stay close to the base tone and no speckle
    // stands out.
    int offset(int spread)
    {
        const uint64_t r = next();
        int sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += static_cast<int>((r >> (16 * i)) & 0xFFFF);
        const double unit = sum / (4.0 * 0xFFFF) * 2.0 - 1.0; // -1 .. 1
        return static_cast<int>(std::lround(unit * spread));
    }

private:
    uint64_t state_;
};

QPainter &smooth(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    return p;
}

QPen roundPen(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Chevrons, brackets and arrows are all two strokes meeting at a corner.
void drawCorner(QPainter &p, QPointF from, QPointF corner, QPointF to)
{
    const QPointF points[] = {from, corner, to};
    p.drawPolyline(points, 3);
}

// The pad's arrows and the focus corners have four-fold symmetry: each is
// drawn once, pointing up or sitting top left, and turned about the centre.
void drawTurnedFourWays(QPainter &p, QPointF centre, const std::function<void()> &drawOne)
{
    for (int quarter = 0; quarter < 4; ++quarter) {
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotate(90.0 * quarter);
        p.setTransform(t);
        drawOne();
    }
    p.resetTransform();
}

// An even grey with a monochrome per-pixel grain. Flat on purpose: the
// picture is stretched to each panel's width, so any feature would smear.
void drawBackground(QImage &img)
{
    Grain grain(0x5054'5A2D'41525431ull);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int v = kBackground.red() + grain.offset(6);
            line[x] = qRgba(v, v, v, 255);
        }
    }
}

// The docked edge tab: a slate strip with a three-dot grip in the middle.
// It is shown squeezed to about half its size in both directions, so the
// dots are drawn large enough to stay round and visible.
void drawHideStrip(QImage &img)
{
    img.fill(kHideStrip);
    QPainter p(&img);
    smooth(p).setPen(Qt::NoPen);
    p.setBrush(kHideGrip);
    const QPointF middle(img.width() / 2.0, img.height() / 2.0);
    const qreal radius = 3.2;
    const qreal gap = 14.0;
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(middle + QPointF(0, i * gap), radius, radius);
}

// Combo box drop-down chevron.
void drawComboChevron(QImage &img)
{
    QPainter p(&img);
    smooth(p).setPen(roundPen(kSymbolGrey, 2.6));
    const QPointF arm(5, 5);
    const QPointF tip(10, 12.5);
    drawCorner(p, tip - arm, tip, tip + QPointF(arm.x(), -arm.y()));
}

// A one-pixel chevron laid along pixel centres, so that its strokes come
// out as clean diagonal steps rather than grey smears. `apex` is the pixel
// corner at the middle of its two-pixel flat tip; `turn` is in degrees
// clockwise from pointing up.
void drawPixelChevron(QPainter &p, QPoint apex, int arm, qreal turn)
{
    QTransform t;
    t.translate(apex.x(), apex.y());
    t.rotate(turn);
    const qreal a = arm;
    const QPointF points[] = {t.map(QPointF(-0.5 - a, 0.5 + a)), t.map(QPointF(-0.5, 0.5)),
                              t.map(QPointF(0.5, 0.5)), t.map(QPointF(0.5 + a, 0.5 + a))};
    p.drawPolyline(points, 4);
}

QPen pixelPen(const QColor &colour)
{
    return QPen(colour, 1.1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

enum class Glyph { Cross, UpChevron };

// The title-row buttons: a one-pixel outline along the edge (drawn without
// antialiasing so it lands on whole pixels) and a small glyph in the middle,
// which sits on a pixel corner because both sizes are even.
void drawOutlinedButton(QImage &img, Glyph glyph)
{
    QPainter p(&img);
    p.setPen(QPen(kButtonOutline, 1));
    p.drawRect(QRectF(0.5, 0.5, img.width() - 1, img.height() - 1));

    smooth(p);
    const QPoint c(img.width() / 2, img.height() / 2);
    switch (glyph) {
    case Glyph::Cross: {
        const qreal h = 3.5; // reaches the centres of the fourth pixels out
        p.setPen(pixelPen(kCloseCross));
        p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
        p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
        break;
    }
    case Glyph::UpChevron:
        p.setPen(pixelPen(Qt::white));
        drawPixelChevron(p, c + QPoint(0, -2), 3, 0);
        break;
    }
}

// The joystick pad. The knob is 16 px across and rests in the centre when
// idle, so the central hole is a little wider than the knob: at rest it
// sits in a socket framed by the ring.
void drawPad(QImage &img)
{
    const qreal size = img.width();
    const QPointF c(size / 2, size / 2);
    const qreal rim = size / 2;
    const qreal outer = 17.5;
    const qreal hole = 9.5;
    QPainter p(&img);
    smooth(p).setPen(Qt::NoPen);

    QRadialGradient disc(c, rim);
    disc.setColorAt(0.0, kPadBlue.lighter(104));
    disc.setColorAt(0.86, kPadBlue);
    disc.setColorAt(1.0, kPadBlue.darker(110));
    p.setBrush(disc);
    p.drawEllipse(c, rim, rim);
    // The hole goes through the whole pad: the dark panel shows around the
    // resting knob.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(c, hole, hole);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(Qt::white, 2.2));
    const qreal reach = rim - 9.5;
    drawTurnedFourWays(p, c, [&] {
        drawCorner(p, {-5, -reach + 4.5}, {0, -reach}, {5, -reach + 4.5});
    });

    QPainterPath ring;
    ring.addEllipse(c, outer, outer);
    ring.addEllipse(c, hole, hole);
    QLinearGradient shade(c.x() - outer, 0, c.x() + outer, 0);
    shade.setColorAt(0.0, Qt::white);
    shade.setColorAt(1.0, QColor(196, 202, 212));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(ring); // odd-even fill leaves the hole transparent
}

// Side tab glow: white, alpha rising smoothly from the edges to the middle.
void drawGlow(QImage &img)
{
    const int peak = 30;
    const double half = (img.width() - 1) / 2.0;
    for (int x = 0; x < img.width(); ++x) {
        const double d = std::abs(x - half) / half; // 1 at the edges
        const int a = static_cast<int>(std::lround(peak * 0.5 * (1 + std::cos(M_PI * d))));
        for (int y = 0; y < img.height(); ++y)
            img.setPixel(x, y, qRgba(255, 255, 255, a));
    }
}

// A white double chevron pointing left; the right one is its mirror image.
// It is shown at its own size as a tool button icon, so it is drawn on the
// pixel grid.
void drawDoubleChevron(QImage &img, bool pointsRight)
{
    {
        QPainter p(&img);
        smooth(p).setPen(pixelPen(Qt::white));
        const int middle = img.height() / 2;
        for (int tipX : {1, 5})
            drawPixelChevron(p, QPoint(tipX, middle), 3, 270);
    }
    if (pointsRight)
        img = img.mirrored(true, false);
}

// The zoom symbol, seen at 16 px: strokes of roughly 1.5 to 2.5 display
// pixels, so that the downscale keeps a clear ring and handle.
void drawZoom(QImage &img)
{
    QPainter p(&img);
    smooth(p);
    const QPointF lens(118, 82);
    const qreal radius = 54;
    const QPointF downLeft(-M_SQRT1_2, M_SQRT1_2);
    p.setPen(roundPen(kSymbolGrey, 30));
    p.drawLine(lens + downLeft * (radius + 8), QPointF(30, 170));
    p.setPen(roundPen(kSymbolGrey, 22));
    p.drawEllipse(lens, radius, radius);
}

// The focus symbol, seen at 15 px: a ring framed by four viewfinder
// corners.
void drawFocus(QImage &img)
{
    QPainter p(&img);
    smooth(p);
    const qreal side = img.width();
    const QPointF c(side / 2, side / 2);
    const qreal stroke = 20;
    const qreal inset = stroke / 2 + 2;
    const qreal arm = 52;
    p.setPen(QPen(kSymbolGrey, stroke, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    const QPointF corner(-side / 2 + inset, -side / 2 + inset);
    drawTurnedFourWays(p, c, [&] {
        drawCorner(p, corner + QPointF(0, arm), corner, corner + QPointF(arm, 0));
    });
    p.setPen(roundPen(kSymbolGrey, stroke));
    p.drawEllipse(c, 42.0, 42.0);
}

// Minus, and plus as the same bar with its upright. Both bars go into one
// path so their crossing is filled once, not darkened by double coverage.
void drawBarSign(QImage &img, bool withUpright)
{
    const qreal side = img.width();
    const qreal thick = std::round(side / 5);
    const qreal r = thick / 2;
    QPainterPath sign;
    sign.setFillRule(Qt::WindingFill);
    sign.addRoundedRect(QRectF(0, (side - thick) / 2, side, thick), r, r);
    if (withUpright)
        sign.addRoundedRect(QRectF((side - thick) / 2, 0, thick, side), r, r);
    QPainter p(&img);
    smooth(p).setPen(Qt::NoPen);
    p.setBrush(kSymbolGrey);
    p.drawPath(sign.simplified());
}

// The picture with a colour table when it has no more than 256 colours, the
// same pixels otherwise. Qt writes an ARGB32 image as 8-bit RGBA whatever
// its content; with a table it writes one byte a pixel (alpha included, as
// a transparency table), which is a quarter of the data to inflate each
// time the program starts, for the very same pixels.
QImage exactPalette(const QImage &img)
{
    QVector<QRgb> table;
    QHash<QRgb, int> index;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (index.contains(line[x]))
                continue;
            if (table.size() == 256)
                return img;
            index.insert(line[x], table.size());
            table.append(line[x]);
        }
    }
    QImage indexed(img.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        uchar *out = indexed.scanLine(y);
        for (int x = 0; x < img.width(); ++x)
            out[x] = static_cast<uchar>(index.value(line[x]));
    }
    return indexed;
}

// How hard a picture's PNG is compressed, as QImage::save's quality: -1 for
// the PNG writer's default, 100 for none.
constexpr int kCompressed = -1;
constexpr int kStored = 100;

struct Picture
{
    const char *path;
    QSize size;
    std::function<void(QImage &)> draw;
    int quality = kCompressed;
    const char *format = "PNG";
};

const Picture kPictures[] = {
    // Its grain makes compressing it useless, and it is opaque: stored as
    // a plain BMP (image.qrc keeps it uncompressed too). The program draws
    // none of these files but their pixels, converted at build time
    // (tools/pixels).
    {"background/mainwin.bmp", {491, 417}, drawBackground, kStored, "BMP"},
    {"icon/Hide_line.png", {19, 755}, drawHideStrip},
    {"icon/arrow.png", {20, 20}, drawComboChevron},
    {"icon/close.png", {36, 14}, [](QImage &i) { drawOutlinedButton(i, Glyph::Cross); }},
    {"icon/arrow_up.png", {36, 14}, [](QImage &i) { drawOutlinedButton(i, Glyph::UpChevron); }},
    {"icon/position.png", {95, 95}, drawPad},
    {"icon/line.png", {59, 417}, drawGlow},
    {"icon/arrow_left.png", {10, 18}, [](QImage &i) { drawDoubleChevron(i, false); }},
    {"icon/arrow_right.png", {10, 18}, [](QImage &i) { drawDoubleChevron(i, true); }},
    {"icon/6.png", {201, 200}, drawZoom},
    {"icon/5.png", {200, 200}, drawFocus},
    {"icon/redue.png", {49, 49}, [](QImage &i) { drawBarSign(i, false); }},
    {"icon/add.png", {49, 49}, [](QImage &i) { drawBarSign(i, true); }},
};

} // namespace

int main(int argc, char **argv)
{
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: " << argv[0] << " <output directory, e.g. resources/image>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const Picture &pic : kPictures) {
        const QString file = out.filePath(QString::fromLatin1(pic.path));
        if (!QDir().mkpath(QFileInfo(file).path())) {
            err << "cannot create the folder of " << file << "\n";
            return 1;
        }
        QImage img(pic.size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        pic.draw(img);
        if (!exactPalette(img).save(file, pic.format, pic.quality)) {
            err << "cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
