// Mailbox scanning: splits a mailbox into messages at its separator lines and
// gathers, line by line, what the later stages need from each message: its
// lines, its opening separator, the end of its header, its subject, the
// header lines the options keep, and (through the sender and date stage) its
// sender and date. Each line is read once and copied once, marked up, into
// the message's one buffer of lines.
#include "core/engine/scanner.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/engine/attachments.h"
#include "core/engine/markup.h"
#include "core/engine/naming.h"
#include "core/engine/sender_date.h"
#include "core/engine/unix_separator.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

bool ContainsAny(std::string_view line, const auto& names) {
  return std::any_of(names.begin(), names.end(),
                     [line](std::string_view name) { return Contains(line, name); });
}

// The marks a skip stops at: "From ", "@" and ":", without the name tests.
// The at sign is looked for first: most lines have none, and one memchr
// tells that.
bool HasSeparatorMarks(std::string_view line) {
  return line.find('@') != std::string_view::npos && line.find(':') != std::string_view::npos &&
         Contains(line, "From ");
}

bool BeginsWithBlank(std::string_view line) { return !line.empty() && line.front() == ' '; }

// Where the reader stands after a line: the mailbox end, a failed read taken
// for the end, or more to come.
enum class AfterLine { More, End, Failed };

AfterLine CheckEnd(LineReader& reader) {
  if (!reader.atEnd()) return AfterLine::More;
  return reader.error() != 0 ? AfterLine::Failed : AfterLine::End;
}

ScanOutcome EndOfReading(const LineReader& reader) {
  return reader.error() != 0 ? ScanOutcome::ReadFailed : ScanOutcome::MailboxEnded;
}

// Spare line strings are kept up to these bounds, so that the memory they
// hold stays small whatever the mailbox holds. A spare that grows gets room
// for an ordinary line at once (the string may double that).
constexpr std::size_t kSpareLines = 4096;
constexpr std::size_t kSpareLineRoom = 256;
constexpr std::size_t kSpareLineCapacity = 2 * kSpareLineRoom;

// The texts a header fills; they keep their buffers from message to message.
constexpr std::array<std::string MessageRecord::*, 6> kReusedTexts = {
    &MessageRecord::subjectText, &MessageRecord::subjectLine,  &MessageRecord::fromValue,
    &MessageRecord::senderName,  &MessageRecord::xSenderValue, &MessageRecord::xMailerValue};

// Empties `lines`, keeping its capacity; its strings become spares.
void GiveToSpares(std::vector<std::string>& lines, std::vector<std::string>& spares) {
  for (std::string& line : lines) {
    if (spares.size() >= kSpareLines) break;
    if (line.capacity() <= kSpareLineCapacity) spares.push_back(std::move(line));
  }
  lines.clear();
}

// Empties the record for a new message. The lines' buffer and the address
// lists keep their capacity, the strings of the address lines become spares
// whose buffers the next ones reuse, and the header texts keep their
// buffers: most messages are then stored without allocating.
void ResetMessage(MessageRecord& message, std::vector<std::string>& spares,
                  std::string_view lineEnd) {
  MessageLines lines = std::move(message.lines);
  std::vector<std::string> toLines = std::move(message.toLines);
  std::vector<std::string> ccLines = std::move(message.ccLines);
  lines.reset(lineEnd);
  GiveToSpares(toLines, spares);
  GiveToSpares(ccLines, spares);
  std::array<std::string, kReusedTexts.size()> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = std::move(message.*kReusedTexts[i]);
    texts[i].clear();
  }
  message = MessageRecord{};
  message.lines = std::move(lines);
  message.toLines = std::move(toLines);
  message.ccLines = std::move(ccLines);
  for (std::size_t i = 0; i < texts.size(); ++i) message.*kReusedTexts[i] = std::move(texts[i]);
}

