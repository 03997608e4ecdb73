#pragma once
// A monkey run of the whole program on the scripted platform: random keys, weighted towards the
// keys the program uses, arriving after random gaps on the manual clock, over a small file in
// memory. When the program ends (through its credits) it is started again on the same files,
// until every key is sent; then Ctrl+Esc until it ends.
//
// Each time the program takes a key, the run checks the state it is in (MonkeyRun::check_step):
// the display shows the screens' own frame, the top screen's frame lies where it belongs, every
// cell has a colour of the program's screens, no more screens are open than the program can
// open, the program read the key without spinning, and the records of TALVERON.DAT changed only
// as the update form said it would. A key that closes the help window (opened by F1 before it)
// is checked as that: the window over the screen, which then comes back as it was. Between two runs
// of the program, and at the end, the files pass check() and hold exactly the records of the model.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "context/program_context.h"
#include "data/keyed_file.h"
#include "data/testing/memory_file_system.h"
#include "platform/platform.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/app/program_run.h"
#include "tests/app/write_counting_file_system.h"

namespace talveron::app::testing {

// The records of a ZIP data file by record number, each as its 27 bytes.
using Records = std::map<std::int32_t, std::string>;

// What a run did, for the report.
struct MonkeyFigures {
  long keys_sent = 0;                      // random keys, all of them taken by the program
  long finishing_keys = 0;                 // the Ctrl+Esc keys sent after them
  int sessions = 0;                        // times the program was started
  int adds = 0, changes = 0, deletes = 0;  // writes of the form
  int forms_left = 0;                      // uses of the form left without a write
  int most_presents = 0;                   // most frames presented for one key
  int most_keyboard_calls = 0;             // most peeks and waits for one key
  int most_screens = 0;                    // most screens open when a key was taken
  std::int64_t simulated_ms = 0;
  std::size_t records_at_end = 0;
  long keys_on_empty_file = 0;          // keys taken while TALVERON.DAT held no record
  std::map<std::string, long> keys_on;  // keys taken, by the screen on top ("menu", "form", ...)
};

// The update form as the frame showed it when the program took a key.
struct FormSeen {
  std::int16_t action = 0;  // ACTION: what the form was asked to do
  std::string fields;       // city, state and ZIP code as shown, 27 bytes as a record holds them
  std::string opened_with;  // the fields when this use of the form began
};

class MonkeyRun {
 public:
  // The files hold these records, with key files of the options' page size; the program runs
  // with the options too.
  MonkeyRun(std::uint64_t seed, long keys, const std::vector<ZipRow>& zips,
            const std::vector<StateRow>& states, data::Options options = {});
  ~MonkeyRun();

  // Runs until every key is sent and the program has ended. Empty when every check held;
  // otherwise the first failure, with the seed, the step, the keys before it and the frame.
  std::string run();
  const MonkeyFigures& figures() const { return figures_; }

 private:
  class Keyboard;
  class Display;

  int next_key();
  std::int64_t next_gap();
  void check_step(int key, std::int64_t gap);
  void check_frame();
  void check_help();
  bool check_writes();
  void check_files();
  Records read_records();
  bool menu_on_top() const;
  std::optional<FormSeen> form_on_top() const;
  [[noreturn]] void fault(const std::string& what) const;
  std::string context() const;  // the step, the keys before it and the frame, for a failure

  std::mt19937_64 random_;
  long keys_to_send_;
  data::Options options_;

  data::MemoryFileSystem memory_;
  WriteCountingFileSystem files_{memory_};
  scripted::ScriptedPlatform scripted_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<platform::Platform> platform_;
  std::optional<context::ProgramContext> ctx_;
  std::optional<platform::Frame> menu_frame_;  // the menu as it first waited in this session
  // The display when the program took the last key that was not the help window's.
  std::pair<platform::Frame, platform::Cursor> frame_at_key_;

  // The model: the records the writes of the form leave, and the highest record number used.
  Records model_;
  std::int32_t highest_used_ = 0;
  long data_writes_seen_ = 0;

  // The step before this one: the key the program took then and the form it was in, if any.
  int last_key_ = 0;
  std::optional<FormSeen> last_form_;
  std::deque<std::pair<std::int64_t, int>> recent_keys_;  // the last gaps and keys, for the report
  long step_ = 0;
  MonkeyFigures figures_;
};

}  // namespace talveron::app::testing
