// SPDX-License-Identifier: MIT
#include "panelstyle.h"
#include "winleft.h"
#include "winright.h"

#include <QAbstractButton>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QtTest>

#include <functional>
#include <map>

// The right panel's look without style sheets must be the look its style
// sheets gave it, pixel for pixel. The sheets it had are kept here as the
// reference: each row builds the panel twice, once as it is and once with
// those sheets put back (and its widgets' style taken back), brings both
// into the same state at the same scale, and compares the two pictures.
namespace {

// The panel's own sheet, before its buttons and sliders were drawn by
// PanelStyle.
const char kPanelRules[] = R"(
QPushButton {
    color: rgb(116, 114, 114);
    background-color: rgb(39, 39, 39);
    border:1px solid #424242;
    border-radius:1px;
    border-bottom:1px solid rgb(27, 27, 27);
    border-right:2px solid #1c1c1c;
}
QPushButton:checked {
    color: rgb(226, 222, 222);
    background-color: rgb(65, 65, 65);
}
QPushButton::hover {
    background-color: rgb(54, 54, 54);
}
QSlider::groove:horizontal {
    border: 1px;
    height: 3px;
    position: absolute;
    border-radius: 1px;
    margin: 1px 0;
    left: 2px; right: 2px;
    background-color: rgb(164, 164, 164);
}
QSlider::handle:horizontal:enabled {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a4c4f8, stop:1 #68a3ed);
    border: 1px;
    width: 15px;
    height: 10px;
    margin: -4px -1;
    border-radius: 5px;
}
QSlider::handle:horizontal:!enabled {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #cccccc, stop:1 #bfbfbf);
    border: 1px;
    width: 15px;
    height: 10px;
    margin: -4px -1;
    border-radius: 5px;
}
)";

const char kToggleRules[] = R"(
QToolButton:enabled {
    color: rgb(226, 222, 222);
    background-color: rgb(39, 39, 39);
    border:1px solid #424242;
    border-radius:1px;
    border-bottom:1px solid rgb(27, 27, 27);
    border-right:2px solid #1c1c1c;
}
QToolButton:!enabled {
    color: rgb(226, 222, 222);
    background-color: rgb(88, 88, 88);
    border:1px solid #424242;
    border-radius:1px;
    border-bottom:1px solid rgb(27, 27, 27);
    border-right:2px solid #1c1c1c;
}
QToolButton:checked {
    background-color: rgb(110, 110, 110);
}
QToolButton:!checked {
    background-color: rgb(65, 65, 65);
}
QToolButton:hover {
    background-color: rgb(110, 110, 110);
}
)";

// Each widget's own sheet, as rules for the widget itself.
const std::map<QString, QString> &ownRules()
{
    static const std::map<QString, QString> rules = [] {
        std::map<QString, QString> r;
        for (int digit = 0; digit <= 8; ++digit)
            r[QStringLiteral("BT_%1").arg(digit)] = QStringLiteral("* { color: rgb(226, 222, 222); }");
        for (const char *name : {"BT_Set", "BT_Clear", "BT_AF"})
            r[QLatin1String(name)] = QLatin1String(kToggleRules);
        r[QStringLiteral("BT_Close")] = QStringLiteral("* { border:0px; }");
        r[QStringLiteral("BT_Top")] = QStringLiteral(
            "QPushButton { border:0px; } QPushButton:selected { background-color: rgb(255, 255, 255); }");
        for (const char *name : {"line", "line_2"})
            r[QLatin1String(name)] = QStringLiteral("* { background-color: rgb(154, 154, 154); }");
        r[QStringLiteral("label_10")] = QStringLiteral("* { color: rgb(255, 255, 255); }");
        r[QStringLiteral("Label_Status")] = QStringLiteral("* { color: rgb(255, 206, 120); }");
        r[QStringLiteral("widget")] = QStringLiteral("* { border-radius:40px; }");
        return r;
    }();
    return rules;
}

