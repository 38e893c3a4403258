#include "videosharing.h"

namespace {
const QString kNoVideo = QStringLiteral("no-video");
}

void addVideoOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(kNoVideo, QStringLiteral("Take no video from the camera: no PipeWire camera, no preview.")));
}

std::unique_ptr<VideoPublisher> startVideoSharing(const QCommandLineParser &parser, QString *offMessage)
{
    if (parser.isSet(kNoVideo))
        return nullptr;
    std::string whyNot;
    std::unique_ptr<VideoPublisher> publisher = VideoPublisher::start(&whyNot);
    if ((!publisher || !publisher->shared()) && offMessage)
        *offMessage = QStringLiteral("Video sharing is off: %1").arg(QString::fromStdString(whyNot));
    return publisher;
}
