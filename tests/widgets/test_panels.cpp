// SPDX-License-Identifier: MIT
#include "eventlog.h"
#include "pictures.h"
#include "rockerhandle.h"
#include "winleft.h"
#include "winright.h"
#include "uidriver.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using NameAndClass = std::pair<const char *, const char *>;

// Every child of each panel in the order the form creates it: the main
// window and the connect-by-name slots find them by these names and classes.
const std::vector<NameAndClass> kLeftChildren = {
    {"line_3", "QFrame"}, {"label_7", "QLabel"}, {"label_10", "QLabel"},
    {"Slider_Gamma", "QSlider"}, {"Slider_Hue", "QSlider"}, {"Slider_WB", "QSlider"},
    {"label_11", "QLabel"}, {"Slider_Contrast", "QSlider"}, {"label_14", "QLabel"},
    {"Slider_Brightness", "QSlider"}, {"label_15", "QLabel"}, {"Slider_Saturation", "QSlider"},
    {"label_18", "QLabel"}, {"Slider_Sharpness", "QSlider"}, {"label_19", "QLabel"},
    {"line_2", "QFrame"}, {"label_25", "QLabel"}, {"ComboBox_Flicker", "PictureComboBox"},
    {"BT_Mirror", "QPushButton"}, {"line_6", "QFrame"}, {"BT_Flip", "QPushButton"},
    {"line_7", "QFrame"}, {"BT_HOME", "QPushButton"}, {"line_8", "QFrame"},
    {"BT_Menu", "QPushButton"}, {"line_9", "QFrame"}, {"line_10", "QFrame"},
    {"BT_Reset", "QPushButton"}, {"line_11", "QFrame"}, {"line_12", "QFrame"},
    {"BT_PUSH", "QPushButton"}, {"BT_AI", "QPushButton"}, {"line_13", "QFrame"},
    {"v_brightness", "QLineEdit"}, {"v_contrast", "QLineEdit"}, {"v_hue", "QLineEdit"},
    {"v_saturation", "QLineEdit"}, {"v_sharpness", "QLineEdit"}, {"v_gamma", "QLineEdit"},
    {"v_wb", "QLineEdit"}, {"Slider_BLC", "QSlider"}, {"v_blc", "QLineEdit"},
    {"label_12", "QLabel"}, {"label_13", "QLabel"}, {"Cb_WB", "QCheckBox"},
};

// The rows stand in order of creation, not of the digits (BT_5 comes before BT_4), as
// creationOrder() is compared with them one by one. The class is the exact one the meta-object
// reports, so changing a child to a subclass changes its row. Names repeat between the two tables
// (line_2, label_7, label_10) but must be unique within a panel.
const std::vector<NameAndClass> kRightChildren = {
    {"BT_Close", "PictureButton"}, {"BT_Top", "PictureButton"}, {"line", "QFrame"},
    {"label", "PictureLabel"}, {"Slider_Zoom", "QSlider"}, {"Slider_Fucus", "QSlider"},
    {"line_2", "QFrame"}, {"BT_0", "QPushButton"}, {"BT_1", "QPushButton"},
    {"BT_2", "QPushButton"}, {"BT_5", "QPushButton"}, {"BT_4", "QPushButton"},
    {"BT_7", "QPushButton"}, {"BT_8", "QPushButton"}, {"BT_6", "QPushButton"},
    {"BT_3", "QPushButton"}, {"toolButton", "PictureToolButton"}, {"label_2", "PictureLabel"},
    {"label_4", "PictureLabel"}, {"label_3", "PictureLabel"}, {"label_5", "PictureLabel"},
    {"label_6", "PictureLabel"}, {"label_7", "PictureLabel"}, {"label_9", "PictureLabel"},
    {"label_8", "PictureLabel"}, {"widget", "RockerHandle"}, {"BT_Set", "QToolButton"},
    {"BT_Clear", "QToolButton"}, {"Box_Camera_USB", "QComboBox"}, {"label_10", "QLabel"},
    {"BT_AF", "QToolButton"}, {"Label_Status", "QLabel"},
};

// The side tab shows the left arrow while the image settings are closed and the right one while
// they are open. rightSignals() can check this only if the two pictures differ, and skips its row
// if they do not.
const QString kArrowLeft = QStringLiteral(":/image/icon/arrow_left.png");
const QString kArrowRight = QStringLiteral(":/image/icon/arrow_right.png");

// "left" gives the left panel with its form already made, and any other word gives the right one.
// The caller owns the panel and must keep it alive as long as it uses a child of it.
std::unique_ptr<QWidget> makePanel(const QString &which)
{
    if (which == QLatin1String("left")) {
        // The variable keeps the derived type because ensureBuilt() is WinLeft's own. Without that
        // call the panel would have no children yet, and child() would end the run.
        auto left = std::make_unique<WinLeft>();
        left->ensureBuilt();
        return left;
    }
    return std::make_unique<WinRight>();
}

