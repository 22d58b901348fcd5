// Printing the status log. The page layout is plain C++ over LinePrinter;
// below it, the failure boxes, the Print command and the QPrinter adapter
// that draws the lines on the system's default printer (or a PDF file).
#include "desktop/status_printing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {

// ---- Page layout (no Qt) ----

namespace {

constexpr size_t kFirstPieceChars = 70;
constexpr size_t kFollowingPieceChars = 67;
constexpr int kLinesPerPage = 50;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset `count` characters after `from` (or the end) in UTF-8 text.
size_t AdvanceChars(const std::string& text, size_t from, size_t count) {
  size_t at = from;
  for (size_t n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && IsContinuationByte(text[at])) ++at;
  }
  return at;
}

// The printed lines of one log line: "   " + the first 70 characters, then
// "      " + each further piece of 67.
std::vector<std::string> PrintedPieces(const std::string& line) {
  size_t end = AdvanceChars(line, 0, kFirstPieceChars);
  std::vector<std::string> pieces{"   " + line.substr(0, end)};
  while (end < line.size()) {
    const size_t start = end;
    end = AdvanceChars(line, start, kFollowingPieceChars);
    pieces.push_back("      " + line.substr(start, end - start));
  }
  return pieces;
}

// Runs one printer operation, asking about failures until it succeeds, is
// skipped (true) or printing is stopped (false).
class OperationRunner {
 public:
  explicit OperationRunner(const PrintFailureHandler& onFailure) : onFailure_(onFailure) {}

  template <typename Operation>
  bool run(Operation operation) {
    for (;;) {
      const int code = operation();
      if (code == 0) return true;
      switch (onFailure_(code)) {
        case PrintFailureAction::Retry:
          continue;
        case PrintFailureAction::Skip:
          return true;
        case PrintFailureAction::Stop:
          return false;
      }
    }
  }

 private:
  const PrintFailureHandler& onFailure_;
};

class PageWriter {
 public:
  PageWriter(const std::string& printedAt, LinePrinter& printer,
             const PrintFailureHandler& onFailure)
      : printedAt_(printedAt), printer_(printer), runner_(onFailure) {}

  bool firstPage() { return emptyLines(4) && headerBlock(); }

  // Prints one counted line; a full page is followed by the next page's top.
  bool countedLine(const std::string& text) {
    if (!line(text)) return false;
    if (++counter_ < kLinesPerPage) return true;
    counter_ = 0;
    ++page_;
    return runner_.run([&] { return printer_.newPage(); }) && emptyLines(2) && headerBlock();
  }

  bool end() {
    return runner_.run([&] { return printer_.endDocument(); });
  }

 private:
  bool line(const std::string& text) {
    return runner_.run([&] { return printer_.printLine(text); });
  }
  bool emptyLines(int count) {
    for (int i = 0; i < count; ++i) {
      if (!line("")) return false;
    }
    return true;
  }
  bool headerBlock() { return line(StatusPageHeader(printedAt_, page_)) && emptyLines(2); }

  const std::string& printedAt_;
  LinePrinter& printer_;
  OperationRunner runner_;
  int page_ = 1;
  int counter_ = 0;
};

}  // namespace

std::string StatusPageHeader(const std::string& printedAt, int page) {
  return "   Results of Mailbox Extraction --- Printed: " + printedAt + "   Page: " + " " +
         std::to_string(page) + " ";
}

bool PrintStatusPages(const std::vector<std::string>& lines, const std::string& printedAt,
                      LinePrinter& printer, const PrintFailureHandler& onFailure) {
  PageWriter writer(printedAt, printer, onFailure);
  if (!writer.firstPage()) return false;
  for (const std::string& logLine : lines) {
    for (const std::string& piece : PrintedPieces(logLine)) {
      if (!writer.countedLine(piece)) return false;
    }
  }
  return writer.end();
}

// ---- Failure boxes and the Print command ----

namespace {

// The message line of a printing error code that has one; null for others.
const char* KnownPrintErrorText(int code) {
  switch (code) {
    case 57:
      return "Device I/O error.";
    case 68:
      return "Device unavailable error.";
    case 482:
      return "Printer error.";
    case 483:
      return "Printer cannot support function.";
    case 484:
      return "Cannot get printer information from system.";
    default:
      return nullptr;
  }
}

// A status line as UTF-8 text, so that cutting by characters never splits one.
std::string DisplayUtf8(const std::string& line) {
  return FromStatusLine(line).toUtf8().toStdString();
}

// Opens a printer, asking about failures like any printer operation. Ignore
// cannot go on without a printer, so it stops as well.
std::unique_ptr<LinePrinter> OpenPrinter(StatusPrinterFactory& printers,
                                         const PrintFailureHandler& onFailure) {
  for (;;) {
    int code = 0;
    std::unique_ptr<LinePrinter> printer = printers.open(code);
    if (printer) return printer;
    if (onFailure(code) != PrintFailureAction::Retry) return nullptr;
  }
}

}  // namespace

