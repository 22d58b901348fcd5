// The help of every -o KEY. The table holds only what the option table does
// not: the group, a meaning, and the values of free-text fields in words.
#include "cli/option_help.h"

#include <algorithm>
#include <array>
#include <vector>

namespace parlune::cli {
namespace {

using O = Option;

// The help and man texts start a new group heading whenever a row's group differs from the row
// before it. The rows of one group must therefore stay together in kHelp.
constexpr std::string_view kFilename = "Filename/Date";
constexpr std::string_view kText = "Text Processing";
constexpr std::string_view kGeneral = "General";
constexpr std::string_view kMenu = "Options menu";

// Value texts shared by several free-text rows, which ValuesText uses in place of a text derived
// from the option's kind.
constexpr std::string_view kMonth = "a month, 1 to 12";
constexpr std::string_view kDay = "a day, 1 to 31";
constexpr std::string_view kYear = "a year, such as 1996";
constexpr std::string_view kField = "the start of a header line, such as 'Reply-To:'";

// The order of these rows is the order of the help and man texts. An empty values text means
// ValuesText derives it from the option's kind.
constexpr std::array kHelp{
    OptionHelp{O::includeDate, kFilename, "", "put the message's date into the file name"},
    OptionHelp{O::monthDayYear, kFilename, "", "date in the file name as MM-DD-YY, not YY-MM-DD"},
    OptionHelp{O::dateFirst, kFilename, "", "put the date at the beginning of the file name"},
    OptionHelp{O::dateEnclosure, kFilename, "", "characters put around the date in the file name"},
    OptionHelp{O::includeSender, kFilename, "", "put the sender's name into the file name"},
    OptionHelp{O::useFriendlyName, kFilename, "",
               "the sender's display name, not the mail address"},
    OptionHelp{O::deleteDomain, kFilename, "",
               "drop the domain from the sender's name, from the @ on"},
    OptionHelp{O::senderFirst, kFilename, "", "put the sender at the beginning of the file name"},
    OptionHelp{O::senderEnclosure, kFilename, "",
               "characters put around the sender in the file name"},
    OptionHelp{O::collapseIllegal, kFilename, "", "drop characters not allowed in file names"},
    OptionHelp{O::illegalCharSubstitute, kFilename, "",
               "what replaces them when they are not dropped"},
    OptionHelp{O::setFileDates, kFilename, "", "give each file its message's date as its times"},
    OptionHelp{O::fileExtension, kFilename,
               "an extension without the dot, such as txt, htm or html; "
               "'(no extension)' for none",
               "extension of the message files"},
    OptionHelp{O::subjectLength, kFilename, "a number from 1 to 255",
               "longest subject part of a file name, in characters"},

    OptionHelp{O::stripEnrichedText, kText, "", "strip enriched text (ETF) codes from the text"},
    OptionHelp{O::htmlOutput, kText, "", "write each message as HTML instead of plain text"},
    OptionHelp{O::htmlHeadingLevel, kText, "", "HTML heading level of the header lines"},
    OptionHelp{O::enrichedToHtml, kText, "",
               "turn enriched text codes into HTML markup (HTML only)"},
    OptionHelp{O::threadReplies, kText, "", "link messages to their replies (HTML only)"},
    OptionHelp{O::writeEml, kText, "", "also write each message as NAME.eml, its own bytes"},
    OptionHelp{O::writePdf, kText, "", "also write each message as NAME.pdf, paper by LC_PAPER"},
    OptionHelp{O::keepEntireHeader, kText, "", "keep every header line; 0: only the fields below"},
    OptionHelp{O::keepDate, kText, "", "keep the 'Date:' header line"},
    OptionHelp{O::keepTo, kText, "", "keep the 'To:' header line"},
    OptionHelp{O::keepFrom, kText, "", "keep the 'From:' header line"},
    OptionHelp{O::keepSubject, kText, "", "keep the 'Subject:' header line"},
    OptionHelp{O::keepCc, kText, "", "keep the 'CC:' header line"},
    OptionHelp{O::keepXSender, kText, "", "keep the 'X-Sender:' header line"},
    OptionHelp{O::keepXMailer, kText, "", "keep the 'X-Mailer:' header line"},
    OptionHelp{O::userField0, kText, kField, "a further header line to keep (empty: none)"},
    OptionHelp{O::userField1, kText, kField, "a further header line to keep (empty: none)"},
    OptionHelp{O::userField2, kText, kField, "a further header line to keep (empty: none)"},
    OptionHelp{O::statusLineEndsHeader, kText, "",
               "a header ends at its 'Status: ' or 'X-Attachments: ' line"},
    OptionHelp{O::blankLineEndsHeader, kText, "", "a header ends at its first blank line"},
    OptionHelp{O::unixSeparators, kText, "", "split at Unix mailbox separators (From_ lines)"},
    OptionHelp{O::decodeMime, kText, "", "decode MIME: encoded names, charsets, attachments"},

    OptionHelp{O::copyTransmittedAttachments, kGeneral, "",
               "with -a, copy attachments named in sent messages"},
    OptionHelp{O::copyReceivedAttachments, kGeneral, "",
               "with -a, copy attachments named in received ones"},
    OptionHelp{O::allDates, kGeneral, "", "convert all messages; 0: only the date range below"},
    OptionHelp{O::startYear, kGeneral, kYear, "first day of the date range: its year"},
    OptionHelp{O::startMonth, kGeneral, kMonth, "first day of the date range: its month"},
    OptionHelp{O::startDay, kGeneral, kDay, "first day of the date range: its day"},
    OptionHelp{O::endYear, kGeneral, kYear, "last day of the date range: its year"},
    OptionHelp{O::endMonth, kGeneral, kMonth, "last day of the date range: its month"},
    OptionHelp{O::endDay, kGeneral, kDay, "last day of the date range: its day"},
    OptionHelp{O::readOnlyFiles, kGeneral, "", "make each written file read-only"},
    OptionHelp{O::indexPages, kGeneral, "", "write an index page NAME.index.htm for each mailbox"},
    OptionHelp{O::sizeWarningK, kGeneral, "a number from 1 to 999999",
               "ask before a run over more than this many K of mailboxes"},
    OptionHelp{O::statusDetail, kGeneral, "",
               "Everything: the status lines also name each file written"},

    OptionHelp{O::saveSettingsOnExit, kMenu, "", "the desktop program's; no effect here"},
    OptionHelp{O::showToolTips, kMenu, "", "the desktop program's; no effect here"},
};

// These options have no row in kHelp, so HelpOf returns null for them. IsEnableState is what tells
// them apart.
constexpr std::array kEnableStates{O::senderEnclosureEnabled, O::senderEnclosureLabelEnabled,
                                   O::useFriendlyNameEnabled, O::deleteDomainEnabled,
                                   O::dateEnclosureEnabled,   O::dateEnclosureLabelEnabled};

// The key and its padding fill the first 18 columns, and every continuation line is indented by
// the same 18. Lines end by column 79.
constexpr std::size_t kKeyColumn = 18;
// Wrapped breaks only at ' ', so a blank written as this character is never a break. The callers
// turn it back into ' ' after wrapping.
constexpr char kUnbroken = '\x01';  // a blank the wrapping keeps
constexpr std::size_t kWidth = 79;

// An item that holds a blank is quoted, as it must be on a command line.
std::string Quoted(std::string_view text) {
  // For example, an item holding a blank becomes 'a b' in single quotes. An item without a blank
  // stays as it is.
  if (text.find(' ') == std::string_view::npos) return std::string(text);
  return "'" + std::string(text) + "'";
}

// The blanks between single quotes made ones the wrapping keeps.
std::string QuotesUnbroken(std::string text) {
  // Each apostrophe switches the state. In "such as 'a b'" only the blank between the quotes is
  // marked, and the quotes themselves stay.
  bool quoted = false;
  for (char& c : text) {
    if (c == '\'') quoted = !quoted;
    if (quoted && c == ' ') c = kUnbroken;
  }
  return text;
}

// `text` broken at blanks into lines of at most kWidth, each but the first
// indented to the key column.
std::string Wrapped(std::string_view text) {
  // The first line starts after the key, at column 18, and each continuation line is indented to
  // the same column, so `column` never changes. A rest that fits is taken whole. Otherwise the cut
  // is at the last blank within the 61 columns of room. A word longer than that is cut at the next
  // blank instead, so it stands on a line of its own and overruns the width.
  std::string out;
  std::size_t column = kKeyColumn;
  while (!text.empty()) {
    std::size_t cut = text.size();
    if (column + text.size() > kWidth) {
      std::size_t room = kWidth - column;
      std::size_t blank = text.rfind(' ', room);
      // When no blank fits, the cut is at the first blank. With no blank at all, the whole rest
      // becomes one line.
      cut = blank == std::string_view::npos || blank == 0 ? text.find(' ') : blank;
      if (cut == std::string_view::npos) cut = text.size();
    }
    out.append(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // The newline and indent go only between pieces, so the result has no trailing newline.
    if (!text.empty()) out += "\n" + std::string(kKeyColumn, ' ');
  }
  return out;
}

// Text for a roff line: backslashes and hyphens escaped, and a line that
// would begin with a control character started with a zero-width one.
std::string Roff(std::string_view text) {
  // A roff line that starts with '.' or '\'' would be read as a request; "\&" is a zero-width
  // start that prevents this. Every backslash becomes "\e" and every hyphen "\-", so "--x" becomes
  // "\-\-x".
  std::string out;
  if (!text.empty() && (text.front() == '.' || text.front() == '\'')) out = "\\&";
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

}  // namespace

// A view over the static table, valid for the whole run.
std::span<const OptionHelp> OptionHelpTable() { return kHelp; }

// A linear search of kHelp; null for an option with no row.
const OptionHelp* HelpOf(Option option) {
  for (const OptionHelp& help : kHelp)
    if (help.option == option) return &help;
  return nullptr;
}

bool IsEnableState(Option option) {
  for (Option state : kEnableStates)
    if (state == option) return true;
  return false;
}

// A values text in the row wins. Otherwise the text follows the option's kind. A Choice lists its
// items, each quoted when it holds a blank, as in "one of: a, 'b c'". FreeText falls through to
// "any text".
std::string ValuesText(const OptionHelp& help) {
  if (!help.values.empty()) return std::string(help.values);
  const OptionInfo& info = InfoOf(help.option);
  switch (info.kind) {
    case OptionKind::Check:
      return "0 or 1";
    case OptionKind::Flag:
      return "True or False";
    case OptionKind::Choice: {
      std::string items = "one of: ";
      for (std::size_t i = 0; i < info.items.size(); ++i) {
        if (i > 0) items += ", ";
        items += Quoted(info.items[i]);
      }
      return items;
    }
    case OptionKind::FreeText:
      break;
  }
  return "any text";
}

// An empty default is shown as "(empty)" so that it is not mistaken for a missing text.
std::string DefaultText(Option option) {
  std::string_view value = InfoOf(option).defaultValue;
  return value.empty() ? "(empty)" : Quoted(value);
}

// Each entry takes two or more lines. The first holds the key, padded to column 18, then the
// values and the default, wrapped. The meaning follows, wrapped and indented to the same column.
std::string OptionKeysHelpText() {
  std::string out = "Option keys (-o KEY=VALUE), as the options dialog groups them:\n";
  std::string_view group;
  for (const OptionHelp& help : kHelp) {
    if (help.group != group) {
      group = help.group;
      out += "\n " + std::string(group) + "\n";
    }
    std::string key = "  " + std::string(InfoOf(help.option).key);
    // The key gets at least one blank after it. "  unixfrom" (10 characters) is padded to 18,
    // while a 20-character key becomes 21.
    key.resize(std::max(key.size() + 1, kKeyColumn), ' ');
    // The default stays on one line with its word, a quoted item in one piece.
    std::string defaultText = "default " + DefaultText(help.option);
    // Every blank of the default is marked before wrapping, so "default 'a b'" stays on one line.
    // QuotesUnbroken does the same for quoted items in the values. All the marks become blanks
    // again after Wrapped.
    std::replace(defaultText.begin(), defaultText.end(), ' ', kUnbroken);
    std::string values = Wrapped(QuotesUnbroken(ValuesText(help)) + "; " + defaultText);
    std::replace(values.begin(), values.end(), kUnbroken, ' ');
    out += key + values + "\n";
    out += std::string(kKeyColumn, ' ') + Wrapped(help.meaning) + "\n";
  }
  return out;
}

// The same table as man-page roff. .SS opens each group, and .TP with .B sets the key in bold as a
// tagged paragraph. The values line and the meaning follow, separated by .br. There is no wrapping
// here, because roff fills the lines itself.
std::string OptionKeysManText() {
  std::string out;
  std::string_view group;
  for (const OptionHelp& help : kHelp) {
    if (help.group != group) {
      group = help.group;
      out += ".SS " + Roff(group) + "\n";
    }
    out += ".TP\n.B " + Roff(InfoOf(help.option).key) + "\n";
    out += Roff(ValuesText(help) + "; default " + DefaultText(help.option) + ".") + "\n";
    std::string meaning(help.meaning);
    // An ASCII lowercase first letter is made uppercase by subtracting 32, the distance from 'a'
    // to 'A', so that the meaning reads as a sentence ending in ".".
    if (meaning[0] >= 'a' && meaning[0] <= 'z') meaning[0] = static_cast<char>(meaning[0] - 32);
    out += ".br\n" + Roff(meaning) + ".\n";
  }
  return out;
}

}  // namespace parlune::cli
