// The option set: the table of every field (key, kind, program default,
// choice list), the conversion of stored texts, and the rules that run on
// every real change of a field.
#include "core/options/option_set.h"

#include <algorithm>
#include <cassert>

#include "core/base/numbers.h"

namespace parlune {
namespace {

using K = OptionKind;

// The choice lists. A Choice field's stored text must equal one of its items exactly, because
// ConvertStoredValue looks it up with std::find. sendencl and dateencl share this list.
constexpr std::array<std::string_view, 6> kEnclosures{"(nothing)",    "parenthesis", "brackets",
                                                      "curly braces", "dashes",      "underlines"};
constexpr std::array<std::string_view, 3> kSubstitutes{"blanks", "underlines", "dashes"};
constexpr std::array<std::string_view, 5> kHeadingLevels{"1", "2", "3", "4", "5"};
constexpr std::array<std::string_view, 2> kStatusChoices{"Exceptions and Concerns", "Everything"};
constexpr std::array<std::string_view, 9> kExtensions{
    "txt", "asc", "e-mail", "doc", "fil", "msg", "htm", "html", "(no extension)"};

// The empty list that every field that is not a Choice gets as its items.
constexpr std::span<const std::string_view> kNoItems{};

// In the order of the Option enumeration, which is the key order.
constexpr std::array<OptionInfo, kOptionCount> kInfo{{
    {"saveonexit", K::Flag, "False", kNoItems},
    {"tooltips", K::Flag, "True", kNoItems},
    {"trun", K::FreeText, "50", kNoItems},
    {"inclsend", K::Check, "1", kNoItems},
    {"sendencl", K::Choice, "parenthesis", kEnclosures},
    {"sendenab", K::Flag, "True", kNoItems},
    {"label12enab", K::Flag, "True", kNoItems},
    {"usefriend", K::Check, "1", kNoItems},
    {"usefriendenab", K::Flag, "True", kNoItems},
    {"deledoma", K::Check, "0", kNoItems},
    {"deledomaenab", K::Flag, "True", kNoItems},
    {"incldate", K::Check, "0", kNoItems},
    {"dateencl", K::Choice, "brackets", kEnclosures},
    {"dateenclenab", K::Flag, "False", kNoItems},
    {"label11enab", K::Flag, "False", kNoItems},
    {"chanfiledate", K::Check, "1", kNoItems},
    {"stattext", K::Choice, "Exceptions and Concerns", kStatusChoices},
    {"extetext", K::FreeText, "txt", kNoItems},
    {"warnconv", K::FreeText, "2000", kNoItems},
    {"keephead", K::Check, "0", kNoItems},
    {"copyxatt", K::Check, "0", kNoItems},
    {"copyrecatt", K::Check, "1", kNoItems},
    {"altechar", K::Choice, "blanks", kSubstitutes},
    {"datefrst", K::Check, "0", kNoItems},
    {"sendfrst", K::Check, "0", kNoItems},
    {"usemmddyy", K::Check, "0", kNoItems},
    {"collille", K::Check, "0", kNoItems},
    {"statline", K::Flag, "True", kNoItems},
    {"blankline", K::Flag, "False", kNoItems},
    {"addhtml", K::Check, "0", kNoItems},
    {"thread", K::Check, "1", kNoItems},
    {"readonly", K::Check, "1", kNoItems},
    {"collapseETF", K::Check, "0", kNoItems},
    {"ETFtoHTML", K::Check, "1", kNoItems},
    {"HTMLheadlevel", K::Choice, "4", kHeadingLevels},
    {"alldates", K::Check, "1", kNoItems},
    {"smonth", K::FreeText, "1", kNoItems},
    {"sday", K::FreeText, "1", kNoItems},
    {"syear", K::FreeText, "1980", kNoItems},
    {"emonth", K::FreeText, "1", kNoItems},
    {"eday", K::FreeText, "1", kNoItems},
    {"eyear", K::FreeText, "2001", kNoItems},
    {"keepdate", K::Check, "1", kNoItems},
    {"keepto", K::Check, "1", kNoItems},
    {"keepfrom", K::Check, "1", kNoItems},
    {"keepsubject", K::Check, "1", kNoItems},
    {"keepcc", K::Check, "1", kNoItems},
    {"keepxsender", K::Check, "0", kNoItems},
    {"keepxmailer", K::Check, "0", kNoItems},
    {"userfield0", K::FreeText, "", kNoItems},
    {"userfield1", K::FreeText, "", kNoItems},
    {"userfield2", K::FreeText, "", kNoItems},
    {"unixfrom", K::Check, "0", kNoItems},
    {"decodemime", K::Check, "0", kNoItems},
    {"makeindex", K::Check, "0", kNoItems},
    {"writeeml", K::Check, "0", kNoItems},
    {"writepdf", K::Check, "0", kNoItems},
}};

// The enumerator's value is the field's index into kInfo and into OptionSet's arrays, so kInfo
// must list its rows in the order of Option.
constexpr std::size_t IndexOf(Option option) { return static_cast<std::size_t>(option); }

// These texts reach the user through OptionSet::alert when a rule rejects a value.
constexpr std::string_view kTrunMessage = "Value must be a number between 1 and 255";
constexpr std::string_view kWarnconvMessage = "Value must be a number between 1 and 999999";
constexpr std::string_view kExtensionMessage =
    "Invalid characters will be removed from the extension";

std::string_view FlagText(bool on) { return on ? "True" : "False"; }

// The bounds are inclusive. For subjectLength, "255" passes and "256" fails.
bool InRange(std::string_view text, double low, double high) {
  double value = NumericValue(text);
  return value >= low && value <= high;
}

// Rejects control bytes, every byte above 126 and the listed path and wildcard characters. The
// cast to unsigned char makes bytes above 127 compare as large values rather than negative ones.
bool IsInvalidExtensionChar(char c) {
  auto code = static_cast<unsigned char>(c);
  if (code < 32 || code > 126) return true;
  return std::string_view(".\\/:*?<>|\"").find(c) != std::string_view::npos;
}

// Checks: any non-zero number is on. Flags: "True". Other kinds are never on.
bool IsOnText(OptionKind kind, const std::string& value) {
  // Choice and FreeText fall to the default case, so isOn() is false for them whatever their text.
  switch (kind) {
    case OptionKind::Check:
      return NumericValue(value) != 0;
    case OptionKind::Flag:
      return value == "True";
    default:
      return false;
  }
}

}  // namespace

const OptionInfo& InfoOf(Option option) { return kInfo[IndexOf(option)]; }

// A linear scan that returns the first key equal to `key`.
std::optional<Option> OptionByKey(std::string_view key) {
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (kInfo[i].key == key) return static_cast<Option>(i);
  return std::nullopt;
}

std::span<const std::string_view> ExtensionSuggestions() { return kExtensions; }

// Returns the field's text form, not the stored text. A check "1" comes back as "1", and a check
// "2" comes back as nothing. A flag "5" becomes "True" and a flag "0" becomes "False".
std::optional<std::string> ConvertStoredValue(Option option, std::string_view stored) {
  const OptionInfo& info = InfoOf(option);
  switch (info.kind) {
    case OptionKind::Check: {
      if (!IsNumberText(stored)) return std::nullopt;
      std::int16_t value = ToInt16(NumericValue(stored));
      if (value != 0 && value != 1) return std::nullopt;
      return value == 1 ? "1" : "0";
    }
    case OptionKind::Flag:
      if (stored == "True" || stored == "False") return std::string(stored);
      if (!IsNumberText(stored)) return std::nullopt;
      return std::string(FlagText(NumericValue(stored) != 0));
    case OptionKind::Choice:
      if (std::find(info.items.begin(), info.items.end(), stored) == info.items.end())
        return std::nullopt;
      return std::string(stored);
    case OptionKind::FreeText:
      return std::string(stored);
  }
  // Reached only for a kind outside the four listed.
  return std::nullopt;
}

// Fills values_ and on_ directly instead of through set(), so no rule runs and no listener is told
// during construction.
OptionSet::OptionSet() {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    values_[i] = kInfo[i].defaultValue;
    on_[i] = IsOnText(kInfo[i].kind, values_[i]);
  }
}

