// Loading the option set from the per-user settings store at start-up and
// saving it at exit. The store itself (application "Parlune", section
// "Options") is the adapter's business; here it is a map from the option
// keys to texts.
#pragma once

#include <string>
#include <string_view>

#include "core/options/option_set.h"

namespace parlune {

// The per-user settings store, already narrowed to the application and section.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text of `key`; the empty text when the key is absent.
  virtual std::string read(std::string_view key) = 0;
  // Creates the key or replaces its value. A failure to write goes unreported.
  virtual void write(std::string_view key, std::string_view value) = 0;
};

// How the load tells the user that the store was reset.
class LoadNotifier {
 public:
  virtual ~LoadNotifier() = default;
  // A box titled "Options" with an information icon and an OK button.
  virtual void showOptionsInformation(const std::string& text) = 0;
};

// Reads every key in key order, converts it by its field's kind and applies it
// through OptionSet::set, so the rules run. Stops at the first key that does
// not convert: the fields before it keep their stored values, that field and
// the rest keep what they had. A key added after the original ones that the
// store does not hold keeps the field's value. Returns whether every key converted. Writes nothing.
bool ApplyStoredOptions(OptionSet& options, SettingsStore& store);

// Writes every program default in key order, in the default writer's forms
// ("1" for statline, "0" for blankline).
void WriteDefaultOptions(SettingsStore& store);

// The start-up load: ApplyStoredOptions, and when a key fails, the defaults
// written to the store and the user told once. Returns whether the defaults
// were written.
bool LoadOptions(OptionSet& options, SettingsStore& store, LoadNotifier& notifier);

// The exit save: saveonexit always; every other key, in key order, only when
// saveonexit is True. Flags as "True"/"False", checks as "0"/"1".
void SaveOptions(const OptionSet& options, SettingsStore& store);

}  // namespace parlune
