// SPDX-License-Identifier: MIT
#include "pipewiresocket.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Works out the paths where the PipeWire socket may lie and tests whether one of them exists,
// without connecting. An empty variable counts as unset for the configuration and the remote's
// name. An empty list of paths means that the answer cannot be known this way, and
// pipeWireMayBeListening then says true.
const char *nonEmpty(const char *value)
{
    return value && *value ? value : nullptr;
}

} // namespace

std::vector<std::string> pipeWireSocketCandidates(const EnvironmentLookup &environment)
{
    if (nonEmpty(environment("PIPEWIRE_CONFIG_DIR")) || nonEmpty(environment("PIPEWIRE_CONFIG_NAME")))
        return {};
    const char *remote = nonEmpty(environment("PIPEWIRE_REMOTE"));
    const std::string name = remote ? remote : "pipewire-0";
    // front() is valid because nonEmpty and the default keep name from being empty.
    if (name.front() == '/')
        return {name};
    std::vector<std::string> candidates;
    for (const char *variable : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"}) {
        // The first variable that is set decides the directory, even when no socket lies there;
        // the later ones are not tried.
        if (const char *directory = environment(variable)) {
            candidates.push_back(std::string(directory) + '/' + name);
            break;
        }
    }
    candidates.push_back("/run/pipewire/" + name);
    return candidates;
}

bool pipeWireMayBeListening()
{
    const std::vector<std::string> candidates = pipeWireSocketCandidates(&std::getenv);
    if (candidates.empty())
        return true;
    for (const std::string &path : candidates) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0)
            return true;
    }
    return false;
}
