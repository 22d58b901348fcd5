// The pages of frmOptions: "Filename/Date", "Text Processing" and "General",
// top to bottom in their groups. A group headed by a check box is a frame
// without a title whose heading box sits on the frame's top edge.
#include "desktop/dialogs/options/options_pages_dialog.h"

#include <qdrawutil.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <initializer_list>

namespace parlune {
namespace {

// A frame whose top edge runs through the middle of its heading control: the
// heading sits on the line, the line stops short of it on both sides, and
// the body starts below the heading. The frame is drawn here rather than by
// the style, whose group-box frame leaves room above it for a title of its
// own and so would cross the first row of the body. Margins follow the font,
// so the frame holds its contents at any resolution and font size.
class HeadedFrame : public QWidget {
 public:
  // The heading is reparented into the frame and set in its own row, followed by a stretch so it
  // keeps its natural width at the left. The body sits below it, and both rows are inset by
  // `side`. For example, with an average character width of 7 pixels, `side` is 9 pixels.
  HeadedFrame(const char* name, QWidget* heading) : heading_(heading) {
    setObjectName(name);
    heading->setParent(this);
    const QFontMetrics metrics = fontMetrics();
    const int side = metrics.averageCharWidth() + 2;  // frame edge to contents
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(side, 0, 0, 0);
    headingRow->addWidget(heading);
    headingRow->addStretch();
    body_ = new QVBoxLayout;
    body_->setContentsMargins(side, 0, side, 0);
    body_->setSpacing(2);
    auto* column = new QVBoxLayout(this);
    // Half a line of space under the body keeps the last row of controls clear of the frame's
    // bottom edge, which `paintEvent` draws on the widget's last pixel row.
    column->setContentsMargins(0, 0, 0, metrics.height() / 2);
    column->setSpacing(2);
    column->addLayout(headingRow);
    column->addLayout(body_);
  }

  // Group builders add the frame's contents here. The heading row above it is filled once, in the
  // constructor.
  QVBoxLayout* body() const { return body_; }
  // The frame's outline, in the widget's coordinates.
  QRect frameRect() const { return rect().adjusted(0, heading_->geometry().center().y(), -1, -1); }

 protected:
  // Painting is clipped away from the heading's rectangle, widened by `gap` on each side, so the
  // outline stops short of the heading on both sides. For example, a 7-pixel average character
  // width gives a 3-pixel gap.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int gap = fontMetrics().averageCharWidth() / 2;
    painter.setClipRegion(QRegion(rect()) -
                          QRegion(heading_->geometry().adjusted(-gap, 0, gap, 0)));
    // `frameRect` shrank the rectangle by one pixel on the right and bottom, so the width and
    // height passed below are one larger. The sunken outline is then one pixel wide, with no mid
    // line and no fill.
    const QRect frame = frameRect();
    // An etched outline, as the group boxes beside it have.
    qDrawShadeRect(&painter, frame.x(), frame.y(), frame.width() + 1, frame.height() + 1, palette(),
                   true, 1, 0, nullptr);
  }

 private:
  QWidget* heading_;
  QVBoxLayout* body_;
};

// An "&" in the caption gives the box its own access key, with no label needed.
QCheckBox* Check(const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  return box;
}

// Only a label with a buddy passes its access key on. Labels built without one are plain text.
QLabel* Label(const char* name, const QString& caption, QWidget* buddy = nullptr) {
  auto* label = new QLabel(caption);
  label->setObjectName(name);
  if (buddy != nullptr) label->setBuddy(buddy);  // makes the "&" an access key
  return label;
}

// The lists start empty, so the box widens to fit whatever entries are added later.
QComboBox* DropDown(const char* name) {
  auto* list = new QComboBox;
  list->setObjectName(name);
  list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return list;
}

// A text box wide enough for `characters` digits.
QLineEdit* TextBox(const char* name, int characters) {
  auto* box = new QLineEdit;
  box->setObjectName(name);
  if (characters > 0) {
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(characters, '0')) + 12);
  }
  return box;
}

// Widgets side by side, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch();
  return row;
}

// The returned holder owns `layout`. Its left margin is the check box indicator's width plus the
// spacing before a caption.
QWidget* Indented(QLayout* layout) {
  auto* holder = new QWidget;
  // Dependants stand under their heading box's caption.
  const QStyle* style = holder->style();
  const int indent = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
  layout->setContentsMargins(indent, 0, 0, 0);
  holder->setLayout(layout);
  return holder;
}