// A sheet of bare declarations, as a rule for the widget it is set on.
QString asRules(const QString &sheet)
{
    return sheet.contains(QLatin1Char('{')) ? sheet : QStringLiteral("* { %1 }").arg(sheet);
}

// Takes the panel back to the style sheets it had.
void restoreStyleSheets(WinRight *panel)
{
    // A sheet set on a widget not yet polished leaves its children's rules
    // as they were matched before.
    panel->ensurePolished();
    panel->setStyleSheet(panel->styleSheet() + QLatin1String(kPanelRules));
    for (QWidget *child : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setStyle(nullptr);
        const auto own = ownRules().find(child->objectName());
        if (own != ownRules().end()) {
            const QString current = child->styleSheet();
            child->setStyleSheet((current.isEmpty() ? QString() : asRules(current)) + own->second);
        }
    }
}

// What the window's DPI pass does: every geometry scaled, each value
// truncated; the fonts grow with the DPI.
void scale(WinRight *panel, double factor)
{
    const auto scaled = [factor](int v) { return int(v * factor); };
    for (QWidget *child : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect g = child->geometry();
        child->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
        QFont font = child->font();
        font.setPointSizeF(font.pointSizeF() * factor);
        child->setFont(font);
    }
    panel->resize(scaled(panel->width()), scaled(panel->height()));
}

template <class T> QList<T *> all(WinRight *panel)
{
    return panel->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly);
}

template <class T> T *named(WinRight *panel, const char *name)
{
    T *child = panel->findChild<T *>(QLatin1String(name));
    Q_ASSERT(child);
    return child;
}

using State = std::function<void(WinRight *)>;

// The widget a state holds the mouse button down on, let go once pictured.
const char kHeld[] = "test_held";

void letGo(WinRight *panel)
{
    const QByteArray held = panel->property(kHeld).toByteArray();
    if (held.isEmpty())
        return;
    QWidget *child = named<QWidget>(panel, held.constData());
    QTest::mouseRelease(child, Qt::LeftButton, {}, child->rect().center());
}

QPoint middleOf(QWidget *child)
{
    return child->geometry().center();
}

// The pointer over one widget, as the window system moves it there.
State hoverOver(const char *name)
{
    return [name](WinRight *panel) {
        QTest::mouseMove(panel, QPoint(1, 1));
        QTest::mouseMove(panel, middleOf(named<QWidget>(panel, name)));
    };
}

// The mouse button held down over one widget.
State pressOn(const char *name)
{
    return [name](WinRight *panel) {
        hoverOver(name)(panel);
        QWidget *child = named<QWidget>(panel, name);
        QTest::mousePress(child, Qt::LeftButton, {}, child->rect().center());
        panel->setProperty(kHeld, QByteArray(name));
    };
}

State both(State first, State second)
{
    return [first, second](WinRight *panel) {
        first(panel);
        second(panel);
    };
}

void checkToggles(WinRight *panel)
{
    for (const char *name : {"BT_Set", "BT_Clear", "BT_Top"})
        named<QAbstractButton>(panel, name)->setChecked(true);
}

void disableAll(WinRight *panel)
{
    for (QWidget *w : all<QWidget>(panel))
        w->setEnabled(false);
}

// Keyboard focus on one widget: its window must be the active one.
State focusOn(const char *name)
{
    return [name](WinRight *panel) {
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel));
        named<QWidget>(panel, name)->setFocus(Qt::TabFocusReason);
    };
}

QImage picture(WinRight *panel)
{
    return panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Empty when the two pictures agree; else where and how they differ first.
QString difference(const QImage &old, const QImage &now, WinRight *panel)
{
    if (old.size() != now.size())
        return QStringLiteral("sizes differ");
    int count = 0;
    QString first;
    for (int y = 0; y < old.height(); ++y) {
        for (int x = 0; x < old.width(); ++x) {
            if (old.pixel(x, y) == now.pixel(x, y))
                continue;
            if (count++ == 0) {
                const QWidget *at = panel->childAt(x, y);
                first = QStringLiteral("(%1, %2) in %3: sheet %4, style %5")
                            .arg(x)
                            .arg(y)
                            .arg(at ? at->objectName() : QStringLiteral("the panel"))
                            .arg(QColor(old.pixel(x, y)).name(), QColor(now.pixel(x, y)).name());
            }
        }
    }
    return count ? QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first) : QString();
}

