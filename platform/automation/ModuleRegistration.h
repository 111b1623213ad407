#pragma once
// Registering an automation module from its file: the module is loaded and its
// DllRegisterServer (or DllUnregisterServer) runs in this process, writing (or removing)
// its keys in HKCR of the registry store.

#include "platform/automation/Types.h"

#include <QString>

namespace platform {

// Runs the registration export of the module file `path` (made absolute first, so the
// keys name the file as given). On failure `error` says why: missing file, not loadable,
// not a module, or the export's own failure with the registry's reason.
HRESULT registerModuleFile(const QString& path, bool unregister, QString& error);

} // namespace platform