// The column is installed as the page's layout, so widgets added to it become the page's children.
QVBoxLayout* PageColumn(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setSpacing(8);
  return column;
}

// ---- Filename/Date ----

HeadedFrame* DateGroup() {
  // The enclosure label's buddy is the drop-down, so its access key moves the focus to the list.
  auto* frame =
      new HeadedFrame("fraDate", Check("chkIncludeDate", "&Include the date sent in the filename"));
  auto* enclosure = DropDown("cmbDateEnclose");
  auto* column = new QVBoxLayout;
  column->addWidget(Check("chkmmddyy", "Use &MM-DD-YY format (instead of YY-MM-DD)"));
  column->addWidget(Check("chkDateFirst", "Put d&ate at beginning of filename"));
  column->addLayout(Row({Label("Label11", "Enc&lose the date in", enclosure), enclosure}));
  frame->body()->addWidget(Indented(column));
  return frame;
}

HeadedFrame* SenderGroup() {
  auto* frame = new HeadedFrame("fraSender",
                                Check("chkIncludeSender", "I&nclude the Sender in the filename"));
  auto* enclosure = DropDown("cmbSenderEnclose");
  auto* column = new QVBoxLayout;
  column->addWidget(Check("chkUseFriendlyName", "&Use the 'normal' version of the Sender's name"));
  column->addWidget(Check("chkDeleteDomain", "&Delete domain info from the Sender's Name"));
  column->addWidget(Check("chkSenderFirst", "Put S&ender at the beginning of the filename"));
  column->addLayout(Row({Label("Label12", "Enclose &the Sender's name in", enclosure), enclosure}));
  frame->body()->addWidget(Indented(column));
  return frame;
}

// Only the second label has the substitute list as its buddy, so "ille&gal" carries the access key
// and "Substitute" has none.
HeadedFrame* IllegalCharacterGroup() {
  auto* frame = new HeadedFrame(
      "fraIllegal", Check("chkCollapseIllegal", "Delete illegal characters in &filenames"));
  auto* substitute = DropDown("cmbAlternateCharacter");
  frame->body()->addLayout(
      Row({Label("lblSubstitute", "Substitute"), substitute,
           Label("lblIllegalCharacters", "for ille&gal characters", substitute)}));
  return frame;
}

// The extension box is editable, so the user may type an extension not in its list. Its minimum
// width allows ten characters.
QWidget* FilenamePage() {
  auto* page = new QWidget;
  page->setObjectName("pageFilenameDate");
  auto* extension = new QComboBox;
  extension->setObjectName("cmbExtension");
  extension->setEditable(true);
  extension->setMinimumContentsLength(10);
  auto* truncate = TextBox("txtTruncateFilenames", 4);

  auto* column = PageColumn(page);
  column->addWidget(DateGroup());
  column->addWidget(SenderGroup());
  column->addWidget(IllegalCharacterGroup());
  column->addWidget(Check("chkChangeFileDate", "Ma&ke the file date the same as the message date"));
  column->addLayout(Row({Label("lblSaveFilesWith", "Sa&ve files with", extension), extension,
                         Label("lblFileExtension", "as the file extension")}));
  column->addLayout(Row({Label("lblTruncate", "Truncate filenames (subjects) to"), truncate,
                         Label("lblCharacters", "c&haracters", truncate)}));
  column->addStretch();
  return page;
}

// ---- Text Processing ----

HeadedFrame* HtmlGroup() {
  auto* frame = new HeadedFrame("fraHTML", Check("chkAddhtml", "Store files in &HTML format"));
  auto* level = DropDown("cmbHTMLHeadingLevel");
  auto* column = new QVBoxLayout;
  column->addLayout(Row({Label("lblHeadingLevel", "&Apply heading level", level), level,
                         Label("lblHeaderFields", "to header fields")}));
  column->addWidget(Check("chkETFtoHTML", "C&onvert Enriched Text Format (ETF) to HTML"));
  column->addWidget(Check("chkThread", "Th&read messages (include links to replies)"));
  frame->body()->addWidget(Indented(column));
  return frame;
}

