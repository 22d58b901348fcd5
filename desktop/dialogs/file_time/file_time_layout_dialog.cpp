// The controls of the file time dialog and where they stand: the file frame
// on the left, the time frame on the right, the two buttons at the foot.
// Sizes are in twips, converted at the screen's logical DPI.
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/dialogs/file_time/file_time_dialog.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/drive_list.h"
#include "desktop/widgets/pattern_file_list.h"
#include "desktop/widgets/twips.h"

#include "desktop/widgets/theme_colours.h"

namespace parlune {
namespace {

// The file frame's fixed width; every size in this table is in twips and is converted with Twips()
// against a widget when used.
constexpr int kFileFrameWidth = 3600;
// Fixed height of the box round the file-count label, so the box's height does not follow the
// label.
constexpr int kCountBoxHeight = 420;
// The lists are as tall as lets the file frame stand as high as the time
// frame's contents, so that neither frame keeps an empty band.
constexpr int kDirectoryListHeight = 1500;
constexpr int kFileListHeight = 1500;
// Field widths by column: the year field is widest, milliseconds next, and the other five share
// kFieldWidth; FieldWidth chooses among them by field index.
constexpr int kYearFieldWidth = 615;
constexpr int kFieldWidth = 405;
constexpr int kMillisecondFieldWidth = 525;
constexpr int kNowButtonWidth = 615;
constexpr int kButtonWidth = 1215;
constexpr int kSwatchSize = 225;

// These three tables are indexed by the row values Creation to Written, so their order must match
// those rows.
const char* const kRowNames[] = {"txtCreation", "txtAccess", "txtWritten"};
const char* const kRowCaptions[] = {"&Creation:", "Last &Access:", "Last &Written:"};
const char* const kNowNames[] = {"cmdCreationNow", "cmdAccessNow", "cmdWrittenNow"};
// One heading per field, indexed like FieldWidth and FieldColumn: seven entries, for the seven
// fields year to milliseconds.
const char* const kHeadings[] = {"Year", "Mo", "Day", "Hr", "Min", "Sec", "mS"};

const QString kSecondsNote = QStringLiteral(
    "Seconds are written exactly as typed: file times here are kept to the nanosecond.");
const QString kMillisecondsNote =
    QStringLiteral("Milliseconds are written exactly as typed, with the time of day.");
const QString kCreationNote = QStringLiteral(
    "This system cannot set a file's creation time: the Creation row is checked, but each file "
    "keeps the creation time it has.");

// Auto-default is off so a focused button does not take Enter as the dialog's default; the width
// is only a minimum, so a longer caption can widen the button.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int widthTwips) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  button->setMinimumWidth(Twips(parent, widthTwips));
  return button;
}

QLabel* Label(QWidget* parent, const QString& text, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  if (name != nullptr) label->setObjectName(name);
  return label;
}

// A fixed square box whose Window colour is the given colour after Tint; autoFillBackground makes
// that colour paint the box.
QFrame* Swatch(QWidget* parent, const char* name, const QColor& colour) {
  auto* swatch = new QFrame(parent);
  swatch->setObjectName(name);
  swatch->setFrameShape(QFrame::Box);
  swatch->setFixedSize(Twips(parent, kSwatchSize), Twips(parent, kSwatchSize));
  swatch->setAutoFillBackground(true);
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window, Tint(palette, colour));
  swatch->setPalette(palette);
  return swatch;
}

// Index 0 is the year and 6 the milliseconds; for example, index 3 (hour) gets 405 twips.
int FieldWidth(int index) {
  if (index == 0) return kYearFieldWidth;
  return index == 6 ? kMillisecondFieldWidth : kFieldWidth;
}

