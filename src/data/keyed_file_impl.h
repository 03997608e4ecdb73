#pragma once
// The inside of KeyedFile, shared by the files that implement it: keyed_file.cpp (buffer and
// reading), keyed_file_open.cpp (OPEN, CREATE, BUILD, close, check) and keyed_file_update.cpp
// (ADD, PUT, DELETE).
//
// Durability. Before the first change of a session the data file is marked dirty (and synced).
// Each ADD, PUT and DELETE first prepares the change of every key (KeyTree::Update: every read
// that can fail happens here), then writes the record's one slot and syncs the data file, and
// only then commits the key changes, which cannot fail. When the slot write fails, the keys
// are not changed and the slot is put back as it was; where even that fails, the slot stays
// in doubt (SlotInDoubt) until a later change, BUILD or close puts it back, and reading goes
// on from the keys meanwhile. Changed key pages stay in memory until close, and reach the disk
// earlier only beyond their budget (Options::changed_key_memory); close writes them all, then the
// key headers with the data file's stamp, syncs, and only then marks the data file clean. So
// after a crash the data file holds every record whose operation reported success, and is
// marked dirty unless its keys are current: OPEN then reports kKeyFileMustBeRebuilt and BUILD
// makes the keys again from the records, whatever pages of the session reached them. A page
// written earlier would make nothing safer, only the session slower.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "data/byte_order.h"
#include "data/data_file.h"
#include "data/keyed_file.h"
#include "data/keys/key_file.h"
#include "data/keys/key_tree.h"
#include "data/set/set_lock.h"

namespace talveron::data {

struct KeyedFile::Impl {
  Impl(const FileDecl& d, FileSystem& f, LastError& e, Options o);

  struct Key {
    std::unique_ptr<File> file;
    std::unique_ptr<KeyTree> tree;
    KeyFileHeader header;  // as read or written; close writes it back with the new shape
  };

  enum class Position { kNone, kSeek, kOnEntry };

  // The slot of a change whose write failed and could not be taken back yet: what it held
  // before, to be written again. The keys show the file as it was before the change, so the
  // file agrees with them again once the slot is put back.
  struct SlotInDoubt {
    enum class Was { kNothing, kDeleted, kLive };  // kNothing: beyond the last used slot
    std::int32_t number = 0;
    Was was = Was::kNothing;
    std::vector<char> record;  // for kLive
  };

  const FileDecl& decl;
  FileSystem& fs;
  LastError& last_error;
  Options options;
  std::vector<char> buffer;
  std::vector<char> record_scratch;  // a record read before it may go to the buffer

  SetLock lock;  // held from OPEN (or CREATE, BUILD) to close
  DataFile data;
  std::vector<Key> keys;
  bool open = false;
  bool keys_usable = false;    // false after kKeyFileMustBeRebuilt or kInvalidKeyFile until BUILD
  Status keys_unusable;        // why, when they are not
  bool session_dirty = false;  // this session marked the data file dirty
  bool lost_write = false;     // a write failed: close must not mark the files current
  std::optional<std::set<std::int32_t>> deleted;  // reusable numbers, read at the first ADD
  std::optional<SlotInDoubt> in_doubt;

  // The sequential position (key_tree.cpp, "Cursor states"), for the key `order`. Keys are
  // key_size(order) bytes of buffers sized for the longest key, so that no read allocates. At a
  // seek point NEXT reads >= lo and PREVIOUS <= hi; on an entry E (whose key is `at`), the bounds
  // E + 1 and E - 1 are made only when a read cannot simply step to the neighbour in E's leaf.
  int order = -1;
  Position position = Position::kNone;
  std::vector<std::uint8_t> lo, hi, at;
  KeyTree::Spot spot;
  std::int32_t current = 0;
  std::vector<std::uint8_t> bound;  // a key made for one read
  std::vector<int> key_lengths;     // by key: key_length(decl, key)

  // Each operation starts with one of these; they clear the last error, check the state and
  // set the error themselves when the operation cannot go on (last_error.status() then says
  // why).
  bool start();              // open
  bool start_keys(int key);  // open, keys usable, key in range
  bool start_ordered();      // open, keys usable, an order chosen
  bool start_change();       // open, writable, keys usable, no slot left in doubt
  bool fail(Status status);  // sets the last error; returns false
  // Ends an operation: its outcome into the last error, and back to the caller.
  Status finish(Status status);
  Status keys_must_be_rebuilt() const;
  Status named(ErrorCode code, std::string_view what) const;  // "TALVERON.DAT <what>"

  // A key is the key value and the record number; an entry is the key and the record.
  int key_size(int key) const { return key_lengths[key] + 4; }
  int entry_size(int key) const { return key_size(key) + decl.record_length; }
  void make_key(int key, const char* record, std::int32_t number, std::uint8_t* out) const;
  void make_entry(int key, const char* record, std::int32_t number, std::uint8_t* out) const;
  void choose_order(int key);
  // What NEXT (forward) or PREVIOUS reads from: the first entry >= it, or the last <= it.
  const std::uint8_t* bound_for(bool forward);
  // The entry next to the current one in its leaf, when the position is on an entry and the
  // step needs no lookup; else null. With read_entry, the whole of most NEXTs: inline.
  const std::uint8_t* neighbour_in_leaf(bool forward) {
    if (position != Position::kOnEntry || !keys_usable) return nullptr;
    return keys[order].tree->neighbour_in_leaf(spot, forward);
  }
  // NEXT (forward) or PREVIOUS.
  Status step_once(bool forward);
  // The entry's record into the buffer (the entry carries it: no read of the data file), and
  // the position on the entry.
  void read_entry(const std::uint8_t* entry) {
    const int length = key_lengths[order];
    copy_short(buffer.data(), entry + length + 4, buffer.size());
    current = static_cast<std::int32_t>(load_be32(entry + length));
    place_on_entry(entry);
  }
  void place_on_entry(const std::uint8_t* entry) {
    copy_short(at.data(), entry, key_size(order));
    position = Position::kOnEntry;
  }
  void place_on_record(const char* record, std::int32_t number);
  void place_after_last();    // where a SKIP forward stops at the end
  void place_before_first();  // where a SKIP back stops at the beginning
  Status step(bool forward, bool read_record);
  // The first entry of key whose key value is the record's, or null; at_spot moves to it.
  Result<const std::uint8_t*> first_with_value(int key, const char* record, KeyTree::Spot& at_spot);

  Status open_for(SetAccess access);  // OPEN, for writing or for reading only
  Status open_files(SetAccess access);
  Status open_keys(bool stale);
  void drop_keys();
  void reset_position();
  std::uint32_t new_session() const;
  Status begin_change();
  Status create_files();
  Status build_keys();
  Status refuse_damage(const std::vector<std::int32_t>& damaged);
  Status close_files();
  void check(CheckReport& report);
  Status check_unique(const char* record, std::int32_t own_number);
  Status read_current(std::vector<char>& record);
  Status write_and_commit(std::int32_t number, const char* record,
                          std::vector<KeyTree::Update>& updates, SlotInDoubt before);
  Status restore_slot();  // puts a slot in doubt back; success when there is none
  Status add();
  Status put();
  Status remove_current();
  Status load_deleted_numbers();
};

}  // namespace talveron::data
