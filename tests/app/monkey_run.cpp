#include "tests/app/monkey_run.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/program_body.h"
#include "data/data_file.h"
#include "data/declarations.h"
#include "data/keyed_file.h"
#include "platform/key_codes.h"
#include "platform/scripted/frame_text.h"
#include "tests/app/monkey_keys.h"

namespace talveron::app::testing {
namespace {

constexpr std::string_view kZipFile = "TALVERON.DAT";
constexpr int kRecordLength = 27;  // city 20, state 2, ZIP code 5

// Bounds of a program that waits for its keys. A key costs a frame or two (the list's pause
// shows one, the input step one more) and a few keyboard calls; far more means it spins.
constexpr int kMaxPresentsPerKey = 8;
constexpr int kMaxKeyboardCallsPerKey = 16;
// The loading screen, the menu, a list and the form over it (or the picker over the cities
// of a state). The stop window would be a fifth; on files in memory nothing fails, so no
// write ever shows it.
constexpr int kMaxScreens = 4;

// The colours of the program's screens: their bases, colour areas and highlights (the menu's
// item, the bars of the lists: 0x70 on the city and ZIP-code lists and the form's fields, 0x60
// on the picker, 0x30 on the cities of a state), the credits' and the stop window's. A cell in
// any other colour was drawn by mistake.
constexpr std::array<std::uint8_t, 17> kKnownColours = {
    0x07, 0x0A, 0x0B, 0x0E, 0x0F, 0x1A, 0x1E, 0x1F,  // menu, lists, picker, form
    0x30, 0x60, 0x70, 0x8F,                          // bars, highlights, the picker's hint
    0x17, 0x1B,                                      // credits
    0x4E, 0x4F,                                      // stop window
    0x71};                                           // the help window's keys (and 0x70)

// A run stops at its first failure: thrown from inside the program's call of the keyboard, so
// that nothing of the program runs on after it. Not a std::exception, so that nothing in the
// program can take it for one of its own.
struct Fault {
  std::string what;
};

std::string cells(const platform::Frame& frame, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count; ++c) out += static_cast<char>(frame.at(row, c).ch);
  return out;
}

// A field's text as the form stores it: leading blanks removed, blank-padded to the width.
std::string left_justified(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  std::string out(first == std::string_view::npos ? "" : text.substr(first));
  out.resize(text.size(), ' ');
  return out;
}

std::string justified_fields(std::string_view fields) {
  return left_justified(fields.substr(0, 20)) + left_justified(fields.substr(20, 2)) +
         left_justified(fields.substr(22, 5));
}

// The program's screens told apart by their size.
std::string_view screen_name(int height, int width) {
  static constexpr struct {
    int height, width;
    std::string_view name;
  } kScreens[] = {{25, 80, "credits"},           {24, 80, "menu"},   {20, 33, "city or ZIP list"},
                  {21, 30, "cities of a state"}, {21, 29, "picker"}, {8, 36, "form"},
                  {7, 50, "stop window"}};
  for (const auto& screen : kScreens) {
    if (screen.height == height && screen.width == width) return screen.name;
  }
  return "unknown";
}

std::string quoted(std::string_view record) {
  std::string out = "'";  // built by appending: g++ 12 warns falsely on "'" + s + "'"
  out.append(record).append("'");
  return out;
}

// The live records of the data file as its slots hold them, read with the data layer's own
// slot reader (it checks each slot's CRC) but none of the keys.
Records live_records(data::FileSystem& files) {
  data::DataFile file(data::zip_declaration());
  if (file.open(files, std::string(kZipFile), /*for_reading=*/true).failed()) {
    throw Fault{"TALVERON.DAT cannot be opened for reading"};
  }
  Records records;
  std::vector<std::int32_t> damaged;
  file.scan([&](std::int32_t number, data::SlotState state, const char* record) {
    if (state == data::SlotState::kLive) records[number] = std::string(record, kRecordLength);
    if (state == data::SlotState::kDamaged) damaged.push_back(number);
    return data::Status();
  });
  file.close();
  if (!damaged.empty()) throw Fault{"TALVERON.DAT has damaged slots"};
  return records;
}

std::string describe_difference(const Records& expected, const Records& actual) {
  std::ostringstream out;
  for (const auto& [number, record] : expected) {
    const auto found = actual.find(number);
    if (found == actual.end()) {
      out << "  record " << number << " " << quoted(record) << " is missing\n";
    } else if (found->second != record) {
      out << "  record " << number << " is " << quoted(found->second) << ", expected "
          << quoted(record) << "\n";
    }
  }
  for (const auto& [number, record] : actual) {
    if (!expected.contains(number)) {
      out << "  record " << number << " " << quoted(record) << " should not be there\n";
    }
  }
  return out.str();
}

}  // namespace

