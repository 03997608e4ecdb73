#include "data/set/held_set_reader.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace talveron::data {

namespace {

// A slot that fails its CRC is read this many times more, with pauses that double from the
// first: 127 ms in all, far longer than a write of one slot takes even on a busy machine.
constexpr int kRereads = 7;
constexpr std::chrono::milliseconds kFirstPause{1};

}  // namespace

HeldSetReader::HeldSetReader(const FileDecl& decl) : decl_(decl), data_(decl) {}

Status HeldSetReader::open(FileSystem& fs) {
  if (Status e = data_.open(fs, std::string(decl_.name), true)) return e;
  // Slots are never given up, so a file that holds fewer than its header says was cut short.
  const DataState& state = data_.state();
  if (state.slots > data_.slot_count()) {
    Status cut(error::kInvalidDataFile,
               std::string(decl_.name) + ": " +
                   cut_short_text(data_.slot_count(), "its header says", state.slots));
    data_.close();
    return cut;
  }
  return {};
}

Status HeldSetReader::damaged(std::int32_t number) const {
  return Status(error::kInvalidDataFile,
                std::string(decl_.name) + ": record " + std::to_string(number) + " is damaged");
}

// A slot that failed its CRC, read until it passes or the tries are spent: a write of it may
// have been under way.
Status HeldSetReader::read_again(std::int32_t number, SlotState& state, char* out) {
  std::chrono::milliseconds pause = kFirstPause;
  for (int i = 0; i < kRereads && state == SlotState::kDamaged; ++i, pause *= 2) {
    std::this_thread::sleep_for(pause);
    if (Status e = data_.read_slot_afresh(number, state, out)) return e;
  }
  return {};
}

Status HeldSetReader::read(const RecordVisitor& visit) {
  std::vector<char> reread(static_cast<std::size_t>(decl_.record_length));
  std::int32_t empty_from = 0;  // the first of the empty slots since the last one in use
  return data_.scan([&](std::int32_t number, SlotState state, const char* record) -> Status {
    if (state == SlotState::kDamaged) {
      if (Status e = read_again(number, state, reread.data())) return e;
      record = reread.data();
    }
    if (state == SlotState::kEmpty) {
      if (empty_from == 0) empty_from = number;  // a taken-back ADD, when nothing follows it
      return {};
    }
    if (empty_from != 0) return damaged(empty_from);
    if (state == SlotState::kDamaged) return damaged(number);
    if (state != SlotState::kLive) return {};
    return visit(number, record);
  });
}

}  // namespace talveron::data
