// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_PREVIEWPANE_H
#define PTZ_APP_PREVIEWPANE_H

#include "previewfeed.h"
#include "videopreview.h"

#include <functional>

// The camera's live picture as the window shows it: a VideoPreview fed by a
// PreviewFeed of its own. It takes frames only while it shows, so that
// hidden (by the user, or with the docked window slid out) it costs nothing
// and, with no other consumer of the video, the camera does not stream.
class PreviewPane : public VideoPreview
{
    Q_OBJECT

public:
    // Hands the video the sink its frames go to; nullptr: no more frames.
    using FrameTap = std::function<void(FrameSink *sink)>;

    PreviewPane(QWidget *parent, FrameTap tap);
    ~PreviewPane() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    FrameTap tap_;
    PreviewFeed feed_;
};

#endif
