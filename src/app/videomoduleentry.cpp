// SPDX-License-Identifier: MIT
// The entry point of the video module: all the program looks up in it.
#include "videomodule.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const VideoModule *ptz_video_module()
{
    return &linkedVideoModule();
}
