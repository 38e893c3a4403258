// SPDX-License-Identifier: MIT
#ifndef PTZ_APP_PROGRAMMODULES_H
#define PTZ_APP_PROGRAMMODULES_H

// The program's modules, loaded on first use from the one directory the
// build and the installation put them in, relative to the executable
// (../lib/ptz-panel when installed). Never from the current directory nor
// from a path the environment names. Once loaded a module stays.

#include <QString>

class ViscaModule;
class VideoModule;

// nullptr, with the reason in *error, when the module cannot be found or
// loaded. Need the application object; any thread.
const ViscaModule *loadViscaModule(QString *error);
const VideoModule *loadVideoModule(QString *error);

#endif