std::string StatusPrintTitle(const std::string& printedAt) { return "Parlune status " + printedAt; }

PrintFailureAction AskAboutPrintFailure(Prompter& prompter, QWidget* owner, int code) {
  const QString heading = QString(" %1: Error printing.").arg(code);
  if (const char* known = KnownPrintErrorText(code)) {
    const QString text = heading + "\r\n\r\n" + known + "\r\n\r\n" +
                         "Correct the problem and click OK to continue, or Cancel to quit";
    const MessageAnswer answer =
        prompter.message(owner, "Error", text, MessageIcon::Critical, MessageButtons::OkCancel);
    return answer == MessageAnswer::Ok ? PrintFailureAction::Retry : PrintFailureAction::Stop;
  }
  switch (prompter.message(owner, "Error", heading, MessageIcon::Critical,
                           MessageButtons::AbortRetryIgnore)) {
    case MessageAnswer::Retry:
      return PrintFailureAction::Retry;
    case MessageAnswer::Ignore:
      return PrintFailureAction::Skip;
    default:
      return PrintFailureAction::Stop;
  }
}

void PrintStatusLog(const std::vector<std::string>& lines, const std::string& printedAt,
                    StatusPrinterFactory& printers, Prompter& prompter, QWidget* owner) {
  if (lines.empty()) {
    prompter.beep();
    prompter.message(owner, "Error", "Nothing to print ...", MessageIcon::Exclamation,
                     MessageButtons::Ok);
    return;
  }
  // The lines as they are now: the log may change while a box is open.
  std::vector<std::string> text;
  text.reserve(lines.size());
  for (const std::string& line : lines) text.push_back(DisplayUtf8(line));

  const PrintFailureHandler ask = [&](int code) {
    return AskAboutPrintFailure(prompter, owner, code);
  };
  printers.setTitle(StatusPrintTitle(printedAt));
  std::unique_ptr<LinePrinter> printer = OpenPrinter(printers, ask);
  if (printer) PrintStatusPages(text, printedAt, *printer, ask);
}

void StatusPrinterFactory::printWithDialog(const std::vector<std::string>& lines,
                                           const std::string& printedAt, Prompter& prompter,
                                           QWidget* owner) {
  PrintStatusLog(lines, printedAt, *this, prompter, owner);
}

// ---- Pages wrapped to the paper ----

std::vector<QString> WrappedRows(const QString& line, const QFont& font, double width,
                                 QPaintDevice* device) {
  QTextLayout layout(line, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  std::vector<QString> rows;
  layout.beginLayout();
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    row.setLineWidth(width);
    rows.push_back(line.mid(row.textStart(), row.textLength()));
  }
  layout.endLayout();
  if (rows.empty()) rows.emplace_back();
  return rows;
}

namespace {

// Lines top to bottom, a header on every page; a row that would pass the
// bottom of the page starts the next one.
class WrappedPages {
 public:
  WrappedPages(QPrinter& printer, QPainter& painter, const std::string& printedAt)
      : printer_(printer),
        painter_(painter),
        printedAt_(printedAt),
        metrics_(painter.font(), &printer) {}

  bool header() {
    return row(QString::fromStdString(StatusPageHeader(printedAt_, page_)).trimmed()) &&
           row(QString());
  }

  bool line(const QString& text) {
    for (const QString& piece :
         WrappedRows(text, painter_.font(), painter_.viewport().width(), &printer_)) {
      if (y_ + metrics_.height() > painter_.viewport().height()) {
        if (!printer_.newPage()) return false;
        y_ = 0;
        ++page_;
        if (!header()) return false;
      }
      if (!row(piece)) return false;
    }
    return true;
  }

 private:
  bool row(const QString& text) {
    painter_.drawText(QPointF(0, y_ + metrics_.ascent()), text);
    y_ += metrics_.lineSpacing();
    return printer_.printerState() != QPrinter::Error;
  }

  QPrinter& printer_;
  QPainter& painter_;
  const std::string& printedAt_;
  QFontMetricsF metrics_;
  qreal y_ = 0;
  int page_ = 1;
};

}  // namespace

bool PaintStatusDocument(QPrinter& printer, const std::vector<std::string>& lines,
                         const std::string& printedAt) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  WrappedPages pages(printer, painter, printedAt);
  bool drawn = pages.header();
  for (auto line = lines.begin(); drawn && line != lines.end(); ++line)
    drawn = pages.line(FromStatusLine(*line));
  return painter.end() && drawn;
}

