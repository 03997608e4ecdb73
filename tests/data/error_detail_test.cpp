// The detail of an error names the file it concerns: a key or data file that is a directory or
// a loop of links, and whichever file a full disk stopped an import, a BUILD or an ADD on.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "data/fs/posix_file_system.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"
#include "tests/data/file_set_test_support.h"

namespace talveron::data {
namespace {

namespace fs = std::filesystem;

// With 128-byte pages and a cache of four, even the few dozen records used here spread over
// several pages.
constexpr Options kTiny{.page_size = 128, .cache_pages = 4};

// Cities repeat every six records while the ZIP codes stay distinct: record 0 and record 6 are
// both HAMLET 0, with codes 5000 and 5006. The four-digit codes are blank-padded to the field's
// width.
std::vector<std::string> zip_records(int count) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(
        testing::zip_record("HAMLET " + std::to_string(i % 6), "VT", std::to_string(5000 + i)));
  }
  return records;
}

TEST(ErrorDetail, NamesAFileThatIsADirectoryOrALoopOfLinks) {
  struct Row {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> make;
  };
  // A relative link target is resolved from the link's own directory, so a link to its own
  // filename loops wherever the scratch directory lies.
  const Row rows[] = {
      {"key file that is a directory", "TALVERON.ZIPKEY",
       [](const fs::path& at) { fs::create_directory(at); }},
      {"key file that is a loop of links", "TALVERON.CITYKEY",
       [](const fs::path& at) { fs::create_symlink(at.filename(), at); }},
      {"data file that is a directory", "TALVERON.DAT",
       [](const fs::path& at) { fs::create_directory(at); }},
      {"data file that is a loop of links", "TALVERON.DAT",
       [](const fs::path& at) {
         // A loop of two links: TALVERON.DAT leads to TALVERON.DAT.other, which leads back. The
         // detail must still give the name the file set uses.
         fs::create_symlink("TALVERON.DAT.other", at);
         fs::create_symlink(at.filename(), at.parent_path() / "TALVERON.DAT.other");
       }},
  };
  for (const Row& row : rows) {
    for (auto open : {&KeyedFile::open, &KeyedFile::open_for_reading, &KeyedFile::build}) {
      SCOPED_TRACE(row.name);
      // Each way of opening gets a new directory, so nothing an earlier attempt did to the set can
      // affect the next.
      testing::ScratchDirectory directory;
      PosixFileSystem files(directory.string());
      testing::write_file_set(zip_declaration(), files, zip_records(10), kTiny);
      // The sound file has to go first: neither a directory nor a link can be created under a name
      // already taken.
      fs::remove(directory.path() / row.file);
      row.make(directory.path() / row.file);
      LastError error;
      KeyedFile file(zip_declaration(), files, error, kTiny);
      (file.*open)();
      EXPECT_NE(error.code(), error::kNone);
      EXPECT_NE(error.detail().find(row.file), std::string::npos) << error.detail();
    }
  }
}

// Passes every call through, keeping for each the name of the file it concerns, in the order
// the faulty file system below counts them.
class CallNames : public FileSystem {
 public:
  // Holds a reference, so the inner file system must outlive this object.
  explicit CallNames(FileSystem& inner) : inner_(inner) {}

