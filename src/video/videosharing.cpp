// SPDX-License-Identifier: MIT
#include "videosharing.h"

#include "pipewiresocket.h"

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

VideoPlan planVideo(const QCommandLineParser &parser)
{
    VideoPlan plan;
    if (parser.isSet(kNoVideo)) {
        plan.video = plan.share = false;
        return plan;
    }
    plan.share = pipeWireMayBeListening();
    if (!plan.share)
        plan.offMessage = videoOffMessage(QT_TRANSLATE_NOOP("VideoOptions", "PipeWire is not running"));
    return plan;
}

QString videoOffMessage(const std::string &reason)
{
    return QCoreApplication::translate("VideoOptions", "Video sharing is off: %1")
        .arg(QCoreApplication::translate("VideoOptions", reason.c_str()));
}