// Finds a direct child by name and type. A child of another type counts as missing, and a missing
// one aborts the whole run through qFatal, so callers use the result without a null check.
template <class T = QWidget>
T *child(QWidget *panel, const QString &name)
{
    T *found = panel->findChild<T *>(name, Qt::FindDirectChildrenOnly);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// Names of the panel's direct children in focus-chain order, which Qt keeps
// in order of creation.
QStringList creationOrder(QWidget *panel)
{
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // panel. The parent check drops the inner widgets of composite children and, when the panel
    // sits in a window, that window and its other children. A tab order set by hand would
    // rearrange the chain and so show up here as a changed order.
    QStringList names;
    for (QWidget *w = panel->nextInFocusChain(); w != panel; w = w->nextInFocusChain()) {
        if (w->parentWidget() == panel)
            names << w->objectName();
    }
    return names;
}

// Keeps the table's order, since the callers compare the result as a sequence. The classes are
// left to formContract().
QStringList namesOf(const std::vector<NameAndClass> &table)
{
    QStringList names;
    for (const auto &entry : table)
        names << QLatin1String(entry.first);
    return names;
}

// The icon as pixels, to tell which picture a button shows.
QImage iconImage(const QIcon &icon)
{
    // Both this and resourceImage() convert to one format, because images in different formats do
    // not compare equal even with the same picture in them. QIcon scales a picture down to the
    // size asked for but not up, so the match with the file holds only for pictures that fit in 10
    // by 18.
    return icon.pixmap(QSize(10, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The file's own pixels, unscaled, in the format iconImage() uses.
QImage resourceImage(const QString &path)
{
    return picturePixels(path).convertToFormat(QImage::Format_ARGB32);
}

// Runs one scripted step against a panel:
//   "click NAME"            a left click in the middle of the child
//   "check NAME" / "uncheck NAME"   setChecked from code
//   "add NAME TEXT" / "clear NAME"  combo box items from code
//   "select NAME INDEX"     combo box current index from code
//   "expect NAME text=T" / "expect NAME checked=0|1" / "expect NAME icon=PATH"
//   "expect NAME name=T"    the accessible name
void runStep(QWidget *panel, const QString &step)
{
    // A step needs at least an operation and a child's name, parted by single spaces; at(0) and
    // at(1) rely on that. Steps that click need the panel shown first, while a script of "expect"
    // steps alone also works on a hidden one.
    const QStringList words = step.split(QLatin1Char(' '));
    const QString &op = words.at(0);
    QWidget *target = child(panel, words.at(1));
    // The remaining words are joined again, so a text may contain spaces: "add Box_Camera_USB cam
    // A" adds the one item "cam A".
    const QString arg = words.mid(2).join(QLatin1Char(' '));
    if (op == QLatin1String("click")) {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    } else if (op == QLatin1String("check") || op == QLatin1String("uncheck")) {
        // setChecked() emits toggled() but not clicked(), which lets a script tell a change made
        // by the program from one made by the user.
        qobject_cast<QAbstractButton *>(target)->setChecked(op == QLatin1String("check"));
    } else if (op == QLatin1String("add")) {
        // The first item added to an empty combo box moves its current index from -1 to 0 and so
        // emits a change; later items leave the index alone.
        qobject_cast<QComboBox *>(target)->addItem(arg);
    } else if (op == QLatin1String("clear")) {
        qobject_cast<QComboBox *>(target)->clear();
    } else if (op == QLatin1String("select")) {
        qobject_cast<QComboBox *>(target)->setCurrentIndex(arg.toInt());
    } else if (op == QLatin1String("expect")) {
        // The split is at the first '=' and the value runs to the end, so it may hold spaces or
        // another '='. From "text=Ai Auto" come the key "text" and the value "Ai Auto".
        const QString key = arg.section(QLatin1Char('='), 0, 0);
        const QString value = arg.section(QLatin1Char('='), 1);
        auto *button = qobject_cast<QAbstractButton *>(target);
        // Expectations work on buttons alone, check boxes included. The macros used here return
        // from runStep() only; the caller learns of a failure through QTest::currentTestFailed().
        QVERIFY2(button, qPrintable(step));
        if (key == QLatin1String("text"))
            QCOMPARE(button->text(), value);
        else if (key == QLatin1String("checked"))
            QCOMPARE(button->isChecked(), value == QLatin1String("1"));
        else if (key == QLatin1String("name"))
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), value);
        else if (key == QLatin1String("icon"))
            QVERIFY2(iconImage(button->icon()) == resourceImage(value), qPrintable(step));
        else
            QFAIL(qPrintable(QStringLiteral("bad expectation: ") + step));
    } else {
        // A misspelt operation fails the test instead of being passed over, so a script cannot
        // succeed by doing nothing.
        QFAIL(qPrintable(QStringLiteral("bad step: ") + step));
    }
}

// Runs the steps in order and stops at the first failure, since later steps build on the state the
// earlier ones left.
void runScript(QWidget *panel, const QStringList &steps)
{
    for (const QString &step : steps) {
        runStep(panel, step);
        // A failed macro inside runStep() does not unwind this loop, so the failure has to be
        // asked for after each step.
        if (QTest::currentTestFailed())
            return;
    }
}

// Returns the pairs "ChangePresetno n", "BT_Pressed 5" of a plain keypad
// click on each digit in turn.
QStringList plainPresetEvents(const QList<int> &digits)
{
    // The preset number comes first and the action after it, so {4} gives "ChangePresetno 4",
    // "BT_Pressed 5". The 5 is the code for a plain click and is the same for each digit.
    QStringList events;
    for (int d : digits)
        events << QStringLiteral("ChangePresetno %1").arg(d) << QStringLiteral("BT_Pressed 5");
    return events;
}

// Stands in for a loaded translation: tags each text with its context.
class ContextTagger : public QTranslator
{
public:
    // A lookup of "Hue" from WinLeft gives "WinLeft|Hue", so a text looked up in the wrong class,
    // or not looked up at all, can be seen. Both parts are filled in by one arg() call, which
    // leaves any %1 inside the source text untouched.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QStringLiteral("%1|%2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
    // A translator with no file loaded counts as empty, and installTranslator() returns false for
    // an empty one. That would fail the checks around the installation.
    bool isEmpty() const override { return false; }
};

} // namespace

// Drives the two panels as a user and as the main window would, and checks the children, texts,
// signals and accessibility they present. Most checks make a panel of their own, run a script or
// send input, and compare the recorded events as one sequence. Qt Test runs the slots in the order
// declared here and feeds each test the rows of the _data slot with its name.
class TestPanels : public QObject
{
    Q_OBJECT

private slots:
    void globalsStartAsSpecified();
    void init();

    void imageCollectionIsLinked();

    void formContract_data();
    void formContract();
    void creationAndStackingOrder();
    void initialStateOfTheForms();
    void leftFormMadeOnDemand_data();
    void leftFormMadeOnDemand();
    void textsUseTheClassContext();

    void leftSignals_data();
    void leftSignals();
    void rightSignals_data();
    void rightSignals();
    void slidersSpringBackBeforeRelease_data();
    void slidersSpringBackBeforeRelease();
    void sliderKeysEndAsARelease_data();
    void sliderKeysEndAsARelease();
    void joystickIsForwardedUnchanged();

    void accessibleNames_data();
    void accessibleNames();
    void everyControlIsNamed();
    void togglesShowWhatTheWindowReports_data();
    void togglesShowWhatTheWindowReports();
    void joystickTakesNoFocus();
};

void TestPanels::globalsStartAsSpecified()
{
    // Runs first, before any test has clicked a panel.
    QCOMPARE(ai_flag, 1);
    QCOMPARE(af_flag, 0);
}

// Qt Test calls this before each test function and each data row. The row "AI on" of
// leftFormMadeOnDemand, for one, ends with ai_flag at 0, which would otherwise change what a later
// test's first click on BT_AI asks for.
void TestPanels::init()
{
    // The toggles are program-wide: give every test a fresh start.
    ai_flag = 1;
    af_flag = 0;
}

// Pictures compiled into a library can be left out of the program by the linker. The icon checks
// in this file depend on them, so a picture of known size is loaded here to show that they can be
// found.
void TestPanels::imageCollectionIsLinked()
{
    const QImage pad = picturePixels(QStringLiteral(":/image/icon/position.png"));
    QVERIFY(!pad.isNull());
    QCOMPARE(pad.size(), QSize(95, 95));
}

// One row per child, so that a failure names the child at fault. The panel's name belongs in the
// tag, as label_7 and two other names occur in both tables.
void TestPanels::formContract_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    for (const auto &[name, cls] : kLeftChildren)
        QTest::addRow("left %s", name) << "left" << name << cls;
    for (const auto &[name, cls] : kRightChildren)
        QTest::addRow("right %s", name) << "right" << name << cls;
}