// A new last line of the message, in a spare string when one is left, with
// room for `size` characters. A string that must grow gets the room of the
// ordinary line at once, so that it serves any such line when it is reused
// and the pool soon stops allocating.
std::string& AddLine(std::vector<std::string>& lines, std::vector<std::string>& spares,
                     std::size_t size) {
  if (spares.empty()) {
    lines.emplace_back();
  } else {
    lines.push_back(std::move(spares.back()));
    spares.pop_back();
  }
  std::string& line = lines.back();
  // Beyond what the pool keeps, lines get only what they need: the room
  // must not multiply the memory of a message made of many short lines.
  if (line.capacity() < size)
    line.reserve(lines.size() <= kSpareLines ? std::max(size, kSpareLineRoom) : size);
  return line;
}

void TakeOpeningSeparator(RunContext& ctx) {
  auto& pending = ctx.scanner.pending;
  if (!pending) return;
  ctx.message.separatorLine = std::move(pending->line);
  ctx.message.mailboxOffset = pending->offset;
  ctx.message.separatorDate = pending->date;
  ctx.message.separatorDateText = std::move(pending->dateText);
  pending.reset();
}

// A line that does not begin with a blank closes the To and Cc blocks for good.
void CloseAddressBlocks(MessageRecord& message, std::string_view line) {
  if (BeginsWithBlank(line)) return;
  if (message.inToBlock) {
    message.inToBlock = false;
    message.toBlockDone = true;
  }
  if (message.inCcBlock) {
    message.inCcBlock = false;
    message.ccBlockDone = true;
  }
}

// The separator test the options choose. Under the strict test the lines that
// the Unix test would take are counted as well, for the mailbox's hint line.
bool PassesSeparatorTest(RunContext& ctx, std::string_view line) {
  if (ctx.options.isOn(Option::unixfrom)) return IsUnixSeparatorLine(line);
  if (IsUnixSeparatorLine(line)) ++ctx.box.unixSeparatorLines;
  bool strict = IsSeparatorLine(line);
  if (strict) ++ctx.box.separatorLines;
  return strict;
}

// Under the plain reading, lines that open a MIME header ("MIME-Version:",
// any case) are counted for the mailbox's hint line.
void CountMimeVersionLine(RunContext& ctx, std::string_view line) {
  constexpr std::string_view kField = "mime-version:";
  if (line.size() < kField.size() || (line[0] | 0x20) != 'm') return;
  if (ctx.options.isOn(Option::decodemime)) return;
  for (std::size_t i = 1; i < kField.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kField[i]) return;
  }
  ++ctx.box.mimeVersionLines;
}

// Where a skip stops: under the Unix rule at its separator lines, else at
// the strict test's marks alone.
bool StopsSkip(const RunContext& ctx, std::string_view line) {
  return ctx.options.isOn(Option::unixfrom) ? IsUnixSeparatorLine(line) : HasSeparatorMarks(line);
}

PendingSeparator ReadSeparator(const RunContext& ctx, std::string_view line) {
  PendingSeparator separator;
  separator.date = ctx.options.isOn(Option::unixfrom) ? UnixSeparatorDate(line)
                                                      : ParseDateText(MidToEnd(line, 6));
  if (separator.date.usable())
    separator.dateText = FormatDateText(separator.date, ctx.options.isOn(Option::usemmddyy));
  return separator;
}

// A separator line either ends the message, becoming the pending separator
// (true), or is the message's own opening separator when none was met yet.
bool MeetSeparator(RunContext& ctx, std::string_view line) {
  if (!PassesSeparatorTest(ctx, line)) return false;
  PendingSeparator separator = ReadSeparator(ctx, line);
  if (!ctx.scanner.awaitingFirstSeparator) {
    separator.line = line;
    separator.offset = ctx.scanner.lineOffset;
    ctx.scanner.pending = std::move(separator);
    return true;
  }
  MessageRecord& message = ctx.message;
  message.separatorInLines = true;
  message.separatorLine = line;
  message.separatorDate = separator.date;
  message.separatorDateText = std::move(separator.dateText);
  ctx.scanner.awaitingFirstSeparator = false;
  return false;
}

