#include "bench/list_side.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <random>
#include <stdexcept>

#include "app/main_menu.h"
#include "context/program_context.h"
#include "data/fs/posix_file_system.h"
#include "platform/key_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "platform/terminal/host_services.h"
#include "platform/terminal/screen_writer.h"

namespace talveron::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The processor time of the calling thread, which is the program's: it runs in this one.
double thread_cpu_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Keys queued in advance, so that the type-ahead pause never waits: after each key the next
// one is already there. Notes when each key is taken.
class QueuedKeys final : public platform::Keyboard {
 public:
  void push(int key) { keys_.push_back(key); }
  int peek() override { return keys_.empty() ? 0 : keys_.front(); }
  bool wait(int) override { return !keys_.empty(); }
  int read() override {
    if (keys_.empty()) throw std::runtime_error("the program asked for more keys than queued");
    if (before_read) before_read(taken.size());
    taken.push_back(Clock::now());
    cpu_at_key.push_back(thread_cpu_ns());
    bytes_at_key.push_back(bytes_written);
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }

  std::vector<Clock::time_point> taken;
  std::vector<double> cpu_at_key;         // the thread's processor time when each was taken
  std::vector<std::size_t> bytes_at_key;  // bytes written before each key was taken
  std::size_t bytes_written = 0;
  // Called with the key's position in the list before it is taken, outside its figures.
  std::function<void(std::size_t)> before_read;

 private:
  std::deque<int> keys_;
};

// The terminal writer of a terminal of 80 x 26, so that what the key line under the display costs
// is counted too.
class WriterDisplay final : public platform::Display {
 public:
  explicit WriterDisplay(QueuedKeys& keys) : keys_(keys) { writer_.resize(26, platform::kCols); }
  void present(const platform::Frame& frame, const platform::Cursor& cursor) override {
    keys_.bytes_written += writer_.present(frame, cursor).size();
  }
  void scrolled(int row, int col, int rows, int cols, int count) override {
    writer_.scrolled(row, col, rows, cols, count);
  }
  void set_key_line(const platform::KeyLine& line) override { writer_.set_key_line(line); }

  // The bytes of drawing the terminal's whole screen again, as after its contents were lost;
  // not counted as sent, as what the terminal shows stays the same.
  std::size_t repaint() {
    writer_.invalidate();
    return writer_.refresh().size();
  }

 private:
  terminal::ScreenWriter writer_{terminal::ColourMode::kSixteen};
  QueuedKeys& keys_;
};

class Silent final : public platform::Speaker {
 public:
  void beep(int, int) override {}
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// The figures of the keys at these positions of the key list.
KeyFigures figures_of(const QueuedKeys& keys, const std::vector<std::size_t>& positions) {
  std::vector<double> ns;
  std::vector<double> cpu_ns;
  std::vector<double> bytes;
  for (std::size_t k : positions) {
    ns.push_back(
        std::chrono::duration<double, std::nano>(keys.taken[k + 1] - keys.taken[k]).count());
    cpu_ns.push_back(keys.cpu_at_key[k + 1] - keys.cpu_at_key[k]);
    bytes.push_back(static_cast<double>(keys.bytes_at_key[k + 1] - keys.bytes_at_key[k]));
  }
  return {percentile(ns, 0.5), percentile(ns, 0.99), percentile(cpu_ns, 0.5),
          percentile(bytes, 0.5)};
}

// Opens TALVERON.DAT, and STATES.DAT, which is created empty when it is missing, as the program
// does at start.
void open_files(context::ProgramContext& ctx) {
  for (data::KeyedFile* file : {&ctx.zip, &ctx.sta}) {
    file->open();
    if (file == &ctx.sta && ctx.last_error.code() == data::error::kFileNotFound) file->create();
    if (ctx.last_error.code() != data::error::kNone) {
      throw std::runtime_error("opening " + std::string(file->declared_name()) + ": " +
                               std::string(ctx.last_error.text()));
    }
  }
}

// The program's context over the files in a directory, TALVERON.DAT and STATES.DAT open, on a
// platform of queued keys and the terminal writer.
struct ProgramOnDisk {
  explicit ProgramOnDisk(const std::string& directory) : files(directory) { open_files(ctx); }

  QueuedKeys keys;
  WriterDisplay display{keys};
  Silent speaker;
  terminal::HostClock clock;
  terminal::HeapFreeMemory memory;
  platform::Platform platform{display, keys, speaker, clock, memory};
  data::PosixFileSystem files;
  context::ProgramContext ctx{platform, files};
};

}  // namespace

