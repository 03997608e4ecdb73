#pragma once
// The data file: a 512-byte header, then one fixed-size slot per record number (slot n-1 holds
// record n), then empty (all-zero) slots: the file grows by a step of empty slots at a time, so
// that an ADD overwrites space the file already has and its sync need not commit a new file
// size. The byte layout is in docs/file-format.md. This class reads and writes the header and
// the slots; it knows nothing of keys.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/block_cache.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"

namespace talveron::data {

inline constexpr int kDataHeaderSize = 512;

// The smallest power of two, at least 32, that holds a status byte, the record and its CRC; so
// a slot never straddles a 512-byte sector.
int slot_size_for(int record_length);

// kEmpty: all zero bytes, or no longer in the file; only read_slot_afresh() tells it apart, the
// other reads count an empty slot among those in use as damaged.
enum class SlotState { kLive, kDeleted, kDamaged, kEmpty };

// The part of the header that changes while the file is in use.
struct DataState {
  std::uint64_t stamp = 0;  // new for every session that writes (0: not known); keys copy it
  bool dirty = false;       // set before the first change of a session, cleared by close
  // The highest record number in use when the state was written; -1 when the header does not
  // say (files of an earlier version). No slot is ever given up, so a file that holds fewer
  // has lost records at its end.
  std::int32_t slots = -1;
  // The number of the session that wrote the state, which the key files it makes current copy:
  // each session that takes a new stamp numbers itself one higher than every file of the set,
  // so that the numbers tell which of two files is the later. 0: not known (files of an
  // earlier version).
  std::uint32_t session = 0;
};

// What DataFile::scan() passes for each slot: its number, its state and, for a live slot, the
// record (record_length bytes, valid during the call; null otherwise). A failure ends the
// scan with it.
using SlotVisitor = std::function<Status(std::int32_t number, SlotState state, const char* record)>;

// The detail of a data file cut short: it holds records up to number `holds`, while another
// word on it ("its header says", "its keys hold records up to") names `says`.
std::string cut_short_text(std::int32_t holds, const char* whose_word, std::int32_t says);

// The detail of bytes past a clean data file's last record that hold no record: `slots` whole
// slots after record `last`.
std::string unsound_tail_text(std::int32_t last, std::int32_t slots, int slot_size);

// A new random stamp.
std::uint64_t new_stamp();
// The number of the session after the latest one (which is 0 when none is known).
std::uint32_t next_session(std::uint32_t latest);

// The header bytes of a data file with this declaration and state.
std::vector<std::uint8_t> encode_data_header(const FileDecl& decl, const DataState& state);
// The part of the header that changes, written at kDataStateOffset in one write.
inline constexpr int kDataStateOffset = 480;
std::vector<std::uint8_t> encode_data_state(const DataState& state);
// The state part of a data file's first bytes, read without judging the rest of the header;
// unknown (dirty, no stamp, slot count or session) when they are too few or fail its check.
DataState decode_data_state(std::span<const std::uint8_t> header);
// A slot: status byte, record, CRC of both, zero padding.
void encode_slot(const FileDecl& decl, bool live, const char* record, std::uint8_t* slot);

class DataFile {
 public:
  explicit DataFile(const FileDecl& decl);

  // Opens the file for reading and writing, or for reading when writing is refused or when
  // for_reading is set. kFileOpenedReadOnly: open for reading only, though writing was wanted;
  // kInvalidDataFile: not a data file of ours, or its header is damaged; or the system's
  // failure. Throws LayoutMismatch for a foreign layout.
  Status open(FileSystem& fs, const std::string& name, bool for_reading = false);
  // For repair: opens a file whose header is damaged (but that begins as ours, or whose state
  // part is sound) for reading its slots alone, as a file of this declaration, with the state
  // its state part gives, or an unknown one (dirty, no stamp, no slot count). kInvalidDataFile
  // for a file that is not ours at all.
  Status open_slots_only(FileSystem& fs, const std::string& name);
  void close();
  bool is_open() const { return file_ != nullptr; }
  bool read_only() const { return read_only_; }
  File& file() { return *file_; }

  const DataState& state() const { return state_; }
  // Rewrites the state part of the header with the stamp, the session and the flag, and the
  // slot count as it is now, and syncs.
  Status write_state(std::uint64_t stamp, std::uint32_t session, bool dirty);

  // The highest record number in use: the last slot that is not empty.
  std::int32_t slot_count() const { return slot_count_; }
  // The slots at the end of a clean file, past its header's count and after the last sound
  // slot, that hold no record (bytes that something else wrote there): they count in
  // slot_count() but are no records. 0 for a dirty file, whose last slots may be damaged ones.
  std::int32_t unsound_tail() const { return unsound_tail_; }

  // Reads slot n (1 <= n <= slot_count) through the block cache; the record is copied to out
  // (record_length bytes) when the slot is live.
  Status read_slot(std::int32_t number, SlotState& state, char* out);
  // Reads slot n (n >= 1) straight from the file, past the block cache, for a reader without
  // the set's lock (held_set_reader.h), which must see what another process wrote since.
  Status read_slot_afresh(std::int32_t number, SlotState& state, char* out);
  // Writes slot n (n <= slot_count + 1), growing the file when n lies beyond it, and syncs.
  // On failure the slot count is unchanged; the caller decides how to roll back.
  Status write_slot(std::int32_t number, bool live, const char* record);
  // Takes back a failed write of slot n just past the last used one, and syncs: the slot is
  // empty again, and when the write was to grow the file, the file is cut back to its old
  // length (which needs no room, where writing zeros past the end would on a full disk).
  Status take_back_append(std::int32_t number);

  // Reads every slot in order, 1 MiB at a time, and passes each to visit, damaged ones too.
  // The visitor's failure, or the file system's.
  Status scan(const SlotVisitor& visit);

 private:
  Status take_slots(std::unique_ptr<File> file, const DataState& state);
  SlotState decode_slot(const std::uint8_t* slot, char* out) const;
  Status find_last_used(std::int32_t end_slot, std::int32_t& last);
  Status find_used_after(std::int32_t count);
  void note_written(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length);

  const FileDecl& decl_;
  int slot_size_;
  std::unique_ptr<File> file_;
  bool read_only_ = false;
  DataState state_;
  std::int32_t slot_count_ = 0;
  std::int32_t unsound_tail_ = 0;
  std::int32_t allocated_ = 0;  // whole slots the file holds, used or empty
  BlockCache blocks_;
};

}  // namespace talveron::data
