// Printing the status log: the page layout over a line printer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QPrinterInfo;
class QString;
class QFont;
class QPaintDevice;
class QWidget;

namespace parlune {

class Prompter;

// A printer that prints whole lines. Each operation returns 0 or one of the
// printing error codes (57, 68, 482, 483, 484, or another number).
class LinePrinter {
 public:
  virtual ~LinePrinter() = default;
  // `line` is UTF-8 text without a line end; the printer moves to the next line.
  virtual int printLine(const std::string& line) = 0;
  virtual int newPage() = 0;
  virtual int endDocument() = 0;
};

// Makes the printer for one printout; null with `error` set when no printer
// can be had (484 for no default printer).
class StatusPrinterFactory {
 public:
  virtual ~StatusPrinterFactory() = default;
  virtual std::unique_ptr<LinePrinter> open(int& error) = 0;
  // The Print command for a log that is not empty. The system's printers
  // show the print dialog with its preview; by default the lines go
  // straight to a printer from open(), laid out by PrintStatusPages.
  virtual void printWithDialog(const std::vector<std::string>& lines, const std::string& printedAt,
                               Prompter& prompter, QWidget* owner);

  // The title (UTF-8) of the printouts opened from now on: the name a print
  // queue shows for the job and a PDF file's title.
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& title() const { return title_; }

 private:
  std::string title_;
};

// The title of the printout made at `printedAt`: "Parlune status" and the time.
std::string StatusPrintTitle(const std::string& printedAt);

// The system's default printer with its default font; Print shows the print
// dialog with its preview.
StatusPrinterFactory& DefaultPrinterFactory();
// The same over a chosen way of finding the default printer (a null
// QPrinterInfo: there is none).
std::unique_ptr<StatusPrinterFactory> SystemPrinterFactory(
    std::function<QPrinterInfo()> defaultPrinter);

// The rows a status line takes on a page `width` wide (in `device` units)
// in `font`: broken at word boundaries, and inside a word only when the
// word alone is wider than the page.
std::vector<QString> WrappedRows(const QString& line, const QFont& font, double width,
                                 QPaintDevice* device);

// Draws the log on `printer`'s pages: a header on each page, then every line
// wrapped to the page width. False when the printer could not be drawn on.
bool PaintStatusDocument(QPrinter& printer, const std::vector<std::string>& lines,
                         const std::string& printedAt);

// Writes the log as a PDF file at `path` (A4), as PaintStatusDocument lays
// it out. False when the file could not be written.
bool WriteStatusPdf(const std::vector<std::string>& lines, const std::string& printedAt,
                    const QString& path);

// A printer that writes a PDF file at `path` (A4), with the same page drawing
// as the default printer; for checking a real printout.
std::unique_ptr<StatusPrinterFactory> PdfPrinterFactory(const std::string& path);

// What to do after a printer operation failed.
enum class PrintFailureAction {
  Retry,  // try the same operation again
  Skip,   // leave it out and go on with the next one
  Stop,   // stop printing at once, without ending the document
};
using PrintFailureHandler = std::function<PrintFailureAction(int code)>;

// Lays out `lines` (UTF-8) on pages and prints them: four empty lines, the
// header and two empty lines on the first page; every line as "   " + line,
// a line longer than 70 characters as its first 70 and then pieces of 67
// after six blanks; after each 50 printed lines a new page with two empty
// lines, the header and two empty lines; then the document is ended.
// `printedAt` goes into every header. A failing operation is passed to
// `onFailure`. True when the document was ended, false when stopped.
bool PrintStatusPages(const std::vector<std::string>& lines, const std::string& printedAt,
                      LinePrinter& printer, const PrintFailureHandler& onFailure);

// The header line of page `page`.
std::string StatusPageHeader(const std::string& printedAt, int page);

// The box for a printer failure with `code`, owned by `owner`, and the choice
// made in it: OK retries and Cancel stops for the known codes; for any other
// code Retry retries, Ignore skips the operation and Abort stops.
PrintFailureAction AskAboutPrintFailure(Prompter& prompter, QWidget* owner, int code);

// The Print command: for an empty log a beep and "Nothing to print ...";
// otherwise opens a printer from `printers` (a failing open is asked about
// like a failing operation) and prints all of `lines` (status lines, each
// shown as UTF-8 when valid, else as Latin-1) with `printedAt` in the headers.
void PrintStatusLog(const std::vector<std::string>& lines, const std::string& printedAt,
                    StatusPrinterFactory& printers, Prompter& prompter, QWidget* owner);

}  // namespace parlune
