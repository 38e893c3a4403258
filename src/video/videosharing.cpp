// SPDX-License-Identifier: MIT
#include "videosharing.h"

#include <QCoreApplication>

namespace {
const QString kNoVideo = QStringLiteral("no-video");
}

void addVideoOptions(QCommandLineParser &parser)
{
    // Looked up now, so that the help is in the user's language when the
    // translations are installed before this runs.
    parser.addOption(QCommandLineOption(
        kNoVideo, QCoreApplication::translate("VideoOptions", "Take no video from the camera: no PipeWire camera, no preview.")));
}

std::unique_ptr<VideoPublisher> startVideoSharing(const QCommandLineParser &parser, QString *offMessage)
{
    if (parser.isSet(kNoVideo))
        return nullptr;
    std::string whyNot;
    std::unique_ptr<VideoPublisher> publisher = VideoPublisher::start(&whyNot);
    if ((!publisher || !publisher->shared()) && offMessage)
        *offMessage = QCoreApplication::translate("VideoOptions", "Video sharing is off: %1")
                          .arg(QCoreApplication::translate("VideoOptions", whyNot.c_str()));
    return publisher;
}
