// Naming of message files.
//
// A message file is named from the message's subject, optionally its date and
// its sender, each wrapped in the enclosure characters the options choose.
// Characters that may not stand in a file name are replaced or deleted, the
// extension is added, the length is capped, and a counter is appended until
// the name is free in the destination directory. Also the short date text
// that such names carry ("96- 3- 5").
#include "core/engine/naming.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/base/utf8.h"
#include "core/engine/companion_files.h"
#include "core/engine/mime_names.h"
#include "core/engine/run_texts.h"

namespace parlune {
namespace {

constexpr std::size_t kLongestName = 253;

// Used when every character of the name was deleted and no extension
// follows: an empty name would be no file at all.
constexpr const char* kEmptyNameFallback = "_";

struct Enclosure {
  std::string open, close;
};

// By the first character of the choice text: "parenthesis", "brackets",
// "underlines", "curly braces", "dashes"; anything else ("(nothing)") encloses
// in nothing.
Enclosure EnclosureFor(std::string_view choice) {
  switch (choice.empty() ? '\0' : choice.front()) {
    case 'p':
      return {"(", ")"};
    case 'b':
      return {"[", "]"};
    case 'u':
      return {"_", "_"};
    case 'c':
      return {"{", "}"};
    case 'd':
      return {"-", "-"};
    default:
      return {"", ""};
  }
}

// By the first character of "blanks", "underlines", "dashes".
std::string SubstituteFor(std::string_view choice) {
  switch (choice.empty() ? '\0' : choice.front()) {
    case 'u':
      return "_";
    case 'd':
      return "-";
    default:
      return " ";
  }
}

// IsIllegalInFileName of every byte, looked up once per character of a name.
constexpr std::array<bool, 256> kIllegalInFileName = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c)
    table[c] = IsIllegalInFileName(static_cast<unsigned char>(c));
  return table;
}();

std::string TwoDigitYear(std::int16_t year) {
  int lastTwo = year < 0 ? -(year % 100) : year % 100;
  return {static_cast<char>('0' + lastTwo / 10), static_cast<char>('0' + lastTwo % 10)};
}

// `part` between its enclosure characters, at the front of `name` or at its end.
void AddEnclosed(std::string& name, bool atFront, const std::string& open, const std::string& part,
                 const std::string& close) {
  if (atFront) {
    name.insert(0, close);
    name.insert(0, part);
    name.insert(0, open);
  } else {
    name += open;
    name += part;
    name += close;
  }
}

std::string WithDateAndSender(const OptionSet& options, const RunValues& run,
                              const MessageRecord& message) {
  std::string name;
  name.reserve(message.subjectText.size() + message.dateText.size() + message.senderName.size() +
               8);
  name = message.subjectText;
  if (options.isOn(Option::includeDate))
    AddEnclosed(name, options.isOn(Option::dateFirst), run.dateOpen, message.dateText,
                run.dateClose);
  if (options.isOn(Option::includeSender))
    AddEnclosed(name, options.isOn(Option::senderFirst), run.senderOpen, message.senderName,
                run.senderClose);
  return name;
}

// `room` is reserved on top, for the extension that follows.
std::string WithoutIllegalCharacters(std::string_view name, bool deleteThem,
                                     const std::string& substitute, std::size_t room) {
  std::string out;
  out.reserve(name.size() + room);
  for (char c : name) {
    if (!kIllegalInFileName[static_cast<unsigned char>(c)])
      out += c;
    else if (!deleteThem)
      out += substitute;
  }
  return out;
}

std::string WithExtension(std::string name, const std::string& extension) {
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

// The n-th retry: the counter goes before the period and the extension. The
// tail is taken from the capped name itself, so a cap that cut into the
// extension leaves the same cut characters at the end of every candidate.
// A candidate stays within the cap too (a longer name would fail to be
// created, every retry again): the stem gives way to the counter first,
// then the front of the tail.
std::string NumberedCandidate(const std::string& capped, const std::string& extension,
                              std::uint64_t n) {
  const std::string number = std::to_string(n);
  if (extension.empty())
    return std::string(Utf8CutBytes(capped, kLongestName - number.size())) + number;
  // A very long extension may leave a capped name shorter than what is cut off.
  std::size_t cut = std::min(capped.size(), extension.size() + 1);
  std::size_t tailLength = std::min(capped.size(), extension.size());
  // Decoded names are UTF-8: the tail begins at a character, too.
  std::string tail = capped.substr(Utf8CharStart(capped, capped.size() - tailLength));
  const std::size_t room = kLongestName - number.size() - 1;  // for stem and tail
  if (tail.size() > room) tail.erase(0, Utf8CharStart(tail, tail.size() - room));
  const std::size_t stemLength =
      Utf8CharStart(capped, std::min(capped.size() - cut, room - tail.size()));
  return capped.substr(0, stemLength) + number + "." + tail;
}

}  // namespace

std::string FormatDateText(const DateParts& date, bool usemmddyy) {
  std::string month = SignColumn(date.month);
  std::string day = SignColumn(date.day);
  std::string year = TwoDigitYear(date.year);
  std::string text = usemmddyy ? month + "-" + day + "-" + year : year + "-" + month + "-" + day;
  return std::string(TrimBlanks(text));
}

