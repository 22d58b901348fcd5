// Companion files: NAME.eml and NAME.pdf beside the message file.
//
// Each is made whole in memory and written in one go, like the message file,
// so that a retry after a write failure writes the same bytes again. They
// are written after the message file and before its parts are saved: the
// PDF shows the decoded images, which are let go once saved.
#include "core/engine/companion_files.h"

#include <cerrno>
#include <charconv>
#include <memory>
#include <utility>

#include "core/base/numbers.h"
#include "core/base/text.h"
#include "core/base/utf8.h"
#include "core/engine/file_finisher.h"
#include "core/engine/run_texts.h"
#include "core/engine/write_failure.h"
#include "core/engine/writer.h"

namespace parlune {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::size_t FindIgnoreCase(std::string_view text, std::string_view piece, std::size_t from) {
  for (std::size_t i = from; i + piece.size() <= text.size(); ++i)
    if (EqualsIgnoreCase(text.substr(i, piece.size()), piece)) return i;
  return std::string_view::npos;
}

// Writes `content` to a new file at `path` (replacing one this run may have
// left), dates and protects it as `job` asks, and closes it.
int StoreDatedFile(Platform& platform, const std::string& path, std::string_view content,
                   FinishJob job, bool& created) {
  int error = 0;
  std::unique_ptr<OutputFile> file = platform.createFile(path, error);
  if (!file) return error != 0 ? error : EIO;
  created = true;
  if (int writeError = file->write(content); writeError != 0) {
    file->close();
    return writeError;
  }
  job.file = file.get();
  DateAndProtect(job);
  return file->close();
}

// One companion through the run's handling of write failures.
bool WriteCompanion(RunContext& ctx, const std::string& path, std::string_view content) {
  if (ctx.traceAll()) ctx.observer.appendStatus(SavingText(path, std::string()));
  const FinishJob job = FinishJobFor(ctx);
  bool created = false;
  if (RetryUntilWritten(ctx,
                        [&] { return StoreDatedFile(ctx.platform, path, content, job, created); }))
    return true;
  if (created) ctx.platform.removeFile(path);
  return false;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CompanionPath(const RunContext& ctx, std::string_view companionExtension) {
  return ctx.run.destinationDir +
         CompanionName(FileNameOf(ctx.output.path), ctx.run.extension, companionExtension);
}

// An entity of the HTML file: the character, or the entity itself when it is
// not one the file uses.
std::size_t AppendEntity(std::string_view html, std::size_t at, std::string& out) {
  const std::size_t end = html.find(';', at);
  if (end == std::string_view::npos || end - at > 10) {
    out += '&';
    return at + 1;
  }
  const std::string_view name = html.substr(at + 1, end - at - 1);
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& [entity, text] : kNamed) {
    if (name == entity) {
      out += text;
      return end + 1;
    }
  }
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto result =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    if (result.ec == std::errc() && result.ptr == digits.data() + digits.size() && code != 0 &&
        code < 0x110000) {
      AppendUtf8(out, static_cast<char32_t>(code));
      return end + 1;
    }
  }
  out += '&';
  return at + 1;
}

