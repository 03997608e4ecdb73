/*
 * Writes the records to disk and then runs reads, adds and key builds on them through a single
 * KeyedFile. The constructor must commit the written set before it opens the file. Later calls
 * share the file's one record buffer and last_error_: a read fills the buffer with its key values,
 * positions with set_at_value and then steps with next_row. Opening, adding and building turn an
 * error into an exception, while a read just stops.
 */
#include "bench/ours_side.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "data/set/file_set_writer.h"

namespace talveron::bench {

OursSide::OursSide(const std::string& directory, const Records& records)
    : fs_(directory), file_(data::zip_declaration(), fs_, last_error_) {
  data::FileSetWriter writer(data::zip_declaration(), fs_);
  data::Status written = writer.begin();
  for (std::int64_t n = 1; written.ok() && n <= records.size(); ++n)
    written = writer.append(records.record(n));
  if (written.ok()) written = writer.commit();
  // A failed begin or append skips the remaining steps and keeps its status up to here, where a
  // Status that tests true is a failure.
  if (written) {
    throw std::runtime_error("writing TALVERON.DAT: " + std::string(written.text()) + " (" +
                             written.detail() + ")");
  }
  file_.open();
  expect_no_error("OPEN");
  file_.cache(data::zip::kCityKey, 0.25);
}

void OursSide::expect_no_error(const char* what) const {
  if (last_error_.failed()) {
    throw std::runtime_error(std::string(what) + ": " + std::string(last_error_.text()));
  }
}

// One NEXT; the record it read is in the buffer, as a reader of the row would use it.
bool OursSide::next_row(RowNumbers& rows) {
  file_.next();
  // Any code but kNone ends the read without an exception, so a caller may get fewer rows than it
  // asked for.
  if (last_error_.code() != data::error::kNone) return false;
  rows.push_back(file_.pointer());
  return true;
}

void OursSide::locate_page(std::string_view city, RowNumbers& rows) {
  rows.clear();
  file_.clear();
  file_.set_field(data::zip::kCity, city);
  file_.set_at_value(data::zip::kCityKey);
  for (int i = 0; i < 12 && next_row(rows); ++i) {
  }
}

void OursSide::scroll_row(std::string_view record, std::int64_t number, RowNumbers& rows) {
  rows.clear();
  std::copy(record.begin(), record.end(), file_.record().begin());
  // The buffer has to hold the record before this call, as the key value comes from it; number
  // tells apart records whose key values are equal.
  file_.set_at_value(data::zip::kCityKey, static_cast<std::int32_t>(number));
  if (next_row(rows)) next_row(rows);
}

double OursSide::next_rows(std::string_view record, std::int64_t number, int steps,
                           RowNumbers& rows) {
  rows.clear();
  std::copy(record.begin(), record.end(), file_.record().begin());
  file_.set_at_value(data::zip::kCityKey, static_cast<std::int32_t>(number));
  // Finding the place and reading the first row stay outside the measured time. rows can therefore
  // hold steps + 1 numbers, while the result covers at most `steps` of them.
  next_row(rows);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < steps && next_row(rows); ++i) {
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void OursSide::add(std::string_view record) {
  std::copy(record.begin(), record.end(), file_.record().begin());
  file_.add();
  expect_no_error("ADD");
}

void OursSide::build_keys() {
  file_.build();
  expect_no_error("BUILD");
}

}  // namespace talveron::bench
