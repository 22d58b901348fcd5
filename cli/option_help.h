// What parlune-extract --help and its manual page say about each -o KEY:
// the values it takes, its default and what it does, grouped as the options
// dialog groups them. Values and defaults come from the option table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/options/option_set.h"

namespace parlune::cli {

struct OptionHelp {
  Option option;
  std::string_view group;   // the options dialog's page, or "Options menu"
  std::string_view values;  // empty: told by the option's kind and choice list
  std::string_view meaning;
};

// Every option the user sets, page by page in the dialog's order, top to bottom.
std::span<const OptionHelp> OptionHelpTable();

// The help of `option`; null for the stored enable states, which the user
// never sets, and for an option that has no help yet.
const OptionHelp* HelpOf(Option option);

// The fields that only keep a dialog control's enabled state (label12enab, ...).
bool IsEnableState(Option option);

// "0 or 1", "one of: 1, 2, 3, 4, 5", or the help's own values text.
std::string ValuesText(const OptionHelp& help);
// The program default as typed after KEY=; an empty text reads "(empty)".
std::string DefaultText(Option option);

// The part of --help that lists every key, group by group.
std::string OptionKeysHelpText();
// The same list as manual page text (roff), a subsection for each group.
std::string OptionKeysManText();

}  // namespace parlune::cli
