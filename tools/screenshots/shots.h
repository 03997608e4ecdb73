#pragma once
// The README's screenshots: the program run headless on a small data set and driven by a key
// script to each moment worth showing, the display at that moment written as an SVG file.

#include <filesystem>
#include <string>
#include <vector>

namespace talveron::screenshots {

// Runs every shot over the records of sample_dir (zipcodes.csv, states.csv) and writes one SVG
// per shot into out_dir, which must exist. Returns the names of the files written. Throws
// std::runtime_error when the data cannot be read or a script does not reach its moment and the
// program's end.
std::vector<std::string> write_screenshots(const std::filesystem::path& sample_dir,
                                           const std::filesystem::path& out_dir);

}  // namespace talveron::screenshots