void TestPanels::formContract()
{
    QFETCH(QString, panel);
    QFETCH(QString, name);
    QFETCH(QString, className);

    const auto host = makePanel(panel);
    // This search goes through all levels, unlike child(). A second widget of the same name deeper
    // down makes the count 2 and fails, because a lookup by name could then return either.
    const QList<QWidget *> found = host->findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->parentWidget(), host.get());
    // The meta-object gives the most derived class, so this is stricter than a cast: a QPushButton
    // where the table says PictureButton fails, and so does the reverse.
    QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
}

// Two orders are checked by different means: creation through the focus chain, and stacking
// through the list of children. Raising or lowering a widget changes the second but not the first.
void TestPanels::creationAndStackingOrder()
{
    WinLeft left;
    left.ensureBuilt();
    QCOMPARE(left.objectName(), QStringLiteral("WinLeft"));
    QCOMPARE(creationOrder(&left), namesOf(kLeftChildren));

    WinRight right;
    QCOMPARE(right.objectName(), QStringLiteral("WinRight"));
    const QStringList created = namesOf(kRightChildren);
    QCOMPARE(creationOrder(&right), created);

    // Stacking: the pad picture lowest, then everything else as created, so
    // the joystick lies over the pad.
    QStringList stacked;
    // Qt keeps a widget's children from the lowest to the topmost, and raise() and lower() move
    // them within this list. Children that are not widgets have no place in the stack and are
    // passed over.
    for (QObject *c : right.children()) {
        if (c->isWidgetType())
            stacked << c->objectName();
    }
    QStringList expected = created;
    // "label" is created fourth, after BT_Close, BT_Top and line, and has to come first here. The
    // others keep their order.
    expected.removeOne(QStringLiteral("label"));
    expected.prepend(QStringLiteral("label"));
    QCOMPARE(stacked, expected);
}

// Checks what the forms hold before a camera or a user has changed anything. The signal tests
// start from this state: BT_Top checked, the keypad modes off and the camera list empty.
void TestPanels::initialStateOfTheForms()
{
    WinLeft left;
    left.ensureBuilt();
    QCOMPARE(left.size(), QSize(267, 417));
    for (const char *name : {"Slider_Brightness", "Slider_Contrast", "Slider_Hue", "Slider_Saturation",
                             "Slider_Sharpness", "Slider_Gamma", "Slider_BLC", "Slider_WB"}) {
        const auto *slider = child<QSlider>(&left, QLatin1String(name));
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 20);
        QCOMPARE(slider->value(), 0);
        QCOMPARE(slider->pageStep(), 1);
        QCOMPARE(slider->orientation(), Qt::Horizontal);
    }
    for (const char *name : {"v_brightness", "v_contrast", "v_hue", "v_saturation",
                             "v_sharpness", "v_gamma", "v_blc", "v_wb"}) {
        const auto *field = child<QLineEdit>(&left, QLatin1String(name));
        QVERIFY(field->isReadOnly());
        // The names are wrapped in QByteArray to compare their characters, as == on two plain char
        // pointers compares addresses.
        const bool wide = QByteArray(name) == "v_brightness" || QByteArray(name) == "v_contrast";
        QCOMPARE(field->text(), wide ? QStringLiteral("10000") : QStringLiteral("1000"));
    }
    // The middle entry is the default: index 1 of OFF, 50Hz, 60Hz.
    const auto *flicker = child<QComboBox>(&left, QStringLiteral("ComboBox_Flicker"));
    QCOMPARE(flicker->count(), 3);
    QCOMPARE(flicker->currentIndex(), 1);
    QCOMPARE(flicker->currentText(), QStringLiteral("50Hz"));
    QCOMPARE(flicker->itemText(0), QStringLiteral("OFF"));
    QCOMPARE(flicker->itemText(2), QStringLiteral("60Hz"));
    QVERIFY(!child<QCheckBox>(&left, QStringLiteral("Cb_WB"))->isChecked());

    WinRight right;
    QCOMPARE(right.size(), QSize(224, 417));
    for (const char *name : {"Slider_Zoom", "Slider_Fucus"}) {
        // Both sliders rest at 7, the middle of 0 to 14, which is where the spring-back tests
        // expect them to return. With steps of 0, the arrow and page keys cannot move them, while
        // Home and End still reach 0 and 14.
        const auto *slider = child<QSlider>(&right, QLatin1String(name));
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 14);
        QCOMPARE(slider->value(), 7);
        QCOMPARE(slider->singleStep(), 0);
        QCOMPARE(slider->pageStep(), 0);
    }
    // Checked from the start, so the first click on BT_Top turns it off and sends 202, not 201.
    QVERIFY(child<QPushButton>(&right, QStringLiteral("BT_Top"))->isChecked());
    for (const char *name : {"BT_Set", "BT_Clear"}) {
        const auto *mode = child<QToolButton>(&right, QLatin1String(name));
        QVERIFY(mode->isCheckable());
        QVERIFY(!mode->isChecked());
    }
    // The list starts empty, with its current index at -1, so the first camera added already
    // counts as a change of selection.
    QCOMPARE(child<QComboBox>(&right, QStringLiteral("Box_Camera_USB"))->count(), 0);
    QCOMPARE(child(&right, QStringLiteral("widget"))->geometry(), QRect(70, 85, 100, 100));
    runScript(&right, {QStringLiteral("expect BT_AF text=AF"),
                       QStringLiteral("expect toolButton icon=") + kArrowLeft});
}

