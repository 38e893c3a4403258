// SPDX-License-Identifier: MIT
// The entry point of the VISCA server module: all the program looks up in it.
#include "viscamodule.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const ViscaModule *ptz_visca_module()
{
    return &linkedViscaModule();
}
