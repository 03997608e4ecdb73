#include "tools/talveron-db/csv_reader.h"

#include <cstring>
#include <utility>

namespace talveron::dbtool {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

CsvReader::CsvReader(std::string text) : text_(std::move(text)) {
  if (std::string_view(text_).starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

bool CsvReader::at_row_end() const {
  return pos_ == text_.size() || text_[pos_] == '\n' ||
         (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
}

bool CsvReader::next(CsvRow& row) {
  row.fields.clear();
  // Empty lines carry no row.
  while (pos_ < text_.size() && at_row_end()) {
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
  }
  if (pos_ == text_.size()) return false;

  row.line = line_;
  for (;;) {
    bool quoted = text_[pos_] == '"';
    row.fields.push_back(quoted ? quoted_field(row.line) : unquoted_field(row.line));
    if (pos_ == text_.size()) return true;
    if (text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    // Only a quoted field can stop anywhere but at a comma or a line end.
    if (!at_row_end()) throw CsvError(row.line, "text after the closing quote of a field");
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
    return true;
  }
}

// A field in quotes, from the opening quote to the closing one; "" stands for one quote. The
// unescaped text is moved to the front of the field's own bytes.
std::string_view CsvReader::quoted_field(int row_line) {
  char* data = text_.data();
  std::size_t out = ++pos_;  // past the opening quote
  std::size_t start = out;
  for (;;) {
    const void* found = std::memchr(data + pos_, '"', text_.size() - pos_);
    std::size_t quote = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data)
                              : text_.size();
    for (std::size_t i = pos_; i < quote; ++i) line_ += data[i] == '\n';
    if (!found) throw CsvError(row_line, "a quoted field is not closed before the end of the file");
    if (out != pos_) std::memmove(data + out, data + pos_, quote - pos_);
    out += quote - pos_;
    pos_ = quote + 1;
    if (pos_ < text_.size() && data[pos_] == '"') {  // a doubled quote
      data[out++] = '"';
      ++pos_;
      continue;
    }
    return std::string_view(data + start, out - start);
  }
}

// A field without quotes, up to the next comma or line end. A CR is part of the field unless LF
// follows it.
std::string_view CsvReader::unquoted_field(int row_line) {
  const char* data = text_.data();
  std::size_t start = pos_;
  std::size_t end = text_.size();
  while (pos_ < end) {
    char c = data[pos_];
    if (c == ',' || c == '\n') break;
    if (c == '"') throw CsvError(row_line, "a quote inside a field that does not start with one");
    ++pos_;
  }
  std::size_t stop = pos_;
  if (pos_ < end && stop > start && data[stop - 1] == '\r') {
    --stop;
    --pos_;  // the CR of a CRLF belongs to the line end
  }
  return std::string_view(data + start, stop - start);
}

}  // namespace talveron::dbtool