ListFigures measure_list(BenchedList list, const std::string& directory, const Records& records,
                         int moves) {
  ProgramOnDisk program(directory);
  QueuedKeys& keys = program.keys;
  context::ProgramContext& ctx = program.ctx;

  // The key list, and where the measured keys are in it.
  std::vector<std::size_t> downs, page_downs, locates;
  std::size_t next = 0;
  const auto press = [&](int key) {
    keys.push(key);
    return next++;
  };
  press(keys::kDown);  // the menu's second item, Locate by City Name, or its third
  if (list == BenchedList::kZipCode) press(keys::kDown);
  const std::size_t open_key = press(keys::kEnter);
  press(keys::kEnd);  // the bar to the last row
  for (int i = 0; i < moves; ++i) downs.push_back(press(keys::kDown));
  press(keys::kCtrlPgUp);
  for (int i = 0; i < moves; ++i) page_downs.push_back(press(keys::kPgDn));
  std::mt19937_64 random(0x10ca7e);
  std::uniform_int_distribution<std::int64_t> pick(1, records.size());
  for (int i = 0; i < moves; ++i) {
    const std::int64_t n = pick(random);
    const std::string_view key = list == BenchedList::kCityName ? records.city(n) : records.zip(n);
    press(static_cast<unsigned char>(key[0]));
    press(static_cast<unsigned char>(key[1]));
    locates.push_back(press(static_cast<unsigned char>(key[2])));
    press(keys::kCtrlPgUp);  // empties the locate text for the next one
  }
  press(keys::kEsc);  // out of the list
  press(keys::kEsc);  // out of the menu

  // When the key after Enter is taken, the list's first frame is on the terminal.
  double repaint_bytes = 0;
  keys.before_read = [&](std::size_t k) {
    if (k == open_key + 1) repaint_bytes = static_cast<double>(program.display.repaint());
  };
  app::main_menu(ctx);

  ListFigures figures;
  figures.down_last_row = figures_of(keys, downs);
  figures.page_down = figures_of(keys, page_downs);
  figures.locate = figures_of(keys, locates);
  figures.open_bytes =
      static_cast<double>(keys.bytes_at_key[open_key + 1] - keys.bytes_at_key[open_key]);
  figures.repaint_bytes = repaint_bytes;
  return figures;
}

// Keys come on the scripted platform's manual clock: each list key a second after the one
// before, past the type-ahead pause, so that no typed letter cancels it; the letters of a text
// a tenth of a second apart. Time then costs nothing.
void browse_and_edit(const std::string& directory, int rounds) {
  scripted::ScriptedPlatform platform;
  data::PosixFileSystem files(directory);
  context::ProgramContext ctx(platform.platform(), files);
  open_files(ctx);
  std::mt19937_64 random(0xb20e5e);
  const auto letter = [&] { return static_cast<int>('A' + random() % 26); };
  // States that have cities in the bundled data and in the larger sets made from it.
  constexpr std::string_view kStates[] = {"TX", "CA", "NY", "PA", "IL", "OH", "FL", "MI"};
  const auto press = [&](std::initializer_list<int> codes) {
    for (int code : codes) platform.keyboard.type(code, 1000);
  };
  const auto type = [&](std::string_view text) {
    platform.keyboard.type_text(text.substr(0, 1), 1000);  // past the pause of the key before
    platform.keyboard.type_text(text.substr(1), 100);
  };
  for (int round = 0; round < rounds; ++round) {
    // A state's cities: pick a state by its letters, scroll, page, locate, leave to the menu.
    const std::string_view state = kStates[static_cast<std::size_t>(round) % std::size(kStates)];
    press({keys::kHome, keys::kEnter, state[0], state[1], keys::kEnter, keys::kEnd, keys::kDown,
           keys::kDown, keys::kPgDn, keys::kCtrlPgDn, letter(), letter(), keys::kCtrlPgUp,
           keys::kEsc, keys::kEsc});
    // The city and ZIP-code lists: pages, rows, locates, and an add, a change and a delete.
    for (int item = 1; item <= 2; ++item) {
      press({keys::kHome});
      for (int k = 0; k < item; ++k) press({keys::kDown});
      press({keys::kEnter});
      for (int k = 0; k < 20; ++k) press({keys::kPgDn});
      press({keys::kEnd, keys::kDown, keys::kDown, keys::kCtrlPgDn, keys::kPgUp, keys::kCtrlPgUp});
      press({letter(), letter(), letter(), keys::kDown});
      press({keys::kIns});
      type("Benchmark");
      press({keys::kEnter});
      type("TX");
      press({keys::kEnter});
      type("75001");
      press({keys::kEnter, keys::kEnter});
      type("Changed  ");
      press({keys::kCtrlEnter, keys::kDel, keys::kEnter, keys::kEsc});
    }
  }
  press({keys::kEsc});  // out of the menu
  app::main_menu(ctx);
  if (platform.keyboard.pending() != 0) {
    throw std::runtime_error("the menu ended with " + std::to_string(platform.keyboard.pending()) +
                             " keys not taken");
  }
}

}  // namespace talveron::bench
