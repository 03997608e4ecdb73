// The three file systems under the layer: what the tests rely on of the memory and faulty
// ones; the real one's round trip (scratch files too), also in a directory whose path is near
// the system's limit; locks and file ids that follow files, not names, in both; and a lock file
// that is no file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "data/fs/posix_file_system.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"

namespace talveron::data {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_all(File& file) {
  Bytes out(file.size().value);
  file.read_at(0, out);
  return out;
}

TEST(MemoryFileSystem, CrashKeepsWhatWasSynced) {
  MemoryFileSystem fs;
  auto file = fs.open("A", OpenMode::kCreateTruncate).value;
  file->write_at(0, Bytes{1, 2, 3});
  file->sync();
  file->write_at(3, Bytes{4});
  file->write_at(0, Bytes{9});
  ASSERT_EQ(fs.contents("A"), (Bytes{9, 2, 3, 4}));
  fs.rename("A", "B");  // durable at once, with the file's unsynced bytes still pending
  fs.crash();
  EXPECT_EQ(fs.list(), std::vector<std::string>{"B"});
  EXPECT_EQ(fs.contents("B"), (Bytes{1, 2, 3}));
  EXPECT_EQ(read_all(*file), (Bytes{1, 2, 3}));  // open files see the crash too
  file->truncate(1);
  fs.crash();
  EXPECT_EQ(fs.contents("B"), (Bytes{1, 2, 3}));

  fs.set_read_only("B", true);
  EXPECT_EQ(fs.open("B", OpenMode::kReadWrite).status.system_error(), EACCES);
  EXPECT_TRUE(fs.open("B", OpenMode::kReadOnly).ok());
  EXPECT_EQ(fs.open("C", OpenMode::kReadOnly).status.system_error(), ENOENT);
  EXPECT_EQ(fs.remove("C").system_error(), ENOENT);
}

TEST(FaultyFileSystem, FailsTheChosenCallOrEverythingFromIt) {
  MemoryFileSystem inner;
  FaultyFileSystem fs(inner);
  auto file = fs.open("A", OpenMode::kCreateTruncate).value;
  fs.fail_call(2, ENOSPC);
  EXPECT_TRUE(file->write_at(0, Bytes{1}).ok());
  EXPECT_EQ(file->write_at(1, Bytes{2}).system_error(), ENOSPC);  // did nothing
  EXPECT_TRUE(file->sync().ok());
  EXPECT_TRUE(fs.fault_happened());
  EXPECT_EQ(fs.calls(), 3);
  EXPECT_EQ(inner.contents("A"), Bytes{1});

  fs.crash_at_call(2);
  EXPECT_TRUE(file->size().ok());
  EXPECT_EQ(file->write_at(1, Bytes{2}).system_error(), EIO);
  EXPECT_EQ(fs.rename("A", "B").system_error(), EIO);
  EXPECT_EQ(fs.open("A", OpenMode::kReadOnly).status.system_error(), EIO);
  EXPECT_EQ(inner.list(), std::vector<std::string>{"A"});

  fs.reset();
  EXPECT_TRUE(fs.rename("A", "B").ok());
  EXPECT_FALSE(fs.fault_happened());
}

// A directory of `length` characters under base: names of 200 characters, one in another.
std::filesystem::path deep_directory(const std::filesystem::path& base, std::size_t length) {
  std::filesystem::path dir = base;
  while (dir.string().size() + 201 < length) dir /= std::string(200, 'd');
  dir /= std::string(length - dir.string().size() - 1, 'e');
  std::filesystem::create_directories(dir);
  return dir;
}

void round_trip(const std::filesystem::path& dir) {
  const std::string name = "TALVERON.CITYKEY.0123456789abcdef.run.tmp";
  PosixFileSystem fs(dir.string());
  EXPECT_TRUE(fs.can_create_files().ok());
  {
    auto lock = fs.lock("TALVERON.LOCK", LockKind::kExclusive);
    ASSERT_TRUE(lock.ok()) << lock.status;
    EXPECT_EQ(fs.id_of("TALVERON.LOCK").value, lock.value->id());
    auto file = fs.open(name, OpenMode::kCreateExclusive);
    ASSERT_TRUE(file.ok()) << file.status;
    ASSERT_TRUE(file.value->write_at(0, Bytes{7}).ok());
    EXPECT_TRUE(file.value->lock(LockKind::kExclusive).ok());
  }
  ASSERT_TRUE(fs.rename(name, "A").ok());
  EXPECT_EQ(fs.list_names().value, (std::vector<std::string>{"A", "TALVERON.LOCK"}));
  {
    // A scratch file: made only under a name that nothing holds, a link neither, and removed.
    std::filesystem::create_symlink("A", dir / "L");
    EXPECT_EQ(fs.create_scratch("A").status.system_error(), EEXIST);
    EXPECT_EQ(fs.create_scratch("L").status.system_error(), EEXIST);
    EXPECT_EQ(fs.create_scratch("../A").status.system_error(), EINVAL);
    auto scratch = fs.create_scratch(name);
    ASSERT_TRUE(scratch.ok()) << scratch.status;
    ASSERT_TRUE(scratch.value->write_at(0, Bytes{3, 4}).ok());
    EXPECT_EQ(read_all(*scratch.value), (Bytes{3, 4}));
    ASSERT_TRUE(fs.remove_scratch(name).ok());
    EXPECT_EQ(fs.remove_scratch(name).system_error(), ENOENT);
    ASSERT_TRUE(fs.remove("L").ok());
  }
  ASSERT_TRUE(fs.remove("A").ok());
  ASSERT_TRUE(fs.remove("TALVERON.LOCK").ok());
  {
    auto file = fs.open("A.tmp", OpenMode::kCreateTruncate);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value->write_at(4, Bytes{5, 6}).ok());
    ASSERT_TRUE(file.value->sync().ok());
    EXPECT_EQ(read_all(*file.value), (Bytes{0, 0, 0, 0, 5, 6}));
    ASSERT_TRUE(file.value->truncate(5).ok());
    EXPECT_EQ(file.value->size().value, 5u);
    Bytes tail(10);
    EXPECT_EQ(file.value->read_at(3, tail).value, 2u);  // short only at the end
  }
  ASSERT_TRUE(fs.rename("A.tmp", "A").ok());
  auto reading = fs.open("A", OpenMode::kReadOnly);
  ASSERT_TRUE(reading.ok());
  EXPECT_NE(reading.value->write_at(0, Bytes{1}).system_error(), 0);
  EXPECT_EQ(fs.open("missing", OpenMode::kReadWrite).status.system_error(), ENOENT);
  EXPECT_EQ(fs.open("../A", OpenMode::kReadOnly).status.system_error(), EINVAL);
  EXPECT_TRUE(fs.remove("A").ok());
  EXPECT_EQ(fs.remove("A").system_error(), ENOENT);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(fs.open("A", OpenMode::kReadOnly).status.system_error(),
            ENOTDIR);  // the directory is gone
}

