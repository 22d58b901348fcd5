// SettingsStore over QSettings in the native format and user scope.
#include "store/qsettings_store.h"

#include <QSettings>
#include <QString>

namespace parlune {
namespace {

// Option keys are stored under the "Options/" group of the user-scope native settings. Values
// cross as Latin-1 in both directions, so each byte of a value becomes one character and comes
// back as that same byte.
class QSettingsStore : public SettingsStore {
 public:
  explicit QSettingsStore(bool readOnly)
      : settings_(QSettings::NativeFormat, QSettings::UserScope, "Parlune", "Parlune"),
        readOnly_(readOnly) {}

  std::string read(std::string_view key) override {
    QVariant value = settings_.value(Key(key));
    // A key that is absent reads as an empty string, the same as a stored empty value, so callers
    // cannot tell the two apart.
    return value.isValid() ? value.toString().toLatin1().toStdString() : std::string();
  }

  void write(std::string_view key, std::string_view value) override {
    // A read-only store drops every write silently, while reads still see what the store holds.
    if (readOnly_) return;
    settings_.setValue(Key(key),
                       QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())));
  }

 private:
  static QString Key(std::string_view key) {
    return "Options/" + QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
  }

  QSettings settings_;
  bool readOnly_;
};

}  // namespace

std::unique_ptr<SettingsStore> OpenUserSettingsStore(bool readOnly) {
  return std::make_unique<QSettingsStore>(readOnly);
}

}  // namespace parlune