// Each row lists reports made before the form exists and the state the form must then come up
// with.
void TestPanels::leftFormMadeOnDemand_data()
{
    QTest::addColumn<QStringList>("reports");   // setter and state, before the form is made
    QTest::addColumn<int>("aiFlag");             // 1: the AI button's next click asks for on
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing reported")
        << QStringList{} << 1
        << QStringList{"expect BT_Flip checked=0", "expect BT_Mirror checked=0", "expect BT_Menu checked=0",
                       "expect BT_AI checked=0", "expect BT_AI text=Ai Auto"};
    // The last report for a button counts, so the mirror button comes up off after "mirror 1",
    // "mirror 0". The AI text keeps its first wording, since nothing was reported for it.
    QTest::newRow("flip and menu on, mirror on and off")
        << QStringList{"flip 1", "menu 1", "mirror 1", "mirror 0"} << 1
        << QStringList{"expect BT_Flip checked=1", "expect BT_Mirror checked=0", "expect BT_Menu checked=1",
                       "expect BT_AI text=Ai Auto"};
    QTest::newRow("AI on") << QStringList{"ai 1"} << 0
                           << QStringList{"expect BT_AI checked=1", "expect BT_AI text=AUTO"};
    // Off after a report reads "Manual", whereas with no report at all the button still reads "Ai
    // Auto".
    QTest::newRow("AI on and off") << QStringList{"ai 1", "ai 0"} << 1
                                   << QStringList{"expect BT_AI checked=0", "expect BT_AI text=Manual"};
}

// The panel starts as an empty, named widget; its form is made once, on
// demand, inside the place its window gave it, shown with it, and showing
// what the window reported before, as if it had been there all along.
void TestPanels::leftFormMadeOnDemand()
{
    QFETCH(QStringList, reports);
    QFETCH(int, aiFlag);
    QFETCH(QStringList, expected);

    QWidget window;
    window.resize(300, 417);
    // The window owns the panel and deletes it when it goes out of scope at the end of the test.
    auto *panel = new WinLeft(&window);
    const QRect place(268, 0, 0, 417);   // collapsed
    panel->setGeometry(place);
    // The window is shown before the form is made on purpose: Qt does not show children added to a
    // visible widget by itself, so the form has to show them. The loop over the children below
    // checks that it does.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!panel->isBuilt());
    QVERIFY(panel->findChildren<QWidget *>().isEmpty());
    QCOMPARE(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name),
             QStringLiteral("Image settings panel"));

    // Maps the first word of a report to its setter, so "flip 1" calls setFlipOn(true). A word not
    // in the map makes at() throw.
    const std::map<QString, void (WinLeft::*)(bool)> setters = {
        {"flip", &WinLeft::setFlipOn}, {"mirror", &WinLeft::setMirrorOn},
        {"menu", &WinLeft::setMenuOn}, {"ai", &WinLeft::setAiOn},
    };
    for (const QString &report : reports)
        (panel->*setters.at(report.section(' ', 0, 0)))(report.section(' ', 1) == QLatin1String("1"));
    // The AI setter updates the program-wide flag at once, even though its button does not exist
    // yet: "ai 1" leaves 0, so the next click asks for off.
    QCOMPARE(ai_flag, aiFlag);

    QSignalSpy built(panel, &WinLeft::formBuilt);
    // The second call must do nothing. If it made the form again, the signal count would be 2 and
    // the children would appear twice in the order checked below.
    panel->ensureBuilt();
    panel->ensureBuilt();
    QCOMPARE(built.count(), 1);
    QVERIFY(panel->isBuilt());
    // The panel keeps the place of width 0 that its window gave it, and does not grow to the 267
    // by 417 it has on its own. The children still count as visible, since isVisible() goes by
    // being shown and not by size.
    QCOMPARE(panel->geometry(), place);
    QCOMPARE(creationOrder(panel), namesOf(kLeftChildren));
    for (QWidget *widget : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
    runScript(panel, expected);
}

// Checks that the texts are looked up under the names "WinLeft" and "WinRight", which a
// translation file must use as well.
void TestPanels::textsUseTheClassContext()
{
    ContextTagger tagger;
    QVERIFY(QCoreApplication::installTranslator(&tagger));
    WinLeft left;
    left.ensureBuilt();
    WinRight right;
    // The panels took their texts while they were made, so the tagged ones stay after the tagger
    // is removed.
    QCoreApplication::removeTranslator(&tagger);

    QCOMPARE(left.windowTitle(), QStringLiteral("WinLeft|Form"));
    QCOMPARE(child<QLabel>(&left, QStringLiteral("label_15"))->text(), QStringLiteral("WinLeft|Brightness"));
    QCOMPARE(child<QComboBox>(&left, QStringLiteral("ComboBox_Flicker"))->currentText(),
             QStringLiteral("WinLeft|50Hz"));
    QCOMPARE(child<QLineEdit>(&left, QStringLiteral("v_hue"))->text(), QStringLiteral("WinLeft|1000"));
    // A text that is empty in the form is not looked up at all. Had it been, the tagger would have
    // turned it into "WinLeft|".
    QCOMPARE(child<QCheckBox>(&left, QStringLiteral("Cb_WB"))->text(), QString());

    QCOMPARE(right.windowTitle(), QStringLiteral("WinRight|Form"));
    QCOMPARE(child<QToolButton>(&right, QStringLiteral("BT_Set"))->text(), QStringLiteral("WinRight|Set"));
    QCOMPARE(child<QLabel>(&right, QStringLiteral("label_10"))->text(), QStringLiteral("WinRight|Device"));
    QCOMPARE(child<QPushButton>(&right, QStringLiteral("BT_3"))->text(), QStringLiteral("WinRight|3"));
    QCOMPARE(child<QPushButton>(&right, QStringLiteral("BT_Close"))->text(), QString());

    // Texts set at run time are looked up in the same context.
    QVERIFY(QCoreApplication::installTranslator(&tagger));
    // The steps below click, so the panel has to be on screen. init() left ai_flag at 1, so the
    // first click asks for on and shows AUTO, and the second shows Manual.
    left.show();
    QVERIFY(QTest::qWaitForWindowExposed(&left));
    runStep(&left, QStringLiteral("click BT_AI"));
    runStep(&left, QStringLiteral("expect BT_AI text=WinLeft|AUTO"));
    runStep(&left, QStringLiteral("click BT_AI"));
    runStep(&left, QStringLiteral("expect BT_AI text=WinLeft|Manual"));
    QCoreApplication::removeTranslator(&tagger);
}

