// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_VIDEOSHARING_H
#define PTZ_VIDEO_VIDEOSHARING_H

#include "videopublisher.h"

#include <QCommandLineParser>
#include <QString>

#include <memory>

// The video's option, --no-video, which turns the camera's video off (no
// PipeWire camera, no preview); added to the program's parser before it
// parses.
void addVideoOptions(QCommandLineParser &parser);

// Shares the camera's video as a PipeWire camera unless the parsed command
// line says --no-video (then the result is null and there is no video at
// all). Without PipeWire the panel goes on as before: the result shares
// nothing and serves the preview alone, and offMessage says why ("Video
// sharing is off: PipeWire is not running"), for the caller to tell once.
std::unique_ptr<VideoPublisher> startVideoSharing(const QCommandLineParser &parser, QString *offMessage);

#endif
