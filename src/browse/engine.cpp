#include "browse/engine.h"

#include <cstdint>
#include <span>
#include <string>

#include "browse/page.h"
#include "context/program_context.h"
#include "platform/key_codes.h"
#include "screen/picture.h"
#include "screen/text.h"

namespace talveron::browse {
namespace {

// How long the list waits after a key for the user to type on before it acts: half a second.
constexpr int kTypeAheadPause = 50;  // hundredths

// The keys that add to the locate text: codes 32 to 254, and Shift+Space as a blank. A list
// takes one code fewer than an entry field (keys::is_character): 255, the no-break blank, ends
// the locate text as any other key does.
int typed_character(int key) {
  if (key == keys::kShiftSpace) return ' ';
  return key > 31 && key < 255 ? key : 0;
}

// The end of the key line: "42,745 records", "1 record"; nothing when the keys cannot say.
std::string records_text(std::int64_t count) {
  if (count < 0) return {};
  std::string figure = screen::format(screen::numeric_picture(15), count);
  figure.erase(0, figure.find_first_not_of(' '));
  return figure + (count == 1 ? " record" : " records");
}

class Browse final : public PagePainter, public BrowseControl {
 public:
  Browse(context::ProgramContext& ctx, const ListConfig& config, const ListWindow& window)
      : ctx_(ctx),
        screens_(ctx.screens),
        file_(config.file == ListFile::kZip ? ctx.zip : ctx.sta),
        config_(config),
        window_(window),
        page_(config, file_, *this) {}

  void run();

  // The page's rows on the screen: a row is the point field's copy that cur_row designates.
  void show_row(int row, const PageEntry& entry) override;
  void blank_row(int row) override;
  void scroll_rows(int count) override;

  context::ProgramContext& context() override { return ctx_; }
  void show_first_page() override;

 private:
  void open();
  Step pass();
  Step list_keys(int key);
  void edit_locate(int key);
  bool typing_goes_on();
  void locate();
  void clear_key_after_locate_target();
  Step key_action(int key);
  void call_update(std::int16_t request);
  void reload_in_place();
  void hold_range();

  PageState& state() { return page_.state; }
  bool page_empty() const { return page_.entries().empty(); }

  context::ProgramContext& ctx_;
  screen::Screens& screens_;
  data::KeyedFile& file_;
  const ListConfig& config_;
  const ListWindow& window_;
  Page page_;