// Each row is a script and the exact signals it must cause, in order. A step that causes none is
// thereby checked to be silent.
void TestPanels::leftSignals_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("function buttons")
        << QStringList{"click BT_Flip", "click BT_Mirror", "click BT_Menu", "click BT_HOME",
                       "click BT_PUSH", "click BT_Reset"}
        << QStringList{"BT_Pressed 3", "BT_Pressed 4", "BT_Pressed 5", "BT_Pressed 6",
                       "BT_Pressed 8", "BT_Pressed 9"};
    // The AI button sends 7 for on and 10 for off, in turn. Its text follows each click although
    // no window answers here, and a click on BT_PUSH between them changes neither the text nor the
    // turn.
    QTest::newRow("ai toggles, push leaves it alone")
        << QStringList{"expect BT_AI text=Ai Auto", "click BT_AI", "expect BT_AI text=AUTO",
                       "click BT_AI", "expect BT_AI text=Manual", "click BT_PUSH",
                       "expect BT_AI text=Manual", "click BT_AI", "expect BT_AI text=AUTO",
                       "click BT_AI", "expect BT_AI text=Manual"}
        << QStringList{"BT_Pressed 7", "BT_Pressed 10", "BT_Pressed 8", "BT_Pressed 7",
                       "BT_Pressed 10"};
    // The code tells the new state: 1 when the click ticks the box, 2 when it clears it.
    QTest::newRow("white balance clicks")
        << QStringList{"click Cb_WB", "expect Cb_WB checked=1", "click Cb_WB",
                       "expect Cb_WB checked=0"}
        << QStringList{"BT_Pressed 1", "BT_Pressed 2"};
    // The three changes from code leave the box ticked without a signal. The click then clears it,
    // so 2 is the one event.
    QTest::newRow("white balance set from code is silent")
        << QStringList{"check Cb_WB", "uncheck Cb_WB", "check Cb_WB", "click Cb_WB"}
        << QStringList{"BT_Pressed 2"};
}

void TestPanels::leftSignals()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);

    WinLeft panel;
    panel.ensureBuilt();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Connected after the form is made, so the log holds what the script causes and nothing from
    // the setup. Declared after the panel, it is destroyed first and takes its connections along,
    // so a signal sent while the panel is destroyed cannot reach a dead list.
    EventLog log;
    log.watch(&panel, &WinLeft::BT_Pressed, QStringLiteral("BT_Pressed"));

    runScript(&panel, steps);
    QCOMPARE(log.events, events);
}

void TestPanels::rightSignals_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("close") << QStringList{"click BT_Close"} << QStringList{"BT_Pressed 1"};
    // BT_Top starts checked: the first click turns it off and sends 202, the second turns it on
    // again and sends 201.
    QTest::newRow("top toggles")
        << QStringList{"click BT_Top", "expect BT_Top checked=0", "click BT_Top"}
        << QStringList{"BT_Pressed 202", "BT_Pressed 201"};
    QTest::newRow("keypad, no mode, screen order")
        << QStringList{"click BT_0", "click BT_1", "click BT_2", "click BT_3", "click BT_4",
                       "click BT_5", "click BT_6", "click BT_7", "click BT_8"}
        << plainPresetEvents({0, 1, 2, 3, 4, 5, 6, 7, 8});
    // In Set mode a digit sends its number and then 6 instead of 5, and the mode switches itself
    // off, so the next digit is a plain one. The + binds tighter than <<, so the two lists are
    // joined before they go into the row.
    QTest::newRow("set mode is one-shot")
        << QStringList{"click BT_Set", "click BT_3", "expect BT_Set checked=0", "click BT_4"}
        << QStringList{"ChangePresetno 3", "BT_Pressed 6"} + plainPresetEvents({4});
    // The same with Clear, which sends 7 after the number.
    QTest::newRow("clear mode is one-shot")
        << QStringList{"click BT_Clear", "click BT_7", "expect BT_Clear checked=0", "click BT_2"}
        << QStringList{"ChangePresetno 7", "BT_Pressed 7"} + plainPresetEvents({2});
    QTest::newRow("set toggled back off")
        << QStringList{"click BT_Set", "click BT_Set", "click BT_1"} << plainPresetEvents({1});
    // With both modes on, 0 and 8 send just their numbers and leave both modes on. Once Set is
    // switched off, 5 is a normal digit in Clear mode: it sends 5 and then 7, and ends the mode.
    // The 6 after it is plain.
    QTest::newRow("both modes report only the number")
        << QStringList{"click BT_Set", "click BT_Clear", "click BT_0", "click BT_8",
                       "expect BT_Set checked=1", "expect BT_Clear checked=1", "click BT_Set",
                       "click BT_5", "expect BT_Clear checked=0", "click BT_6"}
        << QStringList{"ChangePresetno 0", "ChangePresetno 8", "ChangePresetno 5", "BT_Pressed 7"}
               + plainPresetEvents({6});
    // The code, the text and the accessible name all give the mode just chosen. From auto, the
    // first click sends 2 and shows MF, the second sends 1 and shows AF.
    QTest::newRow("focus mode button")
        << QStringList{"click BT_AF", "expect BT_AF text=MF", "expect BT_AF name=Focus mode: manual",
                       "click BT_AF", "expect BT_AF text=AF", "expect BT_AF name=Focus mode: auto",
                       "click BT_AF", "expect BT_AF text=MF"}
        << QStringList{"AF_MF_Push 2", "AF_MF_Push 1", "AF_MF_Push 2"};
    QTest::newRow("side tab")
        << QStringList{"click toolButton", "expect toolButton icon=" + kArrowRight,
                       "click toolButton", "expect toolButton icon=" + kArrowLeft}
        << QStringList{"BT_Show 1", "BT_Show 0"};
    // Adding "cam A" moves the index from -1 to 0, adding "cam B" moves nothing, selecting gives 1
    // and clearing gives -1. Four steps therefore make three events, and a receiver has to cope
    // with -1.
    QTest::newRow("camera selector, whatever changes it")
        << QStringList{"add Box_Camera_USB cam A", "add Box_Camera_USB cam B",
                       "select Box_Camera_USB 1", "clear Box_Camera_USB"}
        << QStringList{"Setting_Press 0", "Setting_Press 1", "Setting_Press -1"};
}

