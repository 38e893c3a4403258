// SPDX-License-Identifier: MIT
#include "programmodules.h"

#include "videomodule.h"
#include "viscamodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

namespace {

QFunctionPointer moduleEntry(const QString &fileName, const char *entry, QString *error)
{
    static std::mutex loading;
    const std::lock_guard<std::mutex> lock(loading);
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                         + QStringLiteral("/" PTZ_MODULES_FROM_BINDIR "/") + fileName);
    // Without the file QLibrary would try other names for it, and tell of
    // the last one.
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("%1: no such file").arg(path);
        return nullptr;
    }
    // Unloaded by nobody: QLibrary's destructor leaves the library loaded.
    QLibrary library(path);
    // Every symbol resolved now, so that a module that does not fit the
    // program fails here, with a reason, rather than later, in the middle.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const QFunctionPointer function = library.load() ? library.resolve(entry) : nullptr;
    if (!function && error)
        *error = library.errorString();
    return function;
}

} // namespace

const ViscaModule *loadViscaModule(QString *error)
{
    const auto entry = reinterpret_cast<ViscaModuleEntry>(moduleEntry(QStringLiteral("ptz-visca.so"),
                                                                       kViscaModuleEntry, error));
    return entry ? entry() : nullptr;
}

const VideoModule *loadVideoModule(QString *error)
{
    const auto entry = reinterpret_cast<VideoModuleEntry>(moduleEntry(QStringLiteral("ptz-video.so"),
                                                                       kVideoModuleEntry, error));
    return entry ? entry() : nullptr;
}
