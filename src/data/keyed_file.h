#pragma once
// A keyed record file: a data file of fixed-length records plus one B+tree key file per key of
// its declaration. This is the whole interface the program and the tools use.
//
// Every operation returns its Status and leaves it in the shared LastError too (cleared first,
// so a success leaves no failure there): the program's procedures ask the last error, the
// tools the Status. Nothing throws, except OPEN of a file whose layout differs from the
// declaration (LayoutMismatch).
//
// Sequential position. SET chooses a key; NEXT and PREVIOUS then follow that key's order of
// entries (key value, record number): key values compare as unsigned bytes after folding a-z to
// A-Z, equal values in record-number order. The position is one of:
//   - a seek point P, after a SET: NEXT reads the first entry >= P, PREVIOUS the last entry <= P.
//     SET(key) puts P before the first entry for NEXT and after the last for PREVIOUS;
//     SET(key, value) compares key values only (NEXT: first value >= v; PREVIOUS: last value
//     <= v); SET(key, value, n) compares (value, record number), so it finds entry (v, n) itself
//     for both NEXT and PREVIOUS; n = 0 behaves as SET(key, value) for NEXT.
//   - on an entry E, after NEXT or PREVIOUS read E, or after ADD, PUT or GET made E's record
//     current: NEXT reads the entry after E, PREVIOUS the one before.
// A NEXT or PREVIOUS that fails (33) leaves the position as it was, so NEXT and PREVIOUS mix
// freely, each continuing from the record read last: after NEXT read the last entry and then
// failed, PREVIOUS reads the entry before the last; after PREVIOUS failed at the first entry,
// NEXT reads the second. A SKIP that meets an end moves past it: after the last entry (PREVIOUS
// then reads the last), or before the first (NEXT then reads the first).
// EOF and BOF look ahead: EOF is true when NEXT would fail, BOF when PREVIOUS would. Before any
// SET there is no order: NEXT and PREVIOUS fail with kRecordNotAvailable, EOF and BOF are true.
// DELETE of the record the position is on leaves a seek point where its entry was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"

namespace talveron::data {

struct Options {
  int page_size = 4096;  // key file page size for files this layer creates; tests use tiny pages
  int cache_pages = 64;  // pages each key keeps in memory when no CACHE request is in force
  // Bytes the sorts of key entries hold in all while BUILD, import or check runs; beyond it they
  // spill to run files beside the key files. Tests use a few KiB.
  std::size_t sort_memory = 24 << 20;
  // Bytes of changed pages each key file keeps in memory until close; beyond it the least
  // recently changed page goes to disk in mid-session. Writing one earlier makes nothing safer
  // (keyed_file_impl.h, "Durability"). An ADD into the full leaves of an imported set splits one
  // in each key and changes some three pages per key (200 ADDs at random places among 1,000,000
  // records change 1,652 pages of 4 KiB in the three keys); into a leaf with room, one. So 4 MiB,
  // 1,024 such pages, lasts for over 300 ADDs, far more than a session at the form makes, and
  // TALVERON.DAT's three keys hold at most 12 MiB of them.
  std::size_t changed_key_memory = 4 << 20;
};

struct CheckReport {
  std::vector<std::string> problems;  // empty, with keys_unusable, when everything is consistent
  // Why the key files could not be compared with the records (what OPEN found of them, such
  // as "TALVERON.CITYKEY is missing"); empty when they were compared.
  std::string keys_unusable;
  // Things found that leave the set consistent: temporaries that a run which did not end left
  // behind (the next writer removes them).
  std::vector<std::string> notes;
  std::int64_t live_records = 0;
  std::vector<std::int32_t> damaged;  // numbers of the damaged slots
  // The key files hold records past the data file's end: records were cut off it.
  bool records_missing = false;
  // A key file does not hold the records as they are (its entries, their order or its pages).
  bool keys_differ = false;
};

class KeyedFile {
 public:
  KeyedFile(const FileDecl& decl, FileSystem& fs, LastError& last_error, Options options = {});
  ~KeyedFile();  // closes the file when it is open
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  const FileDecl& declaration() const;
  std::string_view declared_name() const;  // "TALVERON.DAT"
  bool is_open() const;
  bool is_read_only() const;