void TestPanels::rightSignals()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);

    // The tag is compared as text, so renaming the row in rightSignals_data() means renaming it
    // here too.
    if (QTest::currentDataTag() == QByteArray("side tab")
        && resourceImage(kArrowLeft) == resourceImage(kArrowRight))
        QSKIP("the two arrow pictures are identical, so the icons cannot be told apart");

    WinRight panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    EventLog log;
    // Signals that a row does not expect are watched as well, so a stray one, such as a joystick
    // signal on a keypad click, fails the comparison.
    log.watch(&panel, &WinRight::keyNumchanged, QStringLiteral("keyNumchanged"));
    log.watch(&panel, &WinRight::Speed_Pan, QStringLiteral("Speed_Pan"));
    log.watch(&panel, &WinRight::Speed_Tilt, QStringLiteral("Speed_Tilt"));
    log.watch(&panel, &WinRight::IPCAMChange, QStringLiteral("IPCAMChange"));
    log.watch(&panel, &WinRight::AF_MF_Push, QStringLiteral("AF_MF_Push"));
    log.watch(&panel, &WinRight::ChangePresetno, QStringLiteral("ChangePresetno"));
    log.watch(&panel, &WinRight::BT_Pressed, QStringLiteral("BT_Pressed"));
    log.watch(&panel, &WinRight::BT_Show, QStringLiteral("BT_Show"));
    log.watch(&panel, &WinRight::Setting_Press, QStringLiteral("Setting_Press"));

    runScript(&panel, steps);
    QCOMPARE(log.events, events);
}

// In the expected events "value 7" stands before "released at 7": whoever hears of the release
// must already find the slider back at its centre.
void TestPanels::slidersSpringBackBeforeRelease_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("dragToX");
    QTest::addColumn<QStringList>("events");

    // -1: let go where it was pressed.
    for (const char *name : {"Slider_Zoom", "Slider_Fucus"}) {
        QTest::addRow("%s dragged right", name) << name << 79
                                                << QStringList{"value 14", "value 7", "released at 7"};
        QTest::addRow("%s dragged left", name) << name << 0
                                               << QStringList{"value 0", "value 7", "released at 7"};
        // Let go where it was pressed, the slider has no change of value to report, but the
        // release is still sent.
        QTest::addRow("%s let go at rest", name) << name << -1 << QStringList{"released at 7"};
    }
}

void TestPanels::slidersSpringBackBeforeRelease()
{
    QFETCH(QString, slider);
    QFETCH(int, dragToX);
    QFETCH(QStringList, events);

    WinRight panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *bar = child<QSlider>(&panel, slider);

    // Connected after construction, as the main window does.
    QStringList log;
    connect(bar, &QSlider::valueChanged, this, [&log](int v) { log << QStringLiteral("value %1").arg(v); });
    // Qt calls slots in the order they were connected, so anything the panel connected in its
    // constructor has run before this one. The value is read at that moment, to prove that the
    // slider had sprung back by then.
    connect(bar, &QSlider::sliderReleased, this,
            [&log, bar] { log << QStringLiteral("released at %1").arg(bar->value()); });

    // At 7 of 14 the handle lies in the middle of the bar, so a press there takes hold of it.
    // Elsewhere it would land on the groove and start no drag, which the isSliderDown() check
    // below would catch.
    const QPoint handle = bar->rect().center();
    const QPoint end = dragToX < 0 ? handle : QPoint(dragToX, handle.y());
    press(bar, handle);
    QVERIFY(bar->isSliderDown());
    moveTo(bar, end);
    release(bar, end);

    QCOMPARE(log, events);
    QCOMPARE(bar->value(), 7);
}

// A slider moved by a key must end like one dragged with the mouse: back at 7 and with one
// release, however the key is let go.
void TestPanels::sliderKeysEndAsARelease_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("heldAt");   // the value while the key is down
    QTest::addColumn<QString>("ending");

    // Home and End jump to the ends of the range. The other six keys move by a step, which is 0
    // here, so the slider stays at 7. Eight keys, two sliders and four endings make 64 rows.
    const struct { const char *name; Qt::Key key; int heldAt; } keys[] = {
        {"Home", Qt::Key_Home, 0}, {"End", Qt::Key_End, 14},
        {"Page Up", Qt::Key_PageUp, 7}, {"Page Down", Qt::Key_PageDown, 7},
        {"Left", Qt::Key_Left, 7}, {"Right", Qt::Key_Right, 7},
        {"Up", Qt::Key_Up, 7}, {"Down", Qt::Key_Down, 7},
    };
    // How the key is let go: released, released after auto-repeat, or the
    // focus leaves the slider or the window while it is still down.
    for (const char *slider : {"Slider_Zoom", "Slider_Fucus"})
        for (const auto &key : keys)
            for (const char *ending : {"release", "repeat", "focus moves", "window inactive"})
                QTest::addRow("%s %s %s", slider, key.name, ending)
                    << slider << int(key.key) << key.heldAt << ending;
}

