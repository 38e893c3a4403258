// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_VIDEOONDEMAND_H
#define PTZ_APP_VIDEOONDEMAND_H

#include "handleobserver.h"
#include "videomodule.h"
#include "videosharing.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QWidget;
class VideoSource;

// The camera's video, started when it is first needed: when a camera opens
// and the plan is to share it (the video then shares it from the start, as
// a consumer may be waiting), or when the preview first shows. Until then
// none of the video's libraries is loaded. It is the camera layer's handle
// observer from its making to its end and hands the video every handle,
// the one open when the video starts too.
class VideoOnDemand : public CameraHandleObserver
{
public:
    using Loader = std::function<const VideoModule *(QString *error)>;
    // Where a reason the video is not shared, found after the start, goes
    // ("Video sharing is off: ..."), from the thread that found it; without
    // one, standard error.
    using Report = std::function<void(const QString &message)>;

    VideoOnDemand(const VideoPlan &plan, Loader load, Report report = {});
    // Removes the observer, then ends the video: no camera may be opening
    // or closing meanwhile.
    ~VideoOnDemand() override;
    VideoOnDemand(const VideoOnDemand &) = delete;
    VideoOnDemand &operator=(const VideoOnDemand &) = delete;

    // The preview's widget; nullptr, the reason reported, when the video
    // cannot start. GUI thread; the widget goes before this object.
    QWidget *makePreview(QWidget *parent);
    // The video once started, else nullptr.
    VideoSource *source() const;

    void handleOpened(uvc_device_handle *devh) override;
    void handleClosing(uvc_device_handle *devh) override;

private:
    bool startLocked();
    void tell(const QString &message) const;

    const VideoPlan plan_;
    const Loader load_;
    const Report report_;
    mutable std::mutex mutex_;
    const VideoModule *module_ = nullptr;
    std::unique_ptr<VideoSource> source_;
    bool failed_ = false;
    uvc_device_handle *open_ = nullptr;
};

#endif
