// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_PREVIEWWINDOW_H
#define PTZ_APP_PREVIEWWINDOW_H

#include "previewfeed.h"
#include "videopreview.h"

#include <QRect>
#include <QWidget>

class VideoPublisher;

// Where the preview goes beside the panel: against its left edge when the
// screen has room there, else against its right edge, kept on the screen.
// A window of its own beside the panel covers none of the panel's controls,
// at any scale.
QRect previewPlacement(const QRect &panel, const QRect &screen, const QSize &size);

// The camera's live picture in a small frameless window that keeps beside
// the panel and hides with it. Ctrl+Shift+V on the panel shows and hides
// it. Hidden, it takes no frames, and with no consumer of the shared video
// the camera does not stream.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    PreviewWindow(QWidget *panel, VideoPublisher *video);
    ~PreviewWindow() override;

    void toggle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();

    QWidget *panel_;
    VideoPublisher *video_;
    VideoPreview view_;
    PreviewFeed feed_;
    bool wanted_ = false;   // shown by the user; follows the panel's showing
};

#endif
