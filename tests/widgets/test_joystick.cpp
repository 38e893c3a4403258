// SPDX-License-Identifier: MIT
#include "eventlog.h"
#include "joystickmath.h"
#include "rockerhandle.h"
#include "uidriver.h"

#include <QtTest>

namespace {

// Long enough for at least two 100 ms ticks, with slack for a busy machine.
constexpr int kSeveralTicksMs = 350;

// Next to the corner of a joystick that is a window of its own: on the same
// diagonal as the corner, so it means the same, but not the window's (0, 0),
// which mouse input cannot reach.
constexpr QPoint kTopLeft(1, 1);

// Shows the joystick as a window of its own and logs its signals; false
// when the window was never exposed.
bool showAndWatch(RockerHandle &stick, EventLog &log)
{
    stick.show();
    const bool exposed = QTest::qWaitForWindowExposed(&stick);
    log.watch(&stick, &RockerHandle::keyNumchanged, QStringLiteral("key"));
    log.watch(&stick, &RockerHandle::Speed_Pan, QStringLiteral("pan"));
    log.watch(&stick, &RockerHandle::Speed_Tilt, QStringLiteral("tilt"));
    return exposed;
}

QStringList tick(int key, int pan, int tilt)
{
    return {QStringLiteral("key %1").arg(key), QStringLiteral("pan %1").arg(pan),
            QStringLiteral("tilt %1").arg(tilt)};
}

// The log of a hold: one or more identical ticks, then the release.
void verifyHold(const QStringList &events, const QStringList &oneTick)
{
    QVERIFY2(events.size() >= 2 * oneTick.size() + 1, qPrintable(events.join(", ")));
    QCOMPARE(events.last(), QStringLiteral("key 4"));
    const QStringList ticks = events.mid(0, events.size() - 1);
    QCOMPARE(ticks.size() % oneTick.size(), 0);
    for (int i = 0; i < ticks.size(); i += oneTick.size())
        QVERIFY2(ticks.mid(i, oneTick.size()) == oneTick, qPrintable(events.join(", ")));
}

} // namespace

class TestJoystick : public QObject
{
    Q_OBJECT

private slots:
    void arithmetic_data();
    void arithmetic();
    void deadBand_data();
    void deadBand();
    void motion_data();
    void motion();

    void constructedAtDesignSize();
    void pressAndReleaseWithinATickSendsOnlyCentre();
    void holdingStillRepeatsTheSameTick();
    void dragMovesTheReportedKnob();
    void setScaleMakesTheRestPositionCentreAgain();
};

void TestJoystick::arithmetic_data()
{
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("knob");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pan");
    QTest::addColumn<int>("tilt");

    const QSize design(100, 100);
    QTest::newRow("top-left corner") << QPoint(0, 0) << design << 1.0 << QPoint(20, 20) << 0 << 6 << 6;
    QTest::newRow("right edge") << QPoint(99, 50) << design << 1.0 << QPoint(92, 50) << 5 << 8 << 0;
    QTest::newRow("centre") << QPoint(50, 50) << design << 1.0 << QPoint(50, 50) << 4 << 0 << 0;
    QTest::newRow("x on lower bound") << QPoint(45, 50) << design << 1.0 << QPoint(45, 50) << 3 << 1 << 0;
    QTest::newRow("x inside dead band") << QPoint(54, 50) << design << 1.0 << QPoint(54, 50) << 4 << 0 << 0;
    QTest::newRow("x on upper bound") << QPoint(55, 50) << design << 1.0 << QPoint(55, 50) << 5 << 1 << 0;
    QTest::newRow("y on lower bound is up") << QPoint(50, 45) << design << 1.0 << QPoint(50, 45) << 1 << 0 << 1;
    QTest::newRow("down-left inside travel") << QPoint(30, 70) << design << 1.0 << QPoint(30, 70) << 6 << 4 << 4;
    QTest::newRow("on the travel circle stays") << QPoint(92, 50) << design << 1.0 << QPoint(92, 50) << 5 << 8 << 0;
    QTest::newRow("far outside keeps direction") << QPoint(50, -1000) << design << 1.0 << QPoint(50, 8) << 1 << 0 << 8;
    QTest::newRow("far down-right") << QPoint(500, 500) << design << 1.0 << QPoint(79, 79) << 8 << 5 << 5;

    // 96 DPI: the widget is 133 square and everything follows s = 4/3.
    const QSize big(133, 133);
    const double s96 = 96.0 / 72.0;
    QTest::newRow("4/3 at rest") << QPoint(66, 66) << big << s96 << QPoint(66, 66) << 4 << 0 << 0;
    QTest::newRow("4/3 top-left corner") << QPoint(0, 0) << big << s96 << QPoint(26, 26) << 0 << 6 << 6;
    QTest::newRow("4/3 full right") << QPoint(132, 66) << big << s96 << QPoint(122, 66) << 5 << 8 << 0;
    QTest::newRow("2 top-left corner") << QPoint(0, 0) << QSize(200, 200) << 2.0 << QPoint(40, 40) << 0 << 6 << 6;
    // A non-square widget centres the travel circle in its top-left square.
    QTest::newRow("wide widget") << QPoint(150, 50) << QSize(160, 100) << 1.0 << QPoint(92, 50) << 5 << 8 << 0;
}