// Rules run only when store() reports a real change, which is what ends chains of rules. For
// example, statline set to "False" sets blankline to "True". Its rule then sets statline to
// "False" again, and store() sees no change and stops.
void OptionSet::set(Option option, std::string_view value) {
  if (store(option, value)) applyRules(option);
}

// With a Choice or FreeText field the assert fires. When asserts are compiled out, neither branch
// matches and nothing changes.
void OptionSet::setOn(Option option, bool on) {
  OptionKind kind = InfoOf(option).kind;
  assert(kind == OptionKind::Check || kind == OptionKind::Flag);
  if (kind == OptionKind::Check) set(option, on ? "1" : "0");
  if (kind == OptionKind::Flag) set(option, FlagText(on));
}

// Each default goes through set(), so rules fire in key order as fields change. A later field's
// default can overwrite what an earlier field's rule set. Skipping saveonexit and tooltips keeps
// the user's choice for both.
void OptionSet::resetToDefaults() {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    auto option = static_cast<Option>(i);
    if (option == Option::saveSettingsOnExit || option == Option::showToolTips) continue;
    set(option, kInfo[i].defaultValue);
  }
}

// on_ is updated before the listener is called, so a listener that asks isOn() sees the new value.
// The listener hears of the change before applyRules runs for it.
bool OptionSet::store(Option option, std::string_view value) {
  std::string& field = values_[IndexOf(option)];
  if (field == value) return false;
  field = value;
  on_[IndexOf(option)] = IsOnText(InfoOf(option).kind, field);
  if (listener_ != nullptr) listener_->optionChanged(option);
  return true;
}

