// Whole runs described by files: the golden cases (tests/data/golden) and the
// hostile cases (tests/data/hostile) share this format and this runner. Each
// case is a folder:
//   case.txt     what the case is (the "#" lines), then its setup, one
//                directive a line (listed in case_runner.cpp);
//   input/       the mailboxes, selected in name order ({SRC}, {DEST}, {TMP}
//                and {NOW} in them stand for the run's source directory,
//                destination, temporary directory and clock);
//   status.txt   every status line the run must append;
//   expected/    every regular file the destination must hold, byte for byte.
// In status lines and files the temporary directory (which holds the source
// directory in/ and the destination out/) reads {TMP}, the case's folder
// {CASE} and the clock {NOW}. PARLUNE_CASE_WRITE=1 writes status.txt and
// expected/ from the run, to draft a new case, and fails the case (read every
// line of them before keeping them). A golden case whose mailboxes a script
// made may also hold sources/: what the script knows the output must hold
// (golden_test.cpp checks expected/ against it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/run_fixture.h"

namespace parlune::test {

struct CaseFolder {
  std::string name;
  std::filesystem::path dir;
  std::vector<std::pair<std::string, std::string>> directives;
};

// Every case below `root`, in name order.
std::vector<CaseFolder> CaseFoldersIn(const std::filesystem::path& root);

// The case's folder name with every character but letters and digits as "_".
std::string CaseTestName(const testing::TestParamInfo<CaseFolder>& info);

// An entry planted before the run, which must be found unchanged after it.
struct Planted {
  enum Kind { Link, Fifo, Directory } kind;
  std::string path;
  std::string target;  // a link's
};

struct CaseRun {
  RunFixture f;
  RunResult result = RunResult::Completed;
  std::vector<Planted> planted;
  std::map<std::string, std::string> outsideBefore;  // see OutsideDestination
};

// Sets the case up, runs it, and checks its status lines and destination
// files (test failures; a fatal one when the setup is unsound).
void RunCase(const CaseFolder& c, CaseRun& run);

// Every entry under the temporary directory but the destination, with its content.
std::map<std::string, std::string> OutsideDestination(const RunFixture& f);

}  // namespace parlune::test
