// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_HEADLESS_H
#define PTZ_APP_HEADLESS_H

#include "viscaoptions.h"

class ViscaModule;

// The program without a window: no display, no widgets; serves VISCA for
// the camera the options name until SIGTERM or SIGINT, then hands the
// camera back and returns 0 (1 when the ports cannot be opened).
int runHeadless(int argc, char **argv, const ViscaOptions &options, const ViscaModule &server);

#endif
