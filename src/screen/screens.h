#pragma once
// The screen system: the stack of open screens, drawing, the input step and the screen and
// keyboard operations every procedure calls. The program context owns one Screens, built on the
// platform; nothing here is global.
//
// How a procedure uses it (see screen_def.h for writing the screen table):
//
//   void upd_zip(Context& ctx) {
//     screen::Screens& screens = ctx.screens;
//     // 1. Open the screen, passing the variables for the table's binding slots. It stays open
//     //    until `form` goes out of scope; then a window puts back what it covered.
//     auto form =
//         screens.open_screen(kForm, {.texts = {ctx.zip.city, ctx.zip.state, ctx.zip.zip}});
//     screens.hide_cursor();
//     screens.display_fields();
//     for (;;) {
//       screens.write(kMessageLine, message);  // display fields show a value at once
//       screens.clear_alerts();
//       screens.alert(keys::kCtrlEnter);
//       screens.alert(keys::kCtrlEsc);
//       screens.show_free_memory();
//       screens.accept();                      // one input step
//       if (screens.keycode() == keys::kCtrlEsc) return;
//       switch (screens.field()) { case kCityField: ... }  // the completed field's number
//     }
//   }
//
// A list binds its repeat group's index variable: open_screen(kList, {.indexes = {&cur_row}});
// writing a display field inside the group writes the copy cur_row designates at that moment,
// and the point field reads cur_row when the input step enters it and writes the bar's row into
// it when it completes.
//
// The input step (accept) enters the selected field and returns when a field completes:
// field() is its number, keycode() the key that completed it, and the next field is selected
// (after the last field, the last field again). Per field:
//   marker     completes at once, reading no key; keycode keeps its value.
//   entry      line editor over the picture's width (Ins toggles insert mode for all fields);
//              Enter, Down, Ctrl+Enter complete storing the text; Esc undoes this visit's
//              changes, or with none moves back; Up, Ctrl+Q (and Ctrl+Esc unless alerted) put
//              the value back and move back.
//   menu       movement keys move the highlight (wrapping round); Enter completes with
//              choice() = the item's number; Esc sets choice() 0 and moves back.
//   pause      Esc and Up move back; any other key completes.
//   point      the bar passes over empty rows: rows that show only blanks, or, once the program
//              has said how many rows hold entries (set_rows_in_use), the rows after those;
//              Home and End move it to the first or last row that is not empty; Up on the
//              first and Down on the last row, Enter, Backspace, PgUp, PgDn, Ins, Del,
//              Ctrl+PgUp, Ctrl+PgDn and typed characters (keys::is_character) complete with
//              choice() = the bar's row; Esc moves back.
// Moving back goes to the field's explicit previous field, else to the nearest earlier field
// entered since the last selection, else to field 1; a marker reached so completes with the key
// that moved back. An alerted key completes any field as Enter would, with keycode the alerted
// key. A key a field does not handle beeps. With the walk flag (select_all) each step completes
// the selected field with its value and keycode 0, without reading keys. The field the step is
// in is drawn highlighted; between steps no field is.
//
// Display output: the screens compose into their own copy of the display and hand it to the
// platform's display before every wait for a key (accept, ask, keyboard, wait_for_key) and on
// flush(), which the program calls before long work so that a message is seen first. With it
// goes the key line of the current screen, what its keys do (key_help.h), whenever that changes.
//
// Help: wherever a key is read (the input step, ask, keyboard, the waits), F1 over a screen that
// has keys opens the help window over it: every key of the screen with its meaning, one a line,
// and "Any key returns". The next key closes it and the display is back as it was, the cursor
// too; neither that key nor F1 goes any further, so the screen's fields, the key code and a wait
// in progress go on as if nothing had been pressed (a wait ends at its time, as it would have).
// Over a screen without keys F1 is a key like any other.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "screen/item_id.h"
#include "screen/screen_def.h"

