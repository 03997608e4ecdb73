// FileSetWriter: a complete new data file and its key files, written as temporaries under the
// set's lock and put in place by commit() in one step (file_set.h): after a failure or a kill
// the directory holds the old set or the new one, never a mix.

#include "data/set/file_set_writer.h"

#include <cstring>
#include <optional>

#include "data/data_file.h"
#include "data/fs/serialized_file_system.h"
#include "data/keyed_file.h"
#include "data/keys/key_build.h"
#include "data/set/file_set.h"
#include "data/set/set_lock.h"

namespace talveron::data {

namespace {

constexpr std::size_t kAppendChunk = 1 << 20;

}  // namespace

struct FileSetWriter::Impl {
  Impl(const FileDecl& d, FileSystem& f, Options o, FileCalls calls)
      : decl(d), fs(f), shared_fs(f, calls), options(o) {}
  ~Impl() {
    key_entries.reset();  // its threads first, which may still be writing runs
    data_file.reset();
    temporaries.reset();  // removes them unless they were put in place
  }

  Status flush_pending();
  Status write_key_files();

  const FileDecl& decl;
  FileSystem& fs;
  SerializedFileSystem shared_fs;  // fs, for the writer and the keys' threads at once
  Options options;
  SetLock lock;
  std::unique_ptr<Temporaries> temporaries;
  std::unique_ptr<File> data_file;
  bool committed = false;
  Status failure;  // the first failure; every later call returns it
  std::uint64_t stamp = 0;
  std::uint32_t session = 0;                 // later than any file of the set it replaces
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

// Every key's file under its temporary name, all of them written at once.
Status FileSetWriter::Impl::write_key_files() {
  const int keys = static_cast<int>(decl.keys.size());
  std::vector<std::unique_ptr<File>> files(keys);
  std::vector<File*> targets;
  std::vector<KeyFileHeader> headers;
  for (int key = 0; key < keys; ++key) {
    if (Status e = temporaries->create(key_file_name(decl, key), files[key])) return e;
    targets.push_back(files[key].get());
    headers.push_back(new_key_header(decl, key, options.page_size, stamp, session));
  }
  return key_entries->write_key_files(targets, headers);
}

FileSetWriter::FileSetWriter(const FileDecl& decl, FileSystem& fs, Options options, FileCalls calls)
    : impl_(std::make_unique<Impl>(decl, fs, options, calls)) {}

FileSetWriter::~FileSetWriter() = default;

Status FileSetWriter::begin() {
  Impl& impl = *impl_;
  const std::string name(impl.decl.name);
  if (impl.data_file || impl.committed)
    return Status(error::kFileAlreadyOpen, name + " is open already");
  if (Status e = impl.lock.acquire(impl.fs, impl.decl, SetAccess::kCreate)) return e;
  if (!impl.lock.writable()) {
    return Status(error::kAccessDenied, "the directory of " + name + " may only be read");
  }
  impl.temporaries = std::make_unique<Temporaries>(impl.shared_fs, impl.decl);
  if (Status e = impl.temporaries->create(name, impl.data_file)) return e;
  impl.stamp = new_stamp();
  impl.session = next_session(latest_session(impl.fs, impl.decl));
  impl.key_entries.emplace(impl.shared_fs, impl.decl, impl.options.sort_memory,
                           unique_scratch_suffix(), KeySorting::kConcurrent);
  std::vector<std::uint8_t> header =
      encode_data_header(impl.decl, {impl.stamp, false, 0, impl.session});
  impl.failure = impl.data_file->write_at(0, header);
  impl.pending.reserve(kAppendChunk);
  return impl.failure;
}

Status FileSetWriter::append(std::string_view record) {
  Impl& impl = *impl_;
  const std::string_view name = impl.decl.name;
  if (!impl.data_file)
    return Status(error::kFileNotOpen, std::string(name) + " is not being written");
  if (impl.failure) return impl.failure;
  if (record.size() != std::size_t(impl.decl.record_length)) {
    return Status(error::kInvalidDataFile, "a record of " + std::to_string(record.size()) +
                                               " bytes for " + std::string(name));
  }
  if (impl.appended == 0x7FFFFFFF)
    return Status(error::kDiskFull, std::string(name) + " has no record number left");
  impl.failure = impl.key_entries->add(record.data(), impl.appended + 1);
  if (impl.failure) return impl.failure;
  ++impl.appended;
  std::size_t at = impl.pending.size();
  impl.pending.resize(at + slot_size_for(impl.decl.record_length));
  encode_slot(impl.decl, true, record.data(), &impl.pending[at]);
  if (impl.pending.size() >= kAppendChunk) impl.failure = impl.flush_pending();
  return impl.failure;
}

Status FileSetWriter::commit() {
  Impl& impl = *impl_;
  const std::string name(impl.decl.name);
  if (!impl.data_file) {
    return impl.committed ? Status(error::kFileAlreadyOpen, name + " is committed already")
                          : Status(error::kFileNotOpen, name + " is not being written");
  }
  if (!impl.failure) impl.failure = impl.flush_pending();
  if (!impl.failure) {
    // The header's slot count, now that it is known.
    DataState state{impl.stamp, false, impl.appended, impl.session};
    impl.failure = impl.data_file->write_at(kDataStateOffset, encode_data_state(state));
    if (!impl.failure) impl.failure = impl.data_file->sync();
  }
  if (!impl.failure) impl.failure = impl.write_key_files();
  if (impl.failure) return impl.failure;
  impl.key_entries.reset();
  impl.failure = impl.temporaries->commit();
  impl.data_file.reset();  // its lock (Temporaries::create) held the new data file till now
  if (!impl.failure) {
    impl.committed = true;
    impl.lock.release();
  }
  return impl.failure;
}

}  // namespace talveron::data
