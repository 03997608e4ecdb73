// The screen writer's output, byte for byte, against a record of it (screen_writer_golden.txt):
// the other tests judge what a terminal shows, this one holds the writer to the very bytes it
// sends, so that a faster way of working out the same update cannot change a frame's output
// unnoticed. The byte counts of the list keys are benchmarked, and terminals differ in how they
// take sequences that end in the same grid.
//
// Each session is a sequence of writer calls: frames of a list that moves by lines and pages,
// a bar, a locate line, windows opening and closing, colours changing, scattered cells, the key
// line, cursor moves, right, wrong and odd scroll hints, lost screens and resizes, in terminals
// of 24, 25, 26 rows and larger, centred, in every colour mode and both character sets. One
// session more replays what the program itself presents over a small file as a key script
// walks it through its lists, the state picker, the help window and the update form. Every
// output is recorded as its size and FNV-1a hash.
//
// After a change meant to change the output, TALVERON_WRITE_GOLDEN=1 writes the record anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/program_body.h"
#include "context/program_context.h"
#include "data/testing/memory_file_system.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/scripted/scripted_platform.h"
#include "platform/terminal/screen_writer.h"
#include "tests/app/program_run.h"
#include "tests/platform/frame_drawing.h"

namespace talveron::terminal {
namespace {

using platform::Cell;
using platform::Cursor;
using platform::Frame;
using platform::kCols;
using platform::kRows;

// ---- What a session asks of the writer -------------------------------------------------------

struct Present {
  Frame frame;
  Cursor cursor;
};
struct Hint {
  int row, col, rows, cols, count;
};
struct KeyLineCall {
  platform::KeyLine line;
};
struct Resize {
  int rows, cols;
};
struct Invalidate {};
struct Refresh {};
using Call = std::variant<Present, Hint, KeyLineCall, Resize, Invalidate, Refresh>;

struct Session {
  std::string name;
  int rows;
  int cols;
  ColourMode mode;
  Charset charset;
  std::vector<Call> calls;
};

// One output as recorded: its size and hash.
struct Output {
  std::size_t size;
  std::uint64_t hash;
};

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Runs the session's calls on a writer; one output for each present and refresh.
std::vector<Output> outputs_of(const Session& session) {
  ScreenWriter writer(session.mode, session.charset);
  writer.resize(session.rows, session.cols);
  std::vector<Output> outputs;
  const auto record = [&](const std::string& bytes) {
    outputs.push_back({bytes.size(), fnv1a(bytes)});
  };
  for (const Call& call : session.calls) {
    if (const auto* p = std::get_if<Present>(&call)) {
      record(writer.present(p->frame, p->cursor));
    } else if (const auto* h = std::get_if<Hint>(&call)) {
      writer.scrolled(h->row, h->col, h->rows, h->cols, h->count);
    } else if (const auto* k = std::get_if<KeyLineCall>(&call)) {
      writer.set_key_line(k->line);
    } else if (const auto* r = std::get_if<Resize>(&call)) {
      writer.resize(r->rows, r->cols);
    } else if (std::holds_alternative<Invalidate>(call)) {
      writer.invalidate();
    } else {
      record(writer.refresh());
    }
  }
  return outputs;
}

// ---- Made-up sessions ------------------------------------------------------------------------
// Draws take rng() modulo a count, so that the sessions are the same with any standard library
// (std::mt19937's sequence is fixed by the standard, the distributions' results are not), and no
// two draws are arguments of one call, whose order each compiler picks.

using frame_drawing::box;
using frame_drawing::text;

// The list entry n: a city of made-up syllables, a state and a ZIP code, 27 characters.
std::string entry(int n) {
  static constexpr const char* kSyllables[] = {"AB",  "BER", "CAL", "DEN", "EL",  "FOR",
                                               "GRA", "HA",  "IN",  "JO",  "KEN", "LA",
                                               "MOR", "NO",  "OAK", "PINE"};
  const unsigned u = static_cast<unsigned>(n) * 2654435761u;
  char city[40];
  std::snprintf(city, sizeof city, "%s%s%s%s", kSyllables[u % 16], kSyllables[(u >> 4) % 16],
                u % 3 == 0 ? " " : "", u % 3 == 0 ? kSyllables[(u >> 8) % 16] : "");
  char line[40];
  std::snprintf(line, sizeof line, "%-20.20s%c%c%05u", city, 'A' + (u >> 12) % 26,
                'A' + (u >> 17) % 26, (u >> 9) % 100000);
  return line;
}

constexpr int kListTop = 6;
constexpr int kListLeft = 26;
constexpr int kListRows = 12;
constexpr int kListCols = 31;

// A list over a busy background, as the browses show one, and what changes it.
class ListSession {
 public:
  ListSession(std::uint32_t seed, bool resizes) : rng_(seed), resizes_(resizes) {
    box(background_, 2, 1, 24, 80, 0x0E);
    for (int r = 3; r < 25; ++r)
      for (int c = 2; c < 80; ++c) background_.at(r, c) = {0xB2, 0x07};
    text(background_, 1, 1, "Free: 512K", 0x07);
    box(background_, 4, 3, 5, 18, 0x1F);
    text(background_, 6, 7, "Talveron", 0x1F);
  }