void TestPanels::sliderKeysEndAsARelease()
{
    QFETCH(QString, slider);
    QFETCH(int, key);
    QFETCH(int, heldAt);
    QFETCH(QString, ending);

    WinRight panel;
    panel.show();
    // A widget has the keyboard focus only while its window is active, so being exposed is not
    // enough here.
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    auto *bar = child<QSlider>(&panel, slider);
    bar->setFocus();
    QVERIFY(bar->hasFocus());

    QStringList log;
    connect(bar, &QSlider::valueChanged, this, [&log](int v) { log << QStringLiteral("value %1").arg(v); });
    connect(bar, &QSlider::sliderReleased, this,
            [&log, bar] { log << QStringLiteral("released at %1").arg(bar->value()); });

    const auto code = Qt::Key(key);
    // Only the press is sent; how the key comes up is decided by the row's ending.
    QTest::keyPress(bar, code);
    QCOMPARE(bar->value(), heldAt);
    // valueChanged() is sent only on a real change: Home logs "value 0", while an arrow key logs
    // nothing.
    const QStringList whileHeld = heldAt == 7 ? QStringList{} : QStringList{QStringLiteral("value %1").arg(heldAt)};
    QCOMPARE(log, whileHeld);

    // Declared outside the branches so that it outlives them. Closed any earlier, it could hand
    // the activation back to the panel before the checks are made.
    QWidget other;
    if (ending == QLatin1String("release")) {
        QTest::keyRelease(bar, code);
    } else if (ending == QLatin1String("repeat")) {
        for (int i = 0; i < 3; ++i) {
            // Auto-repeat arrives as pairs of release and press, both marked as repeats. Such a
            // release must not be taken for the key coming up, or the slider would spring back
            // while the key is still held.
            QTest::simulateEvent(bar, false, key, Qt::NoModifier, QString(), true);
            QTest::simulateEvent(bar, true, key, Qt::NoModifier, QString(), true);
        }
        QCOMPARE(log, whileHeld);   // still held, nothing more
        QTest::keyRelease(bar, code);
    } else if (ending == QLatin1String("focus moves")) {
        // The key is still down when the focus leaves, and its release would go to another widget.
        // Losing the focus therefore has to end the hold.
        child(&panel, QStringLiteral("BT_0"))->setFocus();
        QVERIFY(!bar->hasFocus());
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    // For Home the whole log is "value 0", "value 7", "released at 7"; for an arrow key it is
    // "released at 7" alone.
    QStringList expected = whileHeld;
    if (heldAt != 7)
        expected << QStringLiteral("value 7");
    expected << QStringLiteral("released at 7");
    QCOMPARE(log, expected);
    QCOMPARE(bar->value(), 7);
    QVERIFY(!bar->isSliderDown());

    // The key coming up afterwards, or another one, lets go only once.
    QTest::keyRelease(bar, code);
    QCOMPARE(log, expected);
}

// Listens to the joystick and to the panel at the same time. The two logs must be equal as
// sequences, so the panel may not drop, repeat, reorder or change a signal.
void TestPanels::joystickIsForwardedUnchanged()
{
    WinRight panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *stick = child<RockerHandle>(&panel, QStringLiteral("widget"));

    EventLog fromStick;
    fromStick.watch(stick, &RockerHandle::keyNumchanged, QStringLiteral("key"));
    fromStick.watch(stick, &RockerHandle::Speed_Pan, QStringLiteral("pan"));
    fromStick.watch(stick, &RockerHandle::Speed_Tilt, QStringLiteral("tilt"));
    EventLog fromPanel;
    fromPanel.watch(&panel, &WinRight::keyNumchanged, QStringLiteral("key"));
    fromPanel.watch(&panel, &WinRight::Speed_Pan, QStringLiteral("pan"));
    fromPanel.watch(&panel, &WinRight::Speed_Tilt, QStringLiteral("tilt"));

    // The top-right corner of the 100 by 100 joystick, which means up-right, direction number 2.
    // The wait leaves time for the 100 ms tick to report it, and the release then sends 4, the
    // centre.
    press(stick, QPoint(99, 0));
    QTest::qWait(250);
    release(stick, QPoint(99, 0));

    QVERIFY(fromStick.events.contains(QStringLiteral("key 2")));
    QCOMPARE(fromStick.events.last(), QStringLiteral("key 4"));
    QCOMPARE(fromPanel.events, fromStick.events);
}

namespace {
// Qt keeps and owns the interface, so callers must not delete it. Without one the run is aborted,
// as the callers use the result unchecked.
QAccessibleInterface *accessible(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(widget->objectName()));
    return iface;
}
} // namespace

void TestPanels::accessibleNames_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("describes");   // a phrase its description holds

    // An empty last field means that the description is not checked. BT_AF's name holds for the
    // auto mode it starts in and changes with a click. The keypad and the value fields are covered
    // by samples.
    const struct { const char *panel, *name, *accessibleName, *describes; } rows[] = {
        {"right", "BT_Close", "Close", ""},
        {"right", "BT_Top", "Top", ""},
        {"right", "Box_Camera_USB", "Camera", ""},
        {"right", "widget", "Pan and tilt", "the arrow keys"},
        {"right", "Slider_Zoom", "Zoom", "springs back to the centre"},
        {"right", "Slider_Fucus", "Focus", "springs back to the centre"},
        {"right", "toolButton", "Image settings", ""},
        {"right", "BT_Set", "Store preset", "Ctrl with a digit"},
        {"right", "BT_Clear", "Clear preset", "Alt with a digit"},
        {"right", "BT_AF", "Focus mode: auto", "Key: A"},
        {"right", "BT_0", "Preset 0", "Key: 0"},
        {"right", "BT_4", "Preset 4", "Key: 4"},
        {"right", "BT_8", "Preset 8", "Key: 8"},
        {"left", "Slider_Brightness", "Brightness", ""},
        {"left", "Slider_Contrast", "Contrast", ""},
        {"left", "Slider_Hue", "Hue", ""},
        {"left", "Slider_Saturation", "Saturation", ""},
        {"left", "Slider_Sharpness", "Sharpness", ""},
        {"left", "Slider_Gamma", "Gamma", ""},
        {"left", "Slider_BLC", "Backlight compensation", ""},
        {"left", "Slider_WB", "White balance", ""},
        {"left", "v_brightness", "Brightness value", ""},
        {"left", "v_blc", "Backlight compensation value", ""},
        {"left", "v_wb", "White balance value", ""},
        {"left", "Cb_WB", "Automatic white balance", ""},
        {"left", "ComboBox_Flicker", "Flicker", "power-line frequency"},
        {"left", "BT_Flip", "Flip", "Key: F"},
        {"left", "BT_Mirror", "Mirror", "Key: M"},
        {"left", "BT_Menu", "Camera menu", "on-screen menu"},
        {"left", "BT_HOME", "Home", "Key: H"},
        {"left", "BT_AI", "AI tracking", ""},
        {"left", "BT_PUSH", "AI push", ""},
        {"left", "BT_Reset", "Reset image", ""},
    };
    for (const auto &row : rows)
        QTest::addRow("%s %s", row.panel, row.name)
            << row.panel << row.name << row.accessibleName << row.describes;
}