// Elements whose content is not shown.
bool OpensHiddenElement(std::string_view tag, std::string_view& closing) {
  for (std::string_view hidden : {"title", "style", "script"}) {
    if (tag.size() >= hidden.size() && EqualsIgnoreCase(tag.substr(0, hidden.size()), hidden) &&
        (tag.size() == hidden.size() || tag[hidden.size()] == ' ' || tag[hidden.size()] == '>')) {
      closing = hidden;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string CompanionName(const std::string& fileName, const std::string& extension,
                          std::string_view companionExtension) {
  std::string base = fileName;
  const std::string dotted = "." + extension;
  if (!extension.empty() && base.size() > dotted.size() && base.ends_with(dotted) &&
      !EqualsIgnoreCase(extension, companionExtension))
    base.resize(base.size() - dotted.size());
  // A message file name cut to its longest has lost its extension: the
  // companion's own is kept within the longest name a folder takes.
  constexpr std::size_t kLongestFileName = 255;
  const std::size_t room =
      kLongestFileName - std::min(kLongestFileName, companionExtension.size() + 1);
  if (base.size() > room) base.resize(Utf8CutBytes(base, room).size());
  base += '.';
  base += companionExtension;
  return base;
}

bool WantsEml(const RunContext& ctx) { return ctx.options.isOn(Option::writeEml); }
bool WantsPdf(const RunContext& ctx) {
  return ctx.options.isOn(Option::writePdf) && ctx.inputs.documentWriter != nullptr;
}

bool CompanionTaken(Platform& platform, const std::string& destinationDir,
                    const std::string& fileName, const std::string& extension, bool eml, bool pdf) {
  auto taken = [&](std::string_view companionExtension) {
    return platform.entryExists(destinationDir,
                                CompanionName(fileName, extension, companionExtension));
  };
  return (eml && taken(kEmlExtension)) || (pdf && taken(kPdfExtension));
}

std::string PlainTextOf(std::string_view content, bool html) {
  std::string text;
  text.reserve(content.size());
  std::size_t i = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (c == '\r') {
      ++i;  // the file's CR LF becomes LF
    } else if (html && c == '<') {
      const std::size_t close = content.find('>', i);
      if (close == std::string_view::npos) break;
      std::string_view closing;
      if (OpensHiddenElement(content.substr(i + 1, close - i), closing)) {
        const std::size_t end = FindIgnoreCase(content, "</" + std::string(closing), close);
        i = end == std::string_view::npos ? content.size() : content.find('>', end);
        i = i == std::string_view::npos ? content.size() : i + 1;
      } else {
        i = close + 1;
      }
    } else if (html && c == '&') {
      i = AppendEntity(content, i, text);
    } else {
      text += c;
      ++i;
    }
  }
  return AsUtf8(text);
}

namespace {

DocumentMessage DocumentOf(const RunContext& ctx) {
  const MessageRecord& message = ctx.message;
  DocumentMessage document;
  // The whole subject: the subject text was cut for the file name.
  std::string_view subject = message.subjectLine;
  if (subject.starts_with("Subject:")) subject = TrimBlanks(subject.substr(8));
  document.title = AsUtf8(subject.empty() ? std::string_view(message.subjectText) : subject);
  document.author = AsUtf8(message.senderName.empty() ? message.fromValue : message.senderName);
  document.date = message.messageDate;
  document.text = PlainTextOf(ctx.output.content, ctx.format().isMarkup());
  for (const MessagePart& part : message.parts)
    if (part.contentType.starts_with("image/"))
      document.images.push_back({part.contentType, part.wholeContent()});
  return document;
}

bool WritePdf(RunContext& ctx) {
  const std::string path = CompanionPath(ctx, kPdfExtension);
  std::string pdf, error;
  if (!ctx.inputs.documentWriter->write(DocumentOf(ctx), pdf, error)) {
    ++ctx.box.pdfFailed;
    ctx.observer.appendStatus(NoPdfLine(ctx.output.path, error));
    return true;
  }
  if (!WriteCompanion(ctx, path, pdf)) return false;
  ctx.output.companionPaths.push_back(path);
  ++ctx.box.pdfWritten;
  return true;
}

}  // namespace

bool WriteCompanionFiles(RunContext& ctx) {
  ctx.output.companionPaths.clear();
  if (WantsEml(ctx)) {
    const std::string path = CompanionPath(ctx, kEmlExtension);
    if (!WriteCompanion(ctx, path, ctx.message.ownBytes)) return false;
    ctx.output.companionPaths.push_back(path);
    ++ctx.box.emlWritten;
  }
  return !WantsPdf(ctx) || WritePdf(ctx);
}

}  // namespace parlune
