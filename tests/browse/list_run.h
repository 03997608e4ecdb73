#pragma once
// Running a list on the scripted platform over a ZIP file in memory, for the tests of the lists
// and of the update form: the fixture, a file of fifteen cities (one per letter from A to O, so
// that a page of twelve rows has three records beyond it), a stand-in update procedure, and
// readers of the bar and the rows on a frame.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "browse/engine.h"
#include "browse/lists.h"
#include "context/program_context.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "expected_screen.h"
#include "platform/scripted/frame_text.h"
#include "platform/scripted/scripted_platform.h"
#include "screen/text.h"
#include "tests/app/program_run.h"
#include "tests/browse/expected_lists.h"

namespace talveron::browse::testing {

using app::testing::ZipRow;
using screen_check::differences;
using screen_check::shown;

// Record numbers 1 to 15 in city order; in ZIP order they are 14 3 1 5 4 13 12 7 6 8 10 2 15 9 11.
inline std::vector<ZipRow> fifteen_cities() {
  return {{"Albany", "NY", "12201"}, {"Boise", "ID", "83701"},  {"Camden", "NJ", "08101"},
          {"Dover", "DE", "19901"},  {"Erie", "PA", "16501"},   {"Fargo", "ND", "58102"},
          {"Gary", "IN", "46401"},   {"Helena", "MT", "59601"}, {"Irvine", "CA", "92602"},
          {"Joliet", "IL", "60431"}, {"Kent", "WA", "98031"},   {"Lima", "OH", "45801"},
          {"Macon", "GA", "31201"},  {"Newark", "NJ", "07101"}, {"Ogden", "UT", "84401"}};
}
inline const std::vector<int> kZipOrder = {14, 3, 1, 5, 4, 13, 12, 7, 6, 8, 10, 2, 15, 9, 11};

// The display, which also takes the frame shown each time the program waits with a time limit
// (the type-ahead pause) and stops a program that presents frames without end.
class Display : public platform::Display {
 public:
  void present(const platform::Frame& frame, const platform::Cursor&) override {
    frames.push_back(frame);
    if (frames.size() > 20'000) throw std::runtime_error("the list never waits for a key");
  }
  std::vector<platform::Frame> frames;
};

class Keyboard : public platform::Keyboard {
 public:
  Keyboard(scripted::ScriptedKeyboard& keys, Display& display) : keys_(keys), display_(display) {}
  int peek() override { return keys_.peek(); }
  bool wait(int timeout_ms) override {
    if (timeout_ms >= 0 && !display_.frames.empty()) at_pause.push_back(display_.frames.back());
    return keys_.wait(timeout_ms);
  }
  int read() override {
    at_key.push_back(display_.frames.empty() ? platform::Frame{} : display_.frames.back());
    const int key = keys_.read();
    if (on_key) on_key(at_key.size() - 1);
    return key;
  }
  std::vector<platform::Frame> at_key;      // the display when each key was taken
  std::vector<platform::Frame> at_pause;    // the display during each pause
  std::function<void(std::size_t)> on_key;  // called with each key's index as it is taken

 private:
  scripted::ScriptedKeyboard& keys_;
  Display& display_;
};

// A stand-in for the update form: adds Hope AR 71801, renames the record to Zion, or deletes it.
inline void stand_in_update(context::ProgramContext& ctx) {
  switch (ctx.action) {
    case context::action::kAdd:
      ctx.zip.set_field(data::zip::kCity, "Hope");
      ctx.zip.set_field(data::zip::kState, "AR");
      ctx.zip.set_field(data::zip::kZip, "71801");
      ctx.zip.add();
      break;
    case context::action::kChange:
      ctx.zip.set_field(data::zip::kCity, "Zion");
      ctx.zip.put();
      break;
    case context::action::kDelete:
      ctx.zip.delete_record();
      break;
    default:
      return;
  }
  if (ctx.last_error.code() == data::error::kNone) ctx.action = context::action::kDone;
}

// A list is given by its kind and, for the update points, what it calls: nothing, the
// stand-in, or the list's own update form.
enum class Update { kNone, kStandIn, kForm };
struct ListUnderTest {
  ListKind kind = ListKind::kCityName;
  Update update = Update::kNone;
};

class ListRun : public ::testing::Test {
 protected:
  // A new file of these records, open in a new program context; keys left from a run before
  // are dropped.
  void open(const std::vector<ZipRow>& rows,
            const std::vector<app::testing::StateRow>& states = {}) {
    ctx.reset();
    while (scripted.keyboard.pending() > 0) scripted.keyboard.read();
    app::testing::write_zip_file(files, rows);
    app::testing::write_state_file(files, states);
    records = rows;
    faulty.reset();
    ctx.emplace(platform, faulty);
    ctx->zip.open();
    ASSERT_EQ(ctx->last_error.code(), data::error::kNone);
    ctx->sta.open();
    ASSERT_EQ(ctx->last_error.code(), data::error::kNone);
  }

