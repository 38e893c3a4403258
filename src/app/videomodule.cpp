// SPDX-License-Identifier: MIT
#include "videomodule.h"

#include "previewpane.h"
#include "videopublisher.h"

namespace {

// Implements the video module with the classes linked beside it, VideoPublisher and PreviewPane.
// It holds no state, so one constant instance serves every caller.
class LinkedVideo final : public VideoModule
{
public:
    std::unique_ptr<VideoSource> startVideo(bool share, std::string *whyNotShared) const override
    {
        return VideoPublisher::start(whyNotShared,
                                     share ? VideoPublisher::Sharing::Try : VideoPublisher::Sharing::Off);
    }
    QWidget *makePreview(QWidget *parent, FrameTap tap) const override
    {
        return new PreviewPane(parent, std::move(tap));
    }
};

} // namespace

const VideoModule &linkedVideoModule()
{
    // Built on the first call, once even if threads race, and kept until exit.
    static const LinkedVideo module;
    return module;
}
