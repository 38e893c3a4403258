// SPDX-License-Identifier: MIT
// The preview window beside the panel: where it goes, that it keeps to the
// panel and hides with it, that Ctrl+Shift+V on the panel shows and hides
// it, and where the picture lands in it.

#include "previewwindow.h"

#include <QtTest>

// Two of the tests are table-driven: Qt Test runs placement and pictureFitsTheView once for each
// row of the function with the same name plus _data. These call the placement functions with plain
// rectangles and sizes, so no window is shown. The last test uses a real panel and preview, and
// its steps build on one another, so their order matters.
class TestPreviewWindow : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void pictureFitsTheView_data();
    void pictureFitsTheView();
    void keepsToThePanel();
};

void TestPreviewWindow::placement_data()
{
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QRect>("expected");
    const QSize size(PreviewWindow::kWidth, PreviewWindow::kHeight);
    // The preview is 320 by 240, so left of a panel at x 600 it starts at 600 - 320 = 280.
    QTest::newRow("room on the left") << QRect(600, 100, 310, 580) << QRect(QPoint(280, 100), size);
    QTest::newRow("docked at the right edge") << QRect(1270, 0, 310, 580) << QRect(QPoint(950, 0), size);
    // Left of this panel the preview would start at -320, off the screen, so it starts at the
    // panel's right side, 0 + 310.
    QTest::newRow("against the left edge: to the right") << QRect(0, 50, 310, 580) << QRect(QPoint(310, 50), size);
    // Level with the panel it would end at 700 + 240 = 940, below the 800-pixel screen, so its top
    // moves up to 800 - 240 = 560.
    QTest::newRow("low on the screen: kept on it") << QRect(600, 700, 310, 580) << QRect(QPoint(280, 560), size);
}

void TestPreviewWindow::placement()
{
    QFETCH(QRect, panel);
    QFETCH(QRect, expected);
    const QRect screen(0, 0, 1580, 800);
    QCOMPARE(previewPlacement(panel, screen, QSize(PreviewWindow::kWidth, PreviewWindow::kHeight)), expected);
}

void TestPreviewWindow::pictureFitsTheView_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("4:3 fills it") << QSize(320, 240) << QRect(0, 0, 320, 240);
    // The 60 rows left over are split evenly, which puts the picture 30 down.
    QTest::newRow("16:9 with bars above and below") << QSize(320, 180) << QRect(0, 30, 320, 180);
    QTest::newRow("small ones are scaled up") << QSize(160, 120) << QRect(0, 0, 320, 240);
    QTest::newRow("nothing to show") << QSize() << QRect();
}

void TestPreviewWindow::pictureFitsTheView()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, expected);
    QCOMPARE(VideoPreview::placement(picture, QSize(320, 240)), expected);
}

void TestPreviewWindow::keepsToThePanel()
{
    QWidget panel;
    panel.setGeometry(600, 100, 310, 580);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PreviewWindow preview(&panel, nullptr);
    QVERIFY(!preview.isVisible());

    QTest::keyClick(&panel, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(preview.isVisible());
    // QRect::right() is left + width - 1, so the added 1 gives the first column past the preview,
    // where the panel's frame must begin.
    QCOMPARE(preview.geometry().right() + 1, panel.frameGeometry().left());
    QCOMPARE(preview.geometry().top(), panel.frameGeometry().top());
    QVERIFY(!preview.geometry().intersects(panel.frameGeometry()));

    panel.move(700, 150);
    // The window system may report the move later, hence the retrying comparison.
    QTRY_COMPARE(preview.geometry().right() + 1, panel.frameGeometry().left());
    panel.hide();
    QVERIFY(!preview.isVisible());
    panel.show();
    QVERIFY(preview.isVisible());

    QTest::keyClick(&panel, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!preview.isVisible());
    // Once switched off by the shortcut, the preview must stay hidden when the panel comes back,
    // unlike above, where only the panel had been hidden.
    panel.hide();
    panel.show();
    QVERIFY(!preview.isVisible());
}

QTEST_MAIN(TestPreviewWindow)
#include "test_previewwindow.moc"
