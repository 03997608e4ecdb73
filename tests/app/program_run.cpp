/*
 * Fills an in-memory file system with ZIP and state records for tests, and runs the program body
 * on scripted keys. Rows become fixed-width records, which one shared writer commits as a set. A
 * run then turns the way the program ended, by return or by ProgramExit, into an Outcome.
 */
#include "tests/app/program_run.h"

#include <stdexcept>

#include "app/program_body.h"
#include "data/keyed_file.h"
#include "data/set/file_set_writer.h"
#include "platform/scripted/frame_text.h"
#include "screen/text.h"

namespace talveron::app::testing {
namespace {

void write_file(data::MemoryFileSystem& files, const data::FileDecl& decl,
                const std::vector<std::string>& records, data::Options options) {
  data::FileSetWriter writer(decl, files, options);
  // Each writer call returns something that tests true on failure; throwing here stops the test's
  // setup before commit is reached.
  if (writer.begin()) throw std::runtime_error("fixture: begin failed");
  for (const std::string& record : records) {
    if (writer.append(record)) throw std::runtime_error("fixture: append failed");
  }
  if (writer.commit()) throw std::runtime_error("fixture: commit failed");
}

}  // namespace

void write_zip_file(data::MemoryFileSystem& files, const std::vector<ZipRow>& rows,
                    data::Options options) {
  std::vector<std::string> records;
  for (const ZipRow& row : rows) {
    // Widths 20, 2 and 5 make a 27-character record: for Sandy, the state starts at offset 20 and
    // the ZIP code at 22.
    records.push_back(text::fit(row.city, 20) + text::fit(row.state, 2) + text::fit(row.zip, 5));
  }
  write_file(files, data::zip_declaration(), records, options);
}

void write_state_file(data::MemoryFileSystem& files, const std::vector<StateRow>& rows,
                      data::Options options) {
  std::vector<std::string> records;
  for (const StateRow& row : rows)
    records.push_back(text::fit(row.abb, 2) + text::fit(row.name, 21));
  write_file(files, data::sta_declaration(), records, options);
}

// One record for each state in sample_states(), in neither city nor ZIP order.
std::vector<ZipRow> sample_zips() {
  return {{"Holtsville", "NY", "00501"}, {"Adjuntas", "PR", "00601"}, {"Agawam", "MA", "01001"},
          {"San Jose", "CA", "95112"},   {"Sandy", "UT", "84070"},    {"Austin", "TX", "78701"}};
}

std::vector<StateRow> sample_states() {
  return {{"CA", "California"},  {"MA", "Massachusetts"}, {"NY", "New York"},
          {"PR", "Puerto Rico"}, {"TX", "Texas"},         {"UT", "Utah"}};
}

void write_sample_files(data::MemoryFileSystem& files) {
  write_zip_file(files, sample_zips());
  write_state_file(files, sample_states());
}

ProgramRun::ProgramRun() { ctx.emplace(platform, faulty); }

Outcome ProgramRun::run(const std::vector<int>& keys) {
  scripted.keyboard.type(keys);
  Outcome outcome;
  // Only ProgramExit becomes an Outcome; any other exception passes through to the test.
  try {
    program_body(*ctx);
    outcome.ended_normally = true;
  } catch (const platform::ProgramExit& exit) {
    outcome.exit_status = exit.status;
    outcome.farewell = exit.farewell;
  }
  return outcome;
}

std::string describe(const platform::Frame& frame) {
  return scripted::describe(frame, platform::Cursor{});
}

}  // namespace talveron::app::testing
