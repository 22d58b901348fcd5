// The per-user settings store over QSettings: application "Parlune",
// group "Options", one text value per option key.
#pragma once

#include <memory>

#include "core/options/option_store.h"

namespace parlune {

// The store of the user running the program. Texts cross as Latin-1.
// With `readOnly`, writes are dropped (the batch front end reads the desktop
// program's options but never changes them).
std::unique_ptr<SettingsStore> OpenUserSettingsStore(bool readOnly = false);

}  // namespace parlune