// The display: counts the frames since the program last took a key, stops a program that
// presents frames without ever taking one, and checks that the first frame after the help window
// closed is the one it opened over.
class MonkeyRun::Display : public platform::Display {
 public:
  Display(MonkeyRun& run, scripted::RecordingDisplay& inner) : run_(run), inner_(inner) {}
  void present(const platform::Frame& frame, const platform::Cursor& cursor) override {
    if (back_from_help && !(frame == back_from_help->first && cursor == back_from_help->second)) {
      run_.fault("the help window closed, but the screen is not back as it was");
    }
    back_from_help.reset();
    inner_.present(frame, cursor);
    if (++presents_since_key > 100 * kMaxPresentsPerKey) {
      run_.fault("the program presents frames without end and takes no key");
    }
  }
  void set_key_line(const platform::KeyLine& line) override { inner_.set_key_line(line); }
  void scrolled(int row, int col, int rows, int cols, int count) override {
    inner_.scrolled(row, col, rows, cols, count);
  }
  int presents_since_key = 0;
  // The display the help window opened over, while it is open.
  std::optional<std::pair<platform::Frame, platform::Cursor>> back_from_help;

 private:
  MonkeyRun& run_;
  scripted::RecordingDisplay& inner_;
};

// The keyboard: types the next random key whenever the program looks for one and none is on
// its way, and checks the state each time the program takes a key.
class MonkeyRun::Keyboard : public platform::Keyboard {
 public:
  Keyboard(MonkeyRun& run, scripted::ScriptedKeyboard& keys) : run_(run), keys_(keys) {}
  int peek() override {
    supply();
    return keys_.peek();
  }
  bool wait(int timeout_ms) override {
    supply();
    return keys_.wait(timeout_ms);
  }
  int read() override {
    supply();
    const int key = keys_.read();
    run_.check_step(key, gap_);
    calls_since_key = 0;
    return key;
  }
  int calls_since_key = 0;

 private:
  void supply() {
    if (++calls_since_key > 100 * kMaxKeyboardCallsPerKey) {
      run_.fault("the program polls the keyboard without end and takes no key");
    }
    // One key at a time is on its way, so the key the program takes is the one typed last.
    if (keys_.pending() == 0) {
      gap_ = run_.next_gap();
      keys_.type(run_.next_key(), gap_);
    }
  }
  MonkeyRun& run_;
  scripted::ScriptedKeyboard& keys_;
  std::int64_t gap_ = 0;
};

MonkeyRun::MonkeyRun(std::uint64_t seed, long keys, const std::vector<ZipRow>& zips,
                     const std::vector<StateRow>& states, data::Options options)
    : random_(seed), keys_to_send_(keys), options_(options) {
  write_zip_file(memory_, zips, options);
  write_state_file(memory_, states, options);
  model_ = live_records(memory_);
  highest_used_ = static_cast<std::int32_t>(zips.size());
  display_ = std::make_unique<Display>(*this, scripted_.display);
  keyboard_ = std::make_unique<Keyboard>(*this, scripted_.keyboard);
  platform_ = std::make_unique<platform::Platform>(platform::Platform{
      *display_, *keyboard_, scripted_.speaker, scripted_.clock, scripted_.memory});
}

MonkeyRun::~MonkeyRun() = default;

std::string MonkeyRun::run() {
  const std::int64_t start_ms = scripted_.clock.monotonic_ms();
  try {
    do {
      ++figures_.sessions;
      ctx_.emplace(*platform_, files_, options_);
      data_writes_seen_ = files_.writes(std::string(kZipFile));
      last_form_.reset();
      menu_frame_.reset();
      program_body(*ctx_);
      ctx_.reset();  // closes both files, as main() does after the body
      check_files();
    } while (figures_.keys_sent < keys_to_send_);
  } catch (const Fault& fault) {
    return fault.what;
  } catch (const platform::ProgramExit& exit) {
    return "the program ended through the stop window (status " + std::to_string(exit.status) +
           ")\n" + context();
  } catch (const std::exception& e) {
    return std::string("the program threw: ").append(e.what()).append("\n") + context();
  }
  figures_.simulated_ms = scripted_.clock.monotonic_ms() - start_ms;
  figures_.records_at_end = model_.size();
  return "";
}

