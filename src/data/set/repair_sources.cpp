/*
 * Gathers what can still be read of a damaged set. read_data fills a DataView with the data file's
 * state, its last usable slot and its damaged slots; read_key_file walks one key file page by page
 * and passes the wanted records to a Copies. Copies sorts them by record number, so every add
 * comes first, then finish, then versions_of with rising numbers. Damage goes into notes and
 * flags, so that reading can go on with the other files, while a failing Status ends it.
 */
#include "data/set/repair_sources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/byte_order.h"
#include "data/keys/key_build.h"
#include "data/keys/key_page.h"
#include "data/layout_signature.h"
#include "data/set/file_set.h"

namespace talveron::data {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

// Whether the file holds no byte at all (cut to nothing): it holds no version of anything.
bool is_empty_file(FileSystem& fs, const std::string& name) {
  auto opened = fs.open(name, OpenMode::kReadOnly);
  if (!opened.ok()) return false;
  auto size = opened.value->size();
  return size.ok() && size.value == 0;
}

}  // namespace

// The binary search relies on damaged being in increasing order. With end 10 and damaged slots 3
// and 7, records 7 and 11 are lacking and 5 is not.
bool DataView::lacks(std::int32_t n) const {
  return n > end || std::binary_search(damaged.begin(), damaged.end(), n);
}

Status read_data(FileSystem& fs, const FileDecl& decl, DataView& view,
                 std::vector<std::string>& notes) {
  const std::string name(decl.name);
  Status opened = view.file.open(fs, name);
  if (opened.code() == error::kFileOpenedReadOnly) {
    return Status(error::kAccessDenied, opened.detail());
  }
  // A missing data file is no failure: present stays false, and the key files may still hold the
  // records.
  if (opened.code() == error::kFileNotFound) {
    notes.push_back("missing");
    return {};
  }
  if (opened.code() == error::kInvalidDataFile) {
    // A damaged header: the slots are read as this declaration's, each checked by its own CRC,
    // and its state, which has a check of its own, says which version they are.
    if (Status s = view.file.open_slots_only(fs, name)) {
      if (s.code() != error::kInvalidDataFile) return s;
      if (is_empty_file(fs, name)) {
        notes.push_back("empty: it holds no record");
      } else {
        view.foreign = true;
      }
      return {};
    }
    notes.push_back(view.file.state().stamp != 0
                        ? "its header is damaged; its records were read without it"
                        : "its header is damaged, its stamp too; its records were read without it");
  } else if (opened) {
    return opened;
  }
  view.state = view.file.state();
  // No slots and no stamp leave nothing to call a version, so present stays false.
  if (view.file.slot_count() == 0 && view.state.stamp == 0) {
    notes.push_back("it holds neither a record nor a header that can be read");
    view.file.close();
    return {};
  }
  view.present = true;
  // With 100 slots and an unsound tail of 3, end is 97. Slots 98 to 100 are then lacking because
  // they are past end, so the scan below need not list them as damaged.
  view.end = view.file.slot_count() - view.file.unsound_tail();
  if (view.file.unsound_tail() > 0) {
    notes.push_back(
        unsound_tail_text(view.end, view.file.unsound_tail(), slot_size_for(decl.record_length)) +
        ": cut off");
  }
  return view.file.scan([&](std::int32_t number, SlotState state, const char*) {
    if (number > view.end) return Status();
    if (state == SlotState::kDamaged) view.damaged.push_back(number);
    if (state == SlotState::kLive) ++view.live;
    return Status();
  });
}

Copies::Copies(FileSystem& fs, const FileDecl& decl, std::size_t memory)
    : decl_(decl),
      sorter_(fs, key_file_name(decl, 0) + unique_scratch_suffix(), kHead + decl.record_length,
              kKeySize, memory),
      entry_(kHead + decl.record_length) {}

Status Copies::add(std::int32_t number, int key, const char* record) {
  // The number leads in big-endian form, so that the order of the bytes is the order of the
  // numbers; the key and the sequence number only break ties.
  store_be32(entry_.data(), static_cast<std::uint32_t>(number));
  entry_[4] = static_cast<std::uint8_t>(key);
  store_be32(entry_.data() + 5, sequence_++);
  std::memcpy(entry_.data() + kHead, record, decl_.record_length);
  return sorter_.add(entry_.data());
}

Status Copies::finish() {
  if (Status e = sorter_.finish()) return e;
  // Loads the first entry ahead, since versions_of expects next_ to stand on an unread entry, or
  // to be null when none is left.
  return sorter_.next(next_);
}

