// A printer factory for widget tests that do not print: every printout finds
// no printer (484, "Cannot get printer information from system.").
#pragma once

#include <memory>

#include "desktop/status_printing.h"

namespace parlune::test {

class NoPrinters : public StatusPrinterFactory {
 public:
  std::unique_ptr<LinePrinter> open(int& error) override {
    error = 484;
    return nullptr;
  }
};

}  // namespace parlune::test
