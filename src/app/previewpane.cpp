// SPDX-License-Identifier: MIT
#include "previewpane.h"

PreviewPane::PreviewPane(QWidget *parent, FrameTap tap) : VideoPreview(parent), tap_(std::move(tap))
{
    connect(&feed_, &PreviewFeed::pictureReady, this, &VideoPreview::showPicture, Qt::QueuedConnection);
}

// The video must let go of the feed before the feed's thread ends.
PreviewPane::~PreviewPane()
{
    tap_(nullptr);
}

void PreviewPane::showEvent(QShowEvent *event)
{
    tap_(&feed_);
    VideoPreview::showEvent(event);
}

void PreviewPane::hideEvent(QHideEvent *event)
{
    tap_(nullptr);
    VideoPreview::hideEvent(event);
}
