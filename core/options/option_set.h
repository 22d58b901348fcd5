// The one record of every user option.
//
// Fields are listed in key order (the order in which the settings store reads
// and writes them); each field's settings key, which is also its key for
// `parlune-extract -o`, is in the option table (InfoOf(option).key). Each
// field holds text: check values "0" or "1", flags "True" or "False", choices
// one item of their list, free text as typed. Every change of a field runs
// the rules that tie fields together; setting a field to the value it has
// does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace parlune {

enum class Option : int {
  saveSettingsOnExit,
  showToolTips,
  subjectLength,
  includeSender,
  senderEnclosure,
  senderEnclosureEnabled,
  senderEnclosureLabelEnabled,
  useFriendlyName,
  useFriendlyNameEnabled,
  deleteDomain,
  deleteDomainEnabled,
  includeDate,
  dateEnclosure,
  dateEnclosureEnabled,
  dateEnclosureLabelEnabled,
  setFileDates,
  statusDetail,
  fileExtension,
  sizeWarningK,
  keepEntireHeader,
  copyTransmittedAttachments,
  copyReceivedAttachments,
  illegalCharSubstitute,
  dateFirst,
  senderFirst,
  monthDayYear,
  collapseIllegal,
  statusLineEndsHeader,
  blankLineEndsHeader,
  htmlOutput,
  threadReplies,
  readOnlyFiles,
  stripEnrichedText,
  enrichedToHtml,
  htmlHeadingLevel,
  allDates,
  startMonth,
  startDay,
  startYear,
  endMonth,
  endDay,
  endYear,
  keepDate,
  keepTo,
  keepFrom,
  keepSubject,
  keepCc,
  keepXSender,
  keepXMailer,
  userField0,
  userField1,
  userField2,
  // Added later, stored after the others; a store without them loads their defaults.
  unixSeparators,  // Unix mailbox separators (From_ lines)
  decodeMime,      // decode MIME: encoded names, charsets, attachments saved
  indexPages,      // an index page for each mailbox
  writeEml,        // each message also as NAME.eml, its own bytes
  writePdf,        // each message also as NAME.pdf
};
inline constexpr std::size_t kOptionCount = 57;
// The keys every store has had; the ones after them may be absent.
inline constexpr std::size_t kOriginalOptionCount = 52;

enum class OptionKind { Check, Flag, Choice, FreeText };

struct OptionInfo {
  std::string_view key;
  OptionKind kind;
  std::string_view defaultValue;            // in the field's own text form
  std::span<const std::string_view> items;  // the choice list; empty unless Choice
};

const OptionInfo& InfoOf(Option option);
std::optional<Option> OptionByKey(std::string_view key);  // exact, case-sensitive

// The items that the extension box offers for extetext, which takes any text.
std::span<const std::string_view> ExtensionSuggestions();

// Converts a stored text to a field's value as the settings store's load
// does: checks accept a number text that converts to 0 or 1, flags "True",
// "False" or a number (0 is False), choices exactly one item, free text
// anything. Returns the field's text form, or nothing when it does not convert.
std::optional<std::string> ConvertStoredValue(Option option, std::string_view stored);

// How the rules reach the user: a beep and an "Error" box with an exclamation icon.
class OptionAlerts {
 public:
  virtual ~OptionAlerts() = default;
  virtual void beep() = 0;
  virtual void showOptionError(const std::string& text) = 0;
};

// Told of every field that really changed, after the change (rules included).
class OptionListener {
 public:
  virtual ~OptionListener() = default;
  virtual void optionChanged(Option option) = 0;
};

class OptionSet {
 public:
  OptionSet();  // every field at its program default

  const std::string& text(Option option) const { return values_[static_cast<std::size_t>(option)]; }
  // Checks: any non-zero number is on. Flags: "True".
  bool isOn(Option option) const { return on_[static_cast<std::size_t>(option)]; }

  // A change of the field (runs the rules when the value differs). `value`
  // must be in the field's text form (see ConvertStoredValue).
  void set(Option option, std::string_view value);
  void setOn(Option option, bool on);  // a check ("0"/"1") or flag ("True"/"False")

  // Every field but saveonexit and tooltips back to its default, in key order, through the rules.
  void resetToDefaults();

  // Neither is owned; either may be null (then alerts go nowhere).
  void setAlerts(OptionAlerts* alerts) { alerts_ = alerts; }
  void setListener(OptionListener* listener) { listener_ = listener; }

  bool operator==(const OptionSet& other) const { return values_ == other.values_; }

 private:
  // Writes the field and tells the listener; false when it already held `value`.
  bool store(Option option, std::string_view value);
  void applyRules(Option changed);
  void removeInvalidExtensionChars();
  void alert(const std::string& text);

  std::array<std::string, kOptionCount> values_;
  // isOn() of each field, kept with its text: the engine asks it for every line.
  std::array<bool, kOptionCount> on_{};
  OptionAlerts* alerts_ = nullptr;
  OptionListener* listener_ = nullptr;
};

}  // namespace parlune