// What Qt's accessibility reports, which is what a screen reader reads.
void TestPanels::accessibleNames()
{
    QFETCH(QString, panel);
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(QString, describes);

    const auto host = makePanel(panel);
    QWidget *widget = child(host.get(), name);
    QAccessibleInterface *iface = accessible(widget);
    if (qobject_cast<QComboBox *>(widget)) {
        // On Linux Qt reports a combo box's current item as its name and
        // leaves the name to the caption it is labelled by.
        QCOMPARE(widget->accessibleName(), accessibleName);
        // Qt finds the caption through the label whose buddy is the combo box. Exactly one is
        // wanted, so that the name is not ambiguous.
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QVERIFY(qobject_cast<QLabel *>(labels.first().first->object()));
    } else {
        QCOMPARE(iface->text(QAccessible::Name), accessibleName);
    }
    // Only a phrase is looked for, so the rest of the description may be reworded freely.
    if (!describes.isEmpty())
        QVERIFY2(iface->text(QAccessible::Description).contains(describes),
                 qPrintable(iface->text(QAccessible::Description)));
}

// Every child but the pictures and rules is something to work, and has a
// name, whatever its text says at the moment (the AI button's changes).
void TestPanels::everyControlIsNamed()
{
    for (const QString &panel : {QStringLiteral("left"), QStringLiteral("right")}) {
        const auto host = makePanel(panel);
        QVERIFY(!accessible(host.get())->text(QAccessible::Name).isEmpty());
        for (QWidget *widget : host->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // The cast also passes over classes derived from QLabel. The rules are told by their
            // exact class name, as a cast to QFrame would let controls derived from it go
            // unchecked.
            if (qobject_cast<QLabel *>(widget) || QByteArray(widget->metaObject()->className()) == "QFrame")
                continue;
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(panel + ' ' + widget->objectName()));
        }
    }
}

void TestPanels::togglesShowWhatTheWindowReports_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    for (const auto &[button, code] : {std::pair{"BT_Flip", 3}, {"BT_Mirror", 4}, {"BT_Menu", 5}})
        QTest::newRow(button) << button << code;
    // The code in each row is the one for asking on. BT_AI is the one button here with a code of
    // its own for off, 10, which the test puts in itself.
    QTest::newRow("BT_AI") << "BT_AI" << 7;
}

// A click asks and leaves the button as it was; the setter shows the
// answer, and Qt's accessibility reports it.
void TestPanels::togglesShowWhatTheWindowReports()
{
    QFETCH(QString, button);
    QFETCH(int, code);

    WinLeft panel;
    panel.ensureBuilt();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *toggle = child<QPushButton>(&panel, button);
    const std::map<QString, void (WinLeft::*)(bool)> setters = {
        {"BT_Flip", &WinLeft::setFlipOn}, {"BT_Mirror", &WinLeft::setMirrorOn},
        {"BT_Menu", &WinLeft::setMenuOn}, {"BT_AI", &WinLeft::setAiOn},
    };
    const auto report = setters.at(button);
    // As Qt's accessibility reports it and as the button has it: "on" or
    // "off" when the two agree.
    const auto shown = [&] {
        // The state is read afresh through Qt at each call, as an earlier answer would not follow
        // later changes.
        const bool reported = accessible(toggle)->state().checked;
        if (reported != toggle->isChecked())
            return QStringLiteral("accessibility and button disagree");
        return reported ? QStringLiteral("on") : QStringLiteral("off");
    };
    QVERIFY(accessible(toggle)->state().checkable);
    QCOMPARE(shown(), QStringLiteral("off"));

    EventLog log;
    log.watch(&panel, &WinLeft::BT_Pressed, QStringLiteral("BT_Pressed"));
    // The window answers the click while it is being reported.
    bool answer = true;
    // The setter runs while the button is still handling its click, so it must work when called
    // from inside the signal. The answer is captured by reference, so changing it below changes
    // what the next click gets.
    connect(&panel, &WinLeft::BT_Pressed, this, [&] { (panel.*report)(answer); });
    runStep(&panel, "click " + button);
    QCOMPARE(shown(), QStringLiteral("on"));
    answer = false;
    runStep(&panel, "click " + button);
    QCOMPARE(shown(), QStringLiteral("off"));
    // No answer, as without a camera: the button stays as it was.
    QObject::disconnect(&panel, &WinLeft::BT_Pressed, this, nullptr);
    // The log gets its event, but the button may not switch by itself as a checkable button
    // normally does. The same is tried below from the on state.
    runStep(&panel, "click " + button);
    QCOMPARE(shown(), QStringLiteral("off"));
    (panel.*report)(true);
    QCOMPARE(shown(), QStringLiteral("on"));
    runStep(&panel, "click " + button);
    QCOMPARE(shown(), QStringLiteral("on"));

    // Four clicks ask in turn for on, off, on and off. BT_Flip sends 3 each time, BT_AI sends 7,
    // 10, 7, 10.
    const int off = button == QLatin1String("BT_AI") ? 10 : code;
    // The list is in brackets of its own because the macro would otherwise take its commas as
    // separating arguments.
    QCOMPARE(log.events, (QStringList{QStringLiteral("BT_Pressed %1").arg(code),
                                      QStringLiteral("BT_Pressed %1").arg(off),
                                      QStringLiteral("BT_Pressed %1").arg(code),
                                      QStringLiteral("BT_Pressed %1").arg(off)}));
}

// The joystick may take the focus neither from a mouse press nor from the Tab key, so it cannot
// take the keys away from the control in use.
void TestPanels::joystickTakesNoFocus()
{
    WinRight panel;
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    auto *stick = child(&panel, QStringLiteral("widget"));
    QCOMPARE(stick->focusPolicy(), Qt::NoFocus);
    press(stick, QPoint(50, 50));
    release(stick, QPoint(50, 50));
    QVERIFY(!stick->hasFocus());
    // Tab goes round every focusable control without stopping on it.
    child(&panel, QStringLiteral("BT_Close"))->setFocus();
    // The panel has 32 direct children, of which some take no focus, so 40 steps go round the ring
    // at least once.
    for (int i = 0; i < 40; ++i) {
        // The key goes to whichever control has the focus at the time, as that is where Tab moves
        // on from.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!stick->hasFocus());
    }
}

// Makes the main function with a QApplication, which the widgets, focus and icons used here need.
QTEST_MAIN(TestPanels)
#include "test_panels.moc"
