// frmChangeTime "Change Filetimes": chooses files in one directory and writes
// three typed local times (creation, last access, last written) to each of
// them. Modeless and long-lived: "C&lose" only hides it, so its fields and its
// choice of files are still there the next time it is shown.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace parlune {

class DirectoryList;
class DriveList;
class PatternFileList;
class Platform;
class Prompter;
struct CalendarTime;
struct LocalDateTime;

class FileTimeDialog : public QDialog {
  Q_OBJECT
 public:
  // Neither dependency is owned; both must outlive the dialog.
  FileTimeDialog(Prompter& prompter, Platform& platform, QWidget* parent = nullptr);

  // Makes the dialog visible and gives it the focus. The first time, it is
  // centred and its fields are filled from the clock.
  void showDialog();

  // cmbFilestoChange: the chosen file names, without directory, in list order.
  const QStringList& chosenFiles() const { return chosenFiles_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The rows of time fields, and the places of the fields in a row.
  enum Row { Creation = 0, Access = 1, Written = 2 };
  enum Field { Year = 0, Month, Day, Hour, Minute, Second, Millisecond, FieldCount };
  using FieldRow = std::array<QLineEdit*, FieldCount>;

  // Building (file_time_dialog.cpp, file_time_layout_dialog.cpp).
  QWidget* buildFileFrame();
  QWidget* buildTimeFrame();
  QWidget* buildTimeGrid();
  QWidget* buildSetAllFrame();
  QWidget* buildNotes();
  void connectControls();
  void load();

  // Choosing files (file_time_choice_dialog.cpp).
  void fileSelectionEdited();
  void selectAllFiles();
  void deselectAllFiles();
  void driveChosen();
  void directoryChanged(const QString& path);
  void applyMask();
  void forgetChosenFiles();
  void updateCount();
  void blink();

  // The time fields (file_time_fields_dialog.cpp).
  bool extended() const;
  void applyExtendedSwitch();
  void fillRowFromClock(Row row, const LocalDateTime& now);
  void fillRowNow(Row row);
  void fillAllNow();
  void copyRowToOthers(Row source);
  void checkField(Row row, int index);
  bool fieldPasses(Row row, int index);
  bool dayFitsMonth(Row row);
  void keepUserIn(QLineEdit* field);
  bool allFieldsPass();
  bool locateField(const QObject* object, Row& row, int& index) const;

  // Writing (file_time_write_dialog.cpp).
  void writeFileTimes();
  void writeChosenFiles();
  bool lastWrittenIs(const QString& path, const CalendarTime& local);

  Prompter& prompter_;
  Platform& platform_;
  bool loaded_ = false;
  bool reacting_ = false;  // a field check is reacting (message, emptying, focus)
  QStringList chosenFiles_;

  QLabel* count_ = nullptr;       // lblNumberofFilesSelected
  QTimer* blinkTimer_ = nullptr;  // Timer1
  DriveList* drives_ = nullptr;
  DirectoryList* directories_ = nullptr;
  QLineEdit* mask_ = nullptr;
  PatternFileList* files_ = nullptr;
  QPushButton* selectAll_ = nullptr;
  QPushButton* deselectAll_ = nullptr;

  std::array<FieldRow, 3> fields_{};
  std::array<QPushButton*, 3> nowButtons_{};
  std::array<QPushButton*, 3> copyButtons_{};
  QPushButton* allNow_ = nullptr;
  QCheckBox* extendedSwitch_ = nullptr;
  QFrame* yellowSwatch_ = nullptr;
  QLabel* yellowNote_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* write_ = nullptr;
};

}  // namespace parlune
