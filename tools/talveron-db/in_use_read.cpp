/*
 * Reads a held set's live records through a HeldSetReader and passes them through the filter, then
 * either straight to rows or into a sorter that is drained once the read is over. A data::Status
 * tests true when it holds an error, which is why the ifs here throw on it.
 */
#include "tools/talveron-db/in_use_read.h"

#include <optional>

#include "data/keyed_file.h"
#include "data/keys/key_file.h"
#include "data/keys/record_sorter.h"
#include "data/set/file_set.h"
#include "data/set/held_set_reader.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {

std::int64_t write_records_in_use(data::FileSystem& fs, const data::FileDecl& decl, int key,
                                  const RecordFilter& wanted, RecordOutput& rows, std::ostream& err,
                                  Progress& progress, const std::string& doing) {
  const std::string name(decl.name);
  const auto length = static_cast<std::size_t>(decl.record_length);
  err << "talveron-db: " << name
      << " is in use by another process: read from the data file as it stands (a change made "
         "meanwhile may or may not be in the output)\n";
  data::HeldSetReader reader(decl);
  if (data::Status e = reader.open(fs)) throw ToolError(about_file(name, what_failed(e)));

  // In a key's order the records go through a sort, whose runs are a reader's scratch files.
  std::optional<data::RecordSorter> sorted;
  // Key 0 is a real key, so only a negative number means no sort. The scratch name starts with the
  // key file's name and gets a unique suffix.
  if (key >= 0) {
    sorted.emplace(fs, decl, key,
                   data::key_file_name(decl, key) + data::unique_scratch_suffix(true),
                   data::Options{}.sort_memory);
  }
  auto sort_failed = [&](const data::Status& e) {
    return ToolError(about_file(name, "sorting the records: " + what_failed(e)));
  };
  std::int64_t written = 0;
  data::Status sorting;
  progress.step(doing, reader.slot_count());
  data::Status read = reader.read([&](std::int32_t number, const char* record) -> data::Status {
    progress.update(number);
    // Filtering comes before the sort, so that unwanted records take no room in it.
    if (wanted && !wanted({record, length})) return {};
    if (sorted) return sorting = sorted->add(record, number);
    rows.row({record, length});
    ++written;
    return {};
  });
  // A failed add is also what the callback returns to the reader, so sorting is tested before
  // read: the message then says that the sort failed, not the reading.
  if (sorting) throw sort_failed(sorting);
  if (read) throw ToolError(about_file(name, what_failed(read)));
  if (sorted) {
    if (data::Status e = sorted->finish()) throw sort_failed(e);
    for (;;) {
      // A null record with no error marks the end of the sorted records.
      const char* record = nullptr;
      if (data::Status e = sorted->next(record)) throw sort_failed(e);
      if (record == nullptr) break;
      rows.row({record, length});
      ++written;
    }
  }
  progress.erase();
  return written;
}

}  // namespace talveron::dbtool
