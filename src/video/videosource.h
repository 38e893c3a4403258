// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_VIDEOSOURCE_H
#define PTZ_VIDEO_VIDEOSOURCE_H

#include "handleobserver.h"

class FrameSink;

// The camera's video as the program drives it (VideoPublisher): told of
// every camera handle, feeding the preview while one is set. Abstract, so
// that the program reaches it in the video module through its vtable.
class VideoSource : public CameraHandleObserver {
public:
    // Whether the video is shared as a PipeWire camera.
    virtual bool shared() const = 0;
    // Where the preview's frames go, nullptr while it is hidden; the sink
    // gets every frame on libuvc's thread and must return at once. Unset,
    // the sink gets nothing more once this returns.
    virtual void setPreview(FrameSink *sink) = 0;
};

#endif
