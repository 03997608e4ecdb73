// export while another process writes the set: a thousand adds, with a change of one record
// after every tenth, and export running in a loop in every order and both formats the whole time.
// Every export is exactly the records before the writer and its first k adds, k never less than
// an export before had, the changed record either as it was or as it became: never a torn record,
// a half one, one missing or one twice.
//
// The writer is a child process that uses the keyed file as the program's update form does
// (OPEN with the set's locks, then ADD and PUT, each written to its slot and synced before it
// returns), rather than the program driven through its form in tmux: every list key waits half a
// second before it acts, so a thousand adds typed into the form would take many minutes, while
// what the reader meets on the disk, slot writes and syncs under the writer's locks, is the same.
// (ReadsInUse in tests/app shows it with the program itself.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/declarations.h"
#include "data/fs/posix_file_system.h"
#include "data/keyed_file.h"
#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

constexpr int kBefore = 40;  // records before the writer starts
constexpr int kAdds = 1000;

struct Row {
  std::string city, state, zip;
};

// Record n of the set (1 <= n <= kBefore + kAdds), as the writer leaves it; record 1 is the one
// it changes, to `toggled` after an odd number of changes.
Row row_of(int n, bool toggled = false) {
  if (n == 1) return {toggled ? "Toggle Beta" : "Toggle alpha", "TX", "75001"};
  const int i = n * 7919 % 997;
  return {(n % 3 ? "Town " : "TOWN ") + std::to_string(i % 53), n % 2 ? "TX" : "ca",
          std::to_string(10000 + i * 89)};
}

std::string folded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// A row's key value in an order, as the key files order them: its fields at full width, in the
// key's order, a-z as A-Z.
std::string key_value(const Row& r, const std::string& order) {
  const std::string city = folded(r.city, 20), state = folded(r.state, 2), zip = folded(r.zip, 5);
  if (order == "city") return city + state + zip;
  if (order == "state") return state + city + zip;
  if (order == "zip") return zip;
  return "";  // record numbers
}

// The output an export gives of the first `records` records in this order and format, the
// changed record as `toggled` says.
std::string expected_export(int records, bool toggled, const std::string& order, bool json) {
  std::vector<Row> rows;
  for (int n = 1; n <= records; ++n) rows.push_back(row_of(n, toggled));
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    return key_value(a, order) < key_value(b, order);  // equal ones stay in record order
  });
  std::string text = json ? "" : "city,state,zip\n";
  for (const Row& r : rows) {
    text += json ? "{\"city\":\"" + r.city + "\",\"state\":\"" + r.state + "\",\"zip\":\"" + r.zip +
                       "\"}\n"
                 : r.city + "," + r.state + "," + r.zip + "\n";
  }
  return text;
}

// The child: the writer. Writes a byte to `opened` once it holds the set (a reader that came
// first would keep it out, as it keeps out the program), and exits 0 when every change was made.
[[noreturn]] void write_the_adds(const std::string& dir, int opened) {
  data::PosixFileSystem disk(dir);
  data::LastError error;
  data::KeyedFile file(data::zip_declaration(), disk, error);
  if (file.open() || ::write(opened, "!", 1) != 1) ::_exit(2);
  auto fill = [&](const Row& r) {
    file.set_field(data::zip::kCity, r.city);
    file.set_field(data::zip::kState, r.state);
    file.set_field(data::zip::kZip, r.zip);
  };
  for (int i = 1; i <= kAdds; ++i) {
    fill(row_of(kBefore + i));
    if (file.add()) ::_exit(3);
    if (i % 10 == 0) {
      if (file.get(1)) ::_exit(4);
      fill(row_of(1, i / 10 % 2 == 1));
      if (file.put()) ::_exit(5);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));  // a pace a person could not beat
  }
  ::_exit(file.close() ? 6 : 0);
}

class ReadsWhileWriting : public ToolTest {};

TEST_F(ReadsWhileWriting, EveryExportHoldsEachRecordWholeAndOnce) {
  std::string csv = "city,state,zip\n";
  for (int n = 1; n <= kBefore; ++n) {
    const Row r = row_of(n);
    csv += r.city + "," + r.state + "," + r.zip + "\n";
  }
  write_file("zips.csv", csv);
  write_file("states.csv", "abb,name\nCA,California\nTX,Texas\n");
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);

  int opened[2];
  ASSERT_EQ(::pipe(opened), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) write_the_adds(dir_, opened[1]);
  ::close(opened[1]);
  char byte = 0;
  const bool holds = ::read(opened[0], &byte, 1) == 1;
  ::close(opened[0]);
  ASSERT_TRUE(holds) << "the writer could not open the set";

  const std::vector<std::string> orders = {"", "city", "state", "zip"};
  int exports = 0, during = 0, last_seen = kBefore;
  int status = -1;
  for (bool writing = true; writing;) {
    writing = ::waitpid(writer, &status, WNOHANG) == 0;
    const std::string& order = orders[exports % orders.size()];
    const bool json = exports / orders.size() % 2 == 1;
    std::vector<std::string> args = {"export", "zips"};
    if (!order.empty()) args.insert(args.end(), {"--by", order});
    if (json) args.insert(args.end(), {"--format", "json"});
    const RunResult r = run(args);
    ++exports;
    ASSERT_EQ(r.status, 0) << r.err;
    const int records =
        static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n')) - (json ? 0 : 1);
    SCOPED_TRACE("export " + std::to_string(exports) + " (--by " + order + (json ? ", json" : "") +
                 ") of " + std::to_string(records) + " records");
    ASSERT_GE(records, last_seen) << "fewer records than an export before";
    ASSERT_LE(records, kBefore + kAdds);
    ASSERT_TRUE(r.out == expected_export(records, false, order, json) ||
                r.out == expected_export(records, true, order, json))
        << r.out;
    last_seen = records;
    if (records > kBefore && records < kBefore + kAdds) ++during;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer ended with " << status;
  EXPECT_EQ(last_seen, kBefore + kAdds) << "the last export, after the writer ended";
  EXPECT_GT(during, 0) << "no export ran while the adds were under way";
  std::printf("%d exports, %d of them while the writer added records\n", exports, during);

  const RunResult checked = run({"check"});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(run({"export", "zips", "--by", "city"}).out,
            expected_export(kBefore + kAdds, false, "city", false));
}

}  // namespace
}  // namespace talveron::dbtool
