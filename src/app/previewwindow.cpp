// SPDX-License-Identifier: MIT
#include "previewwindow.h"

#include "videopublisher.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

// Shows the camera's picture in a window placed beside the panel. toggle() records the user's wish
// in wanted_, and the panel's own events, seen through an event filter, combine with it to show,
// hide or move the window. Showing and hiding in turn attach feed_ to the publisher and detach it,
// and its pictures reach view_ over a queued connection.
QRect previewPlacement(const QRect &panel, const QRect &screen, const QSize &size)
{
    const bool roomLeft = panel.left() - size.width() >= screen.left();
    // QRect::right() is the last column inside, hence the + 1: a panel at 100 that is 300 wide
    // ends at 399, and the preview starts at 400.
    const int x = roomLeft ? panel.left() - size.width() : panel.right() + 1;
    // std::clamp needs its lower bound no greater than its upper. The inner max ensures that when
    // the preview is taller than the screen, which then aligns the tops.
    const int y = std::clamp(panel.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return QRect(QPoint(std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())), y),
                 size);
}

PreviewWindow::PreviewWindow(QWidget *panel, VideoPublisher *video)
    : QWidget(panel, Qt::Tool | Qt::FramelessWindowHint), panel_(panel), video_(video), view_(this)
{
    setObjectName(QStringLiteral("Preview"));
    setWindowTitle(tr("Camera preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&view_);
    resize(kWidth, kHeight);
    connect(&feed_, &PreviewFeed::pictureReady, &view_, &VideoPreview::showPicture, Qt::QueuedConnection);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), panel);
    connect(shortcut, &QShortcut::activated, this, &PreviewWindow::toggle);
    panel->installEventFilter(this);
}

PreviewWindow::~PreviewWindow()
{
    // When QWidget's destructor hides the window, this class's hideEvent is no longer reached, so
    // the publisher must let go of feed_ here, before the members are destroyed.
    if (video_)
        video_->setPreview(nullptr);
}

void PreviewWindow::toggle()
{
    wanted_ = !wanted_;
    // With the panel hidden only the wish changes; the panel's next Show event acts on it.
    setVisible(wanted_ && panel_->isVisible());
    if (wanted_)
        follow();
}

void PreviewWindow::follow()
{
    const QScreen *screen = panel_->screen() ? panel_->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size() * 4);
    setGeometry(previewPlacement(panel_->frameGeometry(), available, size()));
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panel_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible())
                follow();
            break;
        case QEvent::Show:
            if (wanted_) {
                show();
                follow();
            }
            break;
        case QEvent::Hide:
            // wanted_ stays as it is, so the preview returns with the panel.
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Frames are taken only while the picture shows.
void PreviewWindow::showEvent(QShowEvent *event)
{
    if (video_)
        video_->setPreview(&feed_);
    QWidget::showEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent *event)
{
    if (video_)
        video_->setPreview(nullptr);
    QWidget::hideEvent(event);
}
