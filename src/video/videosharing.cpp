#include "videosharing.h"

#include <cstdio>

std::unique_ptr<VideoPublisher> startVideoSharing(const QStringList &arguments, QString *offMessage)
{
    if (arguments.contains(QLatin1String(kNoVideoOption)))
        return nullptr;
    std::string whyNot;
    std::unique_ptr<VideoPublisher> publisher = VideoPublisher::connect(&whyNot);
    if (!publisher) {
        const QString message = QStringLiteral("Video sharing is off: %1").arg(QString::fromStdString(whyNot));
        std::fprintf(stderr, "ptz-panel: %s\n", qPrintable(message));
        if (offMessage)
            *offMessage = message;
    }
    return publisher;
}