  // OPEN: kFileNotFound, no data file; kKeyFileMustBeRebuilt, a key file is missing or stale
  // (the file is then open and usable once BUILD has run); kInvalidKeyFile, a key file is
  // present but unusable; kFileOpenedReadOnly, the data file can only be read (it is then open
  // for reading); kInvalidDataFile, the data file is damaged, or holds fewer records than its
  // header says (records were cut off its end); kFileInUse, another process writes the set
  // (set_lock.h); kFileAlreadyOpen; kPathNotFound, kTooManyOpenFiles, kAccessDenied and the
  // rest from the operating system. Holds the set's lock for writing until close. Throws
  // LayoutMismatch for a foreign layout.
  Status open();
  // OPEN for reading only, for the tools: the set's shared lock, nothing is ever written, and
  // no kFileOpenedReadOnly. ADD, PUT, DELETE and BUILD then fail with kAccessDenied.
  Status open_for_reading();
  // CREATE: the data file empty with empty key files, left open. kNoCreateAttribute when the
  // declaration does not permit creation; kInvalidDataFile when a key file holds records (of a
  // data file that went missing), which empty key files would throw away.
  Status create();
  // BUILD: every key file rebuilt from the records (opening the file first when needed), written
  // beside the old ones and put in place in one step. kCreatesDuplicateKey when a unique key
  // would get two equal values; kInvalidDataFile, before anything is changed, when a slot is
  // damaged (BUILD would drop its record: the error's detail names the records, and
  // repair_file_set restores them).
  Status build();
  // Writes back the key files and marks them current, and releases the lock. The destructor
  // does it too.
  Status close();

  // The record buffer: record_length bytes, all blank at first.
  std::span<char> record();
  std::span<const char> record() const;
  std::string_view field(int field_index) const;
  // The field as a variable of its width inside the buffer, for code that edits it in place
  // (the update form's entry fields). Valid as long as the file object is.
  std::span<char> field_variable(int field_index);
  void set_field(int field_index, std::string_view text);  // cut or blank-padded to the width
  // Clears the buffer: 0 to blanks, +1 to values above anything a field can hold otherwise,
  // -1 to values below.
  void clear(int direction = 0);
  // Clears one field of the buffer the same way.
  void clear_field(int field_index, int direction = 0);

  Status set(int key);
  // SET with the key value taken from the buffer's component fields.
  Status set_at_value(int key);
  // SET with the key value from the buffer and a record number.
  Status set_at_value(int key, std::int32_t record_number);
  Status next();
  Status previous();
  Status skip(int count);
  bool eof() const;
  bool bof() const;
  std::int32_t pointer() const;  // the current record's number, 0 when there is none

  // GET reads a record into the buffer and makes it current. One that fails leaves the buffer
  // as it was and no current record (POINTER 0), so that nothing goes on from a record read
  // before it.
  Status get(std::int32_t record_number);  // kRecordNotFound for a number that names no record
  // The first record whose key value equals the buffer's; kRecordNotFound when there is none.
  Status get_by_key(int key);

  // A change (ADD, PUT, DELETE) whose write fails leaves the keys as they were and puts the
  // record's slot back as it was. When the disk refuses even that, the slot stays in doubt:
  // reading goes on from the keys, which show the file as it was before the change, and GET
  // of that record gives it as the keys show it. restore() puts the slot back, and every
  // change, BUILD and close do so first, failing with the disk's error while it cannot. So a
  // failed change never lands half, and writing works again as soon as the disk allows.
  Status add();  // appends the buffer as a new record; it becomes current
  // Writes the buffer over the current record; kRecordNotAvailable when there is none.
  Status put();
  Status delete_record();  // deletes the current record; kRecordNotAvailable when there is none
  // Puts back a slot that a failed change left in doubt; does nothing when there is none.
  Status restore();

  Status cache(int key, double fraction);  // keep that fraction of the key's pages in memory
  Status release_cache(int key);

  // The number of records in the file, as its keys count them: each key holds one entry per
  // record and keeps the count of them, so no record is read. -1 while the keys are not usable
  // (the file not open, or a key file to be rebuilt or damaged).
  std::int64_t records() const;

  // For the tools.
  std::int32_t highest_record_number() const;  // numbers 1 to this may name records
  CheckReport check();  // verifies the data file and every key file against the records

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The key value of the record in buf for key: the components at full width, a-z folded to A-Z.
std::string key_value(const FileDecl& decl, int key, std::span<const char> record);

}  // namespace talveron::data
