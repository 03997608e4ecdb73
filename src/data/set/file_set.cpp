#include "data/set/file_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "data/errors.h"
#include "data/keys/key_file.h"

namespace talveron::data {

namespace {

constexpr const char* kTemporarySuffix = ".tmp";
constexpr const char* kWriterScratch = ".run";
constexpr const char* kReaderScratch = ".check";
constexpr std::size_t kTagLength = 16;  // hexadecimal digits, in lower case

std::string random_tag() {
  char digits[kTagLength + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(new_stamp()));
  return digits;
}

}  // namespace

std::string set_base_name(const FileDecl& decl) {
  std::string_view name = decl.name;
  return std::string(name.substr(0, name.find('.')));
}

std::string lock_file_name(const FileDecl& decl) { return set_base_name(decl) + ".LOCK"; }

std::string journal_file_name(const FileDecl& decl) { return set_base_name(decl) + ".COMMIT"; }

std::vector<std::string> set_file_names(const FileDecl& decl) {
  std::vector<std::string> names{std::string(decl.name)};
  for (int k = 0; k < static_cast<int>(decl.keys.size()); ++k) {
    names.push_back(key_file_name(decl, k));
  }
  return names;
}

// Exactly the names the writers make, so that a file of the user's own that merely starts like
// the set's (TALVERON.my-notes.tmp) is never taken for a leftover and removed. Nor can a name
// read from a journal hold a '/', which leads out of the directory, or a NUL, which cuts the
// name short where the system reads it.
bool is_set_temporary(const FileDecl& decl, const std::string& name) {
  const auto is_tag = [](std::string_view text) {
    return text.size() == kTagLength && text.find_first_not_of("0123456789abcdef") == text.npos;
  };
  std::vector<std::string> files = set_file_names(decl);
  files.push_back(journal_file_name(decl));
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::string prefix = files[f] + ".";
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    if (rest == "tmp" && f + 1 < files.size()) return true;  // of a version without tags
    if (rest.size() < kTagLength || !is_tag(rest.substr(0, kTagLength))) continue;
    const std::string_view kind = rest.substr(kTagLength);
    const bool key_file = f > 0 && f + 1 < files.size();
    if (kind == kTemporarySuffix) return true;
    if (key_file && (kind == std::string(kWriterScratch) + kTemporarySuffix ||
                     kind == std::string(kReaderScratch) + kTemporarySuffix)) {
      return true;
    }
  }
  return false;
}

std::string unique_scratch_suffix(bool reader) {
  // Built by appending: g++ 12 warns falsely on a chain of + in release builds.
  std::string suffix = ".";
  suffix.append(random_tag())
      .append(reader ? kReaderScratch : kWriterScratch)
      .append(kTemporarySuffix);
  return suffix;
}

bool is_reader_scratch(const std::string& name) {
  return name.ends_with(std::string(kReaderScratch) + kTemporarySuffix);
}

std::vector<std::string> find_leftovers(FileSystem& fs, const FileDecl& decl) {
  std::vector<std::string> leftovers;
  auto names = fs.list_names();
  for (const std::string& name : names.value) {
    if (is_set_temporary(decl, name)) leftovers.push_back(name);
  }
  return leftovers;
}

void remove_leftovers(FileSystem& fs, const FileDecl& decl) {
  for (const std::string& name : find_leftovers(fs, decl)) fs.remove(name);
}

Temporaries::Temporaries(FileSystem& fs, const FileDecl& decl)
    : fs_(fs), decl_(decl), tag_(random_tag()) {}

std::string Temporaries::temporary_of(const std::string& name) const {
  return name + "." + tag_ + kTemporarySuffix;
}

Status Temporaries::create(const std::string& final_name, std::unique_ptr<File>& file) {
  const std::string name = temporary_of(final_name);
  auto opened = fs_.open(name, OpenMode::kCreateExclusive);
  if (!opened.ok()) return opened.status;
  if (final_name == decl_.name) {
    // Locked as the data file it becomes: whoever finds it in place while the caller still
    // has it open is refused as by the data file it replaced.
    if (Status e = opened.value->lock(LockKind::kExclusive)) {
      fs_.remove(name);
      return e;
    }
  }
  file = std::move(opened.value);
  files_.push_back({name, final_name});
  return {};
}

Status Temporaries::commit() {
  bool committed = false;
  Status s =
      commit_replacements(fs_, decl_, files_, temporary_of(journal_file_name(decl_)), committed);
  keep_ = committed;
  if (s.failed() && committed) {
    return Status(s.code(),
                  "the new files are committed; the next program or command that opens them "
                  "puts them in place (" +
                      s.detail() + ")");
  }
  return s;
}

void Temporaries::remove_all() {
  if (!keep_) {
    for (const Replacement& r : files_) fs_.remove(r.temporary);
  }
  files_.clear();
}

Status write_key_temporaries(const FileDecl& decl, KeySetBuilder& keys, int page_size,
                             std::uint64_t stamp, std::uint32_t session, Temporaries& temporaries) {
  for (int key = 0; key < static_cast<int>(decl.keys.size()); ++key) {
    std::unique_ptr<File> file;
    if (Status e = temporaries.create(key_file_name(decl, key), file)) return e;
    KeyFileHeader header = new_key_header(decl, key, page_size, stamp, session);
    if (Status e = keys.write_key_file(key, *file, header)) return e;
  }
  return {};
}

std::uint32_t latest_session(FileSystem& fs, const FileDecl& decl) {
  std::uint32_t latest = 0;
  std::uint8_t header[kDataHeaderSize];
  if (auto data = fs.open(std::string(decl.name), OpenMode::kReadOnly); data.ok()) {
    auto got = data.value->read_at(0, header);
    if (got.ok()) latest = decode_data_state({header, got.value}).session;
  }
  for (int key = 0; key < static_cast<int>(decl.keys.size()); ++key) {
    auto opened = fs.open(key_file_name(decl, key), OpenMode::kReadOnly);
    if (!opened.ok()) continue;
    auto got = opened.value->read_at(0, {header, kKeyHeaderSize});
    KeyFileHeader h;
    if (got.ok() && decode_key_header(header, got.value, h)) latest = std::max(latest, h.session);
  }
  return latest;
}

}  // namespace talveron::data
