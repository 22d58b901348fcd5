// Header reading: gathers, line by line as the message source gives them,
// what the later stages need from each message: its lines, the end of its
// header, its subject, the header lines the options keep, and (through the
// sender and date stage) its sender and date. Each line is read once and
// copied once, marked up, into the message's one buffer of lines.
#include "core/engine/scanner.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/engine/attachments.h"
#include "core/engine/eml_file.h"
#include "core/engine/mailbox_source.h"
#include "core/engine/naming.h"
#include "core/engine/sender_date.h"
#include "core/engine/thread_headers.h"
#include "core/engine/unix_separator.h"

namespace parlune {
namespace {

bool BeginsWithBlank(std::string_view line) { return !line.empty() && line.front() == ' '; }

// Spare line strings are kept up to these bounds, so that the memory they
// hold stays small whatever the mailbox holds. A spare that grows gets room
// for an ordinary line at once (the string may double that).
constexpr std::size_t kSpareLines = 4096;
constexpr std::size_t kSpareLineRoom = 256;
constexpr std::size_t kSpareLineCapacity = 2 * kSpareLineRoom;

// The texts a header fills; they keep their buffers from message to message.
constexpr std::array<std::string MessageRecord::*, 7> kReusedTexts = {
    &MessageRecord::subjectText, &MessageRecord::subjectLine,  &MessageRecord::fromValue,
    &MessageRecord::senderName,  &MessageRecord::xSenderValue, &MessageRecord::xMailerValue,
    &MessageRecord::ownBytes};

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

// Under the plain reading, lines that open a MIME header ("MIME-Version:",
// any case) are counted for the mailbox's hint line.
void CountMimeVersionLine(RunContext& ctx, std::string_view line) {
  constexpr std::string_view kField = "mime-version:";
  if (line.size() < kField.size() || (line[0] | 0x20) != 'm') return;
  if (ctx.options.isOn(Option::decodeMime)) return;
  for (std::size_t i = 1; i < kField.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kField[i]) return;
  }
  ++ctx.message.counts.mimeVersionLines;
}

bool EndsHeader(const OptionSet& options, std::string_view line) {
  // A MIME header ends at its first empty line, whatever else is chosen.
  if (options.isOn(Option::decodeMime)) return line.empty();
  if (options.isOn(Option::statusLineEndsHeader) &&
      (StartsWith(line, "Status: ") || StartsWith(line, "X-Attachments: ")))
    return true;
  return options.isOn(Option::blankLineEndsHeader) && line.empty();
}

void TakeSubject(RunContext& ctx, std::string_view line) {
  MessageRecord& message = ctx.message;
  if (message.subjectFound || !StartsWith(line, "Subject: ")) return;
  const auto length = static_cast<std::size_t>(ctx.run.numbers.subjectLength);
  message.subjectText = TrimBlanks(Mid(line, 10, length));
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
  constexpr Option kFields[] = {Option::userField0, Option::userField1, Option::userField2};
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
  KeepAddressBlock(line, "To: ", options.isOn(Option::keepTo), message.inToBlock,
                   message.toBlockDone, message.toLines, ctx.scanner.spareLines);
  KeepAddressBlock(line, "Cc: ", options.isOn(Option::keepCc), message.inCcBlock,
                   message.ccBlockDone, message.ccLines, ctx.scanner.spareLines);
  KeepTrimmedValue(line, "X-Sender: ", options.isOn(Option::keepXSender), message.xSenderFound,
                   message.xSenderValue);
  KeepTrimmedValue(line, "X-Mailer: ", options.isOn(Option::keepXMailer), message.xMailerFound,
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

void StartMailbox(RunContext& ctx, LineReader& mailbox) {
  ctx.scanner.source = std::make_unique<MailboxSource>(mailbox, ctx.options);
}

void AddScanCounts(MailboxValues& box, const ScanCounts& counts) {
  box.bytesRead += counts.bytesRead;
  box.separatorLines += counts.separatorLines;
  box.unixSeparatorLines += counts.unixSeparatorLines;
  box.mimeVersionLines += counts.mimeVersionLines;
}

ScanOutcome ScanMessage(RunContext& ctx) {
  ScanOutcome outcome;
  try {
    outcome = ReadMessage(ctx);
  } catch (...) {
    AddScanCounts(ctx.box, ctx.message.counts);
    throw;
  }
  AddScanCounts(ctx.box, ctx.message.counts);
  return outcome;
}

ScanOutcome ReadMessage(RunContext& ctx) {
  MessageSource& source = *ctx.scanner.source;
  MessageRecord& message = ctx.message;
  message.counts = ScanCounts{};  // at once: a throw must not count the last message's again
  const OutputFormat& format = ctx.format();
  const bool readsThreadHeaders = ReadsThreadHeaders(ctx.options);
  // Decoding reads the stored text as MIME wants it, each line ended by a line feed.
  ResetMessage(message, ctx.scanner.spareLines,
               ctx.options.isOn(Option::decodeMime) ? "\n" : format.bodyLineEnd());
  source.beginMessage(message);

  const bool keepOwnBytes = ctx.options.isOn(Option::writeEml);
  std::size_t lastLineAt = 0;  // where the last line begins in ownBytes
  for (std::size_t k = 1;; ++k) {
    std::string_view line;
    const bool separatorSeen = message.separatorInLines;
    switch (source.nextLine(message, line)) {
      case MessageSource::Read::Line:
        break;
      case MessageSource::Read::MessageEnded:
        message.counts.bytesRead += static_cast<std::int64_t>(source.lineBytes());
        // A message that ends with its file has no separator to cut before.
        if (keepOwnBytes && source.lineBytes() > 0)
          CutSeparatorBlankLine(message.ownBytes, lastLineAt);
        return ScanOutcome::Complete;
      case MessageSource::Read::SourceEnded:
        // A separator that was the input's last line opens a message of its
        // own, with no lines, rather than being lost.
        return k > 1 || !message.separatorLine.empty() ? ScanOutcome::Complete
                                                       : ScanOutcome::MailboxEnded;
      case MessageSource::Read::Failed:
        return ScanOutcome::ReadFailed;
    }

    if (k == 1 && message.separatorLine.empty()) message.mailboxOffset = source.lineOffset();
    if (keepOwnBytes) {
      // Lines before the message's own separator line are not its own.
      if (message.separatorInLines && !separatorSeen)
        message.ownBytes.clear();
      else {
        lastLineAt = message.ownBytes.size();
        AppendOwnLine(message.ownBytes, line, source.lineEnd(), source.quotesFromLines());
      }
    }
    CloseAddressBlocks(message, line);
    if (readsThreadHeaders) ExamineThreadHeaderLine(message, line);
    message.counts.bytesRead += static_cast<std::int64_t>(source.lineBytes());
    CountMimeVersionLine(ctx, line);

    if (!message.headerEnded) {
      std::optional<ScanOutcome> skipped = ExamineHeaderLine(ctx, line, k);
      if (skipped) return *skipped;
    }
    std::string& stored = message.lines.openLine();
    // Lines of a message to be decoded are marked up once decoded.
    if (ctx.options.isOn(Option::decodeMime))
      stored.append(line);
    else
      format.appendMarkedUpLine(line, stored);
    message.lines.closeLine();
    ExamineReceivedLine(ctx, message.lines.back());
  }
}

}  // namespace parlune
