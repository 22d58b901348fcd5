// The manifest of a run (--manifest FILE): one CSV row per message file
// written, so that scripts can check a run and find each message's source.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/engine/run.h"

namespace parlune::cli {

// The header row, CR LF ended.
extern const char* const kManifestHeader;

// One field in RFC 4180 form: quoted (quotes doubled) when it holds a comma,
// a quote, CR or LF; as it stands otherwise. A text that begins with "=",
// "+", "-", "@", a tab or CR gets a leading "'" first, so that a spreadsheet
// does not run it as a formula.
std::string CsvField(std::string_view text);

// The rows of one written message, each CR LF ended: mailbox, byte offset,
// file path, ISO 8601 date (empty when none), sender, subject, attachment
// files saved (copied attachments and saved MIME parts). The message file's
// row comes first, then one for each of its .eml and PDF files, which has
// that file's path and no attachment files. Texts are UTF-8 (see ShownAsUtf8).
std::string ManifestRows(const WrittenMessage& message);

// Writes the manifest as the run goes: every row goes to the file as soon as
// its message file is complete, so the file holds the rows of the files that
// exist however the run ends.
class ManifestWriter {
 public:
  // Creates `path` (replacing a file there) and writes the header row. Null
  // with `error` set when that fails.
  static std::unique_ptr<ManifestWriter> Create(Platform& platform, const std::string& path,
                                                int& error);

  void add(const WrittenMessage& message);
  // Closes the file. Returns 0, or the errno of the first write or close
  // that failed; after a failure no further row is written.
  int finish();

 private:
  explicit ManifestWriter(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

  std::unique_ptr<OutputFile> file_;
  int error_ = 0;
};

}  // namespace parlune::cli
