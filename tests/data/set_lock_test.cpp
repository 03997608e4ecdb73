// One writer at a time on a file set: every way of writing a set is refused with 32 while
// another holds it and changes nothing; readers share with readers only; the hold ends with
// close, commit or destruction; the two sets lock apart; a directory that refuses the lock
// file opens read-only. In one process on both file systems, and between two processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

#include "data/fs/posix_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"
#include "tests/data/file_set_test_support.h"

namespace talveron::data {
namespace {

using testing::changed_names;
using testing::listing;
using Names = std::vector<std::string>;

constexpr Options kTiny{.page_size = 128, .cache_pages = 4};

// Whatever holds a set: a keyed file with its last error, or an import under way.
struct Holder {
  LastError error;
  std::unique_ptr<KeyedFile> file;
  std::unique_ptr<FileSetWriter> writer;
  ErrorCode code = error::kNone;  // what taking hold reported
};

using Take = std::unique_ptr<Holder> (*)(FileSystem&, const FileDecl&);

std::unique_ptr<Holder> with_file(FileSystem& fs, const FileDecl& decl, Status (KeyedFile::*op)()) {
  auto holder = std::make_unique<Holder>();
  holder->file = std::make_unique<KeyedFile>(decl, fs, holder->error, kTiny);
  ((*holder->file).*op)();
  holder->code = holder->error.code();
  return holder;
}

std::unique_ptr<Holder> opened(FileSystem& fs, const FileDecl& decl) {
  return with_file(fs, decl, &KeyedFile::open);
}
std::unique_ptr<Holder> reading(FileSystem& fs, const FileDecl& decl) {
  return with_file(fs, decl, &KeyedFile::open_for_reading);
}
std::unique_ptr<Holder> built(FileSystem& fs, const FileDecl& decl) {
  return with_file(fs, decl, &KeyedFile::build);
}
std::unique_ptr<Holder> created(FileSystem& fs, const FileDecl& decl) {
  return with_file(fs, decl, &KeyedFile::create);
}
// An import that has begun and written a record: its temporaries are in the directory.
std::unique_ptr<Holder> importing(FileSystem& fs, const FileDecl& decl) {
  auto holder = std::make_unique<Holder>();
  holder->writer = std::make_unique<FileSetWriter>(decl, fs, kTiny);
  holder->code = holder->writer->begin().code();
  if (holder->code == error::kNone) {
    holder->code = holder->writer->append(std::string(decl.record_length, 'X')).code();
  }
  return holder;
}

struct Way {
  const char* name;
  Take take;
};

// CREATE is permitted for STATES.DAT only, so these run on that set.
constexpr Way kWriters[] = {
    {"OPEN", opened}, {"BUILD", built}, {"CREATE", created}, {"import", importing}};

bool holds_open(const Holder& holder) { return holder.file && holder.file->is_open(); }

std::vector<std::string> zip_records() {
  return {testing::zip_record("AUSTIN", "TX", "78701"), testing::zip_record("BOISE", "ID", "83701"),
          testing::zip_record("Austin", "TX", "78702")};
}

std::vector<std::string> sta_records() {
  return {testing::sta_record("TX", "TEXAS"), testing::sta_record("ID", "IDAHO")};
}

enum class Place { kMemory, kPosix };

void PrintTo(Place place, std::ostream* out) {
  *out << (place == Place::kMemory ? "memory" : "POSIX");
}

class SetLocks : public ::testing::TestWithParam<Place> {
 protected:
  void SetUp() override {
    if (GetParam() == Place::kPosix) {
      directory_.emplace();
      posix_.emplace(directory_->string());
    }
    testing::write_file_set(zip_declaration(), fs(), zip_records(), kTiny);
    testing::write_file_set(sta_declaration(), fs(), sta_records(), kTiny);
  }

  FileSystem& fs() { return posix_ ? static_cast<FileSystem&>(*posix_) : memory_; }

  // No lock file can be made any more: the lock files are removed, then the directory refuses
  // new names. False when that cannot be had here (root writes anywhere).
  bool refuse_new_names() {
    if (GetParam() == Place::kPosix && ::geteuid() == 0) return false;
    for (const char* name : {"TALVERON.LOCK", "STATES.LOCK"}) EXPECT_TRUE(fs().remove(name).ok());
    if (GetParam() == Place::kMemory) {
      memory_.set_directory_read_only(true);
    } else {
      ::chmod(directory_->path().c_str(), 0555);
    }
    return true;
  }