void keepForEyes(const QImage &old, const QImage &now, const QString &row)
{
    const QString dir = QDir::currentPath() + QStringLiteral("/panelstyle");
    QDir().mkpath(dir);
    old.save(dir + QLatin1Char('/') + row + QStringLiteral("-sheet.png"));
    now.save(dir + QLatin1Char('/') + row + QStringLiteral("-style.png"));
}

} // namespace

Q_DECLARE_METATYPE(State)

class TestPanelStyle : public QObject
{
    Q_OBJECT

private slots:
    void sameAsStyleSheets_data();
    void sameAsStyleSheets();
    void sliderGeometryAsStyleSheets_data();
    void sliderGeometryAsStyleSheets();
    void imageSettingsSlidersLookTheSame();
    void otherWidgetsKeepTheApplicationStyle();
};

void TestPanelStyle::sameAsStyleSheets_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<State>("state");

    const std::pair<const char *, State> states[] = {
        {"rest", [](WinRight *) {}},
        {"hover-preset", hoverOver("BT_4")},
        {"hover-toggle", hoverOver("BT_Set")},
        {"hover-focus-mode", hoverOver("BT_AF")},
        {"hover-top", hoverOver("BT_Top")},
        {"hover-close", hoverOver("BT_Close")},
        {"hover-slider", hoverOver("Slider_Zoom")},
        {"pressed-preset", pressOn("BT_4")},
        {"pressed-toggle", pressOn("BT_Clear")},
        {"pressed-focus-mode", pressOn("BT_AF")},
        {"pressed-slider", pressOn("Slider_Fucus")},
        {"checked", checkToggles},
        {"checked-hover", both(checkToggles, hoverOver("BT_Set"))},
        {"unchecked", [](WinRight *panel) { named<QAbstractButton>(panel, "BT_Top")->setChecked(false); }},
        {"unchecked-hover",
         both([](WinRight *panel) { named<QAbstractButton>(panel, "BT_Top")->setChecked(false); },
              hoverOver("BT_Top"))},
        {"disabled", disableAll},
        {"disabled-hover", both(disableAll, hoverOver("BT_4"))},
        {"disabled-checked", both(checkToggles, disableAll)},
        {"slider-ends",
         [](WinRight *panel) {
             named<QSlider>(panel, "Slider_Zoom")->setValue(0);
             named<QSlider>(panel, "Slider_Fucus")->setValue(14);
         }},
        {"manual-focus", [](WinRight *panel) { named<QAbstractButton>(panel, "BT_AF")->setText("MF"); }},
        {"focus-preset", focusOn("BT_4")},
        {"focus-toggle", focusOn("BT_Set")},
        {"focus-slider", focusOn("Slider_Zoom")},
        {"focus-picture-button", focusOn("BT_Top")},
    };
    // 72, 96, 120, 144 and 192 DPI.
    for (double factor : {1.0, 96 / 72.0, 120 / 72.0, 2.0, 192 / 72.0}) {
        for (const auto &state : states) {
            QTest::addRow("x%.2f-%s", factor, state.first) << factor << state.second;
        }
    }
}

