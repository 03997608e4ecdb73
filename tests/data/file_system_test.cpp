// The three file systems under the layer: what the tests rely on of the memory and faulty
// ones, and the real one's round trip.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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

TEST(PosixFileSystem, RoundTrip) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("talveron-fs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  PosixFileSystem fs(dir.string());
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

}  // namespace
}  // namespace talveron::data