void TakeNamingValues(const OptionSet& options, RunValues& run) {
  const std::string& extension = options.text(Option::fileExtension);
  run.extension = extension == "(no extension)" ? "" : extension;
  Enclosure date = EnclosureFor(options.text(Option::dateEnclosure));
  run.dateOpen = date.open;
  run.dateClose = date.close;
  Enclosure sender = EnclosureFor(options.text(Option::senderEnclosure));
  run.senderOpen = sender.open;
  run.senderClose = sender.close;
  run.substituteChar = SubstituteFor(options.text(Option::illegalCharSubstitute));
}

// Any other failure than a taken name still claims it (a lookup would have
// found nothing there either).
bool ClaimFileName(const NameClaim& claim, MessageFile& output, const std::string& name) {
  if (CompanionTaken(claim.platform, claim.destinationDir, name, claim.extension,
                     claim.emlBeside, claim.pdfBeside))
    return false;
  output.path = claim.destinationDir;
  output.path += name;
  bool taken = false;
  int error = 0;
  output.file = claim.platform.createNewFile(output.path, taken, error);
  if (taken) return false;
  output.created = output.file != nullptr && output.file->named();
  output.createError = output.file != nullptr ? 0 : (error != 0 ? error : EIO);
  return true;
}

NameClaim NameClaimOf(RunContext& ctx) {
  return {ctx.platform, ctx.run.destinationDir, ctx.run.extension, ctx.uniqueNames,
          WantsEml(ctx), WantsPdf(ctx)};
}

bool ClaimFileName(RunContext& ctx, const std::string& name) {
  return ClaimFileName(NameClaimOf(ctx), ctx.output, name);
}

std::string BuildFileName(const OptionSet& options, const RunValues& run,
                          const MessageRecord& message) {
  const bool deleteIllegal = options.isOn(Option::collapseIllegal);
  std::string name =
      options.isOn(Option::decodeMime)
          ? WithoutIllegalUtf8Characters(WithDateAndSender(options, run, message), deleteIllegal,
                                         run.substituteChar)
          : WithoutIllegalCharacters(WithDateAndSender(options, run, message), deleteIllegal,
                                     run.substituteChar, run.extension.size() + 1);
  if (name.empty() && run.extension.empty()) name.append(kEmptyNameFallback);
  name = WithExtension(std::move(name), run.extension);
  // The cap never cuts inside a character (plain names are ASCII anyway).
  if (name.size() > kLongestName) name.resize(Utf8CutBytes(name, kLongestName).size());
  return name;
}

// The capped name itself is handed back when it is free, without a copy.
// A taken name's numbered candidates are tried from the first number this
// run has not tried for it yet.
ChosenName ClaimFreeName(const NameClaim& claim, MessageFile& output, std::string capped) {
  ChosenName chosen;
  output.askedName = capped;
  if (ClaimFileName(claim, output, capped)) {
    chosen.fileName = std::move(capped);
    return chosen;
  }
  std::uint64_t& next = claim.uniqueNames.nextNumber[capped];
  std::uint64_t n = std::max<std::uint64_t>(next, 1);
  chosen.fileName = NumberedCandidate(capped, claim.extension, n);
  while (!ClaimFileName(claim, output, chosen.fileName))
    chosen.fileName = NumberedCandidate(capped, claim.extension, ++n);
  next = n + 1;
  chosen.takenName = std::move(capped);
  return chosen;
}

// The numbered candidates go on from the first one this run has not tried
// for the name asked for: the claimed name was the lowest free one.
void ClaimNextFreeName(RunContext& ctx) {
  MessageFile& output = ctx.output;
  const std::string taken = output.path;
  std::uint64_t& next = ctx.uniqueNames.nextNumber[output.askedName];
  std::uint64_t n = std::max<std::uint64_t>(next, 1);
  std::string name = NumberedCandidate(output.askedName, ctx.run.extension, n);
  while (ctx.platform.entryExists(ctx.run.destinationDir, name))
    name = NumberedCandidate(output.askedName, ctx.run.extension, ++n);
  next = n + 1;
  output.path = ctx.run.destinationDir + name;
  output.file->retarget(output.path);
  ctx.observer.appendStatus(AlreadyExistsLine(taken));
}

// A taken name is reported once, however many candidates were tried.
void ReportChosenName(RunContext& ctx, const ChosenName& chosen) {
  const std::string& dir = ctx.run.destinationDir;
  if (!chosen.takenName.empty())
    ctx.observer.appendStatus(AlreadyExistsLine(dir + chosen.takenName));
  const std::string saving = SavingText(dir, chosen.fileName);
  ctx.observer.setProgressStatus(saving);
  if (ctx.traceAll()) ctx.observer.appendStatus(saving);
}

std::string ChooseFileName(RunContext& ctx) {
  ChosenName chosen =
      ClaimFreeName(NameClaimOf(ctx), ctx.output, BuildFileName(ctx.options, ctx.run, ctx.message));
  ReportChosenName(ctx, chosen);
  return std::move(chosen.fileName);
}

}  // namespace parlune
