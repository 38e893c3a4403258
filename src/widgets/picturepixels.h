// SPDX-License-Identifier: MIT
#ifndef PTZ_WIDGETS_PICTUREPIXELS_H
#define PTZ_WIDGETS_PICTUREPIXELS_H

#include <QtGlobal>

// The pixels of one picture as the build converts them (tools/pixels) and
// the program draws them (pictures.cpp): this header, then the rows, four
// bytes a pixel and no padding, in the QImage format the header names. In
// the program's resources under kPicturePixelsRoot followed by the
// picture's own resource path without its ":/" (the pixels of
// ":/image/icon/5.png" are ":/pixels/image/icon/5.png"). Native byte order:
// the file is made and read by the same build.
struct PicturePixelsHeader
{
    char magic[4];
    quint32 width;
    quint32 height;
    quint32 format;
};

inline constexpr char kPicturePixelsMagic[4] = {'P', 'T', 'Z', 'P'};
inline constexpr char kPicturePixelsRoot[] = ":/pixels/";

// Every row after the header starts at a multiple of four bytes, so that
// in a resource collection of such files alone the pixels stay aligned as
// QImage needs them.
static_assert(sizeof(PicturePixelsHeader) % 4 == 0);

#endif
