// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_VIDEOSHARING_H
#define PTZ_VIDEO_VIDEOSHARING_H

// What the command line and the session decide about the camera's video,
// before any of the video's libraries is loaded.

#include <QCommandLineParser>
#include <QString>

#include <string>

// The video's option, --no-video, which turns the camera's video off (no
// PipeWire camera, no preview); added to the program's parser before it
// parses.
void addVideoOptions(QCommandLineParser &parser);

struct VideoPlan {
    bool video = true;    // false with --no-video: no video at all
    bool share = true;    // whether to try sharing it as a PipeWire camera
    // Why it is not shared, for the caller to tell once; empty when it may
    // be, or when the user asked for no video.
    QString offMessage;
};
// Without PipeWire's socket (a few stat calls, no library) the video is not
// shared: "Video sharing is off: PipeWire is not running".
VideoPlan planVideo(const QCommandLineParser &parser);

// "Video sharing is off: " and the reason, both in the user's language;
// the reason is an English text marked in the context VideoOptions
// (VideoPublisher's), or one of the caller's.
QString videoOffMessage(const std::string &reason);

#endif
