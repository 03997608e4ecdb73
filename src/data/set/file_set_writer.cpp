// FileSetWriter: a complete new data file and its key files, written as temporaries under the
// set's lock and put in place by commit() in one step (file_set.h): after a failure or a kill
// the directory holds the old set or the new one, never a mix.

#include "data/set/file_set_writer.h"

#include <cstring>
#include <optional>

#include "data/data_file.h"
#include "data/keyed_file.h"
#include "data/keys/key_build.h"
#include "data/set/file_set.h"
#include "data/set/set_lock.h"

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

  Status flush_pending();

  const FileDecl& decl;
  FileSystem& fs;
  Options options;
  SetLock lock;
  std::unique_ptr<Temporaries> temporaries;
  std::unique_ptr<File> data_file;
  bool committed = false;
  Status failure;  // the first failure; every later call returns it
  std::uint64_t stamp = 0;
  std::optional<KeySetBuilder> key_entries;  // every record appended, for the key files
  std::int32_t appended = 0;
  std::vector<std::uint8_t> pending;  // encoded slots not yet written
  std::uint64_t write_offset = kDataHeaderSize;
};

Status FileSetWriter::Impl::flush_pending() {
  if (pending.empty()) return {};
  if (Status s = data_file->write_at(write_offset, pending)) return s;
  write_offset += pending.size();
  pending.clear();
  return {};
}

FileSetWriter::FileSetWriter(const FileDecl& decl, FileSystem& fs, Options options)
    : impl_(std::make_unique<Impl>(decl, fs, options)) {}

FileSetWriter::~FileSetWriter() = default;

Status FileSetWriter::begin() {
  Impl& m = *impl_;
  const std::string name(m.decl.name);
  if (m.data_file || m.committed) return Status(error::kFileAlreadyOpen, name + " is open already");
  if (Status e = m.lock.acquire(m.fs, m.decl, SetAccess::kWrite)) return e;
  if (!m.lock.writable()) {
    return Status(error::kAccessDenied, "the directory of " + name + " may only be read");
  }
  m.temporaries = std::make_unique<Temporaries>(m.fs, m.decl);
  if (Status e = m.temporaries->create(name, m.data_file)) return e;
  m.stamp = new_stamp();
  m.key_entries.emplace(m.fs, m.decl, m.options.sort_memory, unique_scratch_suffix());
  std::vector<std::uint8_t> header = encode_data_header(m.decl, {m.stamp, false, 0});
  m.failure = m.data_file->write_at(0, header);
  m.pending.reserve(kAppendChunk);
  return m.failure;
}

Status FileSetWriter::append(std::string_view record) {
  Impl& m = *impl_;
  const std::string name(m.decl.name);
  if (!m.data_file) return Status(error::kFileNotOpen, name + " is not being written");
  if (m.failure) return m.failure;
  if (record.size() != std::size_t(m.decl.record_length)) {
    return Status(error::kInvalidDataFile,
                  "a record of " + std::to_string(record.size()) + " bytes for " + name);
  }
  if (m.appended == 0x7FFFFFFF)
    return Status(error::kDiskFull, name + " has no record number left");
  m.failure = m.key_entries->add(record.data(), m.appended + 1);
  if (m.failure) return m.failure;
  ++m.appended;
  std::size_t at = m.pending.size();
  m.pending.resize(at + slot_size_for(m.decl.record_length));
  encode_slot(m.decl, true, record.data(), &m.pending[at]);
  if (m.pending.size() >= kAppendChunk) m.failure = m.flush_pending();
  return m.failure;
}

Status FileSetWriter::commit() {
  Impl& m = *impl_;
  const std::string name(m.decl.name);
  if (!m.data_file) {
    return m.committed ? Status(error::kFileAlreadyOpen, name + " is committed already")
                       : Status(error::kFileNotOpen, name + " is not being written");
  }
  if (!m.failure) m.failure = m.flush_pending();
  if (!m.failure) {
    // The header's slot count, now that it is known.
    DataState state{m.stamp, false, m.appended};
    m.failure = m.data_file->write_at(kDataStateOffset, encode_data_state(state));
    if (!m.failure) m.failure = m.data_file->sync();
  }
  if (!m.failure) {
    m.failure =
        write_key_temporaries(m.decl, *m.key_entries, m.options.page_size, m.stamp, *m.temporaries);
  }
  if (m.failure) return m.failure;
  m.data_file.reset();
  m.key_entries.reset();
  m.failure = m.temporaries->commit();
  if (!m.failure) {
    m.committed = true;
    m.lock.release();
  }
  return m.failure;
}

}  // namespace talveron::data