  std::vector<Call> calls(int steps) {
    set_key_line(0);
    present();
    for (int step = 0; step < steps; ++step) one_step();
    return std::move(calls_);
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }

  Frame compose() const {
    Frame f = background_;
    box(f, 3, 25, 20, 33, list_attr_);
    for (int r : {5, 18}) {
      f.at(r, 25) = {0xCC, list_attr_};
      for (int c = 26; c <= 56; ++c) f.at(r, c) = {0xCD, list_attr_};
      f.at(r, 57) = {0xB9, list_attr_};
    }
    text(f, 4, 27, "City                 St  ZIP", list_attr_);
    text(f, 19, 27, "Type in part of city name and", list_attr_);
    text(f, 20, 28, "use arrow keys to find city", list_attr_);
    text(f, 21, 27, "Locate:", list_attr_);
    text(f, 21, 35, std::string(20, ' '), 0x0A);
    text(f, 21, 35, locate_, 0x0A);
    for (int k = 0; k < kListRows; ++k) {
      const int row = kListTop + k;
      const std::string e = entry(first_ + k);
      text(f, row, 27, std::string_view(e).substr(0, 20), 0x0F);
      text(f, row, 48, std::string_view(e).substr(20, 2), 0x0F);
      text(f, row, 51, std::string_view(e).substr(22, 5), 0x0F);
      if (k == bar_)
        for (int c = kListLeft; c < kListLeft + kListCols; ++c) f.at(row, c).attr = 0x70;
    }
    if (window_) {
      box(f, window_top_, window_left_, window_rows_, window_cols_, window_attr_);
      text(f, window_top_ + 1, window_left_ + 2, "Delete this record?", window_attr_);
    }
    return f;
  }

  void present() { calls_.push_back(Present{compose(), cursor_}); }
  void hint(int count) { calls_.push_back(Hint{kListTop, kListLeft, kListRows, kListCols, count}); }
  void cursor_on_locate() { cursor_ = Cursor{true, 21, 35 + static_cast<int>(locate_.size())}; }

  void set_key_line(int which) {
    static constexpr std::string_view kLines[] = {
        "F1 Help  Enter Select  Esc Back",
        "F1 Help  Ins Add  Enter Change  Del Delete  Esc Back",
        "Y Yes  N No",
        "",
    };
    platform::KeyLine line{};
    const std::string_view s = kLines[which % 4];
    for (std::size_t k = 0; k < s.size(); ++k)
      line[k] = {static_cast<std::uint8_t>(s[k]),
                 static_cast<std::uint8_t>(s[k] == ' ' ? 0x07 : 0x0F)};
    for (std::size_t k = 0; k < s.size(); ++k)  // the key names in another colour
      if (k == 0 || s[k - 1] == ' ') line[k].attr = 0x0B;
    calls_.push_back(KeyLineCall{line});
  }

