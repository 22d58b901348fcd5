// frmViewStatus: the status log (lstStatus) with Clear, Print, Export PDF
// and OK. A double-click on a line that names a file or folder opens it.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QTableView;

namespace parlune {

class Prompter;
class StatusLogModel;
class StatusPrinterFactory;

// The file or folder a status line names ('...' in the line, or what follows
// "Created directory "); empty when it names none.
QString PathInStatusLine(const QString& line);

class StatusViewer : public QDialog {
  Q_OBJECT
 public:
  // `printers` makes the printer each Print uses (the system's default
  // printer in the program, a fake one in tests). Neither is owned.
  StatusViewer(Prompter& prompter, StatusPrinterFactory& printers, QWidget* parent = nullptr);

  // Adds a line at the end of the log; a visible viewer shows it within a
  // tenth of a second.
  void appendLine(const std::string& line);
  // Makes the viewer visible and gives it the focus.
  void showViewer();
  int lineCount() const;
  std::string line(int index) const;  // 0-based

 private:
  void clearLog();
  void print();
  void exportPdf();
  void openLine(int row);

  Prompter& prompter_;
  StatusPrinterFactory& printers_;
  StatusLogModel* model_;
  QTableView* list_;
};

}  // namespace parlune