Status Copies::versions_of(std::int32_t n, std::vector<Copy>& out) {
  out.clear();
  // Entries below n are dropped for good. With entries for 3, 3 and 7, asking for 5 passes both 3s
  // and stops at 7, which a later call for 7 still finds.
  while (next_ != nullptr && static_cast<std::int32_t>(load_be32(next_)) <= n) {
    if (static_cast<std::int32_t>(load_be32(next_)) == n) take(out);
    if (Status e = sorter_.next(next_)) return e;
  }
  return {};
}

void Copies::take(std::vector<Copy>& versions) {
  std::string record(reinterpret_cast<const char*>(next_ + kHead), decl_.record_length);
  const std::string source = key_file_name(decl_, next_[4]);
  for (Copy& c : versions) {
    // Identical bytes are one form with several sources; more than one form means that the entries
    // disagree about the record.
    if (c.record == record) {
      c.sources.push_back(source);
      return;
    }
  }
  versions.push_back({std::move(record), {source}});
}

Status read_key_file(FileSystem& fs, const FileDecl& decl, int k,
                     const std::function<bool(std::int32_t)>& wanted, Copies& copies,
                     KeySource& source, std::vector<std::string>& notes) {
  source = {};
  source.name = key_file_name(decl, k);
  auto opened = fs.open(source.name, OpenMode::kReadOnly);
  if (!opened.ok()) {
    if (opened.status.system_error() != ENOENT) {
      notes.push_back(source.name + ": cannot be read, not used as a copy");
    }
    return {};
  }
  File& file = *opened.value;
  std::uint8_t head[kKeyHeaderSize];
  auto got = file.read_at(0, head);
  KeyFileHeader& h = source.header;
  const int length = key_length(decl, k);
  // A header that decodes must also match the declaration, because the entry offsets below are
  // computed from the declared lengths.
  if (!got.ok() || !decode_key_header(head, got.value, h) || h.key_length != length ||
      h.record_length != decl.record_length || h.signature != key_signature(decl, k)) {
    notes.push_back(source.name + ": its header is damaged, its entries are not used");
    return {};
  }
  source.readable = true;
  // An entry is the key value, four bytes of record number, then the record. With a key of 30
  // bytes and a record of 128, the number is at 30, the record at 34, and the entry is 162 long.
  const PageFormat f = page_format(h.page_size, length + 4, length + 4 + decl.record_length);
  auto size = file.size();
  if (!size.ok()) return size.status;
  const std::uint64_t first = key_pages_offset(f.page_size);
  const std::uint64_t end =
      std::clamp(size.value, first, first + std::uint64_t{h.meta.page_count} * f.page_size);
  // Counted pages that the file no longer reaches are damaged too: with 10 counted and the file
  // ending halfway through the eighth, 7 are complete and 3 are added here.
  source.damaged_pages = static_cast<int>(h.meta.page_count - (end - first) / f.page_size);
  const std::size_t per_chunk = std::max<std::size_t>(1, kReadChunk / f.page_size);
  std::vector<std::uint8_t> chunk(per_chunk * f.page_size);
  std::vector<std::uint8_t> folded(length);
  for (std::uint64_t at = first; at + f.page_size <= end;) {
    const std::size_t want = std::min<std::uint64_t>(chunk.size(), end - at);
    auto read = file.read_at(at, {chunk.data(), want});
    if (!read.ok()) return read.status;
    const std::size_t pages = read.value / f.page_size;
    // Without a complete page, at would not advance and the loop would never end.
    if (pages == 0) break;
    for (std::size_t p = 0; p < pages; ++p) {
      const std::uint8_t* page = &chunk[p * f.page_size];
      // This comes before the page's kind and count are used, since both are read from the page
      // itself.
      if (!page_is_sound(page, f)) {
        ++source.damaged_pages;
        continue;
      }
      if (page_kind(page) != kLeafPage) continue;
      for (int i = 0; i < page_count(page); ++i) {
        const std::uint8_t* entry = leaf_entry(page, f, i);
        const auto number = static_cast<std::int32_t>(load_be32(entry + length));
        const char* record = reinterpret_cast<const char*>(entry + f.key_size);
        fold_key_value(decl, k, record, folded.data());
        // The key value is folded anew from the record; an entry that disagrees is not counted,
        // which leaves entries short of the header's count and so keeps whole() false.
        if (std::memcmp(folded.data(), entry, length) != 0) continue;
        ++source.entries;
        // Taken before wanted() is asked, so it covers records that are not copied as well.
        source.highest = std::max(source.highest, number);
        if (wanted(number)) {
          if (Status e = copies.add(number, k, record)) return e;
        }
      }
    }
    at += pages * f.page_size;
  }
  if (source.damaged_pages > 0) {
    notes.push_back(source.name + ": " + std::to_string(source.damaged_pages) +
                    (source.damaged_pages == 1 ? " page is" : " pages are") + " damaged");
  }
  return {};
}

}  // namespace talveron::data