namespace talveron::screen {

// A failure that stops the program: main() catches it and reports code and text.
class ScreenError : public std::runtime_error {
 public:
  ScreenError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

inline constexpr int kNoOpenScreenCode = 58;
inline constexpr std::string_view kNoOpenScreenText = "NO OPEN SCREEN";

// The program's variables for a screen's binding slots: text slot n is texts[n] (a fixed-width
// text variable), index slot n is indexes[n] (a repeat group's index variable, 1-based).
struct Bindings {
  std::initializer_list<std::span<char>> texts{};
  std::initializer_list<int*> indexes{};
};

inline constexpr int kDefaultTone = 150;     // hertz
inline constexpr int kDefaultDuration = 16;  // hundredths of a second
inline constexpr int kMaxAlerts = 16;
inline constexpr int kFreeMemoryRow = 1;
inline constexpr int kFreeMemoryCol = 65;

class Screens;
namespace detail {
struct ScreenState;
}

// An open screen. Destroying it closes the screen (and any still open above it); after a full
// screen opened later has discarded it, destroying it does nothing. It must not outlive the
// Screens that opened it.
class [[nodiscard]] OpenScreen {
 public:
  OpenScreen(OpenScreen&& other) noexcept
      : screens_(std::exchange(other.screens_, nullptr)), serial_(other.serial_) {}
  OpenScreen(const OpenScreen&) = delete;
  OpenScreen& operator=(const OpenScreen&) = delete;
  OpenScreen& operator=(OpenScreen&&) = delete;
  ~OpenScreen();

 private:
  friend class Screens;
  OpenScreen(Screens* screens, std::uint64_t serial) : screens_(screens), serial_(serial) {}
  Screens* screens_;
  std::uint64_t serial_;
};

class Screens {
 public:
  explicit Screens(platform::Platform& platform);
  ~Screens();
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  // The operations on fields and on the selection work on the current screen, the top of the
  // stack; with no screen open they do nothing and answer 0. A field is given by its number (the
  // numbered fields: entry, menu, pause, point) or by its ItemId (display fields).

  // === Opening a screen =======================================================================
  // Draws the screen and makes it current: current colour = the screen's attribute, selected
  // field 1, completed field 0, walk flag off, keycode 0. A full screen first closes every open
  // screen; a window saves the display area it covers. Throws std::invalid_argument when the
  // definition breaks a rule of check() or a slot it uses is not bound.
  OpenScreen open_screen(const ScreenDef& def, Bindings bindings = {});

  // === Field values ===========================================================================
  void display_fields();  // shows the bound variables in all fields
  void display_fields(int first, int last);
  void update_fields();  // copies the fields' values into their variables
  void update_fields(int first, int last);

  // Display fields (and entry fields) by item: writing shows the value at once in the field's
  // colour, cut or padded to its width; inside a repeat group the copy the group's index
  // variable designates at that moment. value() is the text the field shows.
  //
  // The operations taking an ItemId require an item of the current screen (for write and
  // value a display or entry field; see item_problem()). Any other item is a fault of the
  // program: a debug build stops it at once with a message naming the operation and the
  // problem; a release build lets the call do nothing (value "", position and size 0).
  void write(ItemId item, std::string_view value);
  std::string value(ItemId item) const;

  // === The input step and the selection =======================================================
  void accept();                            // the input step; no screen open: throws ScreenError
  int field() const;                        // field the last input step completed (0: none)
  int keycode() const { return keycode_; }  // the key that ended it (shared by all screens)
  int choice() const { return choice_; }    // the menu item or bar row it chose
  void set_keycode(int code) { keycode_ = code; }  // e.g. the stop window putting it back

  void select_field(int field);      // clamped into 1 .. the last field
  void select_relative(int offset);  // field() + offset: 0 current, 1 next, -1 previous
  int selected() const;              // field the next input step enters
  void select_all();                 // walk flag on, keycode 0
  bool walking() const;              // the walk flag
  // Ctrl+Enter, "accept the whole screen": the fields' values into their variables, then the
  // walk from the field the last step completed, so that the next input steps complete it and
  // every field after it with its value and keycode 0.
  void walk_from_completed_field();