  // Types the keys, each `gap_ms` after the one before, and runs the procedure until it returns.
  void run_procedure(void (*procedure)(context::ProgramContext&), const std::vector<int>& keys,
                     int gap_ms = 1000) {
    for (int key : keys) scripted.keyboard.type(key, gap_ms);
    procedure(*ctx);
  }

  // Types the keys, each `gap_ms` after the one before (one second: past every pause), and runs
  // the list until it closes.
  void run(const std::vector<int>& keys, ListUnderTest list = {}, int gap_ms = 1000) {
    for (int key : keys) scripted.keyboard.type(key, gap_ms);
    ListConfig config = list.kind == ListKind::kCityName ? lists::kCityName : lists::kZipCode;
    if (list.update == Update::kNone) config.update = nullptr;
    if (list.update == Update::kStandIn) config.update = stand_in_update;
    const ListWindow& window =
        list.kind == ListKind::kCityName ? lists::kCityNameWindow : lists::kZipCodeWindow;
    kind = list.kind;
    browse(*ctx, config, window);
  }

  // The view of the page that starts at the n-th record (1-based) in the list's order, with
  // the bar on `bar` and this locate text.
  ListView page_from(int first, std::optional<int> bar, std::string locate = "") const {
    ListView view{.kind = kind, .rows = {}, .bar = bar, .locate = std::move(locate)};
    for (int n = first; n < first + 12 && n <= static_cast<int>(records.size()); ++n) {
      const int number =
          kind == ListKind::kCityName ? n : kZipOrder[static_cast<std::size_t>(n - 1)];
      const ZipRow& r = records[static_cast<std::size_t>(number - 1)];
      view.rows.push_back({r.city, r.state, r.zip});
    }
    return view;
  }

  // Empty when the frame shows the view.
  static std::string window_differences(const ListView& view, const platform::Frame& frame) {
    return differences(list_window(view), shown(frame));
  }

  data::MemoryFileSystem files;
  data::FaultyFileSystem faulty{files};  // passes every call through until a fault is armed
  scripted::ScriptedPlatform scripted;
  Display display;
  Keyboard keyboard{scripted.keyboard, display};
  platform::Platform platform{display, keyboard, scripted.speaker, scripted.clock, scripted.memory};
  std::optional<context::ProgramContext> ctx;
  std::vector<ZipRow> records;
  ListKind kind = ListKind::kCityName;
};

inline std::vector<int> times(int n, int key) {
  return std::vector<int>(static_cast<std::size_t>(n), key);
}
inline std::vector<int> typed(std::string_view text) { return {text.begin(), text.end()}; }
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bar's row on a frame: the list row whose bar cells are all in the bar's colour, 0 for none.
inline int bar_row(const platform::Frame& frame) {
  int found = 0;
  for (int row = 6; row <= 17; ++row) {
    bool bar = true;
    for (int col = 26; col <= 55; ++col) bar = bar && frame.at(row, col).attr == 0x70;
    if (bar) found = found == 0 ? row - 5 : -1;
  }
  return found;
}

inline std::string city_on_row(const platform::Frame& frame, int row) {
  return text::clip(scripted::row_text(frame, row + 5, 27, 20));
}

}  // namespace talveron::browse::testing