// The grid column of each field: the separators ":" and "." stand between.
int FieldColumn(int index) {
  // For indexes 0 to 6 only. For example, hour (3) is in column 4 and minute (4) in column 6,
  // which leaves column 5 for the ":" between them; columns 7 and 9 take the other separators,
  // column 0 the row caption and column 11 the Now button.
  static constexpr int kColumns[] = {1, 2, 3, 4, 6, 8, 10};
  return kColumns[index];
}

}  // namespace

// Builds the left frame and keeps its controls in members; it only places them and makes no
// connections.
QWidget* FileTimeDialog::buildFileFrame() {
  auto* frame = new QGroupBox("Select the files to be changed:", this);
  frame->setObjectName("Frame3");
  frame->setFixedWidth(Twips(this, kFileFrameWidth));

  auto* countBox = new QFrame(frame);
  countBox->setObjectName("fraNumberofFilesSelected");
  countBox->setFrameShape(QFrame::Box);
  countBox->setFixedHeight(Twips(this, kCountBoxHeight));
  // The count label starts with no text.
  count_ = Label(countBox, QString(), "lblNumberofFilesSelected");
  count_->setAlignment(Qt::AlignCenter);
  // Blinking hides the label; the box keeps its place.
  QSizePolicy keepPlace = count_->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  count_->setSizePolicy(keepPlace);
  auto* countLayout = new QVBoxLayout(countBox);
  countLayout->setContentsMargins(0, 0, 0, 0);
  countLayout->addWidget(count_);

  drives_ = new DriveList(frame);
  drives_->setObjectName("drvDrive1");
  directories_ = new DirectoryList(frame);
  directories_->setObjectName("dirDir1");
  directories_->setFixedHeight(Twips(this, kDirectoryListHeight));
  // The mask box starts as "*.*".
  mask_ = new QLineEdit("*.*", frame);
  mask_->setObjectName("txtFileMask");
  files_ = new PatternFileList(frame);
  files_->setObjectName("filFiles");
  files_->setFixedHeight(Twips(this, kFileListHeight));
  selectAll_ = Button(frame, "cmdSelectAll", "&Select All", kButtonWidth);
  deselectAll_ = Button(frame, "cmdDeselectAll", "&Deselect All", kButtonWidth);

  auto* maskRow = new QHBoxLayout;
  maskRow->addWidget(Label(frame, "Files:", "lblFiles"));
  // Stretch 1 gives the mask box the row's spare width beside its label.
  maskRow->addWidget(mask_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(selectAll_);
  buttons->addWidget(deselectAll_);
  // The frame's controls, top to bottom: count box, drives, directories, mask row, files, select
  // buttons.
  auto* column = new QVBoxLayout(frame);
  column->addWidget(countBox);
  column->addWidget(drives_);
  column->addWidget(directories_);
  column->addLayout(maskRow);
  column->addWidget(files_);
  column->addLayout(buttons);
  return frame;
}

QWidget* FileTimeDialog::buildTimeGrid() {
  auto* grid = new QWidget(this);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  // 45 twips between grid columns.
  layout->setHorizontalSpacing(Twips(this, 45));
  for (int index = 0; index < FieldCount; ++index) {
    layout->addWidget(Label(grid, kHeadings[index]), 0, FieldColumn(index), Qt::AlignCenter);
  }
  for (int row = Creation; row <= Written; ++row) {
    // Grid row 0 holds the headings, so field row r sits in grid row r + 1.
    const int gridRow = row + 1;
    for (int index = 0; index < FieldCount; ++index) {
      auto* field = new QLineEdit(grid);
      // All seven fields of a row share one object name, and the "index" property tells them
      // apart; with the dialog installed as event filter, it sees every field's events.
      field->setObjectName(kRowNames[row]);
      field->setProperty("index", index);
      field->setFixedWidth(Twips(this, FieldWidth(index)));
      field->installEventFilter(this);
      // writeChosenFiles reads each row's fields from fields_ to build the times it writes.
      fields_[row][index] = field;
      layout->addWidget(field, gridRow, FieldColumn(index));
    }
    QLabel* caption = Label(grid, kRowCaptions[row]);
    // The buddy sends the caption's & mnemonic to the row's year field.
    caption->setBuddy(fields_[row][Year]);
    layout->addWidget(caption, gridRow, 0);
    layout->addWidget(Label(grid, ":"), gridRow, 5);
    layout->addWidget(Label(grid, ":"), gridRow, 7);
    layout->addWidget(Label(grid, "."), gridRow, 9);
    // Each row's Now button stands in column 11 and is kept in nowButtons_ by row.
    nowButtons_[row] = Button(grid, kNowNames[row], "Now", kNowButtonWidth);
    layout->addWidget(nowButtons_[row], gridRow, 11);
  }
  return grid;
}

// Builds the row of set-all buttons: one per time row, then Now.
QWidget* FileTimeDialog::buildSetAllFrame() {
  auto* frame = new QGroupBox("Set All times to:", this);
  frame->setObjectName("Frame2");
  copyButtons_[Creation] = Button(frame, "cmdCreationforAll", "C&reation", kButtonWidth);
  copyButtons_[Access] = Button(frame, "cmdUseAccessforAll", "La&st Access", kButtonWidth);
  copyButtons_[Written] = Button(frame, "cmdUseWrittenforAll", "Last Wr&itten", kButtonWidth);
  allNow_ = Button(frame, "cmdAllNow", "N&ow", kButtonWidth);
  auto* row = new QHBoxLayout(frame);
  // The copy buttons are added in row order, with Now after them.
  for (QPushButton* button : copyButtons_) row->addWidget(button);
  row->addWidget(allNow_);
  return frame;
}

// Builds a three-row note grid: the cyan swatch and note, the yellow swatch and note, then the
// creation note.
QWidget* FileTimeDialog::buildNotes() {
  auto* notes = new QWidget(this);
  auto* grid = new QGridLayout(notes);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(Label(notes, "Note:", "lblNote"), 0, 0, Qt::AlignTop);
  grid->addWidget(Swatch(notes, "shpCyan", QColor(0, 255, 255)), 0, 1, Qt::AlignTop);
  // What this system keeps of the typed times: file times to the nanosecond,
  // so seconds and milliseconds are written as typed.
  QLabel* cyan = Label(notes, kSecondsNote, "lblCyanNote");
  cyan->setWordWrap(true);
  grid->addWidget(cyan, 0, 2);
  // The yellow swatch and note are kept in members; the cyan ones are not.
  yellowSwatch_ = Swatch(notes, "shpYellow", QColor(255, 255, 0));
  grid->addWidget(yellowSwatch_, 1, 1, Qt::AlignTop);
  yellowNote_ = Label(notes, kMillisecondsNote, "lblYellowNote");
  yellowNote_->setWordWrap(true);
  grid->addWidget(yellowNote_, 1, 2);
  QLabel* creation = Label(notes, kCreationNote, "lblCreationNote");
  creation->setWordWrap(true);
  // Spanning columns 1 and 2 starts the creation note under the swatches.
  grid->addWidget(creation, 2, 1, 1, 2);
  // Column 2 stretches, so the wrapped notes take the spare width.
  grid->setColumnStretch(2, 1);
  return notes;
}

QWidget* FileTimeDialog::buildTimeFrame() {
  auto* frame = new QGroupBox("Specify the time(s) to write to the selected files:", this);
  frame->setObjectName("Frame1");
  extendedSwitch_ = new QCheckBox("Use E&xtended Filetime information", frame);
  extendedSwitch_->setObjectName("chkShowExtendedTimes");
  auto* column = new QVBoxLayout(frame);
  column->addWidget(buildTimeGrid());
  column->addWidget(extendedSwitch_);
  column->addWidget(buildSetAllFrame());
  // The stretch puts any spare height above the notes, keeping them at the frame's foot.
  column->addStretch(1);
  column->addWidget(buildNotes());
  return frame;
}

}  // namespace parlune
