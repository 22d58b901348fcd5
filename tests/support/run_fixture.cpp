/*
 * Builds a whole run around a fresh temporary directory. The constructor creates "in" and "out"
 * and points the inputs at them, addMailbox writes one file and selects it, and run passes inputs,
 * options, observer and the fixed-clock platform to RunExtraction.
 */
#include "support/run_fixture.h"

#include <sys/stat.h>

namespace parlune::test {

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

RunFixture::RunFixture() : sourceDir(temp.file("in")), destDir(temp.file("out")) {
  mkdir(sourceDir.c_str(), 0755);
  mkdir(destDir.c_str(), 0755);
  inputs.sourceDirectory = sourceDir;
  inputs.destinationDirectory = destDir;
  options.setAlerts(&observer);
}

std::string RunFixture::addMailbox(const std::string& name, const std::string& content) {
  WriteWholeFile(sourceDir + "/" + name, content);
  // Names are selected in call order, and adding the same name twice selects it twice.
  inputs.selectedMailboxes.push_back(name);
  return sourceDir + "/" + name;
}

RunResult RunFixture::run(RunThreads threads) {
  return RunExtraction(inputs, options, observer, platform, threads);
}

}  // namespace parlune::test
