/*
 * Writes, reads and replays the journal that turns several renames into one step.
 * commit_replacements makes the list of renames durable and then carries it out; finish_commit
 * reads a list left behind and runs it through the same rename_all. Replaying is harmless because
 * a rename whose temporary is gone is skipped. A list read from disk is acted on only after its
 * checksum and all its names have been checked.
 */
#include "data/set/commit_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "data/crc32.h"
#include "data/errors.h"
#include "data/set/file_set.h"

namespace talveron::data {

namespace {

constexpr const char* kJournalMagic = "TALVCOMMIT 1";
constexpr std::size_t kMaxJournal = 1 << 16;

std::uint32_t text_crc(const std::string& text) {
  return crc32c({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string hex8(std::uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
  return digits;
}

Status read_journal(FileSystem& fs, const std::string& name, std::string& text) {
  auto opened = fs.open(name, OpenMode::kReadOnly);
  // A missing journal comes back as ENOENT, which finish_commit takes to mean that there is
  // nothing to do.
  if (!opened.ok()) return opened.status;
  auto size = opened.value->size();
  if (!size.ok()) return size.status;
  if (size.value > kMaxJournal) {
    text.clear();  // too long to be ours: decode_journal refuses it
    return {};
  }
  text.resize(size.value);
  auto got = opened.value->read_at(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  if (!got.ok()) return got.status;
  // After a short read the text is cut to the bytes that arrived, so the check is not made over
  // padding.
  text.resize(got.value);
  return {};
}

Status write_synced(FileSystem& fs, const std::string& name, const std::string& text) {
  // Fails when the name exists, so no file is overwritten. A failure after this point leaves the
  // new file for the caller to remove.
  auto created = fs.open(name, OpenMode::kCreateExclusive);
  if (!created.ok()) return created.status;
  Status s =
      created.value->write_at(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (s.ok()) s = created.value->sync();
  return s;
}

// Step 2: every temporary still there is renamed over its final name.
Status rename_all(FileSystem& fs, const std::vector<Replacement>& replacements) {
  for (const Replacement& r : replacements) {
    Status s = fs.rename(r.temporary, r.final_name);
    // ENOENT means an earlier run has renamed this one already. Any other error stops the loop
    // with the journal still in place, so the rest can be done later.
    if (!s.ok() && s.system_error() != ENOENT) return s;
  }
  return {};
}

// A journal renames only the set's own temporaries onto the set's own files.
bool names_belong_to_set(const FileDecl& decl, const std::vector<Replacement>& replacements) {
  // The checksum shows only that the text is whole; the names must also be ones that this
  // declaration gives.
  const std::vector<std::string> finals = set_file_names(decl);
  for (const Replacement& r : replacements) {
    if (!is_set_temporary(decl, r.temporary) ||
        std::find(finals.begin(), finals.end(), r.final_name) == finals.end()) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string encode_journal(const std::vector<Replacement>& replacements) {
  std::string text = std::string(kJournalMagic) + "\n";
  // Names must hold no white space, because decode_journal splits each line into exactly three
  // words.
  for (const Replacement& r : replacements) {
    text += "rename " + r.temporary + " " + r.final_name + "\n";
  }
  // The checksum covers the magic line and every rename line, but not the check line itself.
  return text + "check " + hex8(text_crc(text)) + "\n";
}

bool decode_journal(const std::string& text, std::vector<Replacement>& out) {
  out.clear();
  std::size_t check_at = text.rfind("check ");
  // The check line must come last and be whole: 6 characters for "check ", 8 digits and a newline
  // make 15.
  if (check_at == std::string::npos || text.size() != check_at + 15 || text.back() != '\n') {
    return false;
  }
  std::string body = text.substr(0, check_at);
  if (text.substr(check_at + 6, 8) != hex8(text_crc(body))) return false;
  std::istringstream lines(body);
  std::string line;
  if (!std::getline(lines, line) || line != kJournalMagic) return false;
  // No rename lines at all is valid and gives an empty list. When a later line is malformed, out
  // still holds the pairs before it, so use it only after true.
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string verb, from, to, extra;
    if (!(words >> verb >> from >> to) || (words >> extra) || verb != "rename") return false;
    out.push_back({from, to});
  }
  return true;
}

std::string damaged_journal_text(const FileDecl& decl) {
  return journal_file_name(decl) + ", the record of an unfinished commit, is damaged";
}

bool has_journal(FileSystem& fs, const FileDecl& decl) {
  // Only ENOENT counts as no journal; one that exists but cannot be opened is still reported as
  // there.
  return fs.open(journal_file_name(decl), OpenMode::kReadOnly).status.system_error() != ENOENT;
}

Status commit_replacements(FileSystem& fs, const FileDecl& decl,
                           const std::vector<Replacement>& replacements,
                           const std::string& journal_temporary, bool& committed) {
  committed = false;
  const std::string journal = journal_file_name(decl);
  // A Status tests true when it holds a failure.
  if (Status e = write_synced(fs, journal_temporary, encode_journal(replacements))) {
    fs.remove(journal_temporary);
    return e;
  }
  if (Status s = fs.rename(journal_temporary, journal); !s.ok()) {
    // The rename may have happened without its sync: take the journal back before anything
    // else, so that no later writer finishes a commit whose files the caller removes.
    fs.remove(journal_temporary);
    if (Status r = fs.remove(journal); !r.ok() && r.system_error() != ENOENT) {
      committed = true;  // it may stand: leave everything for the next writer to finish
    }
    return s;
  }
  // Set before the renames, so that if one fails the caller knows to keep the temporaries the
  // journal still needs.
  committed = true;
  if (Status e = rename_all(fs, replacements)) return e;
  fs.remove(journal);  // a journal left behind names only renamed files: finishing it is a no-op
  return {};
}

Status finish_commit(FileSystem& fs, const FileDecl& decl) {
  const std::string journal = journal_file_name(decl);
  std::string text;
  if (Status e = read_journal(fs, journal, text)) {
    return e.system_error() == ENOENT ? Status() : e;
  }
  std::vector<Replacement> replacements;
  // Both checks come before the first rename, so a journal with one bad name moves nothing.
  if (!decode_journal(text, replacements) || !names_belong_to_set(decl, replacements)) {
    return Status(error::kInvalidDataFile, damaged_journal_text(decl));
  }
  if (Status e = rename_all(fs, replacements)) return e;
  // The journal goes last: had a rename failed above, it would still be there for another try.
  if (Status s = fs.remove(journal); !s.ok() && s.system_error() != ENOENT) return s;
  return {};
}

}  // namespace talveron::data
