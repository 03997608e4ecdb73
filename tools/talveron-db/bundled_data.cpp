/*
 * Works out which directory holds the bundled CSV files, starting from the running program's own
 * path. The search tries candidate directories in order and stops at the first with both files. It
 * records each one tried, so that a failed search, marked by an empty directory, can be reported
 * with the places named.
 */
#include "tools/talveron-db/bundled_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "data/printable_text.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

namespace fs = std::filesystem;

// Since stat follows links, a link to a regular file counts; a failed stat means no.
bool is_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path as it stands on the disk, links resolved; as given when that cannot be told.
fs::path resolved(const fs::path& path) {
  std::error_code failed;
  fs::path real = fs::weakly_canonical(path, failed);
  return failed ? path : real;
}

}  // namespace

BundledData find_bundled_data(const std::string& program_path) {
  const fs::path program_dir = resolved(program_path).parent_path();
  // An absolute TALVERON_DATA_FROM_BIN replaces program_dir, as operator/ then drops its left
  // side.
  std::vector<fs::path> candidates = {program_dir / TALVERON_DATA_FROM_BIN};
  // Both sides are resolved, so that a link in either path does not hide the match.
  if (program_dir == resolved(TALVERON_BUILD_DIR)) candidates.emplace_back(TALVERON_SOURCE_DATA);

  BundledData found;
  for (const fs::path& candidate : candidates) {
    const fs::path dir = candidate.lexically_normal();
    found.looked_in.push_back(dir.string());
    if (is_file(dir / kBundledStates) && is_file(dir / kBundledZips)) {
      found.directory = dir.string();
      break;
    }
  }
  return found;
}

std::string this_program_path() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a completely filled buffer counts as too long.
  if (n < 0 || static_cast<std::size_t>(n) == path.size()) {
    throw ToolError(std::string("init: cannot tell where talveron-db is, to find its data "
                                "(/proc/self/exe: ") +
                    (n < 0 ? std::strerror(errno) : "too long") + ")");
  }
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string no_bundled_data_text(const BundledData& found, const std::string& program_path) {
  std::string places;
  for (std::size_t i = 0; i < found.looked_in.size(); ++i) {
    // Three places read "A, B and C", two "A and B".
    if (i > 0) places += i + 1 == found.looked_in.size() ? " and " : ", ";
    places += data::printable(found.looked_in[i]);
  }
  return std::string("init: no bundled data (") + kBundledStates + " and " + kBundledZips +
         ") beside " + data::printable(program_path) + ": looked in " + places +
         " (install Talveron with cmake --install, or import CSV files of your own with "
         "talveron-db import)";
}

}  // namespace talveron::dbtool