// Every call, in a directory of a short path and in one whose path leaves the names of the set's
// temporaries no room within PATH_MAX (4096), as the system joins them.
TEST(PosixFileSystem, RoundTrip) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("talveron-fs-" + std::to_string(::getpid()));
  for (std::size_t length : {std::size_t{0}, std::size_t{4059}}) {
    SCOPED_TRACE("a path of " + std::to_string(length) + " characters");
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const std::filesystem::path dir = length == 0 ? base : deep_directory(base, length);
    if (length != 0) {
      ASSERT_EQ(dir.string().size(), length);
    }
    round_trip(dir);
  }
  std::filesystem::remove_all(base);
}

// A name that holds something else than a lock file: the lock is refused, saying what the name
// holds, and nothing is made or removed.
TEST(PosixFileSystem, ALockFileThatIsNoFileIsRefusedSayingWhatItIs) {
  struct Row {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Row rows[] = {
      {"a directory", [](const auto& path) { std::filesystem::create_directory(path); }},
      {"a symbolic link", [](const auto& path) { std::filesystem::create_symlink("A", path); }},
      {"a device or a pipe", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
  };
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("talveron-lock-" + std::to_string(::getpid()));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    row.make(dir / "TALVERON.LOCK");
    PosixFileSystem fs(dir.string());
    for (LockKind kind : {LockKind::kShared, LockKind::kExclusive}) {
      auto lock = fs.lock("TALVERON.LOCK", kind);
      EXPECT_FALSE(lock.ok());
      EXPECT_NE(lock.status.detail().find(std::string("TALVERON.LOCK is ") + row.what +
                                          ", not a lock file"),
                std::string::npos)
          << lock.status.detail();
    }
    EXPECT_EQ(fs.list_names().value, std::vector<std::string>{"TALVERON.LOCK"});
  }
  std::filesystem::remove_all(dir);
}

// What the set's lock relies on, the same in memory as on the disk: locks and ids belong to the
// file, whatever name it is reached by, and a name given to another file leads to the other.
class FilesNotNames : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      dir_ =
          std::filesystem::temp_directory_path() / ("talveron-ids-" + std::to_string(::getpid()));
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
      posix_.emplace(dir_.string());
    }
  }
  void TearDown() override {
    if (GetParam()) std::filesystem::remove_all(dir_);
  }
  FileSystem& fs() { return posix_ ? static_cast<FileSystem&>(*posix_) : memory_; }
  void link(const std::string& existing, const std::string& name) {
    if (posix_) {
      std::filesystem::create_symlink(existing, dir_ / name);
    } else {
      memory_.link(existing, memory_, name);
    }
  }

  MemoryFileSystem memory_;
  std::filesystem::path dir_;
  std::optional<PosixFileSystem> posix_;
};