int MonkeyRun::next_key() {
  if (figures_.keys_sent >= keys_to_send_) {
    ++figures_.finishing_keys;
    if (figures_.finishing_keys > 20) fault("the program does not end on Ctrl+Esc");
    return keys::kCtrlEsc;
  }
  ++figures_.keys_sent;
  // Esc and Ctrl+Esc in the menu end the program: there they are drawn once more, so that most
  // keys reach the lists and the form, and the program still ends and starts again now and then.
  int key = random_key(random_);
  if (menu_on_top() && leaves_menu(key)) key = random_key(random_);
  return key;
}

std::int64_t MonkeyRun::next_gap() { return random_gap(random_); }

bool MonkeyRun::menu_on_top() const {
  if (!ctx_) return false;
  const screen::Screens& screens = ctx_->screens;
  const screen::Screens::Rect area = screens.screen_area();
  return screens.open_count() == 2 && area.rows == 24 && area.cols == 80;
}

std::optional<FormSeen> MonkeyRun::form_on_top() const {
  const screen::Screens& screens = ctx_->screens;
  const screen::Screens::Rect area = screens.screen_area();
  if (area.rows != 8 || area.cols != 36) return std::nullopt;
  const platform::Frame& frame = screens.frame();
  const int row = area.row;
  const int col = area.col;
  FormSeen form;
  form.action = ctx_->action;
  form.fields = cells(frame, row + 3, col + 12, 20) + cells(frame, row + 4, col + 12, 2) +
                cells(frame, row + 5, col + 12, 5);
  return form;
}

void MonkeyRun::fault(const std::string& what) const { throw Fault{what + "\n" + context()}; }

std::string MonkeyRun::context() const {
  std::ostringstream out;
  out << "at step " << step_ << " (key " << figures_.keys_sent << " sent, run " << figures_.sessions
      << " of the program); the keys before, oldest first, each after its "
      << "gap:\n ";
  for (const auto& [gap, key] : recent_keys_) out << " +" << gap << "ms " << key_name(key);
  out << "\n" << scripted::describe(scripted_.display.frame(), scripted_.display.cursor());
  return out.str();
}

void MonkeyRun::check_step(int key, std::int64_t gap) {
  ++step_;
  figures_.most_presents = std::max(figures_.most_presents, display_->presents_since_key);
  figures_.most_keyboard_calls = std::max(figures_.most_keyboard_calls, keyboard_->calls_since_key);
  if (display_->presents_since_key > kMaxPresentsPerKey) {
    fault("the program presented " + std::to_string(display_->presents_since_key) +
          " frames for one key");
  }
  if (keyboard_->calls_since_key > kMaxKeyboardCallsPerKey) {
    fault("the program asked the keyboard " + std::to_string(keyboard_->calls_since_key) +
          " times for one key");
  }
  display_->presents_since_key = 0;
  if (ctx_->screens.help_open()) {
    // The key closes the help window and goes no further: nothing of the program has run.
    check_help();
    recent_keys_.emplace_back(gap, key);
    if (recent_keys_.size() > 40) recent_keys_.pop_front();
    return;
  }
  check_frame();
  frame_at_key_ = {scripted_.display.frame(), scripted_.display.cursor()};
  const bool same_form = check_writes();
  if (model_.empty()) ++figures_.keys_on_empty_file;

  // What the key does is seen at the next step.
  std::optional<FormSeen> form = form_on_top();
  if (form) form->opened_with = same_form ? last_form_->opened_with : form->fields;
  last_form_ = std::move(form);
  last_key_ = key;
  recent_keys_.emplace_back(gap, key);
  if (recent_keys_.size() > 40) recent_keys_.pop_front();
}