// Called by set() after each real change. Most rules change other fields through set(), so their
// own rules run in turn.
void OptionSet::applyRules(Option changed) {
  switch (changed) {
    case Option::copyTransmittedAttachments:
    case Option::copyReceivedAttachments: {
      Option other = changed == Option::copyTransmittedAttachments
                         ? Option::copyReceivedAttachments
                         : Option::copyTransmittedAttachments;
      // At least one of the two attachment checks stays on. If copyrecatt turns "0" while copyxatt
      // is already "0", copyxatt is set to "1".
      if (!isOn(changed) && !isOn(other)) set(other, "1");
      break;
    }
    case Option::stripEnrichedText:
      // Turning stripping on turns HTML off; that change of addhtml must not
      // in turn clear the stripping that caused it.
      if (isOn(changed)) store(Option::htmlOutput, "0");
      break;
    // Any change of htmlOutput, on or off, clears stripping. If stripping was on, its own rule
    // then runs with isOn() false and does nothing.
    case Option::htmlOutput:
      set(Option::stripEnrichedText, "0");
      break;
    case Option::statusLineEndsHeader:
    case Option::blankLineEndsHeader: {
      // Exactly one of the two is True, whichever way this one moved.
      Option other = changed == Option::statusLineEndsHeader ? Option::blankLineEndsHeader
                                                             : Option::statusLineEndsHeader;
      set(other, FlagText(!isOn(changed)));
      break;
    }
    // The four enable flags follow the check, so "0" makes each of them "False".
    case Option::includeSender: {
      std::string_view enabled = FlagText(isOn(changed));
      for (Option dependant : {Option::senderEnclosureEnabled, Option::senderEnclosureLabelEnabled,
                               Option::useFriendlyNameEnabled, Option::deleteDomainEnabled})
        set(dependant, enabled);
      break;
    }
    case Option::includeDate: {
      std::string_view enabled = FlagText(isOn(changed));
      for (Option dependant : {Option::dateEnclosureEnabled, Option::dateEnclosureLabelEnabled})
        set(dependant, enabled);
      break;
    }
    case Option::subjectLength:
      // After the message the field is set to "50". That change re-enters this rule, and "50" is
      // in range, so it stops there.
      if (!InRange(text(changed), 1, 255)) {
        alert(std::string(kTrunMessage));
        set(changed, "50");
      }
      break;
    case Option::sizeWarningK:
      // The value put back is "1000", which is in range, so the re-entered rule stops.
      if (!InRange(text(changed), 1, 999999)) {
        alert(std::string(kWarnconvMessage));
        set(changed, "1000");
      }
      break;
    case Option::fileExtension:
      // Runs after the listener has already been told of the typed text. Each replaced character
      // is reported again on its own.
      removeInvalidExtensionChars();
      break;
    default:
      break;
  }
}

// Each invalid character, from the left, is its own change to a blank with
// its own message. Done in a loop, in place: a long stored text of invalid
// characters must not recurse once per character.
void OptionSet::removeInvalidExtensionChars() {
  // A reference into values_. These edits bypass store(), so neither on_ (always false for
  // FreeText) nor the rules are touched again.
  std::string& field = values_[IndexOf(Option::fileExtension)];
  // Positions rather than iterators: the listener may change the field.
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (!IsInvalidExtensionChar(field[i])) continue;
    // For "t.x*", the message shows twice and the field becomes "t x ".
    alert(std::string(kExtensionMessage));
    // Checked again because code reached through the message box may have shortened the field.
    if (i >= field.size()) break;
    field[i] = ' ';
    if (listener_ != nullptr) listener_->optionChanged(Option::fileExtension);
  }
}

// Does nothing without an alerts object. When there is one, the beep comes before the box.
void OptionSet::alert(const std::string& text) {
  if (alerts_ == nullptr) return;
  alerts_->beep();
  alerts_->showOptionError(text);
}

}  // namespace parlune
