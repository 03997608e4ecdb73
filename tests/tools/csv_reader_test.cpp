#include "tools/talveron-db/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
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
      {"byte-order mark", "\xEF\xBB\xBF" "a,b\n", {{1, {"a", "b"}}}},
      {"empty fields", ",\n,x,\n", {{1, {"", ""}}, {2, {"", "x", ""}}}},
      {"quoted comma and quote", "\"a,b\",\"say \"\"hi\"\"\"\n", {{1, {"a,b", "say \"hi\""}}}},
      {"empty quoted field", "\"\",x\n", {{1, {"", "x"}}}},
      {"quoted line breaks span lines", "\"x\ny\",\"1\r\n2\"\nnext\n",
       {{1, {"x\ny", "1\r\n2"}}, {4, {"next"}}}},
      {"quoted field then CRLF", "\"a\"\r\n\"b\"", {{1, {"a"}}, {2, {"b"}}}},
      {"blanks are data", " a , b \n", {{1, {" a ", " b "}}}},
      {"lone CR is data", "a\rb,c\n", {{1, {"a\rb", "c"}}}},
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
  } cases[] = {
      {"a,b\n\"open,b\nmore\n", 2, "not closed"},
      {"a,b\n1,x\"y\n", 2, "quote inside"},
      {"a,b\n\"x\nz\"y,1\n", 2, "after the closing quote"},
      {"a\n\n\"x\"\r1\n", 3, "after the closing quote"},
  };
  for (const auto& c : cases) {
    try {
      read_all(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const CsvError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace talveron::dbtool