void TestJoystick::arithmetic()
{
    QFETCH(QPoint, mouse);
    QFETCH(QSize, size);
    QFETCH(double, scale);
    QFETCH(QPoint, knob);
    QFETCH(int, key);
    QFETCH(int, pan);
    QFETCH(int, tilt);

    const QPoint drawn = Joystick::knobPosition(mouse, size, scale);
    QCOMPARE(drawn, knob);
    QCOMPARE(Joystick::keyNum(drawn, scale), key);
    QCOMPARE(Joystick::speedLevel(drawn.x(), scale), pan);
    QCOMPARE(Joystick::speedLevel(drawn.y(), scale), tilt);
}

void TestJoystick::motion_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("panLevel");
    QTest::addColumn<int>("tiltLevel");
    QTest::addColumn<bool>("names");
    QTest::addColumn<QList<int>>("motion");   // pan, pan speed, tilt, tilt speed

    QTest::newRow("up-left") << 0 << 1 << 1 << true << QList<int>{-1, 3, 1, 2};
    QTest::newRow("up") << 1 << 0 << 3 << true << QList<int>{0, 0, 1, 6};
    QTest::newRow("up-right") << 2 << 2 << 5 << true << QList<int>{1, 6, 1, 10};
    QTest::newRow("left") << 3 << 4 << 2 << true << QList<int>{-1, 12, 0, 4};
    QTest::newRow("centre keeps the speeds") << 4 << 1 << 2 << true << QList<int>{0, 3, 0, 4};
    QTest::newRow("right") << 5 << 8 << 0 << true << QList<int>{1, 24, 0, 0};
    QTest::newRow("down-left") << 6 << 3 << 3 << true << QList<int>{-1, 9, -1, 6};
    QTest::newRow("down") << 7 << 0 << 8 << true << QList<int>{0, 0, -1, 16};
    QTest::newRow("down-right full") << 8 << 8 << 8 << true << QList<int>{1, 24, -1, 16};
    QTest::newRow("below the numbers") << -1 << 8 << 8 << false << QList<int>{};
    QTest::newRow("above the numbers") << 9 << 8 << 8 << false << QList<int>{};
}

// The decoder undoes the encoder: each direction number comes back as the
// row and column keyNum made it from.
void TestJoystick::motion()
{
    QFETCH(int, key);
    QFETCH(int, panLevel);
    QFETCH(int, tiltLevel);
    QFETCH(bool, names);
    QFETCH(QList<int>, motion);

    const std::optional<Joystick::Motion> decoded = Joystick::motion(key, panLevel, tiltLevel);
    QCOMPARE(decoded.has_value(), names);
    if (!decoded)
        return;
    QCOMPARE((QList<int>{decoded->pan, decoded->panSpeed, decoded->tilt, decoded->tiltSpeed}), motion);
    // Back through the encoder: a knob one dead band off centre along each
    // moving axis gives the same number.
    const Joystick::DeadBand band = Joystick::deadBand(1.0);
    const auto coordinate = [&](int direction) {
        return direction < 0 ? band.lower : direction > 0 ? band.upper : 50;
    };
    QCOMPARE(Joystick::keyNum(QPoint(coordinate(decoded->pan), coordinate(-decoded->tilt)), 1.0), key);
}