  Result<std::unique_ptr<File>> open(const std::string& name, OpenMode mode) override {
    // The name is noted before the call is passed on, so a call that fails is in the list too.
    // Each forwarded call adds exactly one name; a second or a missing one would shift every later
    // name against the count of the faulty file system.
    names.push_back(name);
    auto opened = inner_.open(name, mode);
    if (!opened.ok()) return opened;
    return {std::make_unique<NamedFile>(std::move(opened.value), names, name), {}};
  }
  Status rename(const std::string& from, const std::string& to) override {
    // Of the two names the source is kept, so a failed rename is expected to name the file being
    // moved.
    names.push_back(from);
    return inner_.rename(from, to);
  }
  Status remove(const std::string& name) override {
    names.push_back(name);
    return inner_.remove(name);
  }
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, LockKind kind) override {
    names.push_back(name);
    return inner_.lock(name, kind);
  }
  Result<std::vector<std::string>> list_names() override {
    // These words stand in for a file name, and the test looks for them in the detail as they are.
    names.push_back("the directory");
    return inner_.list_names();
  }
  Result<FileId> id_of(const std::string& name) override {
    names.push_back(name);
    return inner_.id_of(name);
  }
  Status can_create_files() override {
    names.push_back("the directory");
    return inner_.can_create_files();
  }

  // Files opened here append to this list through a reference, so they must be closed before this
  // object goes.
  std::vector<std::string> names;

 private:
  class NamedFile : public File {
   public:
    NamedFile(std::unique_ptr<File> inner, std::vector<std::string>& names, std::string name)
        : inner_(std::move(inner)), names_(names), name_(std::move(name)) {}
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
      names_.push_back(name_);
      return inner_->read_at(offset, out);
    }
    Status write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override {
      names_.push_back(name_);
      return inner_->write_at(offset, data);
    }
    Result<std::uint64_t> size() override {
      names_.push_back(name_);
      return inner_->size();
    }
    Status truncate(std::uint64_t new_size) override {
      names_.push_back(name_);
      return inner_->truncate(new_size);
    }
    Status sync() override {
      names_.push_back(name_);
      return inner_->sync();
    }
    Result<FileId> id() override {
      names_.push_back(name_);
      return inner_->id();
    }
    Status lock(LockKind kind) override {
      names_.push_back(name_);
      return inner_->lock(kind);
    }

   private:
    std::unique_ptr<File> inner_;
    std::vector<std::string>& names_;
    std::string name_;
  };

  FileSystem& inner_;
};

TEST(ErrorDetail, AFullDiskNamesTheFileItStopped) {
  struct Row {
    const char* name;
    // Runs the operation; returns its code and its detail.
    std::function<std::pair<ErrorCode, std::string>(FileSystem&)> run;
  };
  const Row rows[] = {
      {"import",
       [](FileSystem& files) {
         FileSetWriter writer(zip_declaration(), files, kTiny);
         Status e = writer.begin();
         // The first failure stays in e: once it is set, the remaining appends and the commit are
         // skipped, and its detail is what the row returns.
         for (const std::string& r : zip_records(40)) {
           if (!e) e = writer.append(r);
         }
         if (!e) e = writer.commit();
         return std::pair{e.code(), e.detail()};
       }},
      {"BUILD",
       [](FileSystem& files) {
         LastError error;
         KeyedFile file(zip_declaration(), files, error, kTiny);
         file.build();
         // The pair is built before file is destroyed, so a failure while closing is not in it.
         return std::pair{error.code(), error.detail()};
       }},
      {"ADD",
       [](FileSystem& files) {
         LastError error;
         KeyedFile file(zip_declaration(), files, error, kTiny);
         file.open();
         // ADD is tried after a successful open, so a failure of OPEN is returned with its own
         // detail.
         if (error.code() == error::kNone) {
           testing::put_buffer(file, testing::zip_record("NEW HAVEN", "VT", "05472"));
           file.add();
         }
         return std::pair{error.code(), error.detail()};
       }},
  };
  const std::string no_space = std::strerror(ENOSPC);
  for (const Row& row : rows) {
    int failures = 0;
    // Each pass makes a later call fail, until n exceeds the number of calls the operation makes
    // and no fault happens. With 12 calls, passes 1 to 12 meet the fault and pass 13 ends the
    // loop. The limit of 5000 stops a loop that would not end.
    for (std::int64_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(row.name) + ", ENOSPC from call " + std::to_string(n));
      ASSERT_LT(n, 5000);
      MemoryFileSystem memory;
      // Written straight to memory, so the calls that prepare the set are not counted in n.
      testing::write_file_set(zip_declaration(), memory, zip_records(30), kTiny);
      FaultyFileSystem faulty(memory);
      // The recorder wraps the faulty file system, not the reverse, so it sees the failing call as
      // well.
      CallNames calls(faulty);
      faulty.fail_call(n, ENOSPC);
      auto [code, detail] = row.run(calls);
      if (!faulty.fault_happened()) break;
      if (!code) continue;  // a failure the operation may ignore (removing a leftover)
      ++failures;
      // Guards the index below. Calls count from 1 and the list from 0, so the name of call 3 is
      // names[2].
      ASSERT_GE(calls.names.size(), std::size_t(n));
      EXPECT_NE(detail.find(calls.names[n - 1]), std::string::npos) << detail;
      EXPECT_NE(detail.find(no_space), std::string::npos) << detail;
    }
    // Without this, a row whose failures were all ignored would pass with no detail examined.
    EXPECT_GT(failures, 0) << row.name;
  }
}

}  // namespace
}  // namespace talveron::data
