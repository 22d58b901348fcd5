// Loading and saving the option set through the settings store: the
// start-up load with its reset to defaults, and the save at exit.
#include "core/options/option_store.h"

namespace parlune {
namespace {

// Shown by LoadOptions once, after the defaults have been written to the store.
constexpr std::string_view kDefaultsWrittenMessage =
    "Option settings have been set to pre-programmed defaults.\r\n"
    "\r\n"
    "This situation occurs only on initial execution or when running\r\n"
    "the utility after upgrading to a newer version.";

Option OptionAt(std::size_t index) { return static_cast<Option>(index); }

// statline and blankline are flags, but this writer stores them as numbers. ConvertStoredValue
// accepts a number for a flag, so the next load reads "1" as "True" and "0" as "False".
std::string_view DefaultWriterText(Option option) {
  if (option == Option::statusLineEndsHeader) return "1";
  if (option == Option::blankLineEndsHeader) return "0";
  return InfoOf(option).defaultValue;
}

// Checks and flags are written from isOn() in their plain form, so a check holding any non-zero
// number is saved as "1".
std::string ExitText(const OptionSet& options, Option option) {
  switch (InfoOf(option).kind) {
    case OptionKind::Check:
      return options.isOn(option) ? "1" : "0";
    case OptionKind::Flag:
      return options.isOn(option) ? "True" : "False";
    default:
      return options.text(option);
  }
}

}  // namespace

bool ApplyStoredOptions(OptionSet& options, SettingsStore& store) {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    Option option = OptionAt(i);
    std::string stored = store.read(InfoOf(option).key);
    // A store written before a key existed keeps that key's default.
    if (stored.empty() && i >= kOriginalOptionCount) continue;
    std::optional<std::string> value = ConvertStoredValue(option, stored);
    // Stops at once and undoes nothing: fields already set keep their stored values.
    if (!value) return false;
    options.set(option, *value);
  }
  return true;
}

void WriteDefaultOptions(SettingsStore& store) {
  for (std::size_t i = 0; i < kOptionCount; ++i)
    store.write(InfoOf(OptionAt(i)).key, DefaultWriterText(OptionAt(i)));
}

// Returns false when every key loaded. When a key failed, only the store is reset; the option set
// keeps what ApplyStoredOptions left in it.
bool LoadOptions(OptionSet& options, SettingsStore& store, LoadNotifier& notifier) {
  if (ApplyStoredOptions(options, store)) return false;
  WriteDefaultOptions(store);
  notifier.showOptionsInformation(std::string(kDefaultsWrittenMessage));
  return true;
}

// saveonexit is written before the check, so turning it off is itself remembered even though
// nothing else is saved.
void SaveOptions(const OptionSet& options, SettingsStore& store) {
  store.write(InfoOf(Option::saveSettingsOnExit).key,
              ExitText(options, Option::saveSettingsOnExit));
  if (!options.isOn(Option::saveSettingsOnExit)) return;
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    Option option = OptionAt(i);
    if (option != Option::saveSettingsOnExit)
      store.write(InfoOf(option).key, ExitText(options, option));
  }
}

}  // namespace parlune
