// SPDX-License-Identifier: MIT
// The camera preview in the panel's window: made on its first showing and
// fed only while it shows, placed left of the panels without covering a
// control or moving them, inside the window's shape at every scale, along
// the left panel's animation and through docking; a click on it is no
// camera command.

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <vector>

#include "dpiscale.h"
#include "fake_uvc.h"
#include "mainwindow.h"
#include "previewpane.h"
#include "requestlog.h"
#include "uidriver.h"

namespace {

// What the preview hands its sink to, as the video would take it.
struct FrameTapLog {
    int panes = 0;                 // previews made
    FrameSink *sink = nullptr;     // where frames would go now
    std::vector<FrameSink *> taps; // every hand-over, in order
};

QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// What a widget shows on screen: its rectangle clipped by every parent up to
// the window, so that the controls of the collapsed left panel cover nothing.
QRect shownOnScreen(const QWidget *widget)
{
    QRect shown = onScreen(widget);
    for (const QWidget *parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget())
        shown &= onScreen(parent);
    return shown;
}

bool covers(const QRegion &region, const QRect &rect)
{
    return (QRegion(rect) - region).isEmpty();
}

// A 64 x 48 YUYV frame, mid grey.
struct GreyFrame {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(64 * 48 * 2, 128);
    VideoFrame frame() const
    {
        VideoFrame f;
        f.mode = VideoMode{PixelFormat::Yuyv, 64, 48, 30};
        f.data = bytes.data();
        f.bytes = bytes.size();
        f.sequence = 1;
        f.arrivalNs = 1'000'000'000;
        return f;
    }
};

} // namespace

// The placement checks run in a helper; the test stops at its first fault.
#define VERIFY_PLACED()                                                                           \
    do {                                                                                          \
        verifyPlaced();                                                                           \
        if (QTest::currentTestFailed())                                                           \
            return;                                                                               \
    } while (false)

class TestWindowPreview : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window_;
    FrameTapLog log_;

    template <class T> T *find(const char *name) const { return childNamed<T>(window_.get(), name); }
    QWidget *preview() const { return window_->findChild<QWidget *>(QStringLiteral("Preview")); }

    // A shown window on one camera, with the preview offered, at x 700 so
    // that a preview left of it is on the screen.
    void start()
    {
        fake_uvc::reset();
        fake_uvc::Camera camera;
        camera.product = std::string("PTZ Camera");
        for (const char *control : {"brightness", "contrast", "hue", "saturation", "sharpness",
                                    "gamma", "backlight_compensation", "white_balance_temperature"})
            camera.controls[control] = {5, 0, 10, 5};
        fake_uvc::add_camera(camera);
        log_ = FrameTapLog();
        window_ = std::make_unique<MainWindow>();
        FrameTapLog *log = &log_;
        window_->offerPreview([log](QWidget *parent) {
            ++log->panes;
            return new PreviewPane(parent, [log](FrameSink *sink) {
                log->sink = sink;
                log->taps.push_back(sink);
            });
        });
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->move(700, 40);
        WarningCatcher catcher;
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "TimerInit"));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        fake_uvc::clear_calls();
    }

    void toggleByKey()
    {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
        QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    }

    void scaleTo(double dpi)
    {
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "onLogicalDotsPerInchChanged",
                                          Q_ARG(double, dpi)));
    }

    // Where the visible panels start on screen: the open left panel or the
    // right one.
    int panelsLeft() const
    {
        const QWidget *left = find<QWidget>("Win_Left");
        const int right = onScreen(find<QWidget>("Win_Right")).left();
        return left->width() > 0 ? std::min(onScreen(left).left(), right) : right;
    }

    // The preview against the panels' left edge, top-aligned, inside the
    // shape, over no control.
    void verifyPlaced()
    {
        QWidget *pane = preview();
        QVERIFY(pane && pane->isVisible());
        const QRect picture = onScreen(pane);
        QCOMPARE(picture.right() + 1, panelsLeft());
        QCOMPARE(picture.top(), window_->geometry().top());
        QVERIFY(covers(window_->mask(), pane->geometry()));
        for (const char *panel : {"Win_Left", "Win_Right"}) {
            QWidget *root = find<QWidget>(panel);
            QList<QWidget *> parts = root->findChildren<QWidget *>();
            parts << root;
            // A zero-width rectangle (the collapsed panel) covers nothing.
            for (const QWidget *part : parts)
                if (part->isVisibleTo(window_.get()))
                    QVERIFY2(picture.intersected(shownOnScreen(part)).isEmpty(),
                             qPrintable(part->objectName()));
        }
    }