void TestPanelStyle::sameAsStyleSheets()
{
    QFETCH(double, factor);
    QFETCH(State, state);

    WinRight old;
    restoreStyleSheets(&old);
    WinRight now;
    QImage pictures[2];
    int i = 0;
    for (WinRight *panel : {&old, &now}) {
        scale(panel, factor);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        state(panel);
        if (QTest::currentTestFailed())
            return;
        pictures[i++] = picture(panel);
        letGo(panel);
        panel->hide();
    }
    const QString diff = difference(pictures[0], pictures[1], &now);
    if (!diff.isEmpty())
        keepForEyes(pictures[0], pictures[1], QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Where the handle and groove lie decides where a press grabs the handle
// and how a drag maps to a value, not only what is drawn.
void TestPanelStyle::sliderGeometryAsStyleSheets_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("value");
    for (const QSize size : {QSize(80, 16), QSize(106, 21), QSize(133, 26), QSize(160, 32),
                             QSize(213, 42), QSize(81, 17), QSize(40, 9)}) {
        for (int value : {0, 3, 7, 11, 14})
            QTest::addRow("%dx%d-%d", size.width(), size.height(), value) << size << value;
    }
}

void TestPanelStyle::sliderGeometryAsStyleSheets()
{
    QFETCH(QSize, size);
    QFETCH(int, value);
    QWidget withSheet;
    withSheet.setStyleSheet(QLatin1String(kPanelRules));
    QSlider old(Qt::Horizontal, &withSheet);
    QSlider now(Qt::Horizontal);
    now.setStyle(PanelStyle::shared());
    for (QSlider *slider : {&old, &now}) {
        slider->setRange(0, 14);
        slider->setValue(value);
        slider->resize(size);
    }
    for (auto sub : {QStyle::SC_SliderGroove, QStyle::SC_SliderHandle}) {
        QRect rects[2];
        int i = 0;
        for (QSlider *slider : {&old, &now}) {
            QStyleOptionSlider option;
            option.initFrom(slider);
            option.orientation = Qt::Horizontal;
            option.state |= QStyle::State_Horizontal;
            option.minimum = slider->minimum();
            option.maximum = slider->maximum();
            option.sliderPosition = option.sliderValue = slider->value();
            option.subControls = QStyle::SC_All;
            rects[i++] = slider->style()->subControlRect(QStyle::CC_Slider, &option, sub, slider);
        }
        QCOMPARE(rects[1], rects[0]);
    }
}

// The image settings panel keeps its own style sheet, whose sliders are the
// right panel's: both must still look alike.
void TestPanelStyle::imageSettingsSlidersLookTheSame()
{
    WinLeft left;
    left.ensureBuilt();
    const QSlider *model = left.findChild<QSlider *>(QStringLiteral("Slider_Brightness"));
    QVERIFY(model);
    for (bool enabled : {true, false}) {
        QImage pictures[2];
        for (int i = 0; i < 2; ++i) {
            QWidget parent;
            parent.setAutoFillBackground(true);
            QPalette palette = parent.palette();
            palette.setColor(QPalette::Window, QColor(30, 60, 90));
            parent.setPalette(palette);
            parent.resize(model->size() + QSize(4, 4));
            if (i == 0)
                parent.setStyleSheet(left.styleSheet());
            auto *slider = new QSlider(Qt::Horizontal, &parent);
            if (i == 1)
                slider->setStyle(PanelStyle::shared());
            slider->setRange(model->minimum(), model->maximum());
            slider->setValue((model->minimum() + model->maximum()) / 3);
            slider->setGeometry(QRect(QPoint(2, 2), model->size()));
            slider->setEnabled(enabled);
            parent.show();
            QVERIFY(QTest::qWaitForWindowExposed(&parent));
            pictures[i] = parent.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        }
        QVERIFY2(pictures[0] == pictures[1], enabled ? "enabled" : "disabled");
    }
}

// Only the panel's buttons, sliders and lines are drawn by the panel's style:
// its combo box (and so the combo's popup) and labels keep the
// application's.
void TestPanelStyle::otherWidgetsKeepTheApplicationStyle()
{
    WinRight panel;
    for (QWidget *child : all<QWidget>(&panel)) {
        const auto *frame = qobject_cast<QFrame *>(child);
        const bool panelLook = qobject_cast<QAbstractButton *>(child) || qobject_cast<QSlider *>(child)
                               || (frame && frame->frameShape() == QFrame::HLine);
        QCOMPARE(child->testAttribute(Qt::WA_SetStyle), panelLook);
    }
    QVERIFY(!panel.testAttribute(Qt::WA_SetStyle));
}

QTEST_MAIN(TestPanelStyle)
#include "test_panelstyle.moc"