// The box under "Only keep:": two columns of header boxes, a vertical line,
// and the user-defined fields.
QFrame* KeepFieldsBox() {
  auto* box = new QFrame;
  box->setObjectName("fraKeepFields");
  box->setFrameShape(QFrame::Box);
  box->setFrameShadow(QFrame::Sunken);
  auto* common = new QVBoxLayout;
  // Each pair holds an object name and a caption. The five boxes stack in the first column.
  for (auto [name, caption] : {std::pair{"chkKeepDate", "Date:"},
                               {"chkKeepTo", "To:"},
                               {"chkKeepFrom", "From:"},
                               {"chkKeepSubject", "Subject:"},
                               {"chkKeepCC", "CC:"}})
    common->addWidget(Check(name, caption));
  auto* extra = new QVBoxLayout;
  extra->addWidget(Check("chkKeepXSender", "X-Sender:"));
  extra->addWidget(Check("chkKeepXMailer", "X-Mailer:"));
  extra->addStretch();
  auto* line = new QFrame;
  line->setObjectName("linKeepFields");
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* user = new QVBoxLayout;
  user->addWidget(Label("lblUserFields", "User defined fields:"));
  // These boxes get no fixed width. Together with stretch factor 1 on their column, they take the
  // box's spare width.
  for (const char* name : {"txtUserField_0", "txtUserField_1", "txtUserField_2"})
    user->addWidget(TextBox(name, 0));
  user->addStretch();
  auto* row = new QHBoxLayout(box);
  row->addLayout(common);
  row->addLayout(extra);
  row->addWidget(line);
  row->addLayout(user, 1);
  return box;
}

HeadedFrame* HeaderGroup() {
  auto* frame = new HeadedFrame(
      "fraHeader", Check("chkKeepEntireHeader", "&Keep entire message header in message body"));
  frame->body()->addWidget(Label("lblOnlyKeep", "Only keep:"));
  frame->body()->addWidget(KeepFieldsBox());
  return frame;
}

QGroupBox* EndOfHeaderGroup() {
  auto* group = new QGroupBox("End of message header determined when:");
  group->setObjectName("fraEndOfHeader");
  // The two radio buttons end up with the same group box as parent, so Qt makes them exclusive:
  // checking one unchecks the other.
  auto* status = new QRadioButton("\"Status: \" or \"&X-Attachments: \" line found");
  status->setObjectName("optStatuslinefound");
  auto* blank = new QRadioButton("&Blank line found");
  blank->setObjectName("optBlanklinefound");
  auto* column = new QVBoxLayout(group);
  column->addWidget(status);
  column->addWidget(blank);
  return group;
}

QWidget* TextProcessingPage() {
  auto* page = new QWidget;
  page->setObjectName("pageTextProcessing");
  auto* column = PageColumn(page);
  column->addWidget(Check("chkcollapseETF", "&Strip Enriched Text Formatting (ETF) codes"));
  column->addWidget(HtmlGroup());
  // Both output boxes share one row, so the PDF box reads as a continuation of the .eml box's
  // caption.
  column->addLayout(Row({Check("chkWriteEml", "Also write each message as an .&eml file"),
                         Check("chkWritePdf", "and as a &PDF file")}));
  column->addWidget(HeaderGroup());
  column->addWidget(EndOfHeaderGroup());
  QCheckBox* unixFrom = Check("chkUnixFrom", "U&nix mailbox separators (From_ lines)");
  unixFrom->setToolTip(
      "Splits mailboxes written by Unix mail programs (Thunderbird, mutt, Gmail Takeout) at "
      "their \"From \" lines");
  column->addWidget(unixFrom);
  QCheckBox* decodeMime =
      Check("chkDecodeMime", "&Decode MIME (encoded names, charsets, attachments)");
  decodeMime->setToolTip(
      "Decodes modern mail: encoded subjects and senders, any charset to UTF-8, and every "
      "attachment saved beside its message (finds the end of the header itself)");
  column->addWidget(decodeMime);
  column->addStretch();
  return page;
}

// ---- General ----

QGroupBox* AttachmentGroup() {
  auto* group = new QGroupBox("When copying attachments:");
  group->setObjectName("fraAttachments");
  auto* column = new QVBoxLayout(group);
  column->addWidget(Check("chkCopyxattachments", "&Copy attachments that were transmitted"));
  column->addWidget(Check("chkCopyReceivedAttachments", "Co&py attachments that were received"));
  return group;
}

