// talveron-screenshots SAMPLE_DIR OUT_DIR: writes the README's screenshots of the program, as
// SVG files, into OUT_DIR (made when missing). `make screenshots` runs it.

#include <exception>
#include <filesystem>
#include <iostream>

#include "tools/screenshots/shots.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: talveron-screenshots SAMPLE_DIR OUT_DIR\n";
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[2]);
    for (const std::string& file : talveron::screenshots::write_screenshots(argv[1], argv[2])) {
      std::cout << (std::filesystem::path(argv[2]) / file).string() << "\n";
    }
  } catch (const std::exception& failure) {
    std::cerr << "talveron-screenshots: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
