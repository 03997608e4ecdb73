#include "tools/talveron-db/import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/errors.h"
#include "data/keyed_file.h"
#include "tools/talveron-db/csv_reader.h"
#include "tools/talveron-db/text_conversion.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

std::string read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(path + ": " + std::strerror(errno));
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) text.reserve(static_cast<std::size_t>(info.st_size));
  char block[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      throw ToolError(path + ": " + std::strerror(saved));
    }
    text.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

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

// Remembers the rows' values of the unique keys, to name both lines of a duplicate.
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

std::string quoted(std::string_view text) {
  std::string out = "'";
  out += text;
  out += '\'';
  return out;
}

}  // namespace

RecordSet read_records(std::string csv_text, std::string_view csv_name,
                       const FileColumns& columns, std::ostream& warnings, Progress& progress) {
  const data::FileDecl& decl = columns.decl;
  const auto length = static_cast<std::size_t>(decl.record_length);
  CsvReader reader(std::move(csv_text));
  progress.step("reading " + std::string(csv_name), static_cast<std::int64_t>(reader.size()));
  auto where = [&](int line) { return std::string(csv_name) + " line " + std::to_string(line); };

  CsvRow row;
  try {
    if (!reader.next(row)) throw ToolError(std::string(csv_name) + " is empty: it needs a header row");
    const std::vector<std::size_t> index = find_columns(row, columns, csv_name);
    const std::size_t header_fields = row.fields.size();

    RecordSet records;
    UniqueKeys unique(decl);
    std::string text;
    while (reader.next(row)) {
      if (row.fields.size() != header_fields) {
        throw ToolError(where(row.line) + ": " + std::to_string(row.fields.size()) +
                        " fields where the header has " + std::to_string(header_fields));
      }
      std::size_t offset = records.bytes.size();
      records.bytes.resize(offset + length, ' ');
      char* record = records.bytes.data() + offset;
      for (std::size_t c = 0; c < columns.columns.size(); ++c) {
        const Column& column = columns.columns[c];
        std::string_view value = row.fields[index[c]];
        if (std::optional<std::string> problem = utf8_to_cp437(value, text)) {
          throw ToolError(where(row.line) + ": " + std::string(column.header) + ": " + *problem);
        }
        const data::FieldDecl& field = decl.fields[static_cast<std::size_t>(column.field)];
        const auto width = static_cast<std::size_t>(field.width);
        if (text.size() > width) {
          // Trailing blanks beyond the field are what the padding holds anyway.
          if (text.find_first_not_of(' ', width) != std::string::npos) {
            progress.erase();
            warnings << "talveron-db: " << where(row.line) << ": warning: " << column.header << ' '
                     << quoted(value) << " cut to " << width << " characters ("
                     << quoted(cp437_field_to_utf8(std::string_view(text).substr(0, width)))
                     << ")\n";
          }
          text.resize(width);
        }
        std::memcpy(record + field.offset, text.data(), text.size());
      }
      if (std::optional<int> first = unique.add({record, length}, row.line)) {
        throw ToolError(where(row.line) + ": " + std::string(columns.columns[0].header) + " " +
                        quoted(row.fields[index[0]]) + " is already on line " +
                        std::to_string(*first) + " (upper and lower case count as equal)");
      }
      ++records.count;
      progress.update(static_cast<std::int64_t>(reader.consumed()));
    }
    return records;
  } catch (const CsvError& e) {
    throw ToolError(where(e.line()) + ": " + e.what());
  }
}

void import_file(data::FileSystem& fs, const FileColumns& columns, const std::string& csv_path,
                 bool replace, std::ostream& out, std::ostream& warnings, Progress& progress) {
  const data::FileDecl& decl = columns.decl;
  const std::string name(decl.name);
  if (!replace) {
    auto existing = fs.open(name, data::OpenMode::kReadOnly);
    if (existing.error != ENOENT) {
      throw ToolError(name + " already exists (use --replace to overwrite it)");
    }
  }

  RecordSet records = read_records(read_whole_file(csv_path), csv_path, columns, warnings, progress);

  auto check = [&](int code) {
    if (code != data::error::kNone) {
      throw ToolError("writing " + name + ": " + std::string(data::error_text(code)));
    }
  };
  data::FileSetWriter writer(decl, fs);
  check(writer.begin());
  progress.step("writing " + name, records.count);
  const auto length = static_cast<std::size_t>(decl.record_length);
  for (std::int64_t i = 0; i < records.count; ++i) {
    check(writer.append(std::string_view(records.bytes).substr(static_cast<std::size_t>(i) * length, length)));
    progress.update(i);
  }
  progress.step("building the keys of " + name);
  check(writer.commit());
  progress.erase();
  out << name << ": " << records.count << " records imported\n";
}

}  // namespace talveron::dbtool
