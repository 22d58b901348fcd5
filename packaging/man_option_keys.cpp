// Writes parlune-extract's manual page with its list of option keys, made
// from the option table as --help makes it: copies the page and puts the
// list in place of the line ".\" option keys".
//   parlune_man_option_keys PAGE_IN PAGE_OUT
#include <fstream>
#include <iostream>
#include <string>

#include "cli/option_help.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: parlune_man_option_keys PAGE_IN PAGE_OUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ofstream out(argv[2], std::ios::binary);
  bool placed = false;
  for (std::string line; std::getline(in, line);) {
    if (line == ".\\\" option keys") {
      out << parlune::cli::OptionKeysManText();
      placed = true;
    } else {
      out << line << '\n';
    }
  }
  if (!in.eof() || !placed || !out.flush()) {
    std::cerr << "parlune_man_option_keys: " << argv[1]
              << (placed ? ": cannot be copied\n" : ": no line '.\\\" option keys'\n");
    return 1;
  }
  return 0;
}
