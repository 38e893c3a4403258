// SPDX-License-Identifier: MIT
// The window's pure helpers, by table: the steps that slide the docked
// window out and back, the rectangles of the left panel's animation, and
// the choice of platform plugin.

#include <QtTest>

#include <numeric>
#include <vector>

#include "docking.h"
#include "platformchoice.h"

// Checks the pure functions for docking, panel animation and platform choice against tables of
// worked values. QtTest runs each _data slot first to build its table, then calls the slot of the
// same name once per row, where QFETCH reads the columns by name and type. A column renamed or
// retyped in one of the two slots must therefore change in the other. Beside the tabled figures,
// the first two tests check sums that hold for every row.
class TestWindowHelpers : public QObject
{
    Q_OBJECT

private slots:
    void slideSteps_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("outTens");
        QTest::addColumn<int>("outLast");
        QTest::addColumn<int>("inTens");
        QTest::addColumn<int>("inLast");
        // Design sizes: whole window 491, right panel 224; then at 96 DPI.
        QTest::newRow("window, design") << 491 << 47 << 1 << 48 << 1;
        // Out: 224 / 10 - 2 = 20 tens and the remainder 4, together 204. In takes one ten more,
        // together 214.
        QTest::newRow("right panel, design") << 224 << 20 << 4 << 21 << 4;
        QTest::newRow("window, 96 DPI") << 654 << 63 << 4 << 64 << 4;
        QTest::newRow("right panel, 96 DPI") << 298 << 27 << 8 << 28 << 8;
        QTest::newRow("multiple of ten") << 300 << 28 << 0 << 29 << 0;
        // 25 / 10 - 2 leaves no tens, so the way out is the single step 5 and the way in is 10,
        // then 5.
        QTest::newRow("too narrow to step") << 25 << 0 << 5 << 1 << 5;
    }
    void slideSteps()
    {
        QFETCH(int, span);
        QFETCH(int, outTens);
        QFETCH(int, outLast);
        QFETCH(int, inTens);
        QFETCH(int, inLast);
        const auto expect = [](int tens, int last) {
            std::vector<int> steps(std::size_t(tens), 10);
            // A remainder of 0 adds no step: 300 expects 28 tens out and no trailing 0.
            if (last)
                steps.push_back(last);
            return steps;
        };
        QCOMPARE(slideOutSteps(span), expect(outTens, outLast));
        QCOMPARE(slideInSteps(span), expect(inTens, inLast));
        // Out leaves the strip on screen, in brings the window back flush.
        const auto sum = [](const std::vector<int> &v) { return std::accumulate(v.begin(), v.end(), 0); };
        QCOMPARE(sum(slideOutSteps(span)), span - 20);
        QCOMPARE(sum(slideInSteps(span)), span - 10);
    }

    void panelAnimationSteps_data()
    {
        QTest::addColumn<int>("full");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<int>("frames");   // intermediate rectangles
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("lastIntermediateWidth");
        // Widths grow by 20: 13 * 20 = 260 is the last below 268, and the full width follows as
        // the closing rectangle.
        QTest::newRow("expand, design") << 268 << true << 13 << 20 << 260;
        // Widths shrink by 20 from the full one: 268 - 20 = 248 first, 268 - 13 * 20 = 8 last,
        // then the closing 0.
        QTest::newRow("collapse, design") << 268 << false << 13 << 248 << 8;
        QTest::newRow("expand, 96 DPI") << 357 << true << 17 << 20 << 340;
        QTest::newRow("collapse, 96 DPI") << 357 << false << 17 << 337 << 17;
        // The steps reach 0 by themselves (20, 0) and the closing rectangle still follows, so
        // width 0 comes twice in a list of three.
        QTest::newRow("collapse, multiple of twenty") << 40 << false << 2 << 20 << 0;
    }
    void panelAnimationSteps()
    {
        QFETCH(int, full);
        QFETCH(bool, expand);
        QFETCH(int, frames);
        QFETCH(int, firstWidth);
        QFETCH(int, lastIntermediateWidth);
        const std::vector<PanelSpan> spans = panelAnimation(full, expand);
        // The length is compared first: QCOMPARE leaves the slot on a mismatch, so front() and the
        // index below are not reached with a list that is too short.
        QCOMPARE(int(spans.size()), frames + 1);
        QCOMPARE(spans.front().width, firstWidth);
        QCOMPARE(spans[std::size_t(frames - 1)].width, lastIntermediateWidth);
        // The parentheses around each PanelSpan are needed: the preprocessor would take the comma
        // inside bare braces as one between macro arguments.
        QCOMPARE(spans.back(), expand ? (PanelSpan{0, full}) : (PanelSpan{full, 0}));
        // Expanding grows leftwards from the panel's right edge, collapsing
        // moves the left edge right: the right edge never moves.
        for (const PanelSpan &span : spans)
            QCOMPARE(span.x + span.width, full);
    }

    void platformChoice_data()
    {
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("wayland with XWayland") << QByteArray() << QByteArray("wayland")
                                               << QByteArray("wayland-0") << QByteArray(":0")
                                               << QByteArray("xcb");
        // The Wayland display alone is enough, with no session type given.
        QTest::newRow("wayland display only") << QByteArray() << QByteArray()
                                              << QByteArray("wayland-0") << QByteArray(":1")
                                              << QByteArray("xcb");
        // Same session and displays as the first row; the user's own setting alone turns the
        // answer from xcb to no preference.
        QTest::newRow("user chose wayland") << QByteArray("wayland") << QByteArray("wayland")
                                            << QByteArray("wayland-0") << QByteArray(":0")
                                            << QByteArray();
        QTest::newRow("wayland without X11") << QByteArray() << QByteArray("wayland")
                                             << QByteArray("wayland-0") << QByteArray()
                                             << QByteArray();
        QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray()
                                     << QByteArray(":0") << QByteArray();
    }
    void platformChoice()
    {
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, expected);
        QCOMPARE(preferredPlatform({qpa, session, wayland, display}), expected);
    }
};

// Creates no application object, so the helpers under test must work without one.
QTEST_APPLESS_MAIN(TestWindowHelpers)
#include "test_windowhelpers.moc"