// Unlike `TextBox`, the width is always fixed: the advance of `characters` zeros plus 12 pixels.
DateRangeBox* DateBox(const char* name, int characters) {
  auto* box = new DateRangeBox;
  box->setObjectName(name);
  box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(characters, '0')) + 12);
  return box;
}

// Year, month and day boxes of one day of the range, in that order; the year
// box is the wider one.
void AddDayBoxes(QGridLayout* grid, int firstColumn, const char* year, const char* month,
                 const char* day) {
  // Columns left to right show year, month and day. The year box is 4 digits wide and the others
  // 2.
  grid->addWidget(DateBox(year, 4), 0, firstColumn);
  grid->addWidget(DateBox(month, 2), 0, firstColumn + 1);
  grid->addWidget(DateBox(day, 2), 0, firstColumn + 2);
}

HeadedFrame* DateRangeGroup() {
  auto* frame =
      new HeadedFrame("fraDateRange", Check("chkAllDatedMessages", "Con&vert all messages"));
  frame->body()->addWidget(Label("lblDateRange", "Only convert messages sent on or between:"));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(0);
  // Object names follow the control array's indices, not the column order. The first day's year,
  // month and day are Text1_2, Text1_0 and Text1_1. The second day's are Text1_5, Text1_3 and
  // Text1_4, in columns 4 to 6.
  AddDayBoxes(grid, 0, "Text1_2", "Text1_0", "Text1_1");
  // Column 3 holds "and" between the two days. It keeps at least 30 pixels, set below.
  grid->addWidget(Label("lblAnd", "and"), 0, 3, Qt::AlignCenter);
  AddDayBoxes(grid, 4, "Text1_5", "Text1_3", "Text1_4");
  // Each caption spans the three columns of its day's boxes in the second row.
  grid->addWidget(Label("lblYearMonthDay_0", "(Year Month Day)"), 1, 0, 1, 3);
  grid->addWidget(Label("lblYearMonthDay_1", "(Year Month Day)"), 1, 4, 1, 3);
  grid->setColumnMinimumWidth(3, 30);
  // The empty column after the second day takes the spare width, so both days stay at the left.
  grid->setColumnStretch(7, 1);
  frame->body()->addLayout(grid);
  return frame;
}

QWidget* GeneralPage() {
  auto* page = new QWidget;
  page->setObjectName("pageGeneral");
  auto* warn = TextBox("txtWarnConvert", 7);
  auto* status = DropDown("cmbStatus");
  auto* column = PageColumn(page);
  column->addWidget(AttachmentGroup());
  column->addWidget(DateRangeGroup());
  column->addWidget(Check("chkReadOnly", "Store files as '&Read Only'"));
  QCheckBox* index = Check("chkMakeIndex", "Write an &index page for each mailbox");
  index->setToolTip(
      "Writes NAME.index.htm beside the messages of each mailbox: a table of contents with "
      "date, sender, subject and size");
  column->addWidget(index);
  column->addLayout(Row({Label("lblWarnConvert", "&Warn if converting more than", warn), warn,
                         Label("lblKbOfFiles", "Kb of files")}));
  column->addLayout(Row({Label("lblTrack", "&Track", status), status,
                         Label("lblStatusList", "for the Status list")}));
  column->addStretch();
  return page;
}

}  // namespace

// The immediate `selectAll` covers focus that comes from the keyboard.
void DateRangeBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  selectAll();
  // A mouse press places the cursor after the focus arrived: select again once it is done.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
}

// The owner hears only after the box has finished losing the focus, so that
// it may give the focus straight back.
void DateRangeBox::focusOutEvent(QFocusEvent* event) {
  // The base class finishes its own focus-out handling before the signal is emitted. A handler
  // that puts the focus back is therefore not undone by it.
  QLineEdit::focusOutEvent(event);
  emit focusLost(event->reason());
}

// The tab widget is a child of `dialog`. Each page becomes a child of the tab widget when its tab
// is added, so all controls are destroyed with the dialog.
QTabWidget* BuildOptionPages(QWidget* dialog) {
  auto* tabs = new QTabWidget(dialog);
  tabs->setObjectName("tabOptions");
  tabs->addTab(FilenamePage(), "Filename/Date");
  tabs->addTab(TextProcessingPage(), "Text Processing");
  tabs->addTab(GeneralPage(), "General");
  // The "Filename/Date" page is open when the dialog is first shown.
  tabs->setCurrentIndex(0);
  return tabs;
}

}  // namespace parlune
