#include "tools/screenshots/shots.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "platform/key_codes.h"
#include "tests/app/program_run.h"
#include "tools/screenshots/frame_svg.h"
#include "tools/talveron-db/csv_reader.h"

namespace talveron::screenshots {
namespace {

namespace fs = std::filesystem;
using app::testing::ProgramRun;
using app::testing::StateRow;
using app::testing::ZipRow;

// The ZIP codes of the data set: a spread of cities, most of them around "San" so that the list
// located there is full.
const std::vector<std::string> kZipCodes = {
    "10001", "02108", "60601", "80202", "78701", "97201", "94203", "97301",
    "84101", "78201", "92101", "94102", "94103", "95112", "00901", "94401",
    "94901", "93101", "95060", "87501", "90401", "34230", "94965", "31401",
    "85250", "98101", "85701", "33101", "70112", "19103", "55401", "30303"};

// Shown on row 1 of the menu; the real figure changes from run to run.
constexpr std::int64_t kFreeMemory = 524'288;

// Each key a second after the one before, so that every list key has done its work before the
// next arrives, as when a person types.
constexpr std::int64_t kKeyPauseMs = 1000;

struct Shot {
  std::string file;
  std::vector<int> to_moment;  // keys from the start to the moment shown
  std::vector<int> way_out;    // keys from there to the program's end
  bool key_line = false;       // the key line under the display, as a terminal of 26 rows shows it
};

std::vector<Shot> shots() {
  const std::vector<int> at_san = {keys::kDown, keys::kEnter, 'S', 'a', 'n'};
  std::vector<int> change_form = at_san;
  change_form.insert(change_form.end(), {keys::kDown, keys::kDown, keys::kEnter});
  std::vector<int> help = at_san;
  help.push_back(keys::f(1));
  return {
      {"main-menu.svg", {}, {keys::kEsc, 'x'}},
      {"city-list.svg", at_san, {keys::kCtrlEsc, keys::kCtrlEsc, 'x'}, true},
      {"change-form.svg", change_form, {keys::kCtrlEsc, keys::kCtrlEsc, keys::kCtrlEsc, 'x'}},
      {"city-list-help.svg", help, {'x', keys::kCtrlEsc, keys::kCtrlEsc, 'x'}, true},
  };
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows of a CSV file with a header row, each as its first `columns` fields.
std::vector<std::vector<std::string>> csv_rows(const fs::path& path, std::size_t columns) {
  dbtool::CsvReader reader(read_file(path));
  dbtool::CsvRow row;
  std::vector<std::vector<std::string>> rows;
  bool header = true;
  while (reader.next(row)) {
    if (row.fields.size() < columns) {
      throw std::runtime_error(path.string() + ":" + std::to_string(row.line) + ": too few fields");
    }
    if (!std::exchange(header, false))
      rows.emplace_back(row.fields.begin(),
                        row.fields.begin() + static_cast<std::ptrdiff_t>(columns));
  }
  return rows;
}

std::vector<ZipRow> data_set_zips(const fs::path& sample_dir) {
  std::vector<ZipRow> chosen;
  for (const auto& row : csv_rows(sample_dir / "zipcodes.csv", 3)) {
    if (std::ranges::find(kZipCodes, row[2]) != kZipCodes.end()) {
      chosen.push_back({row[0], row[1], row[2]});
    }
  }
  if (chosen.size() != kZipCodes.size()) {
    throw std::runtime_error("zipcodes.csv lacks a ZIP code of the screenshots' data set");
  }
  return chosen;
}

std::vector<StateRow> data_set_states(const fs::path& sample_dir) {
  std::vector<StateRow> states;
  for (const auto& row : csv_rows(sample_dir / "states.csv", 2)) states.push_back({row[0], row[1]});
  return states;
}

// The picture of the display (and the key line, where the shot shows it) when the program took
// the first key of the way out.
std::string picture_at_moment(const Shot& shot, const std::vector<ZipRow>& zips,
                              const std::vector<StateRow>& states) {
  ProgramRun run;
  app::testing::write_zip_file(run.files, zips);
  app::testing::write_state_file(run.files, states);
  run.scripted.memory.bytes = kFreeMemory;
  run.scripted.keyboard.type(shot.to_moment, kKeyPauseMs);
  run.scripted.keyboard.type(shot.way_out, kKeyPauseMs);
  if (!run.run({}).ended_normally || run.keyboard.at_key.size() <= shot.to_moment.size()) {
    throw std::runtime_error(shot.file + ": the key script does not lead through the program");
  }
  const std::size_t moment = shot.to_moment.size();
  return frame_svg(run.keyboard.at_key[moment],
                   shot.key_line ? &run.keyboard.key_line_at_key[moment] : nullptr);
}

}  // namespace

std::vector<std::string> write_screenshots(const fs::path& sample_dir, const fs::path& out_dir) {
  const std::vector<ZipRow> zips = data_set_zips(sample_dir);
  const std::vector<StateRow> states = data_set_states(sample_dir);
  std::vector<std::string> written;
  for (const Shot& shot : shots()) {
    const std::string svg = picture_at_moment(shot, zips, states);
    std::ofstream out(out_dir / shot.file, std::ios::binary);
    out << svg;
    if (!out.flush()) throw std::runtime_error("cannot write " + (out_dir / shot.file).string());
    written.push_back(shot.file);
  }
  return written;
}

}  // namespace talveron::screenshots