  void one_step() {
    switch (pick(24)) {
      case 0:
      case 1:
      case 2:
      case 3:  // Down
        if (bar_ < kListRows - 1) {
          ++bar_;
        } else {
          ++first_;
          hint(1);
        }
        present();
        break;
      case 4:
      case 5:  // Up
        if (bar_ > 0) {
          --bar_;
        } else if (first_ > 0) {
          --first_;
          hint(-1);
        }
        present();
        break;
      case 6:  // PgDn, PgUp
        first_ = std::max(0, first_ + (pick(2) ? kListRows : -kListRows));
        present();
        break;
      case 7:  // two lines between frames, or the hint of the terminal's whole list
        first_ += 2;
        hint(1);
        hint(1);
        present();
        break;
      case 8:  // a typed letter locates
        if (locate_.size() < 20) locate_ += static_cast<char>('A' + pick(26));
        first_ = pick(100000);
        bar_ = 0;
        cursor_on_locate();
        present();
        break;
      case 9:  // the locate text emptied
        locate_.clear();
        cursor_on_locate();
        present();
        break;
      case 10:  // a window opens or closes
        window_ = !window_;
        window_top_ = 8 + pick(6);
        window_left_ = 10 + pick(30);
        window_rows_ = 4 + pick(6);
        window_cols_ = 24 + pick(20);
        window_attr_ = static_cast<std::uint8_t>(pick(2) ? 0x4F : 0x1E);
        cursor_ = window_ ? Cursor{false} : cursor_;
        present();
        break;
      case 11: {  // a rectangle of the background changes colour, its characters stay
        const int r0 = 1 + pick(kRows), c0 = 1 + pick(kCols);
        const auto attr = static_cast<std::uint8_t>(rng_());
        for (int r = r0; r <= kRows && r < r0 + 1 + pick(10); ++r)
          for (int c = c0; c <= kCols && c < c0 + 1 + pick(40); ++c)
            background_.at(r, c).attr = attr;
        present();
        break;
      }
      case 12: {  // scattered cells, of any character (0 and controls too) and colour
        for (int k = pick(12); k >= 0; --k) {
          const auto ch = static_cast<std::uint8_t>(rng_());
          const auto attr = pick(2) ? static_cast<std::uint8_t>(rng_()) : std::uint8_t{0x07};
          const int row = 1 + pick(kRows);
          const int col = 1 + pick(kCols);
          background_.at(row, col) = {ch, attr};
        }
        present();
        break;
      }
      case 13:  // the list's own colour changes
        list_attr_ = list_attr_ == 0x0E ? 0x1E : 0x0E;
        present();
        break;
      case 14:  // a new key line, shown with the next frame or not at all
        set_key_line(pick(4));
        if (pick(2)) present();
        break;
      case 15:  // the cursor alone: anywhere, hidden, on row 1, or off the display
        switch (pick(4)) {
          case 0:
            cursor_ = Cursor{true, 1 + pick(kRows), 1 + pick(kCols)};
            break;
          case 1:
            cursor_ = Cursor{false};
            break;
          case 2:
            cursor_ = Cursor{true, 1, 1 + pick(kCols)};
            break;
          default:
            cursor_ = Cursor{true, pick(2) ? 0 : kRows + 1, pick(2) ? 0 : kCols + 1};
        }
        present();
        break;
      case 16:  // a hint that is wrong: nothing moved, or the other way
        hint(pick(2) ? 1 : -1);
        bar_ = pick(kListRows);
        present();
        break;
      case 17:  // the whole display moves up or down a line, the list stays where it is
        if (pick(2)) {
          for (int r = 1; r < kRows; ++r)
            for (int c = 1; c <= kCols; ++c) background_.at(r, c) = background_.at(r + 1, c);
          text(background_, kRows, 1, std::string(kCols, '\xB1'), 0x13);
          calls_.push_back(Hint{1, 1, kRows, kCols, 1});
        } else {
          for (int r = kRows; r > 1; --r)
            for (int c = 1; c <= kCols; ++c) background_.at(r, c) = background_.at(r - 1, c);
          text(background_, 1, 1, std::string(kCols, '\xB0'), 0x31);
          calls_.push_back(Hint{1, 1, kRows, kCols, -1});
        }
        present();
        break;
      case 18: {  // odd hints: none, too many lines, outside the display, nothing wide
        static constexpr Hint kOdd[] = {{kListTop, kListLeft, kListRows, kListCols, 0},
                                        {kListTop, kListLeft, kListRows, kListCols, 40},
                                        {kListTop, kListLeft, kListRows, kListCols, -40},
                                        {0, 1, 5, 80, 1},
                                        {3, 81, 5, 10, 1},
                                        {3, 1, 5, 0, 1},
                                        {20, 1, 30, 80, 2},
                                        {24, 1, 2, 80, 3}};
        calls_.push_back(kOdd[pick(8)]);
        if (pick(2)) ++first_;
        present();
        break;
      }
      case 19:  // the terminal's contents lost: drawn again at once or with the next frame
        calls_.push_back(Invalidate{});
        if (pick(2)) calls_.push_back(Refresh{});
        present();
        break;
      case 20:  // nothing new
        if (pick(2)) {
          calls_.push_back(Refresh{});
        } else {
          present();
        }
        break;
      case 21: {  // a resize, to a size too small now and then
        if (!resizes_) {
          present();
          break;
        }
        static constexpr Resize kSizes[] = {{25, 80},  {24, 80}, {26, 80}, {30, 100}, {27, 81},
                                            {40, 132}, {20, 70}, {24, 79}, {25, 120}, {26, 81}};
        calls_.push_back(kSizes[pick(10)]);
        calls_.push_back(Refresh{});
        if (pick(2)) present();
        break;
      }
      case 22: {  // a frame of random cells
        Frame f;
        for (Cell& c : f.cells)
          c = {static_cast<std::uint8_t>(rng_()), static_cast<std::uint8_t>(rng_())};
        calls_.push_back(Present{f, cursor_});
        break;
      }
      default:  // a field of the window edited: a few cells and the cursor along it
      {
        const auto ch = static_cast<std::uint8_t>('a' + pick(26));
        background_.at(23, 10 + pick(30)) = {ch, 0x70};
      }
        cursor_ = Cursor{true, 23, 10 + pick(40)};
        present();
        break;
    }
  }

