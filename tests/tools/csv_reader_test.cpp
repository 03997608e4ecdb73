#include "tools/talveron-db/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace talveron::dbtool {
namespace {

struct Row {
  int line;
  std::vector<std::string> fields;
  bool operator==(const Row&) const = default;
};

std::vector<Row> read_all(const std::string& text) {
  CsvReader reader(text);
  std::vector<Row> rows;
  CsvRow row;
  while (reader.next(row)) rows.push_back({row.line, {row.fields.begin(), row.fields.end()}});
  return rows;
}

void PrintTo(const Row& row, std::ostream* os) {
  *os << "line " << row.line << ":";
  for (const auto& f : row.fields) *os << " [" << f << "]";
}

TEST(CsvReader, ReadsRowsAsTheStandardDescribes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Row> rows;
  } cases[] = {
      {"plain LF", "a,b\n1,2\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"CRLF", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"no line end at the end", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a,b\n",
       {{1, {"a", "b"}}}},
      {"empty fields", ",\n,x,\n", {{1, {"", ""}}, {2, {"", "x", ""}}}},
      {"quoted comma and quote", "\"a,b\",\"say \"\"hi\"\"\"\n", {{1, {"a,b", "say \"hi\""}}}},
      {"empty quoted field", "\"\",x\n", {{1, {"", "x"}}}},
      {"quoted line breaks span lines",
       "\"x\ny\",\"1\r\n2\"\nnext\n",
       {{1, {"x\ny", "1\r\n2"}}, {4, {"next"}}}},
      {"quoted field then CRLF", "\"a\"\r\n\"b\"", {{1, {"a"}}, {2, {"b"}}}},
      {"blanks are data", " a , b \n", {{1, {" a ", " b "}}}},
      {"lone CR is data", "a\rb,c\n", {{1, {"a\rb", "c"}}}},
      {"lone CR before a comma is data", "a\r,b\r\n", {{1, {"a\r", "b"}}}},
      {"lone CR at the end is data", "a\r", {{1, {"a\r"}}}},
      {"empty lines are skipped but counted", "a\n\n\r\nb\n\n", {{1, {"a"}}, {4, {"b"}}}},
      {"control characters are data", "\x01\t,\x7F\n", {{1, {"\x01\t", "\x7F"}}}},
      {"empty text", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.text), c.rows) << c.name;
  }
}

TEST(CsvReader, MalformedTextNamesTheLineWhereItsRowStarts) {
  struct Case {
    std::string text;
    int line;
    std::string what;  // part of the message
    CsvError::Kind kind = CsvError::Kind::kMalformed;
  } cases[] = {
      {"a,b\n\"open,b\nmore\n", 2, "not closed"},
      {"a,b\n\"x\nz\"y,1\n", 2, "after the closing quote"},
      // A CR alone where a line could end: the text's lines may end in CR alone.
      {"a\n\n\"x\"\r1\n", 3, "after the closing quote", CsvError::Kind::kCrLineEnd},
  };
  for (const auto& c : cases) {
    try {
      read_all(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const CsvError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
      EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
  }
}

// The cases of the public test files that CSV readers are commonly measured against (named after
// those files), and a header alone.
TEST(CsvReader, ReadsTheCommonTestFileCases) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Row> rows;
  } cases[] = {
      {"comma_in_quotes",
       "first,last,address,city,zip\nJohn,Doe,120 any st.,\"Anytown, WW\",08123\n",
       {{1, {"first", "last", "address", "city", "zip"}},
        {2, {"John", "Doe", "120 any st.", "Anytown, WW", "08123"}}}},
      {"empty",
       "a,b,c\n1,\"\",\"\"\n2,3,4\n",
       {{1, {"a", "b", "c"}}, {2, {"1", "", ""}}, {3, {"2", "3", "4"}}}},
      {"empty_crlf",
       "a,b,c\r\n1,\"\",\"\"\r\n2,3,4\r\n",
       {{1, {"a", "b", "c"}}, {2, {"1", "", ""}}, {3, {"2", "3", "4"}}}},
      {"escaped_quotes",
       "a,b\n1,\"ha \"\"ha\"\" ha\"\n3,4\n",
       {{1, {"a", "b"}}, {2, {"1", "ha \"ha\" ha"}}, {3, {"3", "4"}}}},
      {"json",
       "key,val\n1,\"{\"\"type\"\": \"\"Point\"\", \"\"coordinates\"\": [102.0, 0.5]}\"\n",
       {{1, {"key", "val"}}, {2, {"1", "{\"type\": \"Point\", \"coordinates\": [102.0, 0.5]}"}}}},
      {"newlines",
       "a,b,c\n1,2,3\n\"Once upon \na time\",5,6\n7,8,9\n",
       {{1, {"a", "b", "c"}},
        {2, {"1", "2", "3"}},
        {3, {"Once upon \na time", "5", "6"}},
        {5, {"7", "8", "9"}}}},
      {"newlines_crlf",
       "a,b,c\r\n1,2,3\r\n\"Once upon \r\na time\",5,6\r\n7,8,9\r\n",
       {{1, {"a", "b", "c"}},
        {2, {"1", "2", "3"}},
        {3, {"Once upon \r\na time", "5", "6"}},
        {5, {"7", "8", "9"}}}},
      {"quotes_and_newlines",
       "a,b\n1,\"ha \n\"\"ha\"\" \nha\"\n3,4\n",
       {{1, {"a", "b"}}, {2, {"1", "ha \n\"ha\" \nha"}}, {5, {"3", "4"}}}},
      {"simple", "a,b,c\n1,2,3\n", {{1, {"a", "b", "c"}}, {2, {"1", "2", "3"}}}},
      {"simple_crlf", "a,b,c\r\n1,2,3\r\n", {{1, {"a", "b", "c"}}, {2, {"1", "2", "3"}}}},
      {"utf8",
       "a,b,c\n1,2,3\n4,5,\xCA\xA4\n",
       {{1, {"a", "b", "c"}}, {2, {"1", "2", "3"}}, {3, {"4", "5", "\xCA\xA4"}}}},
      {"utf8 with a byte-order mark",
       "\xEF\xBB\xBF"
       "a,b\n1,2\n",
       {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"a header only", "a,b,c\n", {{1, {"a", "b", "c"}}}},
      {"a header only, no line end", "a,b,c", {{1, {"a", "b", "c"}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.text), c.rows) << c.name;
  }
}

// A quote inside a field that does not start with one is one of its characters, as common
// readers take it; the row names the fields that hold one.
TEST(CsvReader, QuoteInsideAnUnquotedFieldIsLiteral) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
    std::vector<std::size_t> literal_quotes;
  } cases[] = {
      {"37\xC2\xB0"
       "36'37.8\"N,x\n",
       {"37\xC2\xB0"
        "36'37.8\"N",
        "x"},
       {0}},
      {"a,x\"y\"z,\"q\"\n", {"a", "x\"y\"z", "q"}, {1}},
      {"1\",2\",3\"\r\n", {"1\"", "2\"", "3\""}, {0, 1, 2}},
      {"\"quoted \"\"x\"\"\",plain\n", {"quoted \"x\"", "plain"}, {}},
  };
  for (const auto& c : cases) {
    CsvReader reader(c.text);
    CsvRow row;
    ASSERT_TRUE(reader.next(row)) << c.text;
    EXPECT_EQ(std::vector<std::string>(row.fields.begin(), row.fields.end()), c.fields) << c.text;
    EXPECT_EQ(row.literal_quotes, c.literal_quotes) << c.text;
    EXPECT_FALSE(reader.next(row));
  }
}

