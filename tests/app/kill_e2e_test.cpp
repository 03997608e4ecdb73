// The program in a real terminal (tmux) ended from outside.
//
// Kills during edits: on a copy of the bundled data, rounds of adds, changes and deletes through
// the form, from the city-name and the ZIP-code list, each round ended by SIGKILL at a random
// moment (while a field is typed, just after the key that writes, while the list is idle, or
// while the next start rebuilds the key files). After each kill the next start must repair the
// keys by itself, every edit whose form had closed must be in the file, nothing else may have
// changed, and the set must check clean. The rounds are shared among eleven test cases, which
// ctest runs side by side (most of a round is waiting for the program). Each round draws from a
// generator seeded by the run's seed and the round's number, so that TALVERON_KILL_SEED replays
// a failed round whichever case runs it; TALVERON_KILL_ROUNDS asks for more rounds than the
// bounded default.
//
// SIGTERM and SIGHUP in every screen: the program ends by the signal, gives the terminal back
// and closes its files as at a normal end, so the next start needs no rebuild.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/app/list_rows.h"
#include "tests/app/program_in_terminal.h"

namespace talveron::app::testing {
namespace {

namespace fs = std::filesystem;
using e2e::ScreenGrid;

// ---------------------------------------------------------------------------------------------
// What the tool says

struct ToolResult {
  int status = -1;
  std::string out;
};

// talveron-db run on a directory; stderr is kept only when asked for.
ToolResult run_tool(const fs::path& dir, const std::string& arguments, bool with_stderr) {
  std::string command = "'";
  command.append(e2e::build_program("talveron-db")).append("' -C '").append(dir.string());
  command.append("' ").append(arguments).append(with_stderr ? " 2>&1" : " 2>/dev/null");
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The records of `export zips` as sorted "city,state,zip" lines (the bundled data needs no
// quoting), so that record numbers, which a delete and a later add may reuse, do not count.
std::vector<std::string> exported_records(const fs::path& dir) {
  std::istringstream lines(run_tool(dir, "export zips", false).out);
  std::vector<std::string> records;
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) records.push_back(line);
  std::sort(records.begin(), records.end());
  return records;
}

// ---------------------------------------------------------------------------------------------
// The records as the test believes them to be

struct Record {
  std::string city, state, zip;
  std::string line() const { return join({city, ",", state, ",", zip}); }
  friend bool operator==(const Record&, const Record&) = default;
};

Record parse_record(const std::string& line) {
  const std::size_t a = line.find(',');
  const std::size_t b = line.find(',', a + 1);
  return {line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
}

std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The 31 cells from column 26 of a row of the city-name list and of the ZIP-code list.
std::string city_row(const Record& r) { return city_list_row(r.city, r.state, r.zip); }
std::string zip_row(const Record& r) { return zip_list_row(r.city, r.state, r.zip); }

class RecordModel {
 public:
  explicit RecordModel(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      records_.push_back(parse_record(line));
      zips_.insert(records_.back().zip);
    }
  }

  const std::vector<Record>& records() const { return records_; }
  // Takes a ZIP code for a new record; false when some record has had it.
  bool reserve_zip(const std::string& zip) { return zips_.insert(zip).second; }

  void add(const Record& r) {
    records_.push_back(r);
    zips_.insert(r.zip);
  }
  void remove(const Record& r) {
    records_.erase(std::find(records_.begin(), records_.end(), r));  // zips stay reserved
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const Record& r : records_) out.push_back(r.line());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The record the city-name list's locate line finds for text: the first in the key's order
  // (city without regard to case, a blank below every letter, then state, then ZIP code) whose
  // city is not below the text.
  const Record* located_by_city(const std::string& text) const {
    const std::string wanted = upper(text);
    const Record* best = nullptr;
    std::string best_key;
    for (const Record& r : records_) {
      const std::string city = padded(upper(r.city), 20);
      if (city < wanted) continue;
      const std::string key = city + upper(r.state) + r.zip;
      if (best == nullptr || key < best_key) {
        best = &r;
        best_key = key;
      }
    }
    return best;
  }

 private:
  std::vector<Record> records_;
  std::set<std::string> zips_;  // every ZIP code ever used, so that a new one is unique
};

// ---------------------------------------------------------------------------------------------
// Kills during edits

enum class EditKind { kAdd, kChange, kDelete };
enum class ListKind { kCity, kZip };

// The edit the round is in: what the file holds before and after its write.
struct Edit {
  std::optional<Record> before;  // none for an add
  std::optional<Record> after;   // none for a delete
};

struct KillCounts {
  int rounds = 0;
  int kills = 0;
  int kills_at_write = 0;      // just after the key that writes
  int kills_in_rebuild = 0;    // while the start-up rebuild message showed
  int unfinished_written = 0;  // an edit whose form had not closed, found in the file
  int records_lost = 0;        // confirmed records missing from the file
  int records_extra = 0;       // records in the file the edits do not explain
};

int environment_number(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The default rounds, and the cases that share them: case g (from 0) runs rounds g + 1,
// g + 1 + kRoundGroups, and so on.
constexpr int kDefaultRounds = 22;
constexpr int kRoundGroups = 11;

class KillsDuringEdits : public ProgramInTerminal, public ::testing::WithParamInterface<int> {
 protected:
  // The bundled data imported once into a template beside the round's files.
  void SetUp() override {
    ProgramInTerminal::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(import_bundled_data());
    template_ = dir_ / "template";
    fs::create_directory(template_);
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.is_regular_file()) fs::rename(entry.path(), template_ / entry.path().filename());
    }
    initial_ = exported_records(template_);
    ASSERT_GT(initial_.size(), 40'000u);
  }

  // The round's directory holds a fresh copy of the template and nothing else.
  void fresh_copy() {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(template_)) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
  }

  // The running program's process id, asked for before the kill's moment: asking tmux takes
  // longer than a write.
  void find_program() {
    const std::optional<int> pid = tmux_->program_pid();
    ASSERT_TRUE(pid.has_value()) << "the program is not running\n" << tmux_->last_screen_text();
    pid_ = *pid;
  }

  void kill_program() {
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    ASSERT_EQ(tmux_->wait_for_exit(), 128 + SIGKILL) << tmux_->last_screen_text();
    ++counts_.kills;
  }

  void sleep_us(int low, int high) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(low, high)(random_)));
  }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string random_city() {
    std::string city(1, static_cast<char>('A' + pick(0, 25)));
    for (int n = pick(2, 9); n > 0; --n) city += static_cast<char>('a' + pick(0, 25));
    return city;
  }
  std::string random_state() {
    static constexpr std::array<const char*, 8> kStates = {"NY", "CA", "TX", "ID",
                                                           "NJ", "DE", "PR", "AK"};
    return kStates[static_cast<std::size_t>(pick(0, kStates.size() - 1))];
  }
  std::string unused_zip(RecordModel& model) {
    for (;;) {
      char zip[6];
      std::snprintf(zip, sizeof zip, "%05d", pick(0, 99'999));
      if (model.reserve_zip(zip)) return zip;
    }
  }

  // Runs one step of an edit: sends its keys, then waits for the screen it leads to. When the
  // step is the one the kill falls on, the program is killed a random moment after the keys
  // instead, and the step says so.
  bool step(const std::function<void()>& send, const std::function<bool(const ScreenGrid&)>& done,
            bool at_write) {
    send();
    if (steps_left_-- == 0) {
      // The write and its sync take a few milliseconds from the key's arrival.
      sleep_us(0, at_write ? 6'000 : 80'000);
      kill_program();
      killed_after_write_key_ = at_write;
      if (at_write) ++counts_.kills_at_write;
      return false;
    }
    EXPECT_TRUE(tmux_->wait_for(done)) << "seed " << seed_ << "\n" << tmux_->last_screen_text();
    return !::testing::Test::HasFailure();
  }

  static std::string cells(const ScreenGrid& screen, int row) {
    std::string text;
    for (int col = 26; col <= 56; ++col) text += screen.at(row, col).glyph;
    return text;
  }
  // Whether the list's bar is on the record's row.
  bool bar_on(const ScreenGrid& screen, const std::string& row_text) const {
    for (int row = 6; row <= 17; ++row) {
      if (screen.at(row, 27).attr == 0x70 && cells(screen, row) == row_text) return true;
    }
    return false;
  }
  std::string row_of(const Record& r) const {
    return list_ == ListKind::kCity ? city_row(r) : zip_row(r);
  }

  // The locate line puts the bar on a record chosen at random; nullopt when the kill came.
  std::optional<Record> locate_some_record(const RecordModel& model) {
    const std::vector<Record>& all = model.records();
    std::string text;
    const Record* target = nullptr;
    while (target == nullptr) {
      const Record& r = all[static_cast<std::size_t>(pick(0, static_cast<int>(all.size()) - 1))];
      if (list_ == ListKind::kZip) {
        text = r.zip;
        target = &r;
      } else {
        text.clear();
        for (char c : r.city) {
          if (!std::isalpha(static_cast<unsigned char>(c))) break;
          text += c;
        }
        if (!text.empty()) target = model.located_by_city(text);
      }
    }
    const Record located = *target;
    const std::string row = row_of(located);
    if (!step([&] { tmux_->send_text(text); }, [&](const ScreenGrid& s) { return bar_on(s, row); },
              false)) {
      return std::nullopt;
    }
    return located;
  }

  // One edit through the form; false when the kill came during it (edit_ then holds it).
  bool run_edit(EditKind kind, RecordModel& model) {
    const auto form_closed = [](std::string_view message, std::string row) {
      return [message, row](const ScreenGrid& s) {
        return !s.contains(message) && (row.empty() || s.contains(row));
      };
    };
    edit_ = Edit{};
    if (kind == EditKind::kAdd) {
      const Record added{random_city(), random_state(), unused_zip(model)};
      edit_.after = added;
      if (!step([&] { tmux_->send_keys({"IC"}); },
                [](const ScreenGrid& s) { return s.contains("Record will be Added"); }, false))
        return false;
      if (!step(
              [&] {
                tmux_->send_text(added.city);
                tmux_->send_keys({"Enter"});
                tmux_->send_text(added.state);
                tmux_->send_keys({"Enter"});
                tmux_->send_text(added.zip);
              },
              [&](const ScreenGrid& s) {
                return s.contains(join({"Zipcode :", added.zip}));
              },
              false))
        return false;
      if (!step([&] { tmux_->send_keys({pick(0, 1) == 0 ? "Enter" : "C-s"}); },
                form_closed("Record will be Added", row_of(added)), true))
        return false;
      model.add(added);
      return true;
    }

    const std::optional<Record> located = locate_some_record(model);
    if (!located) return false;
    edit_.before = located;
    if (kind == EditKind::kDelete) {
      if (!step([&] { tmux_->send_keys({"DC"}); },
                [](const ScreenGrid& s) { return s.contains("Press Enter to Delete"); }, false))
        return false;
      if (!step([&] { tmux_->send_keys({"Enter"}); }, form_closed("Press Enter to Delete", ""),
                true))
        return false;
      model.remove(*located);
      return true;
    }

    // A change: the fields are typed over (the form overwrites from the field's start).
    const std::string typed = random_city();
    Record changed = *located;
    changed.city =
        typed + (located->city.size() > typed.size() ? located->city.substr(typed.size()) : "");
    const bool new_state = pick(0, 1) == 0;
    const bool new_zip = pick(0, 2) == 0;
    if (new_state) changed.state = random_state();
    if (new_zip) changed.zip = unused_zip(model);
    edit_.after = changed;
    if (!step([&] { tmux_->send_keys({"Enter"}); },
              [](const ScreenGrid& s) { return s.contains("Record will be Changed"); }, false))
      return false;
    if (!step(
            [&] {
              tmux_->send_text(typed);
              if (new_state || new_zip) tmux_->send_keys({"Enter"});
              if (new_state) tmux_->send_text(changed.state);
              if (new_zip) {
                tmux_->send_keys({"Enter"});
                tmux_->send_text(changed.zip);
              }
            },
            [&](const ScreenGrid& s) {
              return s.contains(join({"City    :", changed.city})) &&
                     s.contains(join({"State   :", changed.state})) &&
                     s.contains(join({"Zipcode :", changed.zip}));
            },
            false))
      return false;
    if (!step([&] { tmux_->send_keys({"C-s"}); },
              form_closed("Record will be Changed", row_of(changed)), true))
      return false;
    model.remove(*located);
    model.add(changed);
    return true;
  }

  static int steps_of(EditKind kind) {
    return kind == EditKind::kAdd ? 3 : kind == EditKind::kDelete ? 3 : 4;
  }

  // The program started on the round's files, perhaps killed during its rebuild, started again,
  // and left at the menu through the credits: it must get to the menu by itself.
  void start_until_menu() {
    const auto menu = [](const ScreenGrid& s) {
      return s.contains("Find Zip Code within a State");
    };
    start();
    if (pick(0, 9) < 4) {
      const bool rebuilding = tmux_->wait_for(
          [&](const ScreenGrid& s) { return s.contains("REBUILDING KEY FILES") || menu(s); },
          20'000);
      ASSERT_TRUE(rebuilding) << tmux_->last_screen_text();
      if (tmux_->last_capture().contains("REBUILDING KEY FILES")) {
        ASSERT_NO_FATAL_FAILURE(find_program());
        sleep_us(0, 150'000);
        ASSERT_NO_FATAL_FAILURE(kill_program());
        ++counts_.kills_in_rebuild;
        start();
      }
    }
    ASSERT_TRUE(tmux_->wait_for(menu, 20'000)) << "seed " << seed_ << "\n"
                                               << tmux_->last_screen_text();
  }

  void leave_program() {
    tmux_->send_keys({"Escape"});
    ASSERT_TRUE(tmux_->wait_for_text("T A L V E R O N")) << tmux_->last_screen_text();
    tmux_->send_keys({"x"});
    ASSERT_EQ(tmux_->wait_for_exit(), 0);
  }

  // One round: a fresh copy, one to three edits in one list, the kill, the start that repairs,
  // and the file compared with the model.
  void run_round() {
    std::seed_seq round_seed{seed_, static_cast<unsigned>(round_)};
    random_.seed(round_seed);
    fresh_copy();
    RecordModel model(initial_);
    killed_after_write_key_ = false;
    list_ = pick(0, 1) == 0 ? ListKind::kCity : ListKind::kZip;
    std::vector<EditKind> edits(static_cast<std::size_t>(pick(1, 3)));
    for (EditKind& kind : edits) kind = static_cast<EditKind>(pick(0, 2));
    // The kill falls in the last edit (on its write half of the time), or after it has closed.
    int before_last = 0;
    for (std::size_t i = 0; i + 1 < edits.size(); ++i) before_last += steps_of(edits[i]);
    const int last_steps = steps_of(edits.back());
    const int roll = pick(0, 9);
    steps_left_ = before_last + (roll < 5   ? last_steps - 1
                                 : roll < 9 ? pick(0, last_steps - 1)
                                            : last_steps);

    start();
    ASSERT_TRUE(tmux_->wait_for_text("Find Zip Code within a State")) << tmux_->last_screen_text();
    const std::string_view hint =
        list_ == ListKind::kCity ? "Type in part of city name" : "Type in part of ZIP code";
    tmux_->send_keys({list_ == ListKind::kCity ? "Down" : "End", "Enter"});
    ASSERT_TRUE(tmux_->wait_for_text(hint)) << tmux_->last_screen_text();
    ASSERT_NO_FATAL_FAILURE(find_program());

    bool killed = false;
    for (EditKind kind : edits) {
      if (!run_edit(kind, model)) {
        killed = true;
        break;
      }
    }
    ASSERT_FALSE(HasFailure());
    if (!killed) {
      edit_ = Edit{};
      ASSERT_NO_FATAL_FAILURE(kill_program());
    }

    ASSERT_NO_FATAL_FAILURE(start_until_menu());
    ASSERT_NO_FATAL_FAILURE(leave_program());
    const ToolResult check = run_tool(dir_, "check", true);
    EXPECT_EQ(check.status, 0) << "seed " << seed_ << "\n" << check.out;
    compare_with_model(model);
  }

  // The file holds exactly the confirmed records, or those with the unfinished edit done whole.
  void compare_with_model(RecordModel model) {
    const std::vector<std::string> file = exported_records(dir_);
    const std::vector<std::string> confirmed = model.lines();
    if (file == confirmed) return;
    if (killed_after_write_key_) {
      if (edit_.before) model.remove(*edit_.before);
      if (edit_.after) model.add(*edit_.after);
      if (file == model.lines()) {
        ++counts_.unfinished_written;
        return;
      }
    }
    std::vector<std::string> lost, extra;
    std::set_difference(confirmed.begin(), confirmed.end(), file.begin(), file.end(),
                        std::back_inserter(lost));
    std::set_difference(file.begin(), file.end(), confirmed.begin(), confirmed.end(),
                        std::back_inserter(extra));
    counts_.records_lost += static_cast<int>(lost.size());
    counts_.records_extra += static_cast<int>(extra.size());
    std::string report;
    for (const std::string& line : lost) report.append("  lost: ").append(line).append("\n");
    for (const std::string& line : extra) report.append("  extra: ").append(line).append("\n");
    ADD_FAILURE() << "seed " << seed_ << ", round " << round_ << ": the file differs\n" << report;
  }

  fs::path template_;
  std::vector<std::string> initial_;
  std::mt19937 random_;
  unsigned seed_ = 0;
  int round_ = 0;  // from 1
  ListKind list_ = ListKind::kCity;
  Edit edit_;
  bool killed_after_write_key_ = false;  // edit_ may then be in the file
  int steps_left_ = 0;
  int pid_ = 0;
  KillCounts counts_;
};

TEST_P(KillsDuringEdits, EveryClosedFormSurvivesAndTheNextStartRepairs) {
  seed_ = static_cast<unsigned>(environment_number(
      "TALVERON_KILL_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
  const int rounds = environment_number("TALVERON_KILL_ROUNDS", kDefaultRounds);
  const int first = GetParam() + 1;
  if (first > rounds) GTEST_SKIP() << "no round of the " << rounds << " asked for falls here";
  std::cout << "kill rounds " << first << ", " << first + kRoundGroups << "...: seed " << seed_
            << " (TALVERON_KILL_SEED replays it)" << std::endl;
  RecordProperty("seed", static_cast<int>(seed_));

  for (round_ = first; round_ <= rounds && !HasFailure(); round_ += kRoundGroups) {
    SCOPED_TRACE(join({"round ", std::to_string(round_), ", seed ", std::to_string(seed_)}));
    run_round();
    tmux_.reset();
    ++counts_.rounds;
  }

  RecordProperty("kills", counts_.kills);
  RecordProperty("kills_at_write", counts_.kills_at_write);
  RecordProperty("kills_in_rebuild", counts_.kills_in_rebuild);
  RecordProperty("unfinished_edits_written", counts_.unfinished_written);
  RecordProperty("records_lost", counts_.records_lost);
  std::cout << "kill rounds: " << counts_.rounds << " rounds, " << counts_.kills << " kills ("
            << counts_.kills_at_write << " just after the writing key, " << counts_.kills_in_rebuild
            << " during the start-up rebuild); " << counts_.unfinished_written
            << " unfinished edits found written whole; " << counts_.records_lost
            << " records lost, " << counts_.records_extra << " unexplained" << std::endl;
  EXPECT_EQ(counts_.records_lost, 0);
}

INSTANTIATE_TEST_SUITE_P(Rounds, KillsDuringEdits, ::testing::Range(0, kRoundGroups),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "From" + std::to_string(param.param + 1);
                         });

// ---------------------------------------------------------------------------------------------
// SIGTERM and SIGHUP in every screen

// How the program is started before it is led to the screen.
enum class Setup {
  kAfterAnAdd,    // an add written from the ZIP-code list first, so the set is open for writing
  kStatesInUse,   // STATES.DAT locked by another process: TALVERON.DAT is open behind the window
  kWritesLimited  // the file-size limit makes the add's write fail
};

// One move towards the screen: keys (tmux names), then text, then what shows it is there.
struct Move {
  std::vector<std::string> keys;
  std::string text;
  std::string shown;
};

struct SignalScreen {
  const char* name;
  Setup setup;
  std::vector<Move> moves;  // from the menu
};

const Move kToZipList{{"End", "Enter"}, "", "Type in part of ZIP code"};
const Move kToStatePicker{{"Home", "Enter"}, "", "Press [ENTER] to Select"};

// Named in the test's parameters as its name.
void PrintTo(const SignalScreen& screen, std::ostream* out) { *out << screen.name; }

const SignalScreen kSignalScreens[] = {
    {"Menu", Setup::kAfterAnAdd, {}},
    {"CityList",
     Setup::kAfterAnAdd,
     {{{"Home", "Down", "Enter"}, "", "Type in part of city name"}}},
    {"ZipList", Setup::kAfterAnAdd, {kToZipList}},
    {"StatePicker", Setup::kAfterAnAdd, {kToStatePicker}},
    {"StateCities",
     Setup::kAfterAnAdd,
     {kToStatePicker, {{}, "tx", "Locate: tx"}, {{"Enter"}, "", "State: TX"}}},
    {"UpdateForm",
     Setup::kAfterAnAdd,
     {kToZipList, {{"IC"}, "", "Record will be Added"}, {{}, "Half", "City    :Half"}}},
    {"StopWindowAtStartUp", Setup::kStatesInUse, {}},
    {"StopWindowAfterAFailedWrite",
     Setup::kWritesLimited,
     {kToZipList,
      {{"IC"}, "", "Record will be Added"},
      {{}, "Nowhere", "City    :Nowhere"},
      {{"Enter"}, "NY", "State   :NY"},
      {{"Enter"}, "00003", "Zipcode :00003"},
      {{"Enter"}, "", "Adding to TALVERON"}}},
};

class SignalInEveryScreen : public ProgramInTerminal,
                            public ::testing::WithParamInterface<std::tuple<SignalScreen, int>> {
 protected:
  void TearDown() override {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    ProgramInTerminal::TearDown();
  }

  void move(const Move& m) {
    for (const std::string& key : m.keys) tmux_->send_keys({key});
    if (!m.text.empty()) tmux_->send_text(m.text);
    ASSERT_TRUE(tmux_->wait_for_text(m.shown)) << m.shown << "\n" << tmux_->last_screen_text();
  }

  // From the menu, an add through the ZIP-code list and back to the menu.
  void add_a_record() {
    ASSERT_NO_FATAL_FAILURE(move(kToZipList));
    ASSERT_NO_FATAL_FAILURE(move({{"IC"}, "", "Record will be Added"}));
    tmux_->send_text("Sigterm");
    tmux_->send_keys({"Enter"});
    tmux_->send_text("NY");
    tmux_->send_keys({"Enter"});
    tmux_->send_text("00002");
    tmux_->send_keys({"Enter"});
    ASSERT_TRUE(tmux_->wait_for([](const ScreenGrid& s) {
      return !s.contains("Record will be Added") && s.contains("00002  Sigterm");
    })) << tmux_->last_screen_text();
    ASSERT_NO_FATAL_FAILURE(move({{"Escape"}, "", "Find Zip Code within a State"}));
  }

  void hold_the_states_lock() {
    lock_fd_ = ::open((dir_ / "STATES.LOCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock_fd_, 0);
    ASSERT_EQ(::flock(lock_fd_, LOCK_EX | LOCK_NB), 0);
  }

  // The program under a file-size limit of 512 KiB or more (the shell's blocks), below the size
  // of TALVERON.DAT: an append fails with EFBIG (SIGXFSZ ignored) and nothing else is touched.
  void start_with_writes_limited() {
    tmux_ = std::make_unique<e2e::TmuxSession>(
        e2e::TmuxOptions{.command = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\"",
                                     e2e::build_program("talveron")},
                         .working_directory = dir_.string()});
  }

  int lock_fd_ = -1;
};

TEST_P(SignalInEveryScreen, EndsTheProgramGivesTheTerminalBackAndClosesTheFiles) {
  const auto& [screen, signal] = GetParam();
  ASSERT_NO_FATAL_FAILURE(import_bundled_data());
  const std::string before = run_tool(dir_, "export zips", false).out;
  switch (screen.setup) {
    case Setup::kAfterAnAdd:
      start();
      ASSERT_TRUE(tmux_->wait_for_text("Find Zip Code within a State"))
          << tmux_->last_screen_text();
      ASSERT_NO_FATAL_FAILURE(add_a_record());
      break;
    case Setup::kStatesInUse:
      ASSERT_NO_FATAL_FAILURE(hold_the_states_lock());
      start();
      ASSERT_TRUE(tmux_->wait_for_text("Cannot Open STATES.DAT - Error: FILE IN USE"))
          << tmux_->last_screen_text();
      break;
    case Setup::kWritesLimited:
      start_with_writes_limited();
      ASSERT_TRUE(tmux_->wait_for_text("Find Zip Code within a State"))
          << tmux_->last_screen_text();
      break;
  }
  for (const Move& m : screen.moves) ASSERT_NO_FATAL_FAILURE(move(m));

  const std::optional<int> pid = tmux_->program_pid();
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(::kill(*pid, signal), 0);
  EXPECT_EQ(tmux_->wait_for_exit(), 128 + signal) << tmux_->last_screen_text();
  EXPECT_TRUE(tmux_->pane_state().normal_mode()) << tmux_->last_screen_text();

  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
  const ToolResult check = run_tool(dir_, "check", true);
  if (screen.setup == Setup::kWritesLimited) {
    // A failed write leaves the set dirty on purpose: its keys are rebuilt at the next start,
    // and the records are those from before the write.
    EXPECT_NE(check.out.find("out of date with the records"), std::string::npos) << check.out;
    EXPECT_EQ(run_tool(dir_, "export zips", false).out, before);
  } else {
    EXPECT_EQ(check.status, 0) << "a rebuild is needed:\n" << check.out;
  }
  if (screen.setup == Setup::kAfterAnAdd) {
    EXPECT_NE(run_tool(dir_, "export zips", false).out.find("\nSigterm,NY,00002\n"),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SignalInEveryScreen,
                         ::testing::Combine(::testing::ValuesIn(kSignalScreens),
                                            ::testing::Values(SIGTERM, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<SignalScreen, int>>& param) {
                           return join(
                               {std::get<0>(param.param).name,
                                std::get<1>(param.param) == SIGTERM ? "_SIGTERM" : "_SIGHUP"});
                         });

}  // namespace
}  // namespace talveron::app::testing