  std::mt19937 rng_;
  bool resizes_;
  std::vector<Call> calls_;
  Frame background_{};
  int first_ = 0;
  int bar_ = 0;
  std::string locate_;
  std::uint8_t list_attr_ = 0x0E;
  bool window_ = false;
  int window_top_ = 0, window_left_ = 0, window_rows_ = 0, window_cols_ = 0;
  std::uint8_t window_attr_ = 0;
  Cursor cursor_{true, 21, 35};
};

// Line moves that save little or nothing: a few rows of nearly the same text moved a line up or
// down, the row they free like its neighbours, so that following the move and drawing the rows
// without it cost nearly the same, and now and then exactly the same.
std::vector<Call> close_calls(std::uint32_t seed, int steps) {
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  // A row of the same text but for a few cells.
  const auto row_like = [&](Frame& f, int row) {
    text(f, row, 1, std::string(kCols, '='), 0x1E);
    for (int k = pick(30); k > 0; --k) {
      const auto ch = static_cast<std::uint8_t>('a' + pick(26));
      const auto attr = pick(4) ? std::uint8_t{0x1E} : std::uint8_t{0x4F};
      f.at(row, 1 + pick(kCols)) = {ch, attr};
    }
  };
  Frame f;
  for (int row = 1; row <= kRows; ++row) row_like(f, row);
  std::vector<Call> calls{Present{f, Cursor{}}};
  for (int step = 0; step < steps; ++step) {
    const int top = 1 + pick(kRows - 2);
    const int bottom = std::min(kRows, top + 1 + pick(4));
    const bool up = pick(2) == 0;
    if (up) {
      for (int row = top; row < bottom; ++row)
        for (int col = 1; col <= kCols; ++col) f.at(row, col) = f.at(row + 1, col);
      row_like(f, bottom);
    } else {
      for (int row = bottom; row > top; --row)
        for (int col = 1; col <= kCols; ++col) f.at(row, col) = f.at(row - 1, col);
      row_like(f, top);
    }
    calls.push_back(Hint{top, 1, bottom - top + 1, kCols, up ? 1 : -1});
    calls.push_back(Present{f, Cursor{}});
  }
  return calls;
}

// ---- The program's own frames ----------------------------------------------------------------

// Keeps every call the program makes of its display, in order.
class CallLog : public platform::Display {
 public:
  void present(const Frame& frame, const Cursor& cursor) override {
    calls.push_back(Present{frame, cursor});
  }
  void scrolled(int row, int col, int rows, int cols, int count) override {
    calls.push_back(Hint{row, col, rows, cols, count});
  }
  void set_key_line(const platform::KeyLine& line) override { calls.push_back(KeyLineCall{line}); }
  std::vector<Call> calls;
};

// The program over 300 records, walked through its screens by a fixed script of keys.
std::vector<Call> program_calls() {
  std::vector<app::testing::ZipRow> rows;
  for (int n = 0; n < 300; ++n) {
    const std::string e = entry(n);
    rows.push_back({e.substr(0, 20), e.substr(20, 2), e.substr(22, 5)});
  }
  scripted::ScriptedPlatform scripted;
  CallLog log;
  platform::Platform platform{log, scripted.keyboard, scripted.speaker, scripted.clock,
                              scripted.memory};
  data::MemoryFileSystem files;
  app::testing::write_zip_file(files, rows);
  app::testing::write_state_file(files, app::testing::sample_states());
  context::ProgramContext ctx(platform, files);

  using namespace keys;
  std::vector<int> script;
  const auto add = [&](std::initializer_list<int> codes, int times = 1) {
    for (int t = 0; t < times; ++t)
      for (int code : codes) script.push_back(code);
  };
  // The city list: rows, the last row and past it, pages, a locate and its end, help.
  add({kDown, kEnter});
  add({kDown}, 14);
  add({kEnd});
  add({kDown}, 8);
  add({kUp}, 14);
  add({kPgDn}, 3);
  add({kPgUp, kCtrlPgDn, kUp, kUp, kCtrlPgUp, kHome});
  add({'S', 'A', 'N', kDown, kBackspace, kBackspace, 'O', kCtrlPgUp});
  add({f(1), kEsc, kEsc});
  // The ZIP-code list, and the update form from it: an add typed and left, a change looked at.
  add({kDown, kEnter});
  add({kDown}, 13);
  add({kPgDn, kPgDn, '5', '0', kUp, kUp});
  add({kIns, 'Q', 'u', 'a', 'r', 'r', 'y', kEnter, 'T', 'X', kEsc, kCtrlEsc});
  add({kEnter, kEnter, 'N', kCtrlEsc, kEsc});
  // The state picker and a state's ZIP codes; the menu left, the credits ended.
  add({kHome, kEnter, kDown, kDown, kPgDn, kUp, 'T', 'X', kEnter, kDown, kPgDn});
  add({kEsc}, 6);
  scripted.keyboard.type(script, 1000);  // each key past the lists' pause

  try {
    app::program_body(ctx);
  } catch (const platform::ProgramExit&) {
  } catch (const scripted::ScriptError&) {  // the script ran out before the program ended
  }
  return std::move(log.calls);
}

// ---- The record ------------------------------------------------------------------------------

std::vector<Session> sessions() {
  struct Kind {
    const char* name;
    int rows, cols;
    ColourMode mode;
    Charset charset;
    bool resizes;
  };
  static constexpr Kind kKinds[] = {
      {"80x25-16", 25, 80, ColourMode::kSixteen, Charset::kUtf8, false},
      {"80x24-16", 24, 80, ColourMode::kSixteen, Charset::kUtf8, false},
      {"80x26-rgb", 26, 80, ColourMode::kTrueColour, Charset::kUtf8, false},
      {"100x30-16", 30, 100, ColourMode::kSixteen, Charset::kUtf8, false},
      {"81x27-none", 27, 81, ColourMode::kNone, Charset::kUtf8, false},
      {"80x25-16-ascii", 25, 80, ColourMode::kSixteen, Charset::kAscii, false},
      {"132x43-rgb-ascii", 43, 132, ColourMode::kTrueColour, Charset::kAscii, false},
      {"resizing-16", 25, 80, ColourMode::kSixteen, Charset::kUtf8, true},
      {"resizing-none", 26, 80, ColourMode::kNone, Charset::kUtf8, true},
  };
  std::vector<Session> all;
  std::uint32_t seed = 1;
  for (const Kind& k : kKinds) {
    all.push_back({std::string("list-") + k.name, k.rows, k.cols, k.mode, k.charset,
                   ListSession(seed++, k.resizes).calls(160)});
  }
  // Seeds whose sessions hold a move that costs exactly as much as drawing without it.
  all.push_back(
      {"close-moves-80x25-16", 25, 80, ColourMode::kSixteen, Charset::kUtf8, close_calls(24, 100)});
  all.push_back({"close-moves-100x30-rgb", 30, 100, ColourMode::kTrueColour, Charset::kUtf8,
                 close_calls(3, 100)});
  const std::vector<Call> program = program_calls();
  static constexpr Kind kProgramKinds[] = {
      {"80x25-16", 25, 80, ColourMode::kSixteen, Charset::kUtf8, false},
      {"80x24-rgb", 24, 80, ColourMode::kTrueColour, Charset::kUtf8, false},
      {"80x26-16", 26, 80, ColourMode::kSixteen, Charset::kUtf8, false},
      {"101x31-none-ascii", 31, 101, ColourMode::kNone, Charset::kAscii, false},
  };
  for (const Kind& k : kProgramKinds)
    all.push_back({std::string("program-") + k.name, k.rows, k.cols, k.mode, k.charset, program});
  return all;
}

// An output as a line of the record: "size hash".
std::string line_of(const Output& o) {
  char line[40];
  std::snprintf(line, sizeof line, "%zu %016llx", o.size, static_cast<unsigned long long>(o.hash));
  return line;
}

// The record: a line "[name]" for each session, then a line for each of its outputs.
using Record = std::map<std::string, std::vector<std::string>>;

Record record_of(const std::vector<Session>& all) {
  Record record;
  for (const Session& s : all) {
    std::vector<std::string>& lines = record[s.name];
    for (const Output& o : outputs_of(s)) lines.push_back(line_of(o));
  }
  return record;
}

void write_record(const std::string& path, const std::vector<Session>& all) {
  const Record record = record_of(all);
  std::ofstream out(path, std::ios::binary);
  out << "# The screen writer's outputs (tests/platform/screen_writer_golden_test.cpp): for each\n"
         "# session, the size and FNV-1a hash of each output in order.\n";
  for (const Session& s : all) {
    out << '[' << s.name << "]\n";
    for (const std::string& line : record.at(s.name)) out << line << '\n';
  }
}

Record read_record(const std::string& path) {
  Record record;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string>* lines = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      lines = &record[line.substr(1, line.size() - 2)];
    } else if (lines != nullptr) {
      lines->push_back(line);
    }
  }
  return record;
}

TEST(ScreenWriterGolden, EveryOutputIsTheRecordedOne) {
  const std::string path = TALVERON_WRITER_GOLDEN;
  const std::vector<Session> all = sessions();
  const char* write = std::getenv("TALVERON_WRITE_GOLDEN");
  if (write != nullptr && std::string_view(write) == "1") {
    write_record(path, all);
    GTEST_SKIP() << "wrote " << path;
  }
  const Record recorded = read_record(path);
  ASSERT_FALSE(recorded.empty()) << "no record at " << path;
  const Record now = record_of(all);
  for (const Session& s : all) {
    SCOPED_TRACE("session " + s.name);
    ASSERT_TRUE(recorded.count(s.name)) << "not in the record";
    const std::vector<std::string>& want = recorded.at(s.name);
    const std::vector<std::string>& got = now.at(s.name);
    EXPECT_EQ(got.size(), want.size()) << "outputs";
    for (std::size_t k = 0; k < want.size() && k < got.size(); ++k) {
      if (got[k] != want[k]) {
        ADD_FAILURE() << "output " << k + 1 << " is " << got[k] << ", recorded " << want[k];
        break;  // the ones after it follow from it
      }
    }
  }
}

}  // namespace
}  // namespace talveron::terminal