  // A point field's rows 1 .. rows hold the entries of the list and the rest are empty; from now
  // on the bar rests on exactly those rows, whatever they show (a row that holds a record of
  // blank fields shows nothing and can still carry the bar). kRowsByCells goes back to telling
  // an empty row by its blank cells.
  static constexpr int kRowsByCells = -1;
  void set_rows_in_use(int point_field, int rows);

  // === Alerted keys (shared by all screens) ===================================================
  // A key in the table completes any field and ends the input step with that key.
  void clear_alerts() { alerts_.clear(); }
  void alert(int key) { alert(key, key); }
  void alert(int low, int high);  // a 17th entry is ignored
  bool alerted(int key) const;

  // === Keys and time outside the input step ===================================================
  int keyboard();  // code of the waiting key, 0 when none; not taken
  void ask();      // waits for one key; it becomes keycode
  // Waits until a key is waiting or `hundredths` hundredths of a second have passed; true when
  // a key is waiting (it is not taken). Measured on the monotonic clock.
  bool wait_for_key(int hundredths);
  // The same with the bar of a point field shown on the row its group's index variable holds,
  // as the input step shows it, so that a list keeps showing where the user is meanwhile.
  // Returns the waiting key's code (it is not taken), 0 when none came.
  int pause_on_bar(int point_field, int hundredths);
  // Shows the display and lets `hundredths` hundredths of a second pass, whether keys are
  // waiting or not (they stay waiting).
  void delay(int hundredths);
  std::int32_t clock();  // hundredths of a second since midnight, plus 1

  // === Where fields and screens lie ===========================================================
  // Display position and size of a field (a point field or a field in a repeat group: the copy
  // its group's index variable designates); by field number, 0 when there is no such field.
  int field_row(int field) const;
  int field_col(int field) const;
  int field_height(int field) const;
  int field_width(int field) const;
  int field_row(ItemId item) const;
  int field_col(ItemId item) const;
  int field_height(ItemId item) const;
  int field_width(ItemId item) const;
  // A rectangle of the display: top row, left column, rows and columns.
  struct Rect {
    int row = 1;
    int col = 1;
    int rows = 0;
    int cols = 0;
  };
  // The current screen's origin and size (no screen open: the whole display).
  Rect screen_area() const;

  // === Drawing on the display (absolute positions; rows into 1..25, columns into 1..80) ======
  void show(int row, int col, std::string_view value);
  void show(int row, int col, std::int64_t value);  // in plain decimal
  void show(int row, int col, std::string_view value, Picture picture);
  void show(int row, int col, std::int64_t value, Picture picture);
  void show_free_memory();  // row 1, column 65, numeric picture of 9
  void blank();             // the whole display
  void blank(int row, int col, int rows, int cols);
  // Moves the rectangle's contents count lines up (> 0) or down (< 0); a count of 0 or beyond
  // +-25 moves one line. Freed lines are blank in the current colour.
  void scroll(int row, int col, int rows, int cols, int count);
  // Forced colour for all drawing: foreground 0 to 31 (16 to 31 blink), background 0 to 7.
  // A hue that names only a background has the foreground 7: set_hue({.background = 1}).
  struct Hue {
    int foreground = 7;
    int background = 0;
  };
  void set_hue(Hue hue);
  void set_hue(int foreground, int background = 0) { set_hue(Hue{foreground, background}); }
  void clear_hue();  // forced colour off
  void set_cursor(int row, int col);
  void hide_cursor();
  void flush();  // hands the display over now

  // === The key line and the help window ======================================================
  // The current screen's keys are its table's (ScreenDef::with_keys) unless set here while it is
  // open; the note and the aside start empty. Each applies to the current screen only, and to
  // the key line and the help window from the next wait on.
  void set_keys(std::span<const KeyHelp> keys);
  // What the key line says in place of the keys (empty: the keys), and the help window under them.
  void set_key_note(std::string_view note);
  // A text at the right end of the key line, where the keys leave room (empty: none).
  void set_key_aside(std::string_view aside);
  // The key line as the display was last given it (at first blank).
  const platform::KeyLine& key_line() const { return key_line_; }