// The display shows what the screens composed; the top screen lies on the display with its
// double frame whole; the free-memory figure alone holds row 1 over the menu; the menu comes
// back as it was; every cell has a known colour; a cursor shown lies inside the top screen.
void MonkeyRun::check_frame() {
  const screen::Screens& screens = ctx_->screens;
  const platform::Frame& frame = scripted_.display.frame();
  if (!(frame == screens.frame())) fault("the display does not show the screens' frame");
  const int open = screens.open_count();
  figures_.most_screens = std::max(figures_.most_screens, open);
  if (open < 1 || open > kMaxScreens) {
    fault(std::to_string(open) + " screens are open while the program takes a key");
  }

  const screen::Screens::Rect area = screens.screen_area();
  ++figures_.keys_on[std::string(screen_name(area.rows, area.cols))];
  const int top = area.row;
  const int left = area.col;
  const int bottom = top + area.rows - 1;
  const int right = left + area.cols - 1;
  if (top < 1 || left < 1 || bottom > platform::kRows || right > platform::kCols) {
    fault("the top screen lies partly off the display");
  }
  if (open == 1) {
    // Only the credits, a full screen, read a key with no other screen open.
    if (scripted::row_text(frame, 8, 1, 80).find("T A L V E R O N") == std::string::npos) {
      fault("a full screen other than the credits waits for a key");
    }
  } else {
    constexpr std::string_view kAcross = "\xCD\xCA";  // the frame line, and where a box joins it
    constexpr std::string_view kDown = "\xBA\xCC\xB9\xC7\xB6";  // the side, and line ends
    const auto is = [&](int row, int col, std::string_view allowed) {
      return allowed.find(static_cast<char>(frame.at(row, col).ch)) != std::string_view::npos;
    };
    bool whole = is(top, left, "\xC9") && is(top, right, "\xBB") && is(bottom, left, "\xC8") &&
                 is(bottom, right, "\xBC");
    for (int col = left + 1; col < right; ++col) {
      whole = whole && is(top, col, kAcross) && is(bottom, col, kAcross);
    }
    for (int row = top + 1; row < bottom; ++row) {
      whole = whole && is(row, left, kDown) && is(row, right, kDown);
    }
    if (!whole) fault("the top screen's frame is broken");
    // Row 1 is the free-memory figure's alone: nine columns from 65, the rest blank.
    const std::string row_one = cells(frame, 1, 1, 80);
    if (row_one.substr(0, 64) != std::string(64, ' ') ||
        row_one.substr(73) != std::string(7, ' ') ||
        row_one.substr(64, 9).find_first_not_of(" 0123456789,") != std::string::npos) {
      fault("row 1 holds more than the free memory");
    }
  }

  // Every window over the menu puts back what it covered: the menu looks as it did when it
  // first waited, but for the highlight among its three items.
  if (menu_on_top()) {
    if (!menu_frame_) menu_frame_ = frame;
    for (int row = 1; row <= platform::kRows; ++row) {
      for (int col = 1; col <= platform::kCols; ++col) {
        const bool items = row >= 13 && row <= 15 && col >= 27 && col <= 56;
        if (!items && !(frame.at(row, col) == menu_frame_->at(row, col))) {
          fault("the menu is not as it was: row " + std::to_string(row) + ", column " +
                std::to_string(col) + " differs");
        }
      }
    }
  }

  for (const platform::Cell& cell : frame.cells) {
    if (std::find(kKnownColours.begin(), kKnownColours.end(), cell.attr) == kKnownColours.end()) {
      fault("a cell has the colour " + std::to_string(cell.attr) + ", which no screen uses");
    }
  }
  const platform::Cursor cursor = screens.cursor();
  if (cursor.visible &&
      (cursor.row < top || cursor.row > bottom || cursor.col < left || cursor.col > right)) {
    fault("the cursor is shown outside the top screen");
  }
}

// The help window opened over the screen of the key before (F1, which went no further): the
// display shows the screens' frame; every cell that differs from that screen lies in one framed
// window that says "Any key returns"; the cursor is hidden. When it closes, the screen must come
// back as it was (Display::present checks the next frame).
void MonkeyRun::check_help() {
  const platform::Frame& frame = scripted_.display.frame();
  if (!(frame == ctx_->screens.frame())) fault("the display does not show the screens' frame");
  if (last_key_ != keys::f(1)) fault("the help window opened on " + key_name(last_key_));
  const platform::Frame& under = frame_at_key_.first;
  int top = platform::kRows + 1, bottom = 0, left = platform::kCols + 1, right = 0;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int col = 1; col <= platform::kCols; ++col) {
      if (frame.at(row, col) == under.at(row, col)) continue;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      left = std::min(left, col);
      right = std::max(right, col);
    }
  }
  if (bottom == 0 || frame.at(top, left).ch != 0xC9 || frame.at(bottom, right).ch != 0xBC ||
      cells(frame, bottom - 1, left, right - left + 1).find("Any key returns") ==
          std::string::npos) {
    fault("the help window is not a whole window saying \"Any key returns\"");
  }
  for (const platform::Cell& cell : frame.cells) {
    if (std::find(kKnownColours.begin(), kKnownColours.end(), cell.attr) == kKnownColours.end()) {
      fault("a cell has the colour " + std::to_string(cell.attr) + ", which no screen uses");
    }
  }
  if (scripted_.display.cursor().visible) fault("the cursor is shown over the help window");
  ++figures_.keys_on["help window"];
  display_->back_from_help = frame_at_key_;
}

