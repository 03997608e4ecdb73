// export and find --format json: one JSON object per record and line, its members the CSV
// columns in their order and with their names, every value a proper JSON string of the UTF-8
// that the CSV output holds. The lines are read back by a strict parser of their own here, not
// by the code that wrote them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/tool_fixture.h"
#include "tools/talveron-db/json_writer.h"

namespace talveron::dbtool {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// A strict reader of one line of JSON holding an object whose members are strings: none when the
// line is anything else (a raw control character in a string, an unknown escape, a lone
// surrogate, bytes that are not UTF-8, text after the object).
class JsonLine {
 public:
  explicit JsonLine(std::string_view text) : text_(text) {}

  std::optional<Members> object() {
    if (!valid_utf8() || !take('{')) return std::nullopt;
    Members members;
    while (members.empty() ? !peek('}') : take(',')) {
      std::optional<std::string> name = string();
      if (!name || !take(':')) return std::nullopt;
      std::optional<std::string> value = string();
      if (!value) return std::nullopt;
      members.emplace_back(*name, *value);
    }
    if (!take('}') || at_ != text_.size()) return std::nullopt;
    return members;
  }

 private:
  bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++at_;
    return true;
  }
  // Lead bytes and their continuations; overlong forms are not looked for.
  bool valid_utf8() const {
    for (std::size_t i = 0; i < text_.size();) {
      const auto lead = static_cast<unsigned char>(text_[i]);
      const std::size_t more = lead < 0x80                    ? 0
                               : lead >= 0xC2 && lead <= 0xDF ? 1
                               : lead >= 0xE0 && lead <= 0xEF ? 2
                               : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                              : 4;
      if (more == 4 || i + more >= text_.size()) return false;
      for (std::size_t k = 1; k <= more; ++k) {
        if ((static_cast<unsigned char>(text_[i + k]) & 0xC0) != 0x80) return false;
      }
      i += more + 1;
    }
    return true;
  }
  std::optional<unsigned> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }
  static void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (!take('"')) {
      if (at_ == text_.size()) return std::nullopt;
      const char c = text_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ == text_.size()) return std::nullopt;
      const char e = text_[at_++];
      const std::string_view simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = simple.find(e); k != std::string_view::npos) {
        out.push_back(meant[k]);
        continue;
      }
      if (e != 'u') return std::nullopt;
      std::optional<unsigned> cp = hex4();
      if (!cp || (*cp >= 0xDC00 && *cp < 0xE000)) return std::nullopt;
      if (*cp >= 0xD800 && *cp < 0xDC00) {
        if (!take('\\') || !take('u')) return std::nullopt;
        std::optional<unsigned> low = hex4();
        if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
        *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
      }
      append_utf8(out, *cp);
    }
    return out;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Every line of the output as an object; a line that is none fails the test.
std::vector<Members> objects(const std::string& output) {
  std::vector<Members> all;
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line has no LF";
    const std::string line = output.substr(start, end - start);
    std::optional<Members> members = JsonLine(line).object();
    EXPECT_TRUE(members) << "not an object of strings: " << line;
    if (members) all.push_back(*members);
    start = end + 1;
  }
  return all;
}

Members zip_members(const std::string& city, const std::string& state, const std::string& zip) {
  return {{"city", city}, {"state", state}, {"zip", zip}};
}

// Each character JSON must escape, and DEL, comes out escaped; everything else, UTF-8 included,
// as it is. The parser reads each line back as the text written.
TEST(JsonWriter, EscapesWhatAJsonStringMustAndNothingElse) {
  const struct {
    std::string value, written;
  } cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"a/b", R"("a/b")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1b\x1f\x7f", 5), R"("\u0000\u0001\u001b\u001f\u007f")"},
      {" ~", R"(" ~")"},
      {"Ca\xC3\xB1on \xE2\x98\xBA \xE2\x90\x80", "\"Ca\xC3\xB1on \xE2\x98\xBA \xE2\x90\x80\""},
  };
  for (const auto& c : cases) {
    std::string out;
    const std::string_view names[] = {"v"};
    const std::string values[] = {c.value};
    append_json_object(out, names, values);
    EXPECT_EQ(out, "{\"v\":" + c.written + "}\n");
    EXPECT_EQ(JsonLine(out.substr(0, out.size() - 1)).object(), (Members{{"v", c.value}})) << out;
  }
  for (const char* wrong : {"{\"v\":\"\x01\"}", "{\"v\":\"\\x\"}", "{\"v\":\"\\ud800\"}",
                            "{\"v\":\"\xff\"}", "{\"v\":1}", "{\"v\":\"a\"} ", "{\"v\":\"a\",}"}) {
    EXPECT_FALSE(JsonLine(wrong).object()) << wrong;
  }
}

class JsonOutput : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // Quotes, a backslash and a comma; a character of code page 437's upper half; control bytes,
    // which the records hold as their bytes and the output shows as code page 437 does (0x07 as
    // a bullet, 0x00 as the symbol for null); a city cut to its 20 characters.
    write_file("zips.csv",
               "city,state,zip\n"
               "\"Say \"\"hi\"\", \\ ok\",TX,78701\n"
               "Ca\xC3\xB1on City,CO,81212\n"
               "bell\x07 \xE2\x90\x80,ca,95112\n"
               "Port Jefferson Station,NY,11776\n");
    write_file("states.csv", "abb,name\nCO,Colorado\nTX,\"Tex\\as \"\"Lone Star\"\"\"\n");
    ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
    ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  }
};

TEST_F(JsonOutput, ExportWritesOneObjectPerRecordInEachOrder) {
  const std::vector<Members> by_number = {
      zip_members("Say \"hi\", \\ ok", "TX", "78701"),
      zip_members("Ca\xC3\xB1on City", "CO", "81212"),
      zip_members("bell\xE2\x80\xA2 \xE2\x90\x80", "ca", "95112"),
      zip_members("Port Jefferson Stati", "NY", "11776"),
  };
  RunResult exported = run({"export", "zips", "--format", "json"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  EXPECT_EQ(objects(exported.out), by_number);

  // In a key's order, the records come as the CSV export of that order has them.
  for (const char* order : {"city", "state", "zip"}) {
    SCOPED_TRACE(order);
    const std::string csv = run({"export", "zips", "--by", order}).out;
    std::vector<std::string> zips_in_csv;    // the last column, which no row quotes
    std::size_t start = csv.find('\n') + 1;  // after the header
    for (std::size_t end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1) {
      zips_in_csv.push_back(csv.substr(end - 5, 5));
    }
    std::vector<std::string> zips_in_json;
    for (const Members& m : objects(run({"export", "zips", "--by", order, "--format=json"}).out)) {
      zips_in_json.push_back(m.at(2).second);
    }
    EXPECT_EQ(zips_in_json, zips_in_csv);
  }

  EXPECT_EQ(objects(run({"export", "states", "--format", "json"}).out),
            (std::vector<Members>{{{"abb", "CO"}, {"name", "Colorado"}},
                                  {{"abb", "TX"}, {"name", "Tex\\as \"Lone Star\""}}}));
}

TEST_F(JsonOutput, FindWritesTheMatchesAsObjects) {
  RunResult found = run({"find", "city", "ca\xC3\xB1", "--format", "json"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(objects(found.out),
            (std::vector<Members>{zip_members("Ca\xC3\xB1on City", "CO", "81212")}));
  RunResult none = run({"find", "zip", "0", "--format", "json"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "") << "no header, no lines";
}

}  // namespace
}  // namespace talveron::dbtool
