// SPDX-License-Identifier: MIT
#ifndef PTZ_VIDEO_PIPEWIRESOCKET_H
#define PTZ_VIDEO_PIPEWIRESOCKET_H

#include <functional>
#include <string>
#include <vector>

// Where a PipeWire client looks for the daemon's socket, as libpipewire's
// native protocol does: PIPEWIRE_REMOTE names the socket (an absolute path,
// or a name in the runtime directory; "pipewire-0" by default), the runtime
// directory is PIPEWIRE_RUNTIME_DIR, else XDG_RUNTIME_DIR, else USERPROFILE,
// and the system-wide directory /run/pipewire comes last. Empty when the
// configuration may name another remote (PIPEWIRE_CONFIG_DIR or
// PIPEWIRE_CONFIG_NAME set): then only a real connection can tell.
using EnvironmentLookup = std::function<const char *(const char *name)>;
std::vector<std::string> pipeWireSocketCandidates(const EnvironmentLookup &environment);

// False only when it is certain that no PipeWire daemon can be reached:
// none of the sockets it could listen on exists. Connecting costs PipeWire's
// configuration and modules (several megabytes); this costs a few stat calls.
bool pipeWireMayBeListening();

#endif
