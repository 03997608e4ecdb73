// FileSetWriter: a complete new data file and its key files, written as temporaries under the
// set's lock and put in place by commit() in one step (file_set.h): after a failure or a kill
// the directory holds the old set or the new one, never a mix.

#include <cstring>
#include <optional>

#include "data/data_file.h"
#include "data/file_set.h"
#include "data/key_build.h"
#include "data/keyed_file.h"
#include "data/noting_file_system.h"
#include "data/set_lock.h"

namespace talveron::data {

namespace {
constexpr std::size_t kAppendChunk = 1 << 20;
}

struct FileSetWriter::Impl {
  Impl(const FileDecl& d, FileSystem& f, Options o) : decl(d), fs(f), options(o) {}
  ~Impl() {
    data_file.reset();
    temporaries.reset();  // removes them unless they were put in place
  }

  ErrorCode flush_pending();

  const FileDecl& decl;
  NotingFileSystem fs;
  Options options;
  SetLock lock;
  std::string detail;  // what a failure concerns, when the file system's note does not say
  std::unique_ptr<Temporaries> temporaries;
  std::unique_ptr<File> data_file;
  bool committed = false;
  ErrorCode failure = error::kNone;  // the first failure; every later call returns it
  std::uint64_t stamp = 0;
  std::optional<KeySetBuilder> key_entries;  // every record appended, for the key files
  std::int32_t appended = 0;
  std::vector<std::uint8_t> pending;  // encoded slots not yet written
  std::uint64_t write_offset = kDataHeaderSize;
};

ErrorCode FileSetWriter::Impl::flush_pending() {
  if (pending.empty()) return error::kNone;
  IoStatus s = data_file->write_at(write_offset, pending);
  if (!s.ok()) return error_from_errno(s.error);
  write_offset += pending.size();
  pending.clear();
  return error::kNone;
}

FileSetWriter::FileSetWriter(const FileDecl& decl, FileSystem& fs, Options options)
    : impl_(std::make_unique<Impl>(decl, fs, options)) {}

FileSetWriter::~FileSetWriter() = default;

std::string FileSetWriter::detail() const {
  return impl_->detail.empty() ? impl_->fs.note() : impl_->detail;
}

ErrorCode FileSetWriter::begin() {
  Impl& m = *impl_;
  if (m.data_file || m.committed) return error::kFileAlreadyOpen;
  if (ErrorCode e = m.lock.acquire(m.fs, m.decl, SetAccess::kWrite)) {
    if (e == error::kInvalidDataFile) m.detail = damaged_journal_text(m.decl);
    return e;
  }
  if (!m.lock.writable()) return error::kAccessDenied;
  m.temporaries = std::make_unique<Temporaries>(m.fs, m.decl);
  if (ErrorCode e = m.temporaries->create(std::string(m.decl.name), m.data_file)) return e;
  m.stamp = new_stamp();
  m.key_entries.emplace(m.fs, m.decl, m.options.sort_memory, unique_scratch_suffix());
  std::vector<std::uint8_t> header = encode_data_header(m.decl, {m.stamp, false, 0});
  if (IoStatus s = m.data_file->write_at(0, header); !s.ok()) {
    m.failure = error_from_errno(s.error);
  }
  m.pending.reserve(kAppendChunk);
  return m.failure;
}

ErrorCode FileSetWriter::append(std::string_view record) {
  Impl& m = *impl_;
  if (!m.data_file) return error::kFileNotOpen;
  if (m.failure != error::kNone) return m.failure;
  if (record.size() != std::size_t(m.decl.record_length)) return error::kInvalidDataFile;
  if (m.appended == 0x7FFFFFFF) return error::kDiskFull;
  m.failure = m.key_entries->add(record.data(), m.appended + 1);
  if (m.failure != error::kNone) return m.failure;
  ++m.appended;
  std::size_t at = m.pending.size();
  m.pending.resize(at + slot_size_for(m.decl.record_length));
  encode_slot(m.decl, true, record.data(), &m.pending[at]);
  if (m.pending.size() >= kAppendChunk) m.failure = m.flush_pending();
  return m.failure;
}

ErrorCode FileSetWriter::commit() {
  Impl& m = *impl_;
  if (!m.data_file) return m.committed ? error::kFileAlreadyOpen : error::kFileNotOpen;
  if (m.failure == error::kNone) m.failure = m.flush_pending();
  if (m.failure == error::kNone) {
    // The header's slot count, now that it is known.
    DataState state{m.stamp, false, m.appended};
    IoStatus s = m.data_file->write_at(kDataStateOffset, encode_data_state(state));
    if (s.ok()) s = m.data_file->sync();
    if (!s.ok()) m.failure = error_from_errno(s.error);
  }
  if (m.failure == error::kNone) {
    m.failure = write_key_temporaries(m.decl, *m.key_entries, m.options.page_size, m.stamp,
                                      *m.temporaries);
  }
  if (m.failure != error::kNone) return m.failure;
  m.data_file.reset();
  m.key_entries.reset();
  m.failure = m.temporaries->commit();
  if (m.failure != error::kNone && m.temporaries->committed()) {
    m.detail = committed_but_not_in_place(m.fs.note());
  }
  if (m.failure == error::kNone) {
    m.committed = true;
    m.lock.release();
  }
  return m.failure;
}

}  // namespace talveron::data