bool WriteStatusPdf(const std::vector<std::string>& lines, const std::string& printedAt,
                    const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setDocName(QString::fromStdString(StatusPrintTitle(printedAt)));
  printer.setPageSize(QPageSize(QPageSize::A4));
  return PaintStatusDocument(printer, lines, printedAt);
}

// ---- The QPrinter adapter ----

namespace {

// Qt reports printing trouble only as failure, so every failure of the
// painter or the printer is 482 "Printer error.".
constexpr int kPrinterError = 482;
constexpr int kNoPrinterInformation = 484;

// Draws lines top to bottom in the painter's (the printer's default) font.
// A line that would pass the bottom of the page goes on a fresh page, as a
// line printer feeds paper by itself.
class PainterLinePrinter : public LinePrinter {
 public:
  explicit PainterLinePrinter(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}

  // Pages printed before a stop are still sent when the printer goes away.
  ~PainterLinePrinter() override {
    if (painter_.isActive()) painter_.end();
  }

  int begin() { return painter_.begin(printer_.get()) ? 0 : kPrinterError; }

  int printLine(const std::string& line) override {
    if (!painter_.isActive()) return kPrinterError;
    const QFontMetricsF metrics(painter_.font(), printer_.get());
    if (y_ > 0 && y_ + metrics.height() > printer_->height()) {
      if (const int code = newPage(); code != 0) return code;
    }
    painter_.drawText(QPointF(0, y_ + metrics.ascent()), QString::fromUtf8(line));
    y_ += metrics.lineSpacing();
    return state();
  }

  int newPage() override {
    if (!printer_->newPage()) return kPrinterError;
    y_ = 0;
    return state();
  }

  int endDocument() override {
    if (!painter_.isActive() || !painter_.end()) return kPrinterError;
    return state();
  }

 private:
  int state() const { return printer_->printerState() == QPrinter::Error ? kPrinterError : 0; }

  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  qreal y_ = 0;
};

std::unique_ptr<LinePrinter> BeginPrinting(std::unique_ptr<QPrinter> printer, int& error) {
  auto linePrinter = std::make_unique<PainterLinePrinter>(std::move(printer));
  error = linePrinter->begin();
  if (error != 0) return nullptr;
  return linePrinter;
}

class SystemPrinters : public StatusPrinterFactory {
 public:
  explicit SystemPrinters(std::function<QPrinterInfo()> defaultPrinter)
      : defaultPrinter_(std::move(defaultPrinter)) {}

  std::unique_ptr<LinePrinter> open(int& error) override {
    const QPrinterInfo info = defaultPrinter_();
    if (info.isNull()) {
      error = kNoPrinterInformation;
      return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setDocName(QString::fromStdString(title()));
    return BeginPrinting(std::move(printer), error);
  }

  // The dialog chooses the printer (or a PDF file) and shows the pages first.
  void printWithDialog(const std::vector<std::string>& lines, const std::string& printedAt,
                       Prompter& prompter, QWidget* owner) override {
    const QPrinterInfo info = defaultPrinter_();
    QPrinter printer(QPrinter::HighResolution);
    if (!info.isNull()) printer.setPrinterName(info.printerName());
    printer.setDocName(QString::fromStdString(StatusPrintTitle(printedAt)));
    QPrintPreviewDialog preview(&printer, owner);
    preview.setWindowTitle("Print Status");
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* target) {
                       if (!PaintStatusDocument(*target, lines, printedAt))
                         AskAboutPrintFailure(prompter, owner, kPrinterError);
                     });
    preview.exec();
  }

 private:
  std::function<QPrinterInfo()> defaultPrinter_;
};

class PdfFileFactory : public StatusPrinterFactory {
 public:
  explicit PdfFileFactory(const std::string& path) : path_(FromPath(path)) {}

  std::unique_ptr<LinePrinter> open(int& error) override {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path_);
    printer->setDocName(QString::fromStdString(title()));
    printer->setPageSize(QPageSize(QPageSize::A4));
    return BeginPrinting(std::move(printer), error);
  }

 private:
  QString path_;
};

}  // namespace

StatusPrinterFactory& DefaultPrinterFactory() {
  static SystemPrinters factory([] { return QPrinterInfo::defaultPrinter(); });
  return factory;
}

std::unique_ptr<StatusPrinterFactory> SystemPrinterFactory(
    std::function<QPrinterInfo()> defaultPrinter) {
  return std::make_unique<SystemPrinters>(std::move(defaultPrinter));
}

std::unique_ptr<StatusPrinterFactory> PdfPrinterFactory(const std::string& path) {
  return std::make_unique<PdfFileFactory>(path);
}

}  // namespace parlune
