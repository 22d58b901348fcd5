// frmViewStatus: shows the status log, empties it and prints it. The window
// only hides; the log lives in its list model until the program ends.
#include "desktop/status_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "core/platform/platform.h"
#include "desktop/status_log_model.h"
#include "desktop/status_printing.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {
namespace {

// Measures how wide a line of 131 characters is in the list's font; the
// digits stand in columns 10, 21, 31, ..., 131.
QString RulerText() {
  QString ruler = QString(9, ' ') + "1" + QString(10, ' ') + "2";
  for (const char digit : {'3', '4', '5', '6', '7', '8', '0', '1', '2', '3', '4'}) {
    ruler += QString(9, ' ') + QChar(digit);
  }
  return ruler;
}

// Keeps the log's one column at least as wide as the ruler and as wide as
// the widest line painted so far, so that the list scrolls sideways over the
// ruler and over any longer line once it has come into view. Rows share one
// height, which keeps a log of millions of lines cheap to lay out; only
// painted rows are ever measured.
class LogLineDelegate : public QStyledItemDelegate {
 public:
  LogLineDelegate(int rulerWidth, QTableView* view)
      : QStyledItemDelegate(view), view_(view), rulerWidth_(rulerWidth), widest_(rulerWidth) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const int natural = sizeHint(option, index).width();
    if (natural <= widest_) return;
    widest_ = natural;
    // Not while painting: the view lays itself out again at the new width.
    QMetaObject::invokeMethod(
        view_, [view = view_, natural] { view->setColumnWidth(0, natural); }, Qt::QueuedConnection);
  }

  void resetWidth() {
    widest_ = rulerWidth_;
    view_->setColumnWidth(0, rulerWidth_);
  }

 private:
  QTableView* view_;
  const int rulerWidth_;
  mutable int widest_;
};

// Enter confirms (OK is the default button); the others never take it.
QPushButton* MakeButton(const char* objectName, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(objectName);
  button->setAutoDefault(false);
  return button;
}

// lstStatus: one line per row, never wrapped or shortened, single selection.
// A one-column table without headers or grid: unlike a list view, it adds a
// row to a long log without laying out every row again.
QTableView* MakeStatusList(StatusLogModel& model, QWidget* parent) {
  auto* list = new QTableView(parent);
  list->setObjectName("lstStatus");
  list->setModel(&model);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setTabKeyNavigation(false);
  list->setShowGrid(false);
  list->setWordWrap(false);
  list->setTextElideMode(Qt::ElideNone);
  list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Scrolled by whole rows, the end of the log leaves its last row partly
  // under the horizontal scroll bar; by pixels it rests on the bar. The
  // ruler is wider than the list, so that bar is always there.
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->horizontalHeader()->hide();
  list->horizontalHeader()->setStretchLastSection(false);
  list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* rows = list->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(list->fontMetrics().height() + 2);
  const int margin =
      2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
  const int rulerWidth = list->fontMetrics().horizontalAdvance(RulerText()) + margin;
  auto* delegate = new LogLineDelegate(rulerWidth, list);
  list->setItemDelegate(delegate);
  delegate->resetWidth();
  QObject::connect(&model, &QAbstractItemModel::modelReset, delegate,
                   [delegate] { delegate->resetWidth(); });
  return list;
}

void CentreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace

QString PathInStatusLine(const QString& line) {
  static const QRegularExpression quoted(QStringLiteral("'(/[^']*)'"));
  static const QRegularExpression created(QStringLiteral("^Created directory (/.*)$"));
  if (const auto match = quoted.match(line); match.hasMatch()) return match.captured(1);
  if (const auto match = created.match(line); match.hasMatch()) return match.captured(1);
  return QString();
}

StatusViewer::StatusViewer(Prompter& prompter, StatusPrinterFactory& printers, QWidget* parent)
    : QDialog(parent), prompter_(prompter), printers_(printers) {
  setObjectName("frmViewStatus");
  setWindowTitle("Status");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setModal(false);

  model_ = new StatusLogModel(this);
  list_ = MakeStatusList(*model_, this);

  QPushButton* clear = MakeButton("cmdClear", "&Clear", this);
  QPushButton* printButton = MakeButton("cmdPrint", "&Print\u2026", this);
  QPushButton* exportButton = MakeButton("cmdExportPdf", "&Export PDF\u2026", this);
  QPushButton* ok = MakeButton("cmdOK", "&OK", this);
  ok->setDefault(true);
  connect(clear, &QPushButton::clicked, this, [this] { clearLog(); });
  connect(printButton, &QPushButton::clicked, this, [this] { print(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { exportPdf(); });
  connect(ok, &QPushButton::clicked, this, &QWidget::hide);
  connect(list_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { openLine(index.row()); });

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {clear, printButton, exportButton, ok}) {
    buttons->addStretch();
    buttons->addWidget(button);
  }
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  resize(617, 388);
  CentreOnScreen(*this);
}

void StatusViewer::appendLine(const std::string& line) { model_->append(line); }

void StatusViewer::showViewer() {
  model_->publish();
  show();
  raise();
  activateWindow();
}

int StatusViewer::lineCount() const { return model_->lineCount(); }

std::string StatusViewer::line(int index) const {
  return model_->lines().at(static_cast<size_t>(index));
}

void StatusViewer::clearLog() { model_->clear(); }

void StatusViewer::print() {
  const std::string printedAt = FormatLocalDateTime(SystemPlatform().now());
  if (model_->lines().empty()) {
    PrintStatusLog({}, printedAt, printers_, prompter_, this);  // "Nothing to print ..."
    return;
  }
  printers_.printWithDialog(model_->lines(), printedAt, prompter_, this);
}

void StatusViewer::exportPdf() {
  const std::string printedAt = FormatLocalDateTime(SystemPlatform().now());
  if (model_->lines().empty()) {
    PrintStatusLog({}, printedAt, printers_, prompter_, this);
    return;
  }
  const auto path = prompter_.chooseFileToSave(this, "Export PDF", QDir::homePath() + "/status.pdf",
                                               "PDF files (*.pdf)");
  if (!path) return;
  if (!WriteStatusPdf(model_->lines(), printedAt, *path)) {
    prompter_.beep();
    prompter_.message(this, "Error", "Could not write the PDF file '" + *path + "'.",
                      MessageIcon::Exclamation, MessageButtons::Ok);
  }
}

// A line naming something that is gone opens the folder it was in.
void StatusViewer::openLine(int row) {
  const QString path = PathInStatusLine(FromStatusLine(line(row)));
  if (path.isEmpty()) return;
  const QFileInfo entry(path);
  const QString target = entry.exists() ? path : entry.absolutePath();
  if (!QFileInfo::exists(target) || !prompter_.openLocation(target)) prompter_.beep();
}

}  // namespace parlune
