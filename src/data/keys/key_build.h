#pragma once
// Making key files in bulk, for BUILD, CREATE and import, and checking them against the records,
// in memory bounded whatever the number of records: the entries of every live record go through
// an external sort per key (entry_sorter.h), and the tree is written bottom up, leaves full, in
// large sequential writes, straight from the sorted stream.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"
#include "data/keys/entry_sorter.h"
#include "data/keys/key_file.h"
#include "data/keys/key_page.h"
#include "data/keys/key_tree.h"

namespace talveron::data {

// The key value of a record: its components at full width, a-z folded to A-Z.
void fold_key_value(const FileDecl& decl, int key, const char* record, std::uint8_t* out);

// The header of a new key file for the key, current with the data file's stamp and session.
KeyFileHeader new_key_header(const FileDecl& decl, int key, int page_size, std::uint64_t stamp,
                             std::uint32_t session);

// Writes a whole key file (header and tree) to a new, empty file from its entries, which come
// one at a time in increasing key order; the number of entries is known from the start. The
// tree is the one a bulk load gives: leaves full, in key order from page 1, except that the
// last two share their entries when the last would fall below the minimum (I6 of key_tree.cpp);
// then each level of branches the same way, the root last. As every page number follows from
// the count, each branch is written once its last child is: memory is one page per level and
// one buffer of leaves.
class KeyFileWriter {
 public:
  // header gives the page size, stamp and key; the tree's shape is filled in by finish().
  KeyFileWriter(File& file, const KeyFileHeader& header, std::uint64_t entry_count);
  ~KeyFileWriter();
  KeyFileWriter(const KeyFileWriter&) = delete;
  KeyFileWriter& operator=(const KeyFileWriter&) = delete;

  Status add(const std::uint8_t* entry);  // a failure beyond entry_count entries
  // Writes the rest and the header, and syncs. A failure when fewer entries came than announced.
  Status finish();

 private:
  struct Level;
  Status miscount() const;
  Status close_leaf();
  Status close_page(int level);
  Status add_child(int level, const std::uint8_t* first_key, std::uint32_t page_no);
  Status flush_leaves();

  File& file_;
  KeyFileHeader header_;
  PageFormat format_;
  std::uint64_t entry_count_;
  std::uint64_t added_ = 0;
  std::vector<Level> levels_;         // 0: the leaves; the last: the root
  std::vector<std::uint8_t> leaves_;  // whole leaf pages not yet written
  std::size_t leaves_used_ = 0;       // bytes of leaves_ in use
  std::uint64_t leaves_offset_ = 0;   // where leaves_ goes in the file
};

// What comparing a key's tree with the entries its records make found.
struct KeyComparison {
  std::uint64_t tree_entries = 0;      // entries the tree holds
  std::uint64_t record_entries = 0;    // entries the records make
  std::uint64_t first_difference = 0;  // 1-based number of the first entry that differs; 0: none
  bool equal_key_values = false;       // two records share a key value
  std::int32_t highest_number = 0;     // the highest record number in the tree
};

// Where a KeySetBuilder sorts its keys.
enum class KeySorting {
  kOnCaller,    // on the caller's thread, one key after the other
  kConcurrent,  // every key at once, each on a thread of its own, from add() to its key file
};

// The key files of one declaration, made from its live records. add() takes every live record,
// in any order, into one sorter per key; the memory budget is split between them by what each
// entry needs. Then each key is written (or compared) once, in any order of keys. Each key's
// sort keeps its runs in the file named by its key file's name plus run_suffix (one that no
// other builder uses: unique_scratch_suffix() in file_set.h), removed once the key's file is
// written, or else when the builder goes.
//
// With KeySorting::kConcurrent, add() copies the record into a batch and hands full batches to
// the keys' threads, which make, sort and spill their entries meanwhile; a failure of theirs is
// returned by a later add() or by the writing. Those threads call the file system, and so may
// the caller meanwhile: it must take calls from several threads at once. A key whose thread
// cannot be started is sorted on the caller's thread. Either way the key files are the same,
// byte for byte: the entries' order is total.
class KeySetBuilder {
 public:
  // memory: bytes for all the sorts together (Options::sort_memory), batches included.
  KeySetBuilder(FileSystem& fs, const FileDecl& decl, std::size_t memory,
                const std::string& run_suffix, KeySorting sorting = KeySorting::kOnCaller);
  ~KeySetBuilder();  // stops the keys' threads
  KeySetBuilder(const KeySetBuilder&) = delete;
  KeySetBuilder& operator=(const KeySetBuilder&) = delete;

  Status add(const char* record, std::int32_t number);
  std::uint64_t size() const { return records_; }  // records added

  // Writes the key's file to a new, empty file with this header (new_key_header) and syncs it.
  // kCreatesDuplicateKey when the key is unique and two records share a value of it.
  Status write_key_file(int key, File& file, const KeyFileHeader& header);
  // Writes every key's file, files[k] with headers[k], as write_key_file does; with
  // KeySorting::kConcurrent all at once, each on its key's own thread. Returns the failure of
  // the first key that failed.
  Status write_key_files(std::span<File* const> files, std::span<const KeyFileHeader> headers);

  // Walks the key's tree (KeyTree::check, its problems added to tree_problems) beside the
  // entries the records make, comparing them in order. Fails only when the sorted entries
  // cannot be read (differences are not failures: they are in the result).
  Status compare_key(int key, KeyTree& tree, std::vector<std::string>& tree_problems,
                     KeyComparison& result);

 private:
  class Handover;  // the batches and threads of KeySorting::kConcurrent

  // Makes the record's entry for the key in its sorter's buffer.
  Status add_entry(int key, const char* record, std::int32_t number);
  // Ends the adding: every record handed over is sorted in and the keys' threads are gone.
  Status finish_adding();
  Status write_sorted_key(int key, File& file, const KeyFileHeader& header);

  const FileDecl& decl_;
  std::vector<int> key_lengths_;                       // L of each key
  std::vector<std::unique_ptr<EntrySorter>> sorters_;  // one per key
  std::unique_ptr<Handover> handover_;                 // with KeySorting::kConcurrent
  std::uint64_t records_ = 0;
};

}  // namespace talveron::data