void TestJoystick::deadBand_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("knobRadius");

    QTest::newRow("72 dpi") << 1.0 << 45 << 55 << 8;
    // 50 s - 5 s is 59.999... in double at s = 96/72, and truncates to 59.
    QTest::newRow("96 dpi") << 96.0 / 72.0 << 59 << 73 << 10;
    QTest::newRow("144 dpi") << 2.0 << 90 << 110 << 16;
}

void TestJoystick::deadBand()
{
    QFETCH(double, scale);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, knobRadius);

    const Joystick::DeadBand band = Joystick::deadBand(scale);
    QCOMPARE(band.lower, lower);
    QCOMPARE(band.upper, upper);
    QCOMPARE(Joystick::knobRadius(scale), knobRadius);
}

void TestJoystick::constructedAtDesignSize()
{
    // The tests run at 72 logical DPI, so s = 1.
    RockerHandle stick;
    QCOMPARE(stick.scale(), 1.0);
    QCOMPARE(stick.size(), QSize(100, 100));
    QVERIFY(stick.autoFillBackground());
    QCOMPARE(stick.palette().color(QPalette::Window).alpha(), 0);
    QCOMPARE(RockerHandle::Pointdis(1, 2, 4, 6), 5.0);
}

void TestJoystick::pressAndReleaseWithinATickSendsOnlyCentre()
{
    RockerHandle stick;
    EventLog log;
    QVERIFY(showAndWatch(stick, log));

    press(&stick, kTopLeft);
    release(&stick, kTopLeft);
    QTest::qWait(kSeveralTicksMs);

    QCOMPARE(log.events, QStringList{QStringLiteral("key 4")});
}

void TestJoystick::holdingStillRepeatsTheSameTick()
{
    RockerHandle stick;
    EventLog log;
    QVERIFY(showAndWatch(stick, log));

    press(&stick, kTopLeft);
    QTest::qWait(kSeveralTicksMs);
    release(&stick, kTopLeft);
    const QStringList held = log.events;
    QTest::qWait(kSeveralTicksMs);

    verifyHold(held, tick(0, 6, 6));
    QCOMPARE(log.events, held); // nothing after the release, no speed either
}

void TestJoystick::dragMovesTheReportedKnob()
{
    RockerHandle stick;
    EventLog log;
    QVERIFY(showAndWatch(stick, log));

    press(&stick, QPoint(50, 50));
    // Only every second move repaints, and the ticks report the painted knob.
    // Two points, as a move to where the pointer already is never arrives;
    // both lie beyond the travel circle to the right, so the knob is the same.
    moveTo(&stick, QPoint(98, 50));
    moveTo(&stick, QPoint(99, 50));
    QTest::qWait(50);
    log.events.clear();
    QTest::qWait(kSeveralTicksMs);
    release(&stick, QPoint(99, 50));

    verifyHold(log.events, tick(5, 8, 0));
}

void TestJoystick::setScaleMakesTheRestPositionCentreAgain()
{
    // What the main window does at 96 DPI: resize, then hand over the scale.
    RockerHandle stick;
    stick.resize(133, 133);
    stick.setScale(96.0 / 72.0);
    QCOMPARE(stick.scale(), 96.0 / 72.0);
    EventLog log;
    QVERIFY(showAndWatch(stick, log));

    stick.getKeyNum();
    stick.SpeedChange();
    QCOMPARE(log.events, tick(4, 0, 0));

    log.events.clear();
    press(&stick, QPoint(132, 66));
    QTest::qWait(kSeveralTicksMs);
    release(&stick, QPoint(132, 66));
    verifyHold(log.events, tick(5, 8, 0));
}

QTEST_MAIN(TestJoystick)
#include "test_joystick.moc"
