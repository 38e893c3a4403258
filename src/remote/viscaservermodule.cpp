// SPDX-License-Identifier: MIT
#include "viscamodule.h"
#include "viscaserver.h"

#include <QHostAddress>

namespace {

// Gives the program one shared module object, which brings address text to canonical form, with an
// empty string for text that is no address, and builds ViscaServer behind the ViscaServing
// interface.
class ServerModule final : public ViscaModule
{
public:
    QString canonicalAddress(const QString &text) const override
    {
        const QHostAddress address(text);
        return address.isNull() ? QString() : address.toString();
    }
    std::unique_ptr<ViscaServing> makeServer(ViscaTarget &target) const override
    {
        return std::make_unique<ViscaServer>(target);
    }
};

} // namespace

const ViscaModule &linkedViscaModule()
{
    static const ServerModule module;
    return module;
}
