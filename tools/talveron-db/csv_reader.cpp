#include "tools/talveron-db/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace talveron::dbtool {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes an unquoted field stops at: its end, a comma or LF, and a quote, which it holds.
constexpr std::array<bool, 256> kStopsUnquoted = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : {',', '\n', '"'}) stops[c] = true;
  return stops;
}();

}  // namespace

CsvReader::CsvReader(CsvSource source, std::size_t chunk_size)
    : source_(std::move(source)), chunk_size_(std::max<std::size_t>(chunk_size, 1)) {}

CsvReader::CsvReader(std::string text)
    : chunk_size_(kChunkSize), source_done_(true), buffer_(std::move(text)) {}

// Appends chunks from the source until buffer_[index] exists; false when the text ends first.
bool CsvReader::read_to(std::size_t index) {
  while (index >= buffer_.size()) {
    if (source_done_) return false;
    const std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + chunk_size_);
    std::size_t got = 0;
    try {
      got = std::min(source_(buffer_.data() + old_size, chunk_size_), chunk_size_);
    } catch (...) {
      buffer_.resize(old_size);
      throw;
    }
    buffer_.resize(old_size + got);
    source_done_ = got == 0;
  }
  return true;
}

// Between rows nothing refers to the buffer, so the consumed bytes can go. Dropping them only
// once they are at least half of it moves fewer bytes than were consumed since the last drop.
void CsvReader::drop_consumed() {
  if (pos_ == 0 || pos_ * 2 < buffer_.size()) return;
  buffer_.erase(0, pos_);
  base_ += static_cast<std::int64_t>(pos_);
  pos_ = 0;
}

// Reads on until the line at pos_ ends or is long enough to be quoted, and keeps it.
void CsvReader::keep_first_line() {
  std::size_t end = buffer_.find('\n', pos_);
  while (end == std::string::npos && buffer_.size() - pos_ < kFirstLineSize &&
         read_to(buffer_.size())) {
    end = buffer_.find('\n', pos_);
  }
  std::string_view line = std::string_view(buffer_).substr(
      pos_, end == std::string::npos ? std::string::npos : end - pos_);
  if (line.ends_with('\r')) line.remove_suffix(1);
  first_line_ = line.substr(0, kFirstLineSize);
}

bool CsvReader::at_row_end() {
  if (!available(pos_)) return true;
  const char c = buffer_[pos_];
  return c == '\n' || (c == '\r' && available(pos_ + 1) && buffer_[pos_ + 1] == '\n');
}

// Requires at_row_end() with a byte at pos_.
void CsvReader::skip_row_end() {
  pos_ += buffer_[pos_] == '\r' ? 2 : 1;
  ++line_;
}

bool CsvReader::next(CsvRow& row) {
  row.fields.clear();
  row.literal_quotes.clear();
  spans_.clear();
  drop_consumed();
  if (!started_) {
    started_ = true;
    if (available(kByteOrderMark.size() - 1) &&
        std::string_view(buffer_).starts_with(kByteOrderMark)) {
      pos_ = kByteOrderMark.size();
    }
  }
  // Empty lines carry no row, and however many there are, they need not stay in memory.
  while (available(pos_) && at_row_end()) {
    skip_row_end();
    drop_consumed();
  }
  if (!available(pos_)) return false;
  if (!first_row_seen_) {
    first_row_seen_ = true;
    keep_first_line();
  }

  row.line = line_;
  if (simple_row(row)) return true;
  const std::size_t row_start = pos_;
  for (;;) {
    const bool quoted = available(pos_) && buffer_[pos_] == '"';
    bool has_quote = false;
    spans_.push_back(quoted ? quoted_field(row.line) : unquoted_field(row.line, has_quote));
    if (has_quote) row.literal_quotes.push_back(spans_.size() - 1);
    if (pos_ - row_start > kMaxRowSize) {
      throw CsvError(row.line, "the row is longer than " + std::to_string(kMaxRowSize) +
                                   " bytes, more than any row of ZIP codes or states needs");
    }
    if (!available(pos_)) break;
    if (buffer_[pos_] == ',') {
      ++pos_;
      continue;
    }
    // Only a quoted field can stop anywhere but at a comma or a line end.
    if (!at_row_end()) {
      if (buffer_[pos_] == '\r') {
        throw CsvError(row.line, "a CR alone after the closing quote of a field",
                       CsvError::Kind::kCrLineEnd);
      }
      throw CsvError(row.line, "text after the closing quote of a field");
    }
    skip_row_end();
    break;
  }
  // The buffer no longer grows during this row, so the fields can point into it.
  for (const FieldSpan& span : spans_) {
    row.fields.emplace_back(buffer_.data() + span.start, span.size);
  }
  return true;
}