// What a reader makes of a text: each row with the bytes consumed after it, then the error, if
// any, with its line; and the first row's line as the text holds it.
struct Outcome {
  std::vector<std::pair<Row, std::int64_t>> rows;
  std::string error;
  int error_line = 0;
  std::string first_line;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
  for (const auto& [row, consumed] : outcome.rows) {
    PrintTo(row, os);
    *os << " (" << consumed << " bytes)\n";
  }
  if (!outcome.error.empty()) {
    *os << "error on line " << outcome.error_line << ": " << outcome.error;
  }
  *os << "\nfirst line: " << outcome.first_line;
}

Outcome read_outcome(CsvReader& reader) {
  Outcome outcome;
  CsvRow row;
  try {
    while (reader.next(row)) {
      Row read{row.line, {row.fields.begin(), row.fields.end()}};
      outcome.rows.push_back({read, reader.consumed()});
    }
  } catch (const CsvError& e) {
    outcome.error = e.what();
    outcome.error_line = e.line();
  }
  outcome.first_line = reader.first_line();
  return outcome;
}

// Hands out the text in pieces of at most piece bytes, however much the reader asks for.
CsvSource pieces_of(const std::string& text, std::size_t piece) {
  return [&text, piece, pos = std::size_t{0}](char* buffer, std::size_t size) mutable {
    std::size_t n = std::min({size, piece, text.size() - pos});
    text.copy(buffer, n, pos);
    pos += n;
    return n;
  };
}