  MemoryFileSystem memory_;
  std::optional<testing::ScratchDirectory> directory_;
  std::optional<PosixFileSystem> posix_;
};

INSTANTIATE_TEST_SUITE_P(BothFileSystems, SetLocks,
                         ::testing::Values(Place::kMemory, Place::kPosix),
                         [](const ::testing::TestParamInfo<Place>& place) {
                           return place.param == Place::kMemory ? "Memory" : "Posix";
                         });

TEST_P(SetLocks, ASecondWriterIsRefusedAndChangesNothing) {
  for (const Way& first : kWriters) {
    for (const Way& second : kWriters) {
      SCOPED_TRACE(std::string(second.name) + " while " + first.name + " holds the set");
      auto holder = first.take(fs(), sta_declaration());
      ASSERT_EQ(holder->code, error::kNone) << holder->error.detail();
      const testing::Listing before = listing(fs());
      {
        auto refused = second.take(fs(), sta_declaration());
        EXPECT_EQ(refused->code, error::kFileInUse);
        EXPECT_FALSE(holds_open(*refused));
      }
      // Neither the refusal nor the end of the refused writer touched the holder's files (an
      // import's temporaries included).
      EXPECT_EQ(changed_names(before, listing(fs())), Names{});
    }
  }
}

TEST_P(SetLocks, ReadersShareWithReadersOnly) {
  {
    auto first = reading(fs(), zip_declaration());
    auto second = reading(fs(), zip_declaration());
    ASSERT_EQ(first->code, error::kNone);
    ASSERT_EQ(second->code, error::kNone);
    const testing::Listing before = listing(fs());
    for (Take writer : {opened, built, importing}) {
      EXPECT_EQ(writer(fs(), zip_declaration())->code, error::kFileInUse);
    }
    first.reset();  // one reader left still keeps writers out
    EXPECT_EQ(opened(fs(), zip_declaration())->code, error::kFileInUse);
    EXPECT_EQ(changed_names(before, listing(fs())), Names{});
  }
  for (const Way& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    auto holder = writer.take(fs(), sta_declaration());
    ASSERT_EQ(holder->code, error::kNone);
    auto refused = reading(fs(), sta_declaration());
    EXPECT_EQ(refused->code, error::kFileInUse);
    EXPECT_FALSE(holds_open(*refused));
  }
}

TEST_P(SetLocks, HoldEndsWithCloseCommitOrDestruction) {
  struct Row {
    const char* name;
    Take take;
    std::function<void(std::unique_ptr<Holder>&)> end;
  };
  const Row rows[] = {
      {"close", opened, [](auto& h) { h->file->close(); }},
      {"destruction of an open file", opened, [](auto& h) { h.reset(); }},
      {"close of a reader", reading, [](auto& h) { h->file->close(); }},
      {"close after BUILD", built, [](auto& h) { h->file->close(); }},
      {"commit of an import", importing,
       [](auto& h) { EXPECT_EQ(h->writer->commit(), error::kNone); }},
      {"abandoned import", importing, [](auto& h) { h.reset(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto holder = row.take(fs(), zip_declaration());
    ASSERT_EQ(holder->code, error::kNone);
    auto waiting = opened(fs(), zip_declaration());
    ASSERT_EQ(waiting->code, error::kFileInUse);
    row.end(holder);
    // The refused file itself can try again.
    waiting->file->open();
    EXPECT_EQ(waiting->error.code(), error::kNone) << waiting->error.detail();
  }
}

TEST_P(SetLocks, TheTwoSetsLockApart) {
  const FileDecl* sets[] = {&zip_declaration(), &sta_declaration()};
  for (int held = 0; held < 2; ++held) {
    const FileDecl& other = *sets[1 - held];
    SCOPED_TRACE(std::string(sets[held]->name) + " held");
    auto holder = opened(fs(), *sets[held]);
    ASSERT_EQ(holder->code, error::kNone);
    for (Take take : {opened, reading, built, importing}) {
      EXPECT_EQ(take(fs(), other)->code, error::kNone);
    }
  }
}

TEST_P(SetLocks, DirectoryThatRefusesTheLockFileOpensReadOnly) {
  if (!refuse_new_names()) GTEST_SKIP() << "permissions do not stop root";
  const testing::Listing before = listing(fs());
  auto zip = opened(fs(), zip_declaration());
  EXPECT_EQ(zip->code, error::kFileOpenedReadOnly);
  ASSERT_TRUE(holds_open(*zip));
  EXPECT_TRUE(zip->file->is_read_only());
  zip->file->set(zip::kCityKey);
  zip->file->next();
  EXPECT_EQ(zip->error.code(), error::kNone);
  testing::put_buffer(*zip->file, testing::zip_record("ELY", "NV", "89301"));
  for (auto write :
       {&KeyedFile::add, &KeyedFile::put, &KeyedFile::delete_record, &KeyedFile::build}) {
    ((*zip->file).*write)();
    EXPECT_EQ(zip->error.code(), error::kAccessDenied);
  }
  // Nobody can write here, so nobody is kept out.
  EXPECT_EQ(opened(fs(), zip_declaration())->code, error::kFileOpenedReadOnly);
  EXPECT_EQ(reading(fs(), zip_declaration())->code, error::kNone);
  zip.reset();
  for (Take writer : {built, created, importing}) {
    EXPECT_EQ(writer(fs(), sta_declaration())->code, error::kAccessDenied);
  }
  EXPECT_EQ(changed_names(before, listing(fs())), Names{});
}

// ---- two processes ----

// A child process that takes hold of the set, says whether it could through a pipe, and keeps
// its hold until the parent lets it end (it then closes what it holds) or kills it.
class HoldingChild {
 public:
  HoldingChild(const std::string& directory, Take take) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      PosixFileSystem fs(directory);
      std::unique_ptr<Holder> holder = take(fs, zip_declaration());
      char held = holder->code == error::kNone ? 'y' : 'n';
      bool told = ::write(ready[1], &held, 1) == 1;
      char ignored;
      while (told && ::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      holder.reset();
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char held = 'n';
    holds_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
  }
  ~HoldingChild() {
    if (pid_ > 0) end(true);
  }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  bool holds() const { return holds_; }

  void end(bool kill) {
    if (kill) ::kill(pid_, SIGKILL);
    ::close(release_);  // the child's read returns
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (kill) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holds_ = false;
};

TEST(SetLocksBetweenProcesses, AnotherProcessHoldingTheSetKeepsWritersOut) {
  struct Row {
    const char* name;
    Take child_takes;
    ErrorCode parent_reader_gets;
  };
  const Row rows[] = {
      {"an open file", opened, error::kFileInUse},
      {"an import under way", importing, error::kFileInUse},
      {"a reader", reading, error::kNone},
  };
  for (const Row& row : rows) {
    for (bool kill : {false, true}) {
      SCOPED_TRACE(std::string("the child holds ") + row.name + (kill ? ", killed" : ", ends"));
      testing::ScratchDirectory directory;
      PosixFileSystem fs(directory.string());
      testing::write_file_set(zip_declaration(), fs, zip_records(), kTiny);
      HoldingChild child(directory.string(), row.child_takes);
      ASSERT_TRUE(child.holds());
      const testing::Listing before = listing(fs);
      for (Take writer : {opened, built, importing}) {
        auto refused = writer(fs, zip_declaration());
        EXPECT_EQ(refused->code, error::kFileInUse);
        EXPECT_FALSE(holds_open(*refused));
      }
      EXPECT_EQ(reading(fs, zip_declaration())->code, row.parent_reader_gets);
      EXPECT_EQ(changed_names(before, listing(fs)), Names{});

      child.end(kill);
      LastError error;
      KeyedFile file(zip_declaration(), fs, error, kTiny);
      file.open();
      ASSERT_EQ(error.code(), error::kNone) << error.detail();
      EXPECT_EQ(testing::unfinished_names(fs), Names{});
      EXPECT_EQ(testing::read_contents(file, error),
                testing::expected_contents(zip_declaration(), testing::numbered(zip_records())));
    }
  }
}

// A data file of another layout ends the program, but a tool goes on to the other set, and a
// second look at the same set must meet the layout again, not a lock left behind.
TEST(SetLockOfAForeignFile, IsReleasedWhenOpenThrows) {
  MemoryFileSystem fs;
  testing::write_file_set(sta_declaration(), fs, {testing::sta_record("TX", "TEXAS")});
  fs.set_contents("TALVERON.DAT", fs.contents("STATES.DAT"));
  LastError error;
  KeyedFile first(zip_declaration(), fs, error);
  EXPECT_THROW(first.open(), LayoutMismatch);
  KeyedFile second(zip_declaration(), fs, error);
  EXPECT_THROW(second.open(), LayoutMismatch);
}

}  // namespace
}  // namespace talveron::data