bool EndsHeader(const OptionSet& options, std::string_view line) {
  // A MIME header ends at its first empty line, whatever else is chosen.
  if (options.isOn(Option::decodemime)) return line.empty();
  if (options.isOn(Option::statline) &&
      (StartsWith(line, "Status: ") || StartsWith(line, "X-Attachments: ")))
    return true;
  return options.isOn(Option::blankline) && line.empty();
}

void TakeSubject(RunContext& ctx, std::string_view line) {
  MessageRecord& message = ctx.message;
  if (message.subjectFound || !StartsWith(line, "Subject: ")) return;
  int trun = std::max(0, static_cast<int>(ToInt16(NumericValue(ctx.options.text(Option::trun)))));
  message.subjectText = TrimBlanks(Mid(line, 10, static_cast<std::size_t>(trun)));
  message.subjectLine = line;
  message.subjectFound = true;
}

// Keeps the first line that begins with `name` and the blank-led lines after it.
void KeepAddressBlock(std::string_view line, std::string_view name, bool keep, bool& inBlock,
                      bool blockDone, std::vector<std::string>& kept,
                      std::vector<std::string>& spares) {
  if (!keep || blockDone || !(inBlock || StartsWith(line, name))) return;
  AddLine(kept, spares, line.size()).assign(line);
  inBlock = true;
}

void KeepTrimmedValue(std::string_view line, std::string_view name, bool keep, bool& found,
                      std::string& value) {
  if (!keep || found || !StartsWith(line, name)) return;
  value = TrimBlanks(MidToEnd(line, name.size() + 1));
  found = true;
}

void KeepUserFields(RunContext& ctx, std::string_view line) {
  constexpr Option kFields[] = {Option::userfield0, Option::userfield1, Option::userfield2};
  MessageRecord& message = ctx.message;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& field = ctx.options.text(kFields[i]);
    if (field.empty() || message.userFieldFound[i] || !StartsWith(line, field)) continue;
    message.userFieldLines[i] = line;
    message.userFieldFound[i] = true;
  }
}

// The header tests, in their fixed order, on the line as read. Returns the
// outcome of a skip when the date filter rejects the message.
std::optional<ScanOutcome> ExamineHeaderLine(RunContext& ctx, std::string_view line,
                                             std::size_t k) {
  MessageRecord& message = ctx.message;
  const OptionSet& options = ctx.options;
  if (EndsHeader(options, line)) {
    message.headerEnded = true;
    message.headerEndLine = k;
  }
  TakeSubject(ctx, line);
  KeepAddressBlock(line, "To: ", options.isOn(Option::keepto), message.inToBlock,
                   message.toBlockDone, message.toLines, ctx.scanner.spareLines);
  KeepAddressBlock(line, "Cc: ", options.isOn(Option::keepcc), message.inCcBlock,
                   message.ccBlockDone, message.ccLines, ctx.scanner.spareLines);
  KeepTrimmedValue(line, "X-Sender: ", options.isOn(Option::keepxsender), message.xSenderFound,
                   message.xSenderValue);
  KeepTrimmedValue(line, "X-Mailer: ", options.isOn(Option::keepxmailer), message.xMailerFound,
                   message.xMailerValue);
  KeepUserFields(ctx, line);
  if (!message.senderFound && StartsWith(line, "From: ")) {
    TakeSender(ctx, line);
    message.senderFound = true;
  }
  if (!message.dateFound && StartsWith(line, "Date: ") && line.size() > 31) {
    message.dateFound = true;
    if (auto skipped = TakeHeaderDate(ctx, line)) return skipped;
  }
  ExamineTransmittedLine(ctx, line);
  return std::nullopt;
}

}  // namespace

bool IsSeparatorLine(std::string_view line) {
  return HasSeparatorMarks(line) && ContainsAny(line, kMonthNames) &&
         ContainsAny(line, kWeekdayNames);
}

void StartMailbox(ScannerState& scanner, LineReader& mailbox) {
  scanner.mailbox = &mailbox;
  scanner.awaitingFirstSeparator = true;
  scanner.pending.reset();
  scanner.carried.reset();
}