  std::int16_t saved_action_ = 0;
  int list_row_ = 0;
  int list_col_ = 0;
  bool has_records_ = true;
  int typed_len_ = 0;
};

void Browse::run() {
  screen::OpenScreen shown = screens_.open_screen(*window_.def, {.indexes = {&state().cur_row}});
  open();
  while (pass() == Step::kPass) {
  }
  page_.clear();
  file_.release_cache(config_.browse_key);
}

void Browse::open() {
  saved_action_ = ctx_.action;
  screens_.hide_cursor();
  state().cur_row = 1;
  list_row_ = screens_.field_row(window_.point);
  list_col_ = screens_.field_col(window_.point);
  has_records_ = true;

  file_.cache(config_.browse_key, 0.25);

  const bool lists_now = config_.steps == nullptr || config_.steps->opening(*this);
  if (!lists_now) {
    // The list stays blank until the list's own field has chosen what to show.
  } else if (ctx_.action == context::action::kLookup) {
    state().target_rec = file_.pointer();
    if (state().target_rec == 0) {
      file_.set_at_value(config_.browse_key);
      file_.next();
      state().target_rec = file_.pointer();
    }
    page_.load_at_target();
  } else {
    state().cur_row = 1;
    page_.load_top();
  }
  has_records_ = true;
}

void Browse::show_first_page() {
  state().cur_row = 1;
  page_.load_top();
  has_records_ = true;
}

Step Browse::pass() {
  ctx_.action = saved_action_;
  hold_range();
  if (config_.steps != nullptr) config_.steps->pass(*this);
  if (config_.counts_records) screens_.set_key_aside(records_text(file_.records()));
  screens_.show_free_memory();
  screens_.clear_alerts();
  screens_.alert(keys::kCtrlEsc);
  screens_.alert(keys::kCtrlEnter);
  screens_.alert(keys::kShiftSpace);  // reaches the list as a typed blank
  // The bar rests on the rows that hold a record, whatever the record shows.
  screens_.set_rows_in_use(window_.point, static_cast<int>(page_.entries().size()));
  screens_.accept();

  const int key = screens_.keycode();
  if (key == keys::kCtrlEsc) return Step::kClose;
  if (key == keys::kCtrlEnter && screens_.field() != window_.point) {
    screens_.walk_from_completed_field();
    return Step::kPass;
  }

  const int field = screens_.field();
  if (field == window_.leave_gate) {
    return key == keys::kEsc || !has_records_ ? Step::kClose : Step::kPass;
  }
  if (field == window_.list_gate) {
    if (key == keys::kEsc) {
      screens_.select_relative(-1);
      screens_.write(window_.locate, "");
      screens_.hide_cursor();
    } else {
      screens_.select_field(window_.point);
      typed_len_ = 0;
      screens_.set_cursor(screens_.field_row(window_.locate), screens_.field_col(window_.locate));
    }
    return Step::kPass;
  }
  if (field == window_.point) return list_keys(key);
  return config_.steps != nullptr ? config_.steps->own_field(*this, field) : Step::kPass;
}

Step Browse::list_keys(int key) {
  // An empty list goes straight to an add; when that adds nothing, the list closes.
  if (page_empty()) {
    call_update(context::action::kAdd);
    state().target_rec = file_.pointer();
    page_.load_top();
    if (page_empty()) {
      has_records_ = false;
      screens_.select_field(window_.list_gate - 1);
    }
    return Step::kPass;
  }

  edit_locate(key);
  if (typing_goes_on()) return Step::kPass;  // the waiting key replaces this one's action
  locate();
  return key_action(key);
}

void Browse::edit_locate(int key) {
  const std::string text = screens_.value(window_.locate);
  if (const int ch = typed_character(key)) {
    if (typed_len_ < config_.locate_max) {
      screens_.write(window_.locate, text::sub(text, 1, typed_len_) + text::chr(ch));
      ++typed_len_;
    }
  } else if (key == keys::kBackspace) {
    if (typed_len_ > 0) {
      --typed_len_;
      screens_.write(window_.locate, text::sub(text, 1, typed_len_));
    }
  } else {
    typed_len_ = 0;
    screens_.write(window_.locate, "");
  }
  screens_.set_cursor(screens_.field_row(window_.locate),
                      screens_.field_col(window_.locate) + typed_len_);
  file_.set_field(config_.locate_target, text::clip(screens_.value(window_.locate)));
}

// The type-ahead pause: the list waits half a second for the user to go on typing, with the bar
// shown where it is. The waiting key is not taken; when it types, this key's action is dropped.
bool Browse::typing_goes_on() {
  const int waiting = screens_.pause_on_bar(window_.point, kTypeAheadPause);
  return typed_character(waiting) != 0 || waiting == keys::kBackspace;
}

// The page from the first record at or after the locate text, or the last page when the text
// sorts after every record. The key's fields after the locate target are cleared to their
// lowest values, so that what the buffer held before (a record scrolled in, or one the form
// left) never decides where a full name lands: it lands on the first record of that name.
void Browse::locate() {
  if (typed_len_ == 0) return;
  hold_range();
  file_.set_field(config_.locate_target, text::clip(screens_.value(window_.locate)));
  clear_key_after_locate_target();
  file_.set_at_value(config_.browse_key);
  file_.next();
  if (file_.eof() && ctx_.last_error.failed()) {
    file_.set(config_.browse_key);
    file_.previous();
  }
  state().target_rec = file_.pointer();
  file_.skip(-1);
  page_.clear();
  page_.load_forward();
}

// The lowest values, not blanks: a stored field may hold a code below the blank.
void Browse::clear_key_after_locate_target() {
  const std::span<const int> components =
      file_.declaration().keys[static_cast<std::size_t>(config_.browse_key)].components;
  bool after = false;
  for (int field : components) {
    if (after) file_.clear_field(field, -1);
    after = after || field == config_.locate_target;
  }
}

Step Browse::key_action(int key) {
  switch (key) {
    case keys::kIns:
      call_update(context::action::kAdd);
      if (ctx_.action == context::action::kDone) {
        state().target_rec = file_.pointer();
        page_.load_at_target();
      }
      break;
    case keys::kEnter:
    case keys::kCtrlEnter:
      page_.read_selected();
      if (ctx_.action == context::action::kLookup && key == keys::kEnter) {
        ctx_.action = context::action::kDone;  // the pick is in the record buffer
        return Step::kClose;
      }
      if (ctx_.last_error.failed()) {
        // A record that can no longer be read leaves no current record to rebuild around:
        // the page is read again where it stands, the bar on its row.
        reload_in_place();
        break;
      }
      call_update(context::action::kChange);
      if (ctx_.action != context::action::kDone) break;
      state().target_rec = file_.pointer();
      page_.load_at_target();
      break;
    case keys::kDel:
      page_.read_selected();
      if (ctx_.last_error.failed()) break;
      call_update(context::action::kDelete);
      if (ctx_.action == context::action::kDone) reload_in_place();
      break;
    case keys::kDown:
      page_.row_down();
      break;
    case keys::kPgDn:
      page_.page_down();
      break;
    case keys::kCtrlPgDn:
    case keys::kCtrlEnd:  // for terminals that keep Ctrl+PgDn for their tabs
      page_.load_bottom();
      state().cur_row = static_cast<int>(page_.entries().size());
      break;
    case keys::kUp:
      page_.row_up();
      break;
    case keys::kPgUp:
      page_.page_up();
      break;
    case keys::kCtrlPgUp:
    case keys::kCtrlHome:
      page_.load_top();
      state().cur_row = 1;
      break;
    default:
      break;
  }
  return Step::kPass;
}

// The record buffer is blank for an add and holds the highlighted record otherwise; GET of
// record number 0 fails, leaving the blank buffer as it is and the file without a current
// record while the add is made.
void Browse::call_update(std::int16_t request) {
  if (request == context::action::kAdd) {
    file_.clear();
    hold_range();  // a new record of a list held at one value starts with it
    ctx_.action = request;
    file_.get(0);
  } else {
    ctx_.action = request;
  }
  if (config_.update != nullptr) config_.update(ctx_);
}

// The page from its first entry again, the bar kept on its row.
void Browse::reload_in_place() {
  const int kept_row = state().cur_row;
  page_.reload_same();
  state().cur_row = kept_row;
}

// A list held at one value of its key's leading field keeps that value in the record buffer.
void Browse::hold_range() {
  if (const RangeLimit* limit = config_.range_limit) {
    file_.set_field(limit->leading_field(), limit->held_value());
  }
}

void Browse::show_row(int row, const PageEntry& entry) {
  state().cur_row = row;
  for (std::size_t i = 0; i < window_.columns.size(); ++i) {
    const int field = config_.columns[i].entry_field;
    screens_.write(window_.columns[i], entry.fields[static_cast<std::size_t>(field)]);
  }
}

void Browse::blank_row(int row) {
  state().cur_row = row;
  screens_.blank(screens_.field_row(window_.point), screens_.field_col(window_.point),
                 screens_.field_height(window_.point), screens_.field_width(window_.point));
}

// The list rectangle, by the point field's height a row.
void Browse::scroll_rows(int count) {
  screens_.scroll(list_row_, list_col_, config_.scroll_rows, config_.scroll_cols,
                  count * screens_.field_height(window_.point));
}

}  // namespace

void browse(context::ProgramContext& ctx, const ListConfig& config, const ListWindow& window) {
  Browse(ctx, config, window).run();
}

}  // namespace talveron::browse
