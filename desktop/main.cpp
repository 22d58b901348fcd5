// Parlune: the desktop program. The main window does the start-up; closing it
// saves the options and ends the program.
#include <QApplication>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/options/option_set.h"
#include "store/qsettings_store.h"
#include "desktop/command_line.h"
#include "desktop/main_window.h"
#include "desktop/termination_signals.h"
#include "desktop/widgets/prompter.h"
#include "desktop/status_printing.h"

int main(int argc, char** argv) {
  // Answered before the application object exists, so no display is needed.
  if (auto status = parlune::AnswerInformationFlags({argv + 1, argv + argc}, std::cout))
    return *status;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Parlune");
  // The desktop entry's name, so the window is matched with its menu entry and icon.
  QGuiApplication::setDesktopFileName(PARLUNE_DESKTOP_ENTRY);
  parlune::OptionSet options;
  std::unique_ptr<parlune::SettingsStore> store = parlune::OpenUserSettingsStore();
  parlune::MainWindow window(options, *store, parlune::SystemPrompter(), parlune::SystemPlatform(),
                             parlune::DefaultPrinterFactory());
  // A request to end and the end of the session close the window as the
  // user would, after cancelling a run: its status line and the settings
  // are kept.
  parlune::TerminationSignals endSignals;
  QObject::connect(&endSignals, &parlune::TerminationSignals::received, &window,
                   &parlune::MainWindow::endBySignal);
  window.start();
  // Closed while it started (a signal while the first start's box was up):
  // there is nothing left to wait for.
  if (window.isHidden()) return 0;
  return QApplication::exec();
}
