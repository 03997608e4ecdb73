// The README's screenshots, rendered again from the program's frames, must be the committed ones:
// a change to a screen shows here until `make screenshots` has drawn them anew.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/screenshots/shots.h"

namespace talveron::screenshots {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the comparison byte for byte. A file that cannot be opened reads as empty.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns a new folder for the length of a scope and removes it with its contents, also when a failed
// ASSERT returns early from the test.
class TempDir {
 public:
  TempDir() {
    std::string name = (fs::temp_directory_path() / "talveron-shots-XXXXXX").string();
    // mkdtemp writes the unique name over the six X's in place, so it needs the string's own
    // writable buffer, and path_ is set only afterwards.
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Screenshots, TheCommittedOnesAreWhatTheProgramShows) {
  const fs::path source = TALVERON_SOURCE_DIR;
  const fs::path committed = source / "docs" / "screenshots";
  TempDir fresh;
  const std::vector<std::string> files = write_screenshots(source / "sample", fresh.path());
  // With an empty list the loop below would compare nothing.
  ASSERT_FALSE(files.empty());

  // ADD_FAILURE does not end the test, so one run names every file that is missing or differs.
  for (const std::string& file : files) {
    if (!fs::exists(committed / file)) {
      ADD_FAILURE() << "docs/screenshots/" << file << " is missing: run `make screenshots`";
    } else if (read_file(committed / file) != read_file(fresh.path() / file)) {
      ADD_FAILURE() << "docs/screenshots/" << file
                    << " differs from what the program shows now: run `make screenshots`";
    }
  }
  // The opposite direction: a committed SVG that was not rendered this time is left over. Files
  // with other extensions may stay in the folder.
  for (const fs::directory_entry& entry : fs::directory_iterator(committed)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".svg" && std::ranges::find(files, name) == files.end()) {
      ADD_FAILURE() << "docs/screenshots/" << name
                    << " is no longer a screenshot: run `make screenshots`";
    }
  }
}

}  // namespace
}  // namespace talveron::screenshots
