// Message files.
//
// A message file is built whole in memory, then written in one go, so that
// a write failure can be answered by writing the same bytes again from the
// start; only the body of a message too large for memory stays in the
// scratch file it was spilled to, and is written from there. Five sections,
// each line ended by CR LF: the HTML prologue, the message's separator line
// (when the entire header is kept and the separator is not among the stored
// lines), the header part in one of three layouts, the body and the HTML
// epilogue. Stored lines were marked up when they were read and go out as
// they stand; the run's output format gives every other piece its form,
// escaping the mail texts it is given.
#include "core/engine/writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "core/engine/file_finisher.h"
#include "core/engine/message_navigation.h"
#include "core/engine/naming.h"
#include "core/engine/thread_headers.h"
#include "core/engine/threading.h"
#include "core/engine/write_failure.h"
#include "core/filetime/file_times.h"

namespace parlune {
namespace {

constexpr std::string_view kNoDate = "No Date";
constexpr std::string_view kNoSubject = "No Subject";
// Enough for either date text with every field at its widest: one allocation.
constexpr std::size_t kDateTextRoom = 64;

// Out-of-table numbers (the fields hold whatever the date text said) name nothing.
std::string_view MonthName(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month - 1)] : "";
}

std::string_view WeekdayName(int weekday) {
  return weekday >= 1 && weekday <= 7 ? kWeekdayNames[static_cast<std::size_t>(weekday - 1)] : "";
}

// The number forms of Plain and SignColumn, appended in place: the date
// texts below are made once per message.
void AppendPlain(std::string& text, int number) {
  char digits[16];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void AppendSignColumn(std::string& text, int number) {
  if (number >= 0) text += ' ';
  AppendPlain(text, number);
}

}  // namespace

// The heading of the layouts that keep no fields.
std::string HeadingDateText(const DateParts& d) {
  std::string text;
  text.reserve(kDateTextRoom);
  text = "Date: ";
  text += MonthName(d.month);
  text += ' ';
  AppendSignColumn(text, d.day);
  text += ", ";
  AppendSignColumn(text, d.year);
  text += "   [";
  AppendSignColumn(text, d.hour);
  text += ':';
  AppendSignColumn(text, d.minute);
  text += ':';
  AppendSignColumn(text, d.second);
  text += ']';
  return text;
}

std::string FieldDateText(const DateParts& d) {
  std::string text;
  text.reserve(kDateTextRoom);
  text = "Date: ";
  text += MonthName(d.month);
  text += ' ';
  AppendSignColumn(text, d.day);
  text += ',';
  AppendSignColumn(text, d.year);
  text += " (";
  text += WeekdayName(d.weekday);
  text += ", ";
  AppendPlain(text, d.hour);
  text += ':';
  AppendPlain(text, d.minute);
  text += ':';
  AppendPlain(text, d.second);
  text += ')';
  return text;
}

namespace {

bool HasFirstLine(const std::vector<std::string>& block) {
  return !block.empty() && !block.front().empty();
}

// Collects the file's content; the format gives each piece its form.
class FileContent {
 public:
  FileContent(const OutputFormat& format, std::size_t expectedSize) : format_(format) {
    out_.reserve(expectedSize);
  }

  const OutputFormat& format() const { return format_; }
  std::string& out() { return out_; }

  // A kept field whose text comes from mail.
  void mailField(std::string_view text) { format_.appendField(out_, "", text); }

  // The stored lines from `first` on, each followed by the format's body
  // line end. Lines stored with that line end already go out in one piece.
  void bodyLines(const MessageLines& lines, std::size_t first) {
    const std::string_view lineEnd = format_.bodyLineEnd();
    if (lines.lineEnd() == lineEnd) {
      out_ += lines.textFrom(first);
      return;
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
      out_ += lines[i];
      out_ += lineEnd;
    }
  }

  std::string take() { return std::move(out_); }