INSTANTIATE_TEST_SUITE_P(BothFileSystems, FilesNotNames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& place) {
                           return place.param ? "Posix" : "Memory";
                         });

TEST_P(FilesNotNames, LocksAndIdsFollowTheFile) {
  auto first = fs().open("A", OpenMode::kCreateTruncate).value;
  ASSERT_TRUE(first->write_at(0, Bytes{1}).ok());
  ASSERT_TRUE(first->lock(LockKind::kExclusive).ok());
  // A second open file of it, in the same process, by the same name or through a link.
  link("A", "B");
  for (const char* name : {"A", "B"}) {
    SCOPED_TRACE(name);
    auto second = fs().open(name, OpenMode::kReadOnly).value;
    EXPECT_EQ(second->id().value, first->id().value);
    EXPECT_EQ(fs().id_of(name).value, first->id().value);
    EXPECT_EQ(second->lock(LockKind::kShared).system_error(), EWOULDBLOCK);
  }
  first.reset();  // the lock goes with its open file
  auto shared = fs().open("B", OpenMode::kReadOnly).value;
  EXPECT_TRUE(shared->lock(LockKind::kShared).ok());
  EXPECT_TRUE(fs().open("A", OpenMode::kReadOnly).value->lock(LockKind::kShared).ok());

  // A lock file removed while held: the next lock of the name is that of a new file.
  auto held = fs().lock("L", LockKind::kExclusive);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(fs().lock("L", LockKind::kShared).status.system_error(), EWOULDBLOCK);
  ASSERT_TRUE(fs().remove("L").ok());
  EXPECT_EQ(fs().id_of("L").status.system_error(), ENOENT);
  auto next = fs().lock("L", LockKind::kExclusive);
  ASSERT_TRUE(next.ok()) << next.status;
  EXPECT_NE(next.value->id(), held.value->id());
  EXPECT_EQ(fs().id_of("L").value, next.value->id());
  EXPECT_TRUE(fs().can_create_files().ok());
}

}  // namespace
}  // namespace talveron::data
