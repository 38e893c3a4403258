// SPDX-License-Identifier: MIT
#ifndef PTZ_SIM_NARRATOR_H
#define PTZ_SIM_NARRATOR_H

// Puts what the emulated cameras receive into plain words, one short line
// per meaningful request: "camera A: pan left, speed 12", "camera A: preset
// 3 stored". The words come from the request itself (control, operation,
// bytes, outcome), read as a camera would read it, not from what the
// program meant to send.

#include "emucam.h"

#include <string>
#include <vector>

namespace ptzsim {

// The letter by which the narration names a camera: A for the first one.
char cameraLetter(int camera);

// The words for one event, without the camera's name.
std::string phrase(const emucam::Event &event);

// Alike requests in a row (the four stop requests of a joystick release,
// the reads of a property load) make one line with their count, so a
// request's line is held back until a different event arrives or flush()
// is called. Happenings on the bus (plugged, unplugged, kernel driver
// detached) are told at once.
class Narrator {
public:
    // Lines that are complete now that `event` has arrived.
    std::vector<std::string> feed(const emucam::Event &event);
    // The held line, if any.
    std::vector<std::string> flush();

private:
    int camera_ = -1;
    std::string held_;
    int count_ = 0;
};

} // namespace ptzsim

#endif
