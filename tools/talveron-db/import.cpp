#include "tools/talveron-db/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/errors.h"
#include "data/keyed_file.h"
#include "tools/talveron-db/csv_reader.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/text_conversion.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

constexpr std::size_t kQuotedCharacters = 40;

// The CSV file, read in chunks; a failure is a ToolError that names the file.
class CsvFile {
 public:
  explicit CsvFile(std::string path)
      : path_(std::move(path)), fd_(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw ToolError(path_ + ": " + std::strerror(errno));
  }
  ~CsvFile() { ::close(fd_); }
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  // 0 when the size cannot be told (a pipe, for example).
  std::int64_t size() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
  }

  // What CsvSource asks for: up to size bytes, 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t size) {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw ToolError("reading " + path_ + ": " + std::strerror(errno));
    }
  }

 private:
  std::string path_;
  int fd_;
};

std::string trimmed_lower(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  std::string out(begin == std::string_view::npos ? std::string_view() : text.substr(begin, end - begin + 1));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// For each column of the file, the index of its field in every row.
std::vector<std::size_t> find_columns(const CsvRow& header, const FileColumns& columns,
                                      std::string_view csv_name) {
  std::vector<std::size_t> index;
  for (const Column& column : columns.columns) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      if (trimmed_lower(header.fields[i]) != column.header) continue;
      if (found) {
        throw ToolError(std::string(csv_name) + " line " + std::to_string(header.line) +
                        ": the header names the column '" + std::string(column.header) +
                        "' twice");
      }
      found = i;
    }
    if (!found) {
      std::string all;
      for (const Column& c : columns.columns) {
        if (!all.empty()) all += ',';
        all += c.header;
      }
      throw ToolError(std::string(csv_name) + ": the header row has no column '" +
                      std::string(column.header) + "' (it needs " + all + ")");
    }
    index.push_back(*found);
  }
  return index;
}

// Remembers the rows' values of the unique keys, to name both lines of a duplicate. The one
// unique key of the layouts, the 2-byte abbreviation of STATES.DAT, has at most 65,536 values,
// so these maps stay small however long the CSV file is.
class UniqueKeys {
 public:
  explicit UniqueKeys(const data::FileDecl& decl) : decl_(decl) {
    for (std::size_t k = 0; k < decl.keys.size(); ++k) {
      if (decl.keys[k].unique) seen_.push_back({static_cast<int>(k), {}});
    }
  }

  // The line that already holds the record's value of some unique key, if any.
  std::optional<int> add(std::span<const char> record, int line) {
    for (auto& [key, lines] : seen_) {
      auto [it, inserted] = lines.try_emplace(data::key_value(decl_, key, record), line);
      if (!inserted) return it->second;
    }
    return std::nullopt;
  }

 private:
  const data::FileDecl& decl_;
  std::vector<std::pair<int, std::unordered_map<std::string, int>>> seen_;
};

// "FILE.csv line N", where a message about a row starts.
std::string at_line(std::string_view csv_name, int line) {
  return std::string(csv_name) + " line " + std::to_string(line);
}

// A value from the input as a message quotes it: cut to a length that fits a line.
std::string quoted(std::string_view text) {
  std::string out = "'";
  out += excerpt(text, kQuotedCharacters);
  out += '\'';
  return out;
}

// Turns rows into records of the file's layout, one at a time: the fields the header names,
// converted to code page 437 and cut to their width, and the unique keys checked.
class RecordMaker {
 public:
  // The header's fields must hold the file's columns. Throws ToolError.
  RecordMaker(const CsvRow& header, std::string_view csv_name, const FileColumns& columns,
              std::ostream& warnings, Progress& progress)
      : csv_name_(csv_name),
        columns_(columns),
        warnings_(warnings),
        progress_(progress),
        index_(find_columns(header, columns, csv_name)),
        header_fields_(header.fields.size()),
        unique_(columns.decl) {}

  // The row's record, valid until the next call. Throws ToolError.
  std::string_view make(const CsvRow& row) {
    if (row.fields.size() != header_fields_) {
      throw ToolError(at_line(csv_name_, row.line) + ": " + std::to_string(row.fields.size()) +
                      " fields where the header has " + std::to_string(header_fields_));
    }
    record_.assign(static_cast<std::size_t>(columns_.decl.record_length), ' ');
    for (std::size_t c = 0; c < columns_.columns.size(); ++c) store(row, c);
    if (std::optional<int> first = unique_.add(record_, row.line)) {
      const Column& key_column = columns_.columns[0];
      throw ToolError(at_line(csv_name_, row.line) + ": " + std::string(key_column.header) + " " +
                      quoted(row.fields[index_[0]]) + " is already on line " +
                      std::to_string(*first) + " (upper and lower case count as equal)");
    }
    return record_;
  }

