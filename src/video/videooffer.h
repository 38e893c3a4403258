// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_VIDEOOFFER_H
#define PTZ_VIDEO_VIDEOOFFER_H

// What the shared camera offers to other programs, worked out from what the
// camera streams, and which camera mode a consumer's choice asks for. Pure
// functions: no PipeWire here.

#include "handleobserver.h"
#include "videoformat.h"

#include <optional>
#include <string>
#include <vector>

// The formats a consumer may take. Yuy2 and Mjpeg are the camera's own
// frames passed through untouched; Nv12 is decoded from the camera's MJPEG,
// for consumers that take no MJPEG.
enum class OfferedFormat { Yuy2, Mjpeg, Nv12 };

struct VideoOffer {
    OfferedFormat format = OfferedFormat::Yuy2;
    int width = 0;
    int height = 0;
    std::vector<int> rates;   // frames per second, highest first
    bool operator==(const VideoOffer &o) const
    {
        return format == o.format && width == o.width && height == o.height && rates == o.rates;
    }
};

// The offers for a camera's modes: its YUYV sizes, its MJPEG sizes, then
// the MJPEG sizes again decoded, each with the rates the camera has for it.
std::vector<VideoOffer> offersFor(const std::vector<VideoMode> &modes);

// The camera mode that serves a consumer's choice, and whether its frames
// are decoded on the way. fps 0 (a consumer that leaves the rate open)
// takes the highest rate of that size. nullopt when the camera has no such
// mode.
struct CameraChoice {
    VideoMode mode;
    bool decode = false;
    bool operator==(const CameraChoice &o) const { return mode == o.mode && decode == o.decode; }
};
std::optional<CameraChoice> choiceFor(OfferedFormat format, int width, int height, int fps,
                                      const std::vector<VideoMode> &modes);

// The mode the camera streams in for the preview alone: the smallest MJPEG
// size (little to carry, quick to decode), else the smallest YUYV one, at
// its highest rate. The modes must not be empty.
VideoMode previewModeFor(const std::vector<VideoMode> &modes);

// Bytes of one frame as the consumer gets it; for MJPEG the most a frame
// may take.
std::size_t offeredFrameBytes(OfferedFormat format, int width, int height);

// A node name that stays the same for the same camera: from its vendor and
// product ids and its serial number, in characters every consumer accepts.
std::string nodeNameFor(const CameraIdentity &identity);

#endif
