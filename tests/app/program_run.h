#pragma once
// Runs the program on the scripted platform over files in memory, keeping every frame the
// display was given and the frame that was on the display each time the program took a key.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "context/program_context.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "platform/platform.h"
#include "platform/scripted/scripted_platform.h"

namespace talveron::app::testing {

// One ZIP record, as the CSV has it.
struct ZipRow {
  std::string city;
  std::string state;
  std::string zip;
};

struct StateRow {
  std::string abb;
  std::string name;
};

// A small TALVERON.DAT and STATES.DAT with their key files (of the options' page size).
void write_zip_file(data::MemoryFileSystem& files, const std::vector<ZipRow>& rows,
                    data::Options options = {});
void write_state_file(data::MemoryFileSystem& files, const std::vector<StateRow>& rows,
                      data::Options options = {});
std::vector<ZipRow> sample_zips();
std::vector<StateRow> sample_states();
// Both files from the samples above.
void write_sample_files(data::MemoryFileSystem& files);

// Every frame handed to the display, in order, and the key line it was last given.
class FrameLog : public platform::Display {
 public:
  void present(const platform::Frame& frame, const platform::Cursor& cursor) override {
    frames.push_back(frame);
    cursors.push_back(cursor);
  }
  void set_key_line(const platform::KeyLine& line) override { key_line = line; }
  std::vector<platform::Frame> frames;
  std::vector<platform::Cursor> cursors;
  platform::KeyLine key_line{};
};

// The scripted keyboard, also keeping the frame, the cursor and the key line on the display when
// each key was taken.
class SnapshotKeyboard : public platform::Keyboard {
 public:
  SnapshotKeyboard(scripted::ScriptedKeyboard& keys, FrameLog& log) : keys_(keys), log_(log) {}
  int peek() override { return keys_.peek(); }
  bool wait(int timeout_ms) override { return keys_.wait(timeout_ms); }
  int read() override {
    const int key = keys_.read();
    at_key.push_back(log_.frames.empty() ? platform::Frame{} : log_.frames.back());
    cursor_at_key.push_back(log_.cursors.empty() ? platform::Cursor{} : log_.cursors.back());
    key_line_at_key.push_back(log_.key_line);
    if (on_key) on_key(at_key.size() - 1);
    return key;
  }
  std::vector<platform::Frame> at_key;
  std::vector<platform::Cursor> cursor_at_key;
  std::vector<platform::KeyLine> key_line_at_key;
  std::function<void(std::size_t)> on_key;  // called with each key's index as it is taken

 private:
  scripted::ScriptedKeyboard& keys_;
  FrameLog& log_;
};

struct Outcome {
  bool ended_normally = false;     // the body returned (after the credits)
  std::optional<int> exit_status;  // ended through platform::ProgramExit
  std::string farewell;            // what that exit has for stderr
};

class ProgramRun {
 public:
  ProgramRun();
  // Types the keys, then runs the program body to its end.
  Outcome run(const std::vector<int>& keys);

  data::MemoryFileSystem files;
  data::FaultyFileSystem faulty{files};  // the program's: passes every call on until armed
  scripted::ScriptedPlatform scripted;
  FrameLog log;
  SnapshotKeyboard keyboard{scripted.keyboard, log};
  platform::Platform platform{log, keyboard, scripted.speaker, scripted.clock, scripted.memory};
  std::optional<context::ProgramContext> ctx;
};

// The frame as text and attributes, for failure messages.
std::string describe(const platform::Frame& frame);

}  // namespace talveron::app::testing