 private:
  const OutputFormat& format_;
  std::string out_;
};

void WriteBlock(FileContent& file, const std::vector<std::string>& block) {
  for (const std::string& entry : block) file.mailField(entry);
}

void WriteValueField(FileContent& file, bool keep, std::string_view name,
                     const std::string& value) {
  if (keep && !value.empty()) file.format().appendField(file.out(), name, value);
}

// The header ended: the kept fields in a fixed order, whatever their order
// in the message, then a rule.
void WriteKeptFields(FileContent& file, const OptionSet& options, const MessageRecord& message) {
  if (options.isOn(Option::keepDate) && message.dateText != kNoDate)
    file.format().appendFieldText(file.out(), FieldDateText(message.messageDate));
  if (options.isOn(Option::keepTo) && HasFirstLine(message.toLines))
    WriteBlock(file, message.toLines);
  WriteValueField(file, options.isOn(Option::keepFrom), "From: ", message.fromValue);
  if (options.isOn(Option::keepSubject) && message.subjectText != kNoSubject)
    file.mailField(message.subjectLine);
  if (options.isOn(Option::keepCc) && HasFirstLine(message.ccLines))
    WriteBlock(file, message.ccLines);
  WriteValueField(file, options.isOn(Option::keepXSender), "X-Sender: ", message.xSenderValue);
  WriteValueField(file, options.isOn(Option::keepXMailer), "X-Mailer: ", message.xMailerValue);
  for (const std::string& userField : message.userFieldLines)
    if (!userField.empty()) file.mailField(userField);
  file.format().appendFieldsEnd(file.out());
}

std::size_t ExpectedSize(const MessageRecord& message) {
  constexpr std::size_t kHeaderAllowance = 1024;
  constexpr std::size_t kPerLine = 6;  // "<br>" and CR LF, for lines stored without them
  const MessageLines& lines = message.lines;
  // Of a spilled message, only the text kept in memory goes into the head.
  return kHeaderAllowance + message.separatorLine.size() + lines.textFrom(0).size() +
         (lines.lineEnd().empty() ? lines.size() * kPerLine : 0);
}

}  // namespace

FileBytes RenderMessageBytes(const OutputFormat& format, const OptionSet& options,
                             const MessageRecord& message) {
  FileContent file(format, ExpectedSize(message) + kTopNavigationRoom);
  std::string& out = file.out();

  format.appendPrologue(out, message, options.isOn(Option::decodeMime));
  // Made before the body follows, so that nothing has to move for it.
  if (NavigatesMessages(options, format)) ReserveNavigationRoom(out);

  std::size_t bodyStart = 0;  // index into lines
  if (options.isOn(Option::keepEntireHeader)) {
    if (!message.separatorInLines) format.appendSeparator(out, message);
    format.appendHeadings(out, message);
  } else if (message.headerEndLine > 0) {
    WriteKeptFields(file, options, message);
    bodyStart = std::min(message.headerEndLine, message.lines.size());
  } else {
    format.appendHeadings(out, message);
  }

  const bool writesLines = bodyStart < message.lines.size();
  if (writesLines) format.appendBodyOpening(out);
  FileBytes bytes;
  if (message.lines.spilled()) {
    // Spilled lines were stored with the format's line end (the scanner's).
    std::string_view inMemory;
    MessageLines::SpilledText spilled = message.lines.spilledText(bodyStart, inMemory);
    out += inMemory;
    bytes.scratch = std::move(spilled.file);
    bytes.scratchOffset = spilled.offset;
    bytes.scratchSize = spilled.size;
    // The body's closing may take back the last line's end: that end comes
    // after the scratch file's stretch (every stored line ends with it), or
    // the closing follows the head at once when the stretch is empty.
    const std::string_view lineEnd = message.lines.lineEnd();
    if (bytes.scratchSize >= lineEnd.size()) {
      bytes.scratchSize -= lineEnd.size();
      bytes.tail = lineEnd;
    }
    std::string& after = bytes.scratchSize == 0 ? out : bytes.tail;
    if (bytes.scratchSize == 0) out += std::exchange(bytes.tail, std::string());
    if (writesLines) format.appendBodyClosing(after);
    format.appendSavedParts(after, message);
    format.appendClosing(after);
  } else {
    file.bodyLines(message.lines, bodyStart);
    if (writesLines) format.appendBodyClosing(out);
    format.appendSavedParts(out, message);
    format.appendClosing(out);
  }
  bytes.head = file.take();
  return bytes;
}

std::string RenderMessageFile(const OutputFormat& format, const OptionSet& options,
                              const MessageRecord& message) {
  FileBytes bytes = RenderMessageBytes(format, options, message);
  if (!bytes.scratch && bytes.tail.empty()) return std::move(bytes.head);
  int error = 0;
  return WholeText(bytes, error);
}

std::string RenderMessageFile(const OptionSet& options, const MessageRecord& message) {
  return RenderMessageFile(*ChooseOutputFormat(options), options, message);
}

int StoreFile(Platform& platform, const std::string& path, std::string_view content,
              bool& created) {
  int error = 0;
  std::unique_ptr<OutputFile> file = platform.createFile(path, error);
  if (!file) return error != 0 ? error : EIO;
  created = file->named();
  // A file not written whole is not closed: closing would give it its name.
  error = file->write(content);
  if (error == 0) error = file->close();
  created = created || file->named();
  return error;
}

