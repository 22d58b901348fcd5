// The choice of the run's output format: the one place that asks which.
#include "core/engine/output_format.h"

namespace parlune {

std::unique_ptr<OutputFormat> ChooseOutputFormat(const OptionSet& options) {
  return options.isOn(Option::htmlOutput) ? MakeHtmlFormat(options) : MakeTextFormat(options);
}

std::string MarkUpLine(const OptionSet& options, std::string_view line) {
  return ChooseOutputFormat(options)->markUpLine(line);
}

void AppendMarkedUpLine(const OptionSet& options, std::string_view line, std::string& out) {
  ChooseOutputFormat(options)->appendMarkedUpLine(line, out);
}

}  // namespace parlune
