// SPDX-License-Identifier: MIT
#include "videoondemand.h"

#include "videosource.h"

#include <QCoreApplication>

#include <cstdio>

// Starts the video when first needed and passes camera handles on to it. handleOpened, if sharing
// is planned, and makePreview both go through startLocked, which loads the module, makes the
// source and gives it a handle that is already open. mutex_ guards this shared state, and
// startLocked expects its caller to hold it.
VideoOnDemand::VideoOnDemand(const VideoPlan &plan, Loader load, Report report)
    : plan_(plan), load_(std::move(load)), report_(std::move(report))
{
    setCameraHandleObserver(this);
}

VideoOnDemand::~VideoOnDemand()
{
    setCameraHandleObserver(nullptr);
    const std::lock_guard<std::mutex> lock(mutex_);
    source_.reset();
}

void VideoOnDemand::handleOpened(uvc_device_handle *devh)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (plan_.share)
        startLocked();
    // Set after startLocked, which passes on open_ itself: set earlier, a source started here
    // would get this handle twice. Without a source it is kept for a later start.
    open_ = devh;
    if (source_)
        source_->handleOpened(devh);
}

void VideoOnDemand::handleClosing(uvc_device_handle *devh)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (source_)
        source_->handleClosing(devh);
    // If a second handle opened before the first closes, open_ already names the second and must
    // stay.
    if (open_ == devh)
        open_ = nullptr;
}

QWidget *VideoOnDemand::makePreview(QWidget *parent)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!startLocked())
        return nullptr;
    // The source, once made, stays until this object goes.
    VideoSource *source = source_.get();
    return module_->makePreview(parent, [source](FrameSink *sink) { source->setPreview(sink); });
}

VideoSource *VideoOnDemand::source() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return source_.get();
}

// Tried once: a module that cannot be loaded is told of once, not at every
// camera opened.
bool VideoOnDemand::startLocked()
{
    if (source_ || failed_)
        return source_ != nullptr;
    // Stands until a source exists, so both failure returns below leave it set and later calls
    // give up without loading again.
    failed_ = true;
    QString error;
    module_ = load_(&error);
    if (!module_) {
        tell(videoOffMessage(QT_TRANSLATE_NOOP("VideoOptions", "the video module cannot be loaded"))
             + QStringLiteral(" (%1)").arg(error));
        return false;
    }
    std::string whyNot;
    source_ = module_->startVideo(plan_.share, &whyNot);
    // Without sharing planned, the plan's own reason was told at the start.
    if (!source_ || (plan_.share && !source_->shared()))
        tell(videoOffMessage(whyNot));
    if (!source_)
        return false;
    failed_ = false;
    // A preview can start the video after the camera opened, an event the new source has not seen.
    if (open_)
        source_->handleOpened(open_);
    return true;
}

void VideoOnDemand::tell(const QString &message) const
{
    if (report_)
        report_(message);
    else
        std::fprintf(stderr, "ptz-panel: %s\n", message.toLocal8Bit().constData());
}
