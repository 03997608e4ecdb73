// talveron-list-drive: the program's menu and lists driven over the files in a directory, as
// a user browses, locates and edits, for measuring its memory (bench/bulk-at-scale.sh runs it
// under talveron-measure).
//
//   talveron-list-drive DIR [ROUNDS]      (default 20 rounds)

#include <cstdio>
#include <exception>
#include <string>

#include "bench/list_side.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: talveron-list-drive DIR [ROUNDS]\n");
    return 2;
  }
  try {
    talveron::bench::browse_and_edit(argv[1], argc == 3 ? std::stoi(argv[2]) : 20);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "talveron-list-drive: %s\n", e.what());
    return 1;
  }
  return 0;
}