ScanOutcome ScanMessage(RunContext& ctx) {
  LineReader& reader = *ctx.scanner.mailbox;
  MessageRecord& message = ctx.message;
  ResetMessage(message, ctx.scanner.spareLines, BodyLineEnd(ctx.options));
  TakeOpeningSeparator(ctx);
  std::optional<std::string> carried = std::exchange(ctx.scanner.carried, std::nullopt);

  for (std::size_t k = 1;; ++k) {
    std::string_view line;
    std::size_t lineEnd = 0;
    if (k == 1 && carried) {
      line = *carried;
      lineEnd = ctx.scanner.carriedLineEnd;
      ctx.scanner.lineOffset = ctx.scanner.carriedOffset;
    } else if (ctx.scanner.lineOffset = reader.position(); reader.nextLine(line)) {
      lineEnd = reader.lineEndLength();
    } else {
      // A separator that was the mailbox's last line opens a message of its
      // own, with no lines, rather than being lost.
      if (k == 1 && reader.error() == 0 && !message.separatorLine.empty())
        return ScanOutcome::Complete;
      // After the first line the end test below has already seen the end,
      // so only a failed read, or a call on an exhausted mailbox, gets here.
      return EndOfReading(reader);
    }

    if (k == 1 && message.separatorLine.empty()) message.mailboxOffset = ctx.scanner.lineOffset;
    CloseAddressBlocks(message, line);
    ctx.box.bytesRead += static_cast<std::int64_t>(line.size() + lineEnd);
    CountMimeVersionLine(ctx, line);
    if (MeetSeparator(ctx, line)) return ScanOutcome::Complete;

    if (!message.headerEnded) {
      ctx.scanner.examiningCarriedLine = k == 1 && carried.has_value();
      std::optional<ScanOutcome> skipped = ExamineHeaderLine(ctx, line, k);
      ctx.scanner.examiningCarriedLine = false;
      if (skipped) return *skipped;
    }
    std::string& stored = message.lines.openLine();
    // Lines of a message to be decoded are marked up once decoded.
    if (ctx.options.isOn(Option::decodemime))
      stored.append(line);
    else
      AppendMarkedUpLine(ctx.options, line, stored);
    message.lines.closeLine();
    ExamineReceivedLine(ctx, message.lines.back());

    switch (CheckEnd(reader)) {
      case AfterLine::More:
        break;
      case AfterLine::End:
        return ScanOutcome::Complete;
      case AfterLine::Failed:
        return ScanOutcome::ReadFailed;
    }
  }
}

ScanOutcome SkipRestOfMessage(RunContext& ctx, std::optional<std::string_view> currentLine) {
  LineReader& reader = *ctx.scanner.mailbox;
  std::string_view line = currentLine.value_or(std::string_view{});
  bool haveLine = currentLine.has_value();
  // A carried line that stopped a skip before is passed over this time, so
  // that a skip always moves on (a "Date: " line holding "From ", "@" and
  // ":" would otherwise reject its message again and again).
  bool passOver = haveLine && ctx.scanner.examiningCarriedLine;
  for (;;) {
    // Copied before the end test: looking for the end may refill the
    // reader's buffer under the view, and the current line may be the
    // pending separator, which is cleared below.
    std::optional<std::string> stop;
    if (haveLine && !passOver && StopsSkip(ctx, line)) stop.emplace(line);
    passOver = false;
    switch (CheckEnd(reader)) {
      case AfterLine::More:
        break;
      case AfterLine::End:
        return ScanOutcome::MailboxEnded;
      case AfterLine::Failed:
        return ScanOutcome::ReadFailed;
    }
    if (stop) {
      // The stopping line is always the one the reader returned last.
      ctx.scanner.carriedLineEnd = reader.lineEndLength();
      ctx.scanner.carried = std::move(*stop);
      ctx.scanner.carriedOffset = ctx.scanner.lineOffset;
      ctx.scanner.pending.reset();
      ctx.scanner.awaitingFirstSeparator = true;
      return ScanOutcome::Skipped;
    }
    ctx.scanner.lineOffset = reader.position();
    if (!reader.nextLine(line)) return EndOfReading(reader);
    haveLine = true;
  }
}

}  // namespace parlune
