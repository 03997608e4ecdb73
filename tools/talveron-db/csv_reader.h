#pragma once
// Reads CSV text as RFC 4180 describes it: fields separated by commas, rows ended by CRLF or LF,
// fields in double quotes may hold commas, line breaks and doubled quotes. A UTF-8 byte-order
// mark at the start is skipped, and so are empty lines. A CR alone is no line end: it is a byte
// of the field it is in (and an error after a closing quote). A quote inside a field that does not
// start with one (37°36'37.8"N) is taken literally, as most CSV readers take it, and the row
// says which fields hold one. The reader does not interpret the bytes
// of a field; the caller converts them.
//
// The text comes from a source in chunks, so the reader holds the current row and about one
// chunk, never the whole text. A row is at most kMaxRowSize bytes and a field at most
// kMaxFieldSize, far more than any field is stored in: a longer one is an error as soon as the
// reader has seen that much of it, so that memory stays bounded whatever the text holds (a
// quote never closed, a line of nothing but commas).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::dbtool {

// Malformed CSV: an unterminated quote, text after a closing quote. line() is the line on which the
// row starts. A CR alone after a closing quote is kCrLineEnd: the text's lines end in CR alone,
// which this reader does not take for a line end.
class CsvError : public std::runtime_error {
 public:
  enum class Kind { kMalformed, kCrLineEnd };
  CsvError(int line, const std::string& what, Kind kind = Kind::kMalformed)
      : std::runtime_error(what), line_(line), kind_(kind) {}
  int line() const { return line_; }
  Kind kind() const { return kind_; }

 private:
  int line_;
  Kind kind_;
};

struct CsvRow {
  int line = 0;                          // the file's line on which the row starts, counting from 1
  std::vector<std::string_view> fields;  // valid until the reader's next call of next()
  // The indexes of the fields that hold a quote without starting with one, in order.
  std::vector<std::size_t> literal_quotes;
};

// Where the text comes from: copies up to size bytes into buffer and returns how many; 0 only
// at the end of the text. It reports a failure by throwing, which next() passes on.
using CsvSource = std::function<std::size_t(char* buffer, std::size_t size)>;

class CsvReader {
 public:
  static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
  static constexpr std::size_t kMaxFieldSize = std::size_t{64} << 10;
  static constexpr std::size_t kMaxRowSize = std::size_t{256} << 10;

  // Reads the text from source, chunk_size (at least 1) bytes at a time.
  explicit CsvReader(CsvSource source, std::size_t chunk_size = kChunkSize);
  // Reads a text that is already in memory.
  explicit CsvReader(std::string text);

  // Reads the next row into row; false when the text is used up. Throws CsvError.
  bool next(CsvRow& row);

  // Bytes of the text read up to the end of the last row returned.
  std::int64_t consumed() const { return base_ + static_cast<std::int64_t>(pos_); }

  // The line of the first row as it stands in the text, up to its LF (without a CR before it)
  // and at most kFirstLineSize bytes: what a message about a header that is not one quotes.
  // Empty until the first row is read.
  const std::string& first_line() const { return first_line_; }
  static constexpr std::size_t kFirstLineSize = 256;

 private:
  // A field as a place in buffer_, which may move while the row is read.
  struct FieldSpan {
    std::size_t start;
    std::size_t size;
  };

  bool available(std::size_t index) { return index < buffer_.size() || read_to(index); }
  bool read_to(std::size_t index);
  void drop_consumed();
  void keep_first_line();
  bool simple_row(CsvRow& row);
  bool at_row_end();
  void skip_row_end();
  FieldSpan quoted_field(int row_line);
  FieldSpan unquoted_field(int row_line, bool& has_quote);
  [[noreturn]] void field_too_long(int row_line) const;

  CsvSource source_;
  std::size_t chunk_size_;
  bool source_done_ = false;
  bool started_ = false;
  // The text from byte base_ on; everything before pos_ is consumed.
  std::string buffer_;
  std::int64_t base_ = 0;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::vector<FieldSpan> spans_;
  bool first_row_seen_ = false;
  std::string first_line_;
};

}  // namespace talveron::dbtool