// Most rows are a line of a few fields without a quote: when the row at pos_ is one, whole in the
// buffer and too short to break a limit, it is split at its commas at once. false, with nothing
// changed, for any other: the general way then reads it.
bool CsvReader::simple_row(CsvRow& row) {
  const char* const text = buffer_.data() + pos_;
  const std::size_t at_hand = std::min(buffer_.size() - pos_, kMaxFieldSize);
  const auto* lf = static_cast<const char*>(std::memchr(text, '\n', at_hand));
  if (lf == nullptr || std::memchr(text, '"', std::size_t(lf - text)) != nullptr) return false;
  const char* const end = lf > text && lf[-1] == '\r' ? lf - 1 : lf;  // a CRLF ends it
  for (const char* field = text;;) {
    const auto* comma = static_cast<const char*>(std::memchr(field, ',', std::size_t(end - field)));
    row.fields.emplace_back(field, std::size_t((comma ? comma : end) - field));
    if (comma == nullptr) break;
    field = comma + 1;
  }
  pos_ = std::size_t(lf - buffer_.data()) + 1;
  ++line_;
  return true;
}

// A field in quotes, from the opening quote to the closing one; "" stands for one quote. The
// unescaped text is moved to the front of the field's own bytes.
CsvReader::FieldSpan CsvReader::quoted_field(int row_line) {
  std::size_t out = ++pos_;  // past the opening quote
  const std::size_t start = out;
  for (;;) {
    const std::size_t quote = buffer_.find('"', pos_);
    const std::size_t stop = quote == std::string::npos ? buffer_.size() : quote;
    line_ += static_cast<int>(std::count(buffer_.data() + pos_, buffer_.data() + stop, '\n'));
    if (out != pos_) std::memmove(buffer_.data() + out, buffer_.data() + pos_, stop - pos_);
    out += stop - pos_;
    pos_ = stop;
    if (out - start > kMaxFieldSize) field_too_long(row_line);  // before reading more of it
    if (quote == std::string::npos) {
      if (!read_to(pos_)) {
        throw CsvError(row_line, "a quoted field is not closed before the end of the file");
      }
      continue;
    }
    ++pos_;                                         // past the quote
    if (available(pos_) && buffer_[pos_] == '"') {  // a doubled quote
      buffer_[out++] = '"';
      ++pos_;
      continue;
    }
    return {start, out - start};
  }
}

// A field that does not start with a quote, up to the next comma or line end; a quote in it is
// one of its characters (has_quote then says so). A CR is part of the field unless LF follows
// it.
CsvReader::FieldSpan CsvReader::unquoted_field(int row_line, bool& has_quote) {
  const std::size_t start = pos_;
  // Past this the field is too long, even without a CRLF's CR.
  const std::size_t too_long = start + kMaxFieldSize + 2;
  while (available(pos_)) {
    // The bytes at hand up to the first that the loop must look at.
    const char* const text = buffer_.data();
    const std::size_t end = std::min(buffer_.size(), too_long);
    std::size_t at = pos_;
    while (at < end && !kStopsUnquoted[static_cast<unsigned char>(text[at])]) ++at;
    pos_ = at;
    if (pos_ == too_long) field_too_long(row_line);
    if (pos_ == buffer_.size()) continue;  // reads on
    if (text[pos_] != '"') break;          // a comma or a line end
    has_quote = true;
    ++pos_;
  }
  std::size_t stop = pos_;
  if (available(pos_) && buffer_[pos_] == '\n' && stop > start && buffer_[stop - 1] == '\r') {
    --stop;
    --pos_;  // the CR of a CRLF belongs to the line end
  }
  if (stop - start > kMaxFieldSize) field_too_long(row_line);
  return {start, stop - start};
}

void CsvReader::field_too_long(int row_line) const {
  throw CsvError(row_line, "field " + std::to_string(spans_.size() + 1) + " is longer than " +
                               std::to_string(kMaxFieldSize) +
                               " bytes, more than any field is stored in (is a quote not "
                               "closed?)");
}

}  // namespace talveron::dbtool
