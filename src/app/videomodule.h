// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_VIDEOMODULE_H
#define PTZ_APP_VIDEOMODULE_H

// The camera's video as the program reaches it. The video needs PipeWire
// and libjpeg-turbo, which a panel that neither shares nor shows video
// should not load: it is a module of the program, loaded when a camera
// opens with sharing on or when the preview first shows (VideoOnDemand),
// and the program sees it only through this class. The tests link it in.

#include <functional>
#include <memory>
#include <string>

class FrameSink;
class QWidget;
class VideoSource;

class VideoModule
{
public:
    // VideoPublisher::start: sharing as a PipeWire camera when share is
    // true and PipeWire is there, the preview in any case.
    virtual std::unique_ptr<VideoSource> startVideo(bool share, std::string *whyNotShared) const = 0;
    // The preview's widget (PreviewPane), which hands tap the sink its
    // frames go to while it shows.
    using FrameTap = std::function<void(FrameSink *sink)>;
    virtual QWidget *makePreview(QWidget *parent, FrameTap tap) const = 0;

protected:
    ~VideoModule() = default;
};

// The video linked into the executable (the tests).
const VideoModule &linkedVideoModule();

// The module's entry point, a C function of this name returning the
// module's VideoModule.
constexpr char kVideoModuleEntry[] = "ptz_video_module";
using VideoModuleEntry = const VideoModule *(*)();

#endif
