// Parlune: the desktop program. The main window does the start-up; closing it
// saves the options and ends the program.
#include <QApplication>
#include <memory>

#include "core/platform/platform.h"
#include "core/options/option_set.h"
#include "store/qsettings_store.h"
#include "desktop/main_window.h"
#include "desktop/widgets/prompter.h"
#include "desktop/status_printing.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Parlune");
  parlune::OptionSet options;
  std::unique_ptr<parlune::SettingsStore> store = parlune::OpenUserSettingsStore();
  parlune::MainWindow window(options, *store, parlune::SystemPrompter(), parlune::SystemPlatform(),
                             parlune::DefaultPrinterFactory());
  window.start();
  return QApplication::exec();
}
