#include "tools/talveron-db/record_maker.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/declarations.h"
#include "data/keyed_file.h"
#include "data/printable_text.h"
#include "tools/talveron-db/failure_text.h"
#include "tools/talveron-db/text_conversion.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

constexpr std::size_t kQuotedCharacters = 40;
constexpr std::size_t kQuotedHeaderCharacters = 60;

std::string trimmed_lower(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  std::string out(begin == std::string_view::npos ? std::string_view()
                                                  : text.substr(begin, end - begin + 1));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "FILE.csv line N", where a message about a row starts.
std::string at_line(std::string_view csv_name, int line) {
  return std::string(csv_name) + " line " + std::to_string(line);
}

// Where a message about a row starts, as at_line() says it: made only when a message is.
class RowPlace {
 public:
  RowPlace(std::string_view csv_name, int line) : csv_name_(csv_name), line_(line) {}
  const std::string& text() const {
    if (text_.empty()) text_ = at_line(csv_name_, line_);
    return text_;
  }

 private:
  std::string_view csv_name_;
  int line_;
  mutable std::string text_;
};

// A file whose lines end in CR alone, as old Mac text files do, reads as one long row, its
// line ends bytes of its fields: the message says so, and how to convert it.
ToolError cr_line_ends(std::string_view csv_name, int line) {
  return ToolError(at_line(csv_name, line) +
                   ": the lines end in CR alone (as in old Mac text files), not in LF or CRLF: "
                   "convert them first, e.g. tr '\\r' '\\n' < " +
                   std::string(csv_name) + " > lf.csv");
}

bool starts_utf16(std::string_view line) {
  return line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF");
}

// What the first line of a file that is no CSV of UTF-8 with commas shows: the line quoted (its
// first 60 characters), and what it looks like with how to convert it: UTF-16, or fields
// separated by tabs or ';' (as spreadsheets write them in some countries).
std::string first_line_told(std::string_view line, int line_number, std::string_view csv_name) {
  std::string text = "line " + std::to_string(line_number) + " reads '" +
                     data::printable(excerpt(line, kQuotedHeaderCharacters)) + "'";
  if (starts_utf16(line)) {
    return text +
           ": the file is UTF-16 (it starts with a UTF-16 byte-order mark), not UTF-8: convert "
           "it first, e.g. iconv -f utf-16 -t utf-8 " +
           std::string(csv_name) + " > utf8.csv";
  }
  if (line.find('\t') != line.npos) {
    return text +
           ": its fields are separated by tabs, not commas: save the file again with ',' "
           "as the separator";
  }
  if (line.find(';') != line.npos) {
    return text +
           ": its fields are separated by ';', not commas: save the file again with ',' "
           "as the separator";
  }
  return text;
}

bool holds_cr(const CsvRow& row) {
  return std::any_of(row.fields.begin(), row.fields.end(),
                     [](std::string_view field) { return field.find('\r') != field.npos; });
}

// For each column of the file, the index of its field in every row. first_line is the header's
// line as the file holds it.
std::vector<std::size_t> find_columns(const CsvRow& header, std::string_view first_line,
                                      const FileColumns& columns, std::string_view csv_name) {
  // UTF-16 text reads as fields of every other byte, its CR among them.
  if (starts_utf16(first_line)) {
    throw ToolError(std::string(csv_name) + ": " +
                    first_line_told(first_line, header.line, csv_name));
  }
  // No column's name holds a CR: one in the header is a line end that was not taken for one.
  if (holds_cr(header)) throw cr_line_ends(csv_name, header.line);
  std::vector<std::size_t> index;
  for (const Column& column : columns.columns) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      if (trimmed_lower(header.fields[i]) != column.header) continue;
      if (found) {
        throw ToolError(std::string(csv_name) + " line " + std::to_string(header.line) +
                        ": the header names the column '" + std::string(column.header) + "' twice");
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
                      std::string(column.header) + "' (it needs " + all + "); " +
                      first_line_told(first_line, header.line, csv_name));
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

// A value from the input as a message quotes it: cut to a length that fits a line, its control
// characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "'";
  out += data::printable(excerpt(text, kQuotedCharacters));
  out += '\'';
  return out;
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// ASCII, controls included, is itself in code page 437.
bool is_ascii(std::string_view text) {
  unsigned char all = 0;
  for (char c : text) all |= static_cast<unsigned char>(c);
  return all < 0x80;
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "code page 437 has no U+0101 (ā) or U+02BB (ʻ)".
std::string lacking(const std::vector<Replacement>& replaced) {
  std::string text = "code page 437 has no ";
  for (std::size_t i = 0; i < replaced.size(); ++i) {
    if (i > 0) text += i + 1 == replaced.size() ? " or " : ", ";
    text += code_point_name(replaced[i].ch) + " (" + printable_character(replaced[i].ch) + ')';
  }
  return text;
}

// Turns rows into records of the file's layout, one at a time: the fields the header names,
// converted to code page 437 and cut to their width, and the unique keys checked. What looks
// like a mistake is a warning: a text cut to its field or written in its nearest form, a
// literal quote, a blank row, and for ZIP codes a zip that is not five digits and a state that
// STATES.DAT lacks.
class RecordMaker {
 public:
  // The header's fields must hold the file's columns. Throws ToolError.
  RecordMaker(const CsvRow& header, std::string_view first_line, std::string_view csv_name,
              const FileColumns& columns, const ImportChecks& checks, Warnings& warnings)
      : csv_name_(csv_name),
        columns_(columns),
        checks_(checks),
        warnings_(warnings),
        index_(find_columns(header, first_line, columns, csv_name)),
        header_fields_(header.fields.size()),
        unique_(columns.decl),
        zips_(&columns.decl == &data::zip_declaration()) {}

  // The row's record, valid until the next call; none for a line of blanks, which is skipped as
  // an empty line is. Throws ToolError.
  std::optional<std::string_view> make(const CsvRow& row) {
    const RowPlace place(csv_name_, row.line);
    if (row.fields.size() != header_fields_) {
      if (row.fields.size() == 1 && is_blank(row.fields[0])) {
        warnings_.add("a line of blanks", place.text(), "the line holds only blanks: skipped");
        return std::nullopt;
      }
      if (holds_cr(row)) throw cr_line_ends(csv_name_, row.line);
      throw ToolError(place.text() + ": " + counted(std::int64_t(row.fields.size()), "field") +
                      " where the header has " + std::to_string(header_fields_));
    }
    for (std::size_t field : row.literal_quotes) {
      warnings_.add(column_name(field) + " holds a quote but does not start with one", place.text(),
                    column_name(field) + ' ' + quoted(row.fields[field]) +
                        " holds a quote but does not start with one: taken as it stands",
                    "a quote inside a field that does not start with one");
    }
    const bool blank = std::all_of(row.fields.begin(), row.fields.end(), is_blank);
    if (blank)
      warnings_.add("a row of blank fields", place.text(), "every field of the row is blank");
    record_.assign(static_cast<std::size_t>(columns_.decl.record_length), ' ');
    for (std::size_t c = 0; c < columns_.columns.size(); ++c) store(row, c, place);
    if (zips_ && !blank) check_zip_code(row, place);
    if (std::optional<int> first = unique_.add(record_, row.line)) {
      const Column& key_column = columns_.columns[0];
      throw ToolError(place.text() + ": " + std::string(key_column.header) + " " +
                      quoted(row.fields[index_[0]]) + " is already on line " +
                      std::to_string(*first) + " (upper and lower case count as equal)");
    }
    return record_;
  }

 private:
  // The header's name of a field of the row: a column of the file, or its place.
  std::string column_name(std::size_t field) const {
    for (std::size_t c = 0; c < index_.size(); ++c) {
      if (index_[c] == field) return std::string(columns_.columns[c].header);
    }
    return "field " + std::to_string(field + 1);
  }

  // Column c of the row into its field of record_.
  void store(const CsvRow& row, std::size_t c, const RowPlace& place) {
    const Column& column = columns_.columns[c];
    const std::string_view value = row.fields[index_[c]];
    const data::FieldDecl& field = columns_.decl.fields[static_cast<std::size_t>(column.field)];
    const auto width = static_cast<std::size_t>(field.width);
    if (value.size() <= width && is_ascii(value)) {  // as most are: stored as it stands
      std::memcpy(record_.data() + field.offset, value.data(), value.size());
      return;
    }
    const std::string_view name = column.header;
    if (std::optional<std::string> problem = utf8_to_nearest_cp437(value, text_, replaced_)) {
      throw ToolError(place.text() + ": " + std::string(name) + ": " + *problem +
                      ": the file must be UTF-8 (convert it first, e.g. iconv -f latin1 -t utf-8 " +
                      std::string(csv_name_) + " > utf8.csv)");
    }
    if (!replaced_.empty()) {
      warnings_.add(std::string(name) + " stored in its nearest form", place.text(),
                    std::string(name) + ' ' + quoted(value) + " stored as " +
                        quoted(cp437_field_to_utf8(text_)) + " (" + lacking(replaced_) + ")",
                    std::string(name) + ": " + lacks_form_text(replaced_.front().ch));
    }
    if (text_.size() > width) {
      // Trailing blanks beyond the field are what the padding holds anyway.
      if (text_.find_first_not_of(' ', width) != std::string::npos) {
        const std::string cut_to = " cut to " + std::to_string(width) + " characters";
        warnings_.add(std::string(name) + cut_to, place.text(),
                      std::string(name) + ' ' + quoted(value) + cut_to + " (" +
                          quoted(cp437_field_to_utf8(std::string_view(text_).substr(0, width))) +
                          ")",
                      std::string(name) + ' ' + quoted(value) + " is longer than its " +
                          std::to_string(width) + " characters");
      }
      text_.resize(width);
    }
    std::memcpy(record_.data() + field.offset, text_.data(), text_.size());
  }

  // A ZIP code is five digits; one of fewer digits has lost its leading zeros, as a spreadsheet
  // that took it for a number writes it (501 for 00501). Its state should be one STATES.DAT
  // names.
  void check_zip_code(const CsvRow& row, const RowPlace& place) {
    const std::string_view zip = row.fields[index_[data::zip::kZip]];
    if (all_digits(zip) && zip.size() < 5) {
      warnings_.add("zip without its leading zeros", place.text(),
                    "zip " + quoted(zip) + " is not five digits: has it lost its leading zeros (" +
                        std::string(5 - zip.size(), '0') + std::string(zip) + ")?");
    } else if (!(all_digits(zip) && zip.size() == 5)) {
      warnings_.add("zip not of five digits", place.text(),
                    "zip " + quoted(zip) + " is not five digits");
    }
    if (!checks_.states) return;
    const data::FieldDecl& field = columns_.decl.fields[data::zip::kState];
    const std::string state = data::fold_case(std::string_view(record_).substr(
        static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width)));
    if (!checks_.states->contains(state)) {
      warnings_.add(
          "state not in STATES.DAT", place.text(),
          "state " + quoted(row.fields[index_[data::zip::kState]]) + " is not in STATES.DAT");
    }
  }

  std::string_view csv_name_;
  const FileColumns& columns_;
  const ImportChecks& checks_;
  Warnings& warnings_;
  std::vector<std::size_t> index_;  // for each column, the index of its field in every row
  std::size_t header_fields_;
  UniqueKeys unique_;
  bool zips_;  // the rows are ZIP codes
  std::string record_;
  std::string text_;  // a field in code page 437
  std::vector<Replacement> replaced_;
};

}  // namespace

void Warnings::add(const std::string& kind, const std::string& place, const std::string& what,
                   const std::string& as_error) {
  if (strict_) throw ToolError(place + ": " + (as_error.empty() ? what : as_error));
  ++count_;
  auto same =
      std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.name == kind; });
  if (same == kinds_.end()) same = kinds_.insert(kinds_.end(), Kind{kind, 0});
  if (++same->count > kShownPerKind && !verbose_) return;
  progress_.erase();
  err_ << "talveron-db: " << place << ": warning: " << what << '\n';
}