  // === The speaker and the memory =============================================================
  void beep(int tone = kDefaultTone, int duration = kDefaultDuration);
  std::int64_t free_memory();

  // === Inspection (for tests) =================================================================
  const platform::Frame& frame() const { return frame_; }
  platform::Cursor cursor() const;  // the cursor as the display gets it
  int open_count() const { return static_cast<int>(stack_.size()); }
  bool insert_mode() const { return insert_mode_; }
  bool help_open() const { return help_open_; }  // the help window waits for its key

 private:
  friend class OpenScreen;
  using State = detail::ScreenState;
  enum class Exit { kComplete, kBack };
  struct Area {
    int row = 1;
    int col = 1;
    int width = 0;
  };

  // Opening and closing (screens.cpp, drawing.cpp).
  void close(std::uint64_t serial);
  void place(State& s) const;
  void compose(State& s);
  void draw_field(State& s, int item, bool highlighted);
  void draw_display_copy(State& s, int item, int copy);
  void draw_menu_item(State& s, int menu, int entry, bool highlighted);

  // The input step (input_step.cpp) and the field editors (field_editors.cpp).
  Exit run_field(State& s, int field);
  Exit run_entry(State& s, int item);
  Exit run_menu(State& s, int item);
  Exit run_pause(State& s, int item);
  Exit run_point(State& s, int item);
  bool row_empty(const State& s, int item, int row) const;
  void complete_walking(State& s, int item);
  void finish(State& s, int field);
  int back_target(State& s, int field);
  void enter_by_selection(State& s, int field);
  int read_key();
  void store_entry(State& s, int item, std::string edited);

  // Keys and help (keyboard.cpp, help_window.cpp).
  int take_key();     // the next key that is not F1 for the help window
  int waiting_key();  // the waiting key (not taken), F1 for the help window taken first
  bool opens_help(int key) const;
  void show_help();
  platform::KeyLine waiting_key_line() const;

  // Helpers (screens.cpp).
  State* top() { return stack_.empty() ? nullptr : stack_.back().get(); }
  const State* top() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  std::uint8_t ink(std::uint8_t attribute) const { return forced_ ? *forced_ : attribute; }
  std::uint8_t current_colour() const;
  void put(int row, int col, std::uint8_t ch, std::uint8_t attribute);
  void put_attr(int row, int col, std::uint8_t attribute);
  void put_clipped(const State& s, int row, int col, std::string_view text, std::uint8_t attribute);
  void present();
  void touch() { dirty_ = true; }
  int copy_of(const State& s, int item) const;
  int item_row(const State& s, int item, int copy) const;
  int item_col(const State& s, int item, int copy) const;
  static int menu_entry_item(int menu, int entry) { return menu + 1 + entry; }
  int menu_size(const State& s, int menu) const;
  int placed_item(const State& s, int item) const;
  int checked_index(ItemId item, ItemUse use, const char* operation) const;
  int row_of(const State& s, int item) const;
  int col_of(const State& s, int item) const;
  int height_of(const State& s, int item) const;
  int width_of(const State& s, int item) const;
  Area area_of(const State& s, int item) const;
  void pick_from_variable(State& s, int menu);
  void store_menu_choice(State& s, int menu);

  platform::Platform platform_;
  platform::Frame frame_;
  platform::Cursor cursor_;                      // the program's cursor (set_cursor, hide_cursor)
  std::optional<platform::Cursor> edit_cursor_;  // an entry field's edit position
  std::vector<std::unique_ptr<State>> stack_;
  std::uint64_t next_serial_ = 1;
  int keycode_ = 0;
  int choice_ = 0;
  std::vector<std::pair<int, int>> alerts_;
  std::optional<std::uint8_t> forced_;
  bool insert_mode_ = false;
  Area last_area_;
  bool dirty_ = true;
  platform::KeyLine key_line_{};  // as the display was last given it
  bool keys_changed_ = false;     // the current screen, or what its keys say, changed since
  bool help_open_ = false;
};

}  // namespace talveron::screen