private slots:
    void cleanup() { window_.reset(); }

    void pictureFitsTheView_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("4:3 fills it") << QSize(320, 240) << QRect(0, 0, 320, 240);
        QTest::newRow("16:9 with bars above and below") << QSize(320, 180) << QRect(0, 30, 320, 180);
        QTest::newRow("small ones are scaled up") << QSize(160, 120) << QRect(0, 0, 320, 240);
        QTest::newRow("nothing to show") << QSize() << QRect();
    }
    void pictureFitsTheView()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, expected);
        QCOMPARE(VideoPreview::placement(picture, QSize(320, 240)), expected);
    }

    void madeOnFirstShowingAndFedOnlyWhileShown()
    {
        start();
        QVERIFY(!preview());
        QCOMPARE(log_.panes, 0);
        QVERIFY(log_.taps.empty());

        toggleByKey();
        QCOMPARE(log_.panes, 1);
        QVERIFY(preview()->isVisible());
        QVERIFY(log_.sink);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(preview());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Camera preview"));
        QVERIFY(iface->text(QAccessible::Description).contains(QStringLiteral("Ctrl+Shift+V")));

        toggleByKey();
        QVERIFY(preview()->isHidden());
        QCOMPARE(log_.sink, nullptr);

        // Shown again, the same preview; a hidden window takes no frames.
        toggleByKey();
        QCOMPARE(log_.panes, 1);
        QVERIFY(log_.sink);
        window_->hide();
        QCOMPARE(log_.sink, nullptr);
        window_->show();
        QVERIFY(log_.sink);
    }

    void showsWhatItIsFed()
    {
        start();
        toggleByKey();
        auto *pane = qobject_cast<VideoPreview *>(preview());
        QVERIFY(pane);
        QVERIFY(pane->picture().isNull());
        const GreyFrame grey;
        log_.sink->frameArrived(grey.frame());
        QTRY_VERIFY(!pane->picture().isNull());
        QCOMPARE(pane->picture().size(), QSize(64, 48));
        const QColor middle = pane->picture().pixelColor(32, 24);
        QCOMPARE(middle.red(), middle.blue());
        QVERIFY2(middle.red() >= 120 && middle.red() <= 140, qPrintable(middle.name()));
    }

    void placedLeftOfThePanels_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("panelClicks");   // on the image settings' arrow, before showing
        QTest::addColumn<QSize>("size");
        // 0: as the window was built, at the screen's own DPI.
        const double screenDpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        const QSize builtSize = screenDpi == 96 ? QSize(320, 240) : QSize(240, 180);
        for (const auto &[dpi, size] : {std::pair{0.0, builtSize}, {72.0, QSize(240, 180)},
                                        {96.0, QSize(320, 240)}, {120.0, QSize(400, 300)},
                                        {144.0, QSize(480, 360)}, {192.0, QSize(640, 480)}}) {
            QTest::addRow("%g DPI, collapsed", dpi) << dpi << 0 << size;
            QTest::addRow("%g DPI, open", dpi) << dpi << 1 << size;
            QTest::addRow("%g DPI, opened and closed", dpi) << dpi << 2 << size;
        }
    }
    void placedLeftOfThePanels()
    {
        QFETCH(double, dpi);
        QFETCH(int, panelClicks);
        QFETCH(QSize, size);
        const double screenDpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        if (dpi == 0 && screenDpi != 72 && screenDpi != 96)
            QSKIP("no figures for the screen's DPI");
        start();
        if (dpi != 0)
            scaleTo(dpi);
        for (int i = 0; i < panelClicks; ++i)
            click(find<QToolButton>("toolButton"));
        const QRect window = window_->geometry();
        const QRegion shape = window_->mask();
        const QRect left = onScreen(find<QWidget>("Win_Left"));
        const QRect right = onScreen(find<QWidget>("Win_Right"));

        toggleByKey();
        QCOMPARE(preview()->size(), size);
        VERIFY_PLACED();
        QCOMPARE(onScreen(find<QWidget>("Win_Left")), left);
        QCOMPARE(onScreen(find<QWidget>("Win_Right")), right);
        QCOMPARE(window_->geometry(), window.adjusted(-size.width(), 0, 0, 0));

        // Opening or closing the image settings with the preview shown.
        click(find<QToolButton>("toolButton"));
        VERIFY_PLACED();
        click(find<QToolButton>("toolButton"));
        VERIFY_PLACED();

        toggleByKey();
        QCOMPARE(window_->geometry(), window);
        QCOMPARE(window_->mask(), shape);
        QCOMPARE(onScreen(find<QWidget>("Win_Right")), right);
    }

    // A new DPI with the preview shown: it takes the new size, the panels'
    // left edge stays, and hidden the window has the panels' size alone.
    void followsADpiChange()
    {
        start();
        toggleByKey();
        QWidget *panels = window_->centralWidget();
        const int panelsAt = onScreen(panels).left();
        scaleTo(144);
        QCOMPARE(preview()->size(), QSize(480, 360));
        QCOMPARE(onScreen(panels).left(), panelsAt);
        QCOMPARE(window_->size(), QSize(982 + 480, 834));
        VERIFY_PLACED();
        toggleByKey();
        QCOMPARE(window_->size(), QSize(982, 834));
        QCOMPARE(onScreen(panels).left(), panelsAt);
    }

    // At every step of the left panel's animation the preview rides its edge.
    void ridesTheOpeningPanel_data()
    {
        QTest::addColumn<bool>("expand");
        QTest::newRow("opening") << true;
        QTest::newRow("closing") << false;
    }
    void ridesTheOpeningPanel()
    {
        QFETCH(bool, expand);
        start();
        if (!expand)
            click(find<QToolButton>("toolButton"));
        toggleByKey();
        struct Recorder : QObject {
            TestWindowPreview *test;
            QStringList faults;
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    ++paints;
                    const QRect picture = onScreen(test->preview());
                    if (picture.right() + 1 != test->panelsLeft()
                        || !covers(test->window_->mask(), test->preview()->geometry()))
                        faults << QStringLiteral("preview at %1, panels at %2")
                                      .arg(picture.left()).arg(test->panelsLeft());
                }
                return false;
            }
        } recorder;
        recorder.test = this;
        window_->installEventFilter(&recorder);
        click(find<QToolButton>("toolButton"));
        window_->removeEventFilter(&recorder);
        QVERIFY(recorder.paints > 5);
        QCOMPARE(recorder.faults, QStringList());
        VERIFY_PLACED();
    }

    // Near the screen's left edge the window moves so that the preview is in
    // view: when it shows, and when the left panel opens.
    void keptOnTheScreen_data()
    {
        QTest::addColumn<bool>("panelFirst");
        QTest::newRow("shown with the image settings open") << true;
        QTest::newRow("image settings opened while shown") << false;
    }
    void keptOnTheScreen()
    {
        QFETCH(bool, panelFirst);
        start();
        window_->move(30, 40);
        auto *arrow = find<QToolButton>("toolButton");
        if (panelFirst)
            click(arrow);
        toggleByKey();
        if (!panelFirst) {
            QVERIFY(onScreen(preview()).left() > 0);
            click(arrow);
        }
        QCOMPARE(onScreen(preview()).left(), window_->screen()->availableVirtualGeometry().left());
        VERIFY_PLACED();
    }

    void clickOnThePictureIsNoCameraCommand()
    {
        start();
        toggleByKey();
        QWidget *pane = preview();
        WarningCatcher catcher;
        const QPoint middle = pane->rect().center();
        click(pane);
        QCOMPARE(requests(), QStringList());
        QCOMPARE(catcher.count(), 0);
        // It is background to the window: dragging by it moves the window.
        const QPoint before = window_->pos();
        press(pane, middle);
        moveTo(pane, middle + QPoint(-25, 15));
        release(pane, middle);   // the window followed: the pointer is on its grab
        QCOMPARE(window_->pos(), before + QPoint(-25, 15));
        QCOMPARE(requests(), QStringList());
    }

    // A right click on the window's background offers the preview.
    void contextMenuShowsAndHidesIt()
    {
        start();
        QStringList seen;
        for (bool expectShown : {true, false}) {
            QTimer::singleShot(0, this, [&seen] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction *action : menu->actions()) {
                    seen << action->text() + (action->isChecked() ? " on" : " off");
                    if (action->text() == QStringLiteral("Camera preview"))
                        action->trigger();
                }
                menu->close();
            });
            QWidget *background = find<QWidget>("Win_Right");
            const QPoint at(215, 150);   // no control there
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, background->mapToGlobal(at));
            QApplication::sendEvent(background, &event);
            QVERIFY(preview());
            QCOMPARE(preview()->isVisible(), expectShown);
        }
        QCOMPARE(seen, (QStringList{"Camera preview off", "Camera preview on"}));
    }

    // Docked at the right edge, the slid-out window leaves the strip alone on
    // the screen; back in view, the preview is there again. Its context menu
    // takes the pointer without sliding it out.
    void slidOutLeavesOnlyTheStrip_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("collapsed") << false;
        QTest::newRow("open") << true;
    }
    void slidOutLeavesOnlyTheStrip()
    {
        QFETCH(bool, expanded);
        start();
        if (expanded)
            click(find<QToolButton>("toolButton"));
        toggleByKey();
        const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
        const int y = window_->y();
        window_->move(screen.right() + 1 - window_->width(), y);
        QWidget *background = find<QWidget>("Win_Right");
        press(background, QPoint(215, 150), Qt::MiddleButton);
        release(background, QPoint(215, 150), Qt::MiddleButton);
        const QRect inView = window_->geometry();

        // Under a popup of its own (its context menu) the window stays.
        QEvent leave(QEvent::Leave);
        {
            QMenu menu(window_.get());
            menu.addAction(QStringLiteral("item"));
            menu.popup(window_->mapToGlobal(QPoint(window_->width() - 100, 100)));
            QTRY_VERIFY(QApplication::activePopupWidget());
            QApplication::sendEvent(window_.get(), &leave);
            QCOMPARE(window_->geometry(), inView);
            menu.close();
        }
        QApplication::sendEvent(window_.get(), &leave);
        const QRegion seen = window_->mask().translated(window_->pos()) & screen;
        QCOMPARE(seen, QRegion(screen.right() + 1 - 10, y, 10, window_->height()));
        QVERIFY(find<QWidget>(expanded ? "Label_Hide_L" : "Label_Hide_R")->isVisible());
        QCOMPARE(log_.sink, nullptr);

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(window_.get(), &enter);
        QCOMPARE(window_->geometry(), inView);
        QVERIFY(log_.sink);
        VERIFY_PLACED();
    }
};

// QTEST_MAIN would force 96 DPI onto the screen; the window is built at the
// screen's own and scaled from there.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWindowPreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windowpreview.moc"