void Warnings::tell_unshown(std::string_view place) {
  if (verbose_) return;
  for (const Kind& kind : kinds_) {
    if (kind.count <= kShownPerKind) continue;
    progress_.erase();
    err_ << "talveron-db: " << place << ": warning: " << kind.name << ": and "
         << kind.count - kShownPerKind << " more of this kind (--verbose lists them all)\n";
  }
}

std::int64_t read_rows(CsvReader& reader, std::string_view csv_name, const FileColumns& columns,
                       const ImportChecks& checks, Warnings& warnings, Progress& progress,
                       const std::function<void(std::string_view record)>& take) {
  bool header_read = false;
  try {
    CsvRow row;
    if (!reader.next(row))
      throw ToolError(std::string(csv_name) + " is empty: it needs a header row");
    header_read = true;
    RecordMaker maker(row, reader.first_line(), csv_name, columns, checks, warnings);
    std::int64_t count = 0;
    while (reader.next(row)) {
      if (std::optional<std::string_view> record = maker.make(row)) {
        take(*record);
        ++count;
      }
      progress.update(reader.consumed());
    }
    return count;
  } catch (const CsvError& e) {
    if (e.kind() == CsvError::Kind::kCrLineEnd) throw cr_line_ends(csv_name, e.line());
    std::string what = at_line(csv_name, e.line()) + ": " + e.what();
    // A header that is not CSV at all says what it is.
    if (!header_read) what += "; " + first_line_told(reader.first_line(), e.line(), csv_name);
    throw ToolError(what);
  }
}

}  // namespace talveron::dbtool
