// The run's manifest as RFC 4180 CSV, written row by row.
#include "cli/manifest.h"

#include <utility>

namespace parlune::cli {

const char* const kManifestHeader = "mailbox,offset,file,date,sender,subject,attachments\r\n";

std::string CsvField(std::string_view text) {
  // A spreadsheet reads a cell that begins with one of these as a formula;
  // a leading apostrophe makes it text.
  const bool formulaLike =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  const std::string guarded = formulaLike ? "'" + std::string(text) : std::string(text);
  text = guarded;
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

std::string ManifestRow(const WrittenMessage& m, const std::string& filePath,
                        int attachmentsSaved) {
  std::string row = CsvField(ShownAsUtf8(m.mailboxPath));
  row += ',';
  row += std::to_string(m.mailboxOffset);
  row += ',';
  row += CsvField(ShownAsUtf8(filePath));
  row += ',';
  row += IsoDateText(m.date, 'T');
  row += ',';
  row += CsvField(ShownAsUtf8(m.sender));
  row += ',';
  row += CsvField(ShownAsUtf8(m.subject));
  row += ',';
  row += std::to_string(attachmentsSaved);
  row += "\r\n";
  return row;
}

}  // namespace

std::string ManifestRows(const WrittenMessage& message) {
  std::string rows = ManifestRow(message, message.filePath, message.attachmentsSaved);
  for (const std::string& companion : message.companionPaths)
    rows += ManifestRow(message, companion, 0);
  return rows;
}

std::unique_ptr<ManifestWriter> ManifestWriter::Create(Platform& platform, const std::string& path,
                                                       int& error) {
  // A created file gets its name when it is closed: the header row is
  // written and closed first, and the rows are appended to the named file.
  auto file = platform.createFile(path, error);
  if (!file) return nullptr;
  error = file->write(kManifestHeader);
  if (error == 0) error = file->close();
  if (error != 0) return nullptr;
  file = platform.openForAppending(path, error);
  if (!file) return nullptr;
  return std::unique_ptr<ManifestWriter>(new ManifestWriter(std::move(file)));
}

void ManifestWriter::add(const WrittenMessage& message) {
  if (error_ == 0) error_ = file_->write(ManifestRows(message));
}

int ManifestWriter::finish() {
  int closeError = file_->close();
  if (error_ == 0) error_ = closeError;
  return error_;
}

}  // namespace parlune::cli