// The model of the records. The form writes only when it reaches its closing marker, and then
// returns to its list at once, which rebuilds its page and waits for the next key: so every
// write falls between two keys the program takes, the key before it being the one that ended
// the form. Counting the writes that reach TALVERON.DAT shows whether the data file changed
// between two keys; only then is it read (its slots, synced by every write), and the change must
// be the form's one ADD, PUT or DELETE, by the ACTION the form had, of the values it showed.
// A form that closed without a write must have been left with Esc or Ctrl+Esc, and a form left
// so must not have written.
//
// True when the form seen at the step before is still open, in the same use.
bool MonkeyRun::check_writes() {
  const long writes = files_.writes(std::string(kZipFile));
  const bool wrote = writes != data_writes_seen_;
  data_writes_seen_ = writes;
  if (!last_form_) {
    if (wrote) fault("TALVERON.DAT was written while no form was open");
    return false;
  }
  const bool closed = wrote || !form_on_top();
  if (!closed) return true;
  const bool left = last_key_ == keys::kEsc || last_key_ == keys::kCtrlEsc;
  if (left && wrote) fault("the form wrote although it was left with " + key_name(last_key_));
  if (!left && !wrote) fault("the form closed on " + key_name(last_key_) + " without a write");
  if (!wrote) {
    ++figures_.forms_left;
    return false;
  }

  const Records actual = read_records();
  Records expected = model_;
  // The keys that complete an entry field (Enter, Down, Ctrl+Enter) do not change it, so the
  // record written is the fields as the frame showed them, each stored left-justified.
  const std::string values = justified_fields(last_form_->fields);
  switch (last_form_->action) {
    case context::action::kAdd: {
      ++figures_.adds;
      expected[++highest_used_] = values;  // a ZIP record number is never used twice
      break;
    }
    case context::action::kChange: {
      ++figures_.changes;
      std::vector<std::int32_t> changed;
      for (const auto& [number, record] : model_) {
        const auto found = actual.find(number);
        if (found != actual.end() && found->second != record) changed.push_back(number);
      }
      if (changed.size() > 1) fault("one change of the form changed several records");
      if (changed.size() == 1) {
        if (model_.at(changed[0]) != last_form_->opened_with) {
          fault("the form changed record " + std::to_string(changed[0]) +
                ", not the one it showed " + quoted(last_form_->opened_with));
        }
        expected[changed[0]] = values;
      }
      break;
    }
    case context::action::kDelete: {
      ++figures_.deletes;
      std::vector<std::int32_t> gone;
      for (const auto& [number, record] : model_) {
        if (!actual.contains(number)) gone.push_back(number);
      }
      if (gone.size() != 1)
        fault("a delete of the form took " + std::to_string(gone.size()) + " records away");
      if (model_.at(gone[0]) != last_form_->fields) {
        fault("the form deleted " + quoted(model_.at(gone[0])) + ", not the record it showed " +
              quoted(last_form_->fields));
      }
      expected.erase(gone[0]);
      break;
    }
    default:
      fault("the form wrote with ACTION " + std::to_string(last_form_->action));
  }
  if (actual != expected) {
    fault("after the form's write, TALVERON.DAT differs from the model:\n" +
          describe_difference(expected, actual));
  }
  model_ = std::move(expected);
  return false;
}

Records MonkeyRun::read_records() {
  try {
    return live_records(files_);
  } catch (const Fault& failure) {
    fault(failure.what);
  }
}

// Between two runs of the program: both files consistent, the records those of the model, and
// the state file untouched (nothing in the program writes it).
void MonkeyRun::check_files() {
  for (const std::string name : {"STATES.DAT", "STATES.ABBKEY"}) {
    if (files_.writes(name) != 0) fault(name + " was written");
  }
  data::LastError last_error;
  for (const data::FileDecl* decl : {&data::zip_declaration(), &data::sta_declaration()}) {
    data::KeyedFile file(*decl, files_, last_error, options_);
    file.open_for_reading();
    if (last_error.code() != data::error::kNone) {
      fault(std::string(file.declared_name()) +
            " does not open after the program ended: " + std::string(last_error.text()));
    }
    const data::CheckReport report = file.check();
    if (!report.problems.empty()) {
      fault(std::string(file.declared_name()) + " fails its check: " + report.problems.front());
    }
  }
  const Records actual = read_records();
  if (actual != model_) {
    fault("after the program ended, TALVERON.DAT differs from the model:\n" +
          describe_difference(model_, actual));
  }
}

}  // namespace talveron::app::testing