namespace {

// One attempt at writing the message file whole; it stays open. The first
// attempt writes to the file that naming created, or reports why creating it
// failed. A retry creates it again: it replaces the file only when this run
// created it, and otherwise creates it new, so that nothing else is lost.
int WriteWhole(Platform& platform, MessageFile& output) {
  if (output.createError != 0) return std::exchange(output.createError, 0);
  int error = 0;
  if (!output.file) {
    if (output.created) {
      output.file = platform.createFile(output.path, error);
    } else {
      bool taken = false;
      output.file = platform.createNewFile(output.path, taken, error);
    }
    if (!output.file) return error != 0 ? error : EIO;
    output.created = output.created || output.file->named();
  }
  error = WriteFileBytes(*output.file, output.content);
  if (error != 0) output.file.reset();  // the retry starts on a fresh file
  return error;
}

// The file could not be written whole: it must not look complete. A file
// still unnamed goes with its descriptor.
void AbandonMessageFile(RunContext& ctx) {
  MessageFile& output = ctx.output;
  const bool named = output.created || (output.file && output.file->named());
  output.file.reset();
  if (named) ctx.platform.removeFile(output.path);
  output.created = false;
}

}  // namespace

void DiscardUnfinishedMessageFile(RunContext& ctx) {
  if (ctx.output.file) AbandonMessageFile(ctx);
}

std::optional<FileTime> MessageFileTimeOf(const OptionSet& options, const DateParts& d) {
  if (!options.isOn(Option::setFileDates)) return std::nullopt;
  return MessageFileTime(d.year, d.month, d.weekday, d.day, d.hour, d.minute, d.second);
}

FinishJob FinishJobFor(const RunContext& ctx) {
  FinishJob job;
  job.file = ctx.output.file.get();
  job.content = &ctx.output.content;
  job.time = MessageFileTimeOf(ctx.options, ctx.message.messageDate);
  job.readOnly = ctx.options.isOn(Option::readOnlyFiles);
  return job;
}

FinishJob MessageFileJobFor(const RunContext& ctx) {
  FinishJob job = FinishJobFor(ctx);
  if (NavigatesMessages(ctx)) {
    job.time.reset();
    job.readOnly = false;
  }
  return job;
}

bool WriteMessageFile(RunContext& ctx, std::optional<int> firstWrite) {
  MessageFile& output = ctx.output;
  auto attempt = [&] {
    if (!firstWrite) return WriteWhole(ctx.platform, output);
    const int error = *std::exchange(firstWrite, std::nullopt);
    if (error != 0) output.file.reset();  // the retry starts on a fresh file
    return error;
  };
  if (!RetryUntilWritten(ctx, attempt)) {
    AbandonMessageFile(ctx);
    return false;
  }
  ++ctx.box.messagesWritten;
  // Only reply threading reads the files before the last one; without it the
  // list stays one entry long, so memory does not grow with the mailbox.
  if (!WillThreadReplies(ctx)) ctx.box.writtenFiles.clear();
  ctx.box.writtenFiles.push_back(
      {output.path, ctx.message.subjectLine, 0, static_cast<std::int64_t>(output.content.size()),
       RepliesFollowIdentifiers(ctx) ? ThreadKeysOf(ctx.message.threadFields) : ThreadKeys{}});
  return true;
}

// A failed close may have lost what was written (a full disk often shows
// only then): it is a write failure, and OK writes, dates and closes the
// file once more.
bool FinishMessageFile(RunContext& ctx, std::optional<int> firstClose) {
  MessageFile& output = ctx.output;
  for (;;) {
    if (!output.file) return true;  // already closed (the run is ending)
    int error = 0;
    if (firstClose) {
      error = *std::exchange(firstClose, std::nullopt);
    } else {
      DateAndProtect(MessageFileJobFor(ctx));
      error = output.file->close();
    }
    if (error == EEXIST && !output.file->named()) {
      // Taken since it was found free: the file takes the next free name.
      ClaimNextFreeName(ctx);
      ctx.box.writtenFiles.back().path = output.path;
      continue;
    }
    output.created = output.created || output.file->named();
    output.file.reset();
    if (error == 0) return true;
    if (!AskAfterWriteFailure(ctx, error) ||
        !RetryUntilWritten(ctx, [&] { return WriteWhole(ctx.platform, output); })) {
      // Counted when it was written, it is not a written file after all.
      AbandonMessageFile(ctx);
      --ctx.box.messagesWritten;
      ctx.box.writtenFiles.pop_back();
      return false;
    }
  }
}

bool FinishWithMissingParts(RunContext& ctx) {
  MessageFile& output = ctx.output;
  output.content = RenderMessageBytes(ctx.format(), ctx.options, ctx.message);
  output.created = output.created || (output.file && output.file->named());
  output.file.reset();  // a file still unnamed goes; a named one is written again
  if (WriteWhole(ctx.platform, output) != 0) {
    AbandonMessageFile(ctx);
    --ctx.box.messagesWritten;
    ctx.box.writtenFiles.pop_back();
    return false;
  }
  ctx.box.writtenFiles.back().size = static_cast<std::int64_t>(output.content.size());
  return FinishMessageFile(ctx);
}

void CloseMessageFile(RunContext& ctx) {
  if (ctx.output.file) ctx.output.file->close();
  ctx.output.file.reset();
}

}  // namespace parlune