 private:
  // Column c of the row into its field of record_.
  void store(const CsvRow& row, std::size_t c) {
    const Column& column = columns_.columns[c];
    const std::string_view value = row.fields[index_[c]];
    if (std::optional<std::string> problem = utf8_to_cp437(value, text_)) {
      throw ToolError(at_line(csv_name_, row.line) + ": " + std::string(column.header) + ": " +
                      *problem);
    }
    const data::FieldDecl& field = columns_.decl.fields[static_cast<std::size_t>(column.field)];
    const auto width = static_cast<std::size_t>(field.width);
    if (text_.size() > width) {
      // Trailing blanks beyond the field are what the padding holds anyway.
      if (text_.find_first_not_of(' ', width) != std::string::npos) {
        progress_.erase();
        warnings_ << "talveron-db: " << at_line(csv_name_, row.line)
                  << ": warning: " << column.header << ' ' << quoted(value) << " cut to " << width
                  << " characters ("
                  << quoted(cp437_field_to_utf8(std::string_view(text_).substr(0, width))) << ")\n";
      }
      text_.resize(width);
    }
    std::memcpy(record_.data() + field.offset, text_.data(), text_.size());
  }

  std::string_view csv_name_;
  const FileColumns& columns_;
  std::ostream& warnings_;
  Progress& progress_;
  std::vector<std::size_t> index_;  // for each column, the index of its field in every row
  std::size_t header_fields_;
  UniqueKeys unique_;
  std::string record_;
  std::string text_;  // a field in code page 437
};

// Reads the header and then each row from reader, handing each row's record to take as soon as
// it is made, in the order of the rows, and telling progress the bytes consumed. Returns the
// number of records. Throws ToolError (and whatever take throws).
std::int64_t read_rows(CsvReader& reader, std::string_view csv_name, const FileColumns& columns,
                       std::ostream& warnings, Progress& progress,
                       const std::function<void(std::string_view record)>& take) {
  try {
    CsvRow row;
    if (!reader.next(row)) throw ToolError(std::string(csv_name) + " is empty: it needs a header row");
    RecordMaker maker(row, csv_name, columns, warnings, progress);
    std::int64_t count = 0;
    while (reader.next(row)) {
      take(maker.make(row));
      ++count;
      progress.update(reader.consumed());
    }
    return count;
  } catch (const CsvError& e) {
    throw ToolError(at_line(csv_name, e.line()) + ": " + e.what());
  }
}

}  // namespace

RecordSet read_records(std::string csv_text, std::string_view csv_name, const FileColumns& columns,
                       std::ostream& warnings, Progress& progress) {
  progress.step("reading " + std::string(csv_name), static_cast<std::int64_t>(csv_text.size()));
  CsvReader reader(std::move(csv_text));
  RecordSet records;
  records.count = read_rows(reader, csv_name, columns, warnings, progress,
                            [&](std::string_view record) { records.bytes += record; });
  return records;
}

void import_file(data::FileSystem& fs, const FileColumns& columns, const std::string& csv_path,
                 bool replace, std::ostream& out, std::ostream& warnings, Progress& progress) {
  const data::FileDecl& decl = columns.decl;
  const std::string name(decl.name);
  data::FileSetWriter writer(decl, fs);  // until commit() succeeds, the directory is as it was
  auto check = [&](data::ErrorCode code) {
    if (code == data::error::kNone) return;
    data::LastError failure;
    failure.set(code, writer.detail());
    if (code == data::error::kFileInUse) throw ToolError(name + ": " + what_failed(failure));
    throw ToolError("writing " + name + ": " + what_failed(failure));
  };
  check(writer.begin());  // takes the set's lock: nobody else writes it until the end
  if (!replace) {
    auto existing = fs.open(name, data::OpenMode::kReadOnly);
    if (existing.error != ENOENT) {
      throw ToolError(name + " already exists (use --replace to overwrite it)");
    }
  }
  CsvFile file(csv_path);
  progress.step("importing " + csv_path, file.size());

  CsvReader reader([&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
  const std::int64_t count =
      read_rows(reader, csv_path, columns, warnings, progress,
                [&](std::string_view record) { check(writer.append(record)); });
  progress.step("building the keys of " + name);
  check(writer.commit());
  progress.erase();
  out << name << ": " << count << " records imported\n";
}

}  // namespace talveron::dbtool
