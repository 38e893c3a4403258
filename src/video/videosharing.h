#ifndef PTZ_VIDEO_VIDEOSHARING_H
#define PTZ_VIDEO_VIDEOSHARING_H

#include "videopublisher.h"

#include <QString>
#include <QStringList>

#include <memory>

// The command-line switch that keeps the video to the panel alone.
inline const char *const kNoVideoOption = "--no-video";

// Shares the camera's video as a PipeWire camera unless the arguments hold
// --no-video. Without PipeWire the panel goes on as before: the result is
// null and offMessage says so (written to standard error here, once, for
// the status line to show as well).
std::unique_ptr<VideoPublisher> startVideoSharing(const QStringList &arguments, QString *offMessage);

#endif