// Rows, quoted fields, CRLFs, doubled quotes and the byte-order mark cut at every place by tiny
// chunks, and by a source that returns less than a chunk: the rows, lines, bytes consumed and
// errors are those of the whole text at once.
TEST(CsvReader, ChunkBoundariesChangeNothing) {
  const std::string long_field(300, 'x');
  const std::string texts[] = {
      "\xEF\xBB\xBF"
      "city,state\r\nAustin,TX\r\n",
      "\xEF\xBB\xBF",
      "\xEF\xBB",
      "a,\xEF\xBB\xBF\n\xEF\xBB\xBF,b\n",  // a mark after the start is data
      "\"say \"\"hi\"\"\",\"\"\"\"\n\"\"\"\",\"\"\n",
      "\"x\r\ny\r\nz\",\"1\n2\"\r\nnext,\"\"\r\n\r\n\nlast\r\n",
      "a\r\n\r\n\n\r\nb\r\nc",
      "a\rb,c\r\r\n\r,\r",
      "a,b\n\"" + long_field + "\"\"" + long_field + "\",\"" + long_field + "\n" + long_field +
          "\"\n" + long_field + ",z\n",
      "a,b\n\"open,b\r\nmore\r\n",
      "a,b\n1,x\"y\n",
      "a,b\n\"x\r\nz\"y,1\n",
      "a\n\n\"x\"\r1\n",
      "a\n\"x\"\r",
  };
  for (const std::string& text : texts) {
    CsvReader whole(text);
    const Outcome expected = read_outcome(whole);
    for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
      CsvReader chunked(pieces_of(text, chunk), chunk);
      EXPECT_EQ(read_outcome(chunked), expected) << "chunks of " << chunk << " bytes: " << text;
    }
    CsvReader short_reads(pieces_of(text, 2), 5);
    EXPECT_EQ(read_outcome(short_reads), expected) << "reads of 2 bytes: " << text;
  }
}

// The first row's line is kept as the text holds it, for a message about a header that is not
// one: after the byte-order mark and the empty lines, without its line end, quotes and all; at
// most kFirstLineSize bytes of it.
TEST(CsvReader, KeepsTheFirstLineAsItStands) {
  const std::string long_line(CsvReader::kFirstLineSize + 40, 'x');
  const struct {
    std::string text;
    std::string first_line;
  } cases[] = {
      {"\xEF\xBB\xBF\r\n\n\"zip\";\"city\"\r\nx\n", "\"zip\";\"city\""},
      {"a\tb", "a\tb"},
      {"\"a\nb\",c\nd\n", "\"a"},
      {long_line + "\n", long_line.substr(0, CsvReader::kFirstLineSize)},
      {"", ""},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, CsvReader::kChunkSize}) {
      CsvReader reader(pieces_of(c.text, chunk), chunk);
      EXPECT_EQ(read_outcome(reader).first_line, c.first_line) << c.text << ", chunks of " << chunk;
    }
  }
}

// A field may hold kMaxFieldSize bytes (a CRLF's CR and a doubled quote's second quote not
// counted) and a row kMaxRowSize; one byte more is an error on the row's line, also for a quote
// never closed, and at whatever chunk boundaries the text arrives.
TEST(CsvReader, FieldsAndRowsAreBoundedAtTheirLimits) {
  constexpr std::size_t kField = CsvReader::kMaxFieldSize;
  constexpr std::size_t kRow = CsvReader::kMaxRowSize;
  const std::string field(kField, 'x');
  const std::string too_long = "field 1 is longer than 65536 bytes";
  std::string doubled_quotes;
  for (std::size_t i = 0; i < kField; ++i) doubled_quotes += "\"\"";
  struct Case {
    const char* name;
    std::string text;
    std::size_t rows;
    std::string error;  // part of the message; empty: none
    int error_line = 0;
  } cases[] = {
      {"quoted, at the limit", "a\n\"" + field + "\"\r\n", 2, ""},
      {"quoted, one byte more", "a\n\"" + field + "x\"\r\n", 1, too_long, 2},
      {"doubled quotes count once", "\"" + doubled_quotes + "\"\n", 1, ""},
      {"unquoted before CRLF, at the limit", "a\n" + field + "\r\nb\n", 3, ""},
      {"unquoted, one byte more", "a\n" + field + "x\nb\n", 1, too_long, 2},
      {"a quote never closed", "a\n\"" + field + field, 1, too_long, 2},
      {"the third field", "a\nb,c," + field + "x", 1, "field 3 is longer", 2},
      {"a row at the limit", std::string(kRow, ',') + "\n", 1, ""},
      {"a row one byte more", "a\n" + std::string(kRow + 1, ','), 1,
       "the row is longer than 262144 bytes", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CsvReader whole(c.text);
    const Outcome outcome = read_outcome(whole);
    EXPECT_EQ(outcome.rows.size(), c.rows);
    EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.empty(), c.error.empty()) << outcome.error;
    EXPECT_EQ(outcome.error_line, c.error_line);
    for (std::size_t chunk : {1000, 4096}) {
      CsvReader chunked(pieces_of(c.text, chunk), chunk);
      EXPECT_EQ(read_outcome(chunked), outcome) << "chunks of " << chunk << " bytes";
    }
  }
}

TEST(CsvReader, FailureOfTheSourcePassesThrough) {
  CsvReader reader(
      [calls = 0](char* buffer, std::size_t) mutable -> std::size_t {
        if (++calls > 1) throw std::runtime_error("the disk is gone");
        std::string("a,b\nc").copy(buffer, 5);
        return 5;
      },
      5);
  CsvRow row;
  ASSERT_TRUE(reader.next(row));
  EXPECT_EQ(row.fields, (std::vector<std::string_view>{"a", "b"}));
  EXPECT_THROW(reader.next(row), std::runtime_error);
}

}  // namespace
}  // namespace talveron::dbtool
