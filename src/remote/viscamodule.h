// SPDX-License-Identifier: MIT
#ifndef PTZ_REMOTE_VISCAMODULE_H
#define PTZ_REMOTE_VISCAMODULE_H

// The VISCA server as the program reaches it. The server needs QtNetwork,
// which a panel that serves nothing should not load: it is a module of the
// program, loaded when the command line asks for it, and the program sees
// it only through these two classes. The tests link it in instead.

#include "viscaendpoints.h"

#include <QString>

#include <memory>

class ViscaTarget;

// One server: its sockets and the queue of messages in front of the target.
class ViscaServing
{
public:
    virtual ~ViscaServing() = default;
    // Opens every port asked for, or none: on failure *error says which
    // port and why.
    virtual bool listen(const ViscaEndpoints &endpoints, QString *error = nullptr) = 0;
    virtual void close() = 0;
    // The ports really taken (0 when that socket is off).
    virtual quint16 ipUdpPort() const = 0;
    virtual quint16 tcpPort() const = 0;
    virtual quint16 rawUdpPort() const = 0;
    virtual int tcpClientCount() const = 0;
};

class ViscaModule
{
public:
    // The address as the server writes it ("::1" for "0:0::1"), empty when
    // the text is no IP address.
    virtual QString canonicalAddress(const QString &text) const = 0;
    // A server on the thread that calls this, answering for the target,
    // which outlives it.
    virtual std::unique_ptr<ViscaServing> makeServer(ViscaTarget &target) const = 0;

protected:
    ~ViscaModule() = default;
};

// The server linked into the executable (the tests).
const ViscaModule &linkedViscaModule();

// The module's entry point, a C function of this name returning the
// module's ViscaModule.
constexpr char kViscaModuleEntry[] = "ptz_visca_module";
using ViscaModuleEntry = const ViscaModule *(*)();

#endif
