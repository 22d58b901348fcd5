// "Write File&times": checks every field, asks before writing to several
// files, writes the three rows to every chosen file through WriteFileTimes,
// and reports the count of files whose last-written time is not the one
// asked for afterwards (could not be opened, or the times were not set).
#include <QLineEdit>
#include <string>

#include "core/base/numbers.h"
#include "core/platform/platform.h"
#include "desktop/dialogs/file_time/file_time_dialog.h"
#include "core/filetime/file_times.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {
namespace {

// WriteFileTimes names a file it cannot open in a box of its own.
class PromptedWarnings : public FileTimeWarnings {
 public:
  PromptedWarnings(Prompter& prompter, QWidget* owner) : prompter_(prompter), owner_(owner) {}
  void showWarning(const std::string& text) override {
    prompter_.message(owner_, "Warning", FromStatusLine(text), MessageIcon::Critical,
                      MessageButtons::Ok);
  }

 private:
  Prompter& prompter_;
  QWidget* owner_;
};

std::int16_t FieldNumber(const QLineEdit* field) {
  return ToInt16(NumericValue(ToLatin1(field->text())));
}

}  // namespace

void FileTimeDialog::writeFileTimes() {
  if (chosenFiles_.isEmpty()) {
    prompter_.message(this, "Error", "No files selected.", MessageIcon::Exclamation,
                      MessageButtons::Ok);
    return;
  }
  if (!allFieldsPass()) return;
  if (chosenFiles_.size() > 1 &&
      prompter_.message(this, "Warning", "You have selected multiple files.\r\n\r\nOK to continue?",
                        MessageIcon::Exclamation,
                        MessageButtons::OkCancel) == MessageAnswer::Cancel) {
    prompter_.message(this, "Note", "Filetimes NOT changed.", MessageIcon::Exclamation,
                      MessageButtons::Ok);
    return;
  }
  writeChosenFiles();
}

void FileTimeDialog::writeChosenFiles() {
  std::array<CalendarTime, 3> times{};
  for (Row row : {Creation, Access, Written}) {
    const FieldRow& fields = fields_[row];
    times[row] = CalendarTime{
        FieldNumber(fields[Year]),   FieldNumber(fields[Month]),      0,
        FieldNumber(fields[Day]),    FieldNumber(fields[Hour]),       FieldNumber(fields[Minute]),
        FieldNumber(fields[Second]), FieldNumber(fields[Millisecond])};
  }
  QString directory = directories_->path();
  if (!directory.endsWith('/')) directory += '/';
  PromptedWarnings warnings(prompter_, this);
  int errors = 0;
  for (const QString& name : chosenFiles_) {
    if (WriteFileTimes(platform_, warnings, ToPath(directory + name), times[Creation],
                       times[Written], times[Access]) ||
        !lastWrittenIs(directory + name, times[Written])) {
      ++errors;
    }
  }
  const QString text = errors > 0 ? FromLatin1(SignColumn(errors)) +
                                        " error(s) encountered attempting to change Filetimes."
                                  : QStringLiteral("Filetimes successfully changed.");
  prompter_.message(this, "Done", text, MessageIcon::Information, MessageButtons::Ok);
}

// Read back: a time the system did not take is not reported as written.
// File systems that keep coarser times than the nanosecond round them, so
// the seconds are compared with a second's leeway either way.
bool FileTimeDialog::lastWrittenIs(const QString& path, const CalendarTime& local) {
  const std::optional<FileTime> wanted = ToFileTime(ShiftToUtc(local, CapturedTimeZone()));
  FileTimes times;
  if (!wanted || platform_.getFileTimes(ToPath(path), times) != 0) return false;
  const std::int64_t apart = times.lastWritten.seconds - wanted->seconds;
  return apart >= -1 && apart <= 1;
}

}  // namespace parlune
