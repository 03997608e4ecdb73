#pragma once
// Reads CSV text as RFC 4180 describes it: fields separated by commas, rows ended by CRLF or LF,
// fields in double quotes may hold commas, line breaks and doubled quotes. A UTF-8 byte-order
// mark at the start is skipped, and so are empty lines. The reader does not interpret the bytes
// of a field; the caller converts them.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::dbtool {

// Malformed CSV: an unterminated quote, a quote inside an unquoted field, text after a closing
// quote. line() is the line on which the row starts.
class CsvError : public std::runtime_error {
 public:
  CsvError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct CsvRow {
  int line = 0;  // the file's line on which the row starts, counting from 1
  std::vector<std::string_view> fields;  // valid as long as the reader lives
};

class CsvReader {
 public:
  // Takes the whole text; quoted fields are unescaped in place.
  explicit CsvReader(std::string text);

  // Reads the next row into row; false when the text is used up. Throws CsvError.
  bool next(CsvRow& row);

  std::size_t consumed() const { return pos_; }
  std::size_t size() const { return text_.size(); }

 private:
  std::string_view quoted_field(int row_line);
  std::string_view unquoted_field(int row_line);
  bool at_row_end() const;

  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace talveron::dbtool
