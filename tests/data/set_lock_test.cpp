// One writer at a time on a file set: every way of writing a set is refused with 32 while
// another holds it and changes nothing, also when the lock file was removed or replaced behind
// the holder's back or the data file is reached through a link from another directory; the
// holder's next change is refused once its lock file or data file is no longer under its name;
// readers share with readers only; the hold ends with close, commit or destruction; the two sets
// lock apart; a directory that cannot take new files opens read-only. In one process on both
// file systems, and between two processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "data/fs/posix_file_system.h"
#include "data/set/file_set.h"
#include "data/set/repair.h"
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

std::unique_ptr<Holder> repairing(FileSystem& fs, const FileDecl& decl) {
  auto holder = std::make_unique<Holder>();
  RepairReport report;
  holder->code = repair_file_set(fs, decl, report, kTiny).code();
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
      other_directory_.emplace();
    }
    testing::write_file_set(zip_declaration(), fs(), zip_records(), kTiny);
    testing::write_file_set(sta_declaration(), fs(), sta_records(), kTiny);
  }

  FileSystem& fs() { return posix_ ? static_cast<FileSystem&>(*posix_) : memory_; }

  // The directory refuses new names from now on, the lock files removed first or kept. False
  // when that cannot be had here (root writes anywhere).
  bool refuse_new_names(bool keep_lock_files) {
    if (GetParam() == Place::kPosix && ::geteuid() == 0) return false;
    if (!keep_lock_files) {
      for (const char* name : {"TALVERON.LOCK", "STATES.LOCK"}) remove_name(name);
    }
    set_directory_writable(false);
    return true;
  }
  void set_directory_writable(bool writable) {
    if (GetParam() == Place::kMemory) {
      memory_.set_directory_read_only(!writable);
    } else {
      ::chmod(directory_->path().c_str(), writable ? 0755 : 0555);
    }
  }
  // OPEN, reading and every writer on a set that may only be read; nothing changes.
  void expect_read_only_set();

  // What another process can do to the names of a set while it is held.
  void remove_name(const std::string& name) { EXPECT_TRUE(fs().remove(name).ok()) << name; }
  // A new file with the same bytes in the place of the old, as `cp` and `mv` would put it.
  void replace_name(const std::string& name) {
    if (GetParam() == Place::kMemory) {
      memory_.set_contents(name, memory_.contents(name));
      return;
    }
    const std::filesystem::path old_file = directory_->path() / name;
    const std::filesystem::path copy = directory_->path() / (name + ".copy");
    std::filesystem::copy_file(old_file, copy);
    std::filesystem::rename(copy, old_file);
  }

  // A second directory with a copy of each file of the ZIP-code set but the data file, whose
  // name there leads to this directory's (a symbolic link, or a second name in memory).
  FileSystem& linked_directory() {
    const std::string data(zip_declaration().name);
    for (const std::string& name : set_file_names(zip_declaration())) {
      if (name == data) continue;
      if (GetParam() == Place::kMemory) {
        other_memory_.set_contents(name, memory_.contents(name));
      } else {
        std::filesystem::copy_file(directory_->path() / name, other_directory_->path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
    if (GetParam() == Place::kMemory) {
      memory_.link(data, other_memory_, data);
      return other_memory_;
    }
    std::filesystem::remove(other_directory_->path() / data);
    std::filesystem::create_symlink(directory_->path() / data, other_directory_->path() / data);
    if (!other_posix_) other_posix_.emplace(other_directory_->string());
    return *other_posix_;
  }

  MemoryFileSystem memory_;
  MemoryFileSystem other_memory_;
  std::optional<testing::ScratchDirectory> directory_;
  std::optional<PosixFileSystem> posix_;
  std::optional<testing::ScratchDirectory> other_directory_;
  std::optional<PosixFileSystem> other_posix_;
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

// A lock file is made only where its set is, or is being made: opening, reading or rebuilding a
// set that is not there leaves the directory as it was, CREATE and an import make the lock file
// with the data file, and a data file without its lock file gets one.
TEST_P(SetLocks, ALockFileIsMadeOnlyWhereItsSetIs) {
  for (const std::string& name : set_file_names(sta_declaration())) remove_name(name);
  remove_name("STATES.LOCK");
  struct Row {
    const char* name;
    Take take;
    ErrorCode code;
    bool makes_lock_file;
  };
  const Row rows[] = {
      {"OPEN", opened, error::kFileNotFound, false},
      {"reading", reading, error::kFileNotFound, false},
      {"BUILD", built, error::kFileNotFound, false},
      {"CREATE", created, error::kNone, true},
      {"import", importing, error::kNone, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const testing::Listing before = listing(fs());
    auto holder = row.take(fs(), sta_declaration());
    EXPECT_EQ(holder->code, row.code);
    const Names changed = changed_names(before, listing(fs()));
    EXPECT_EQ(std::count(changed.begin(), changed.end(), "STATES.LOCK"), row.makes_lock_file);
    if (!row.makes_lock_file) {
      EXPECT_EQ(changed, Names{});
    }
    holder.reset();
    for (const auto& [name, bytes] : listing(fs())) {
      if (name.starts_with("STATES.")) remove_name(name);
    }
  }
  remove_name("TALVERON.LOCK");
  EXPECT_EQ(reading(fs(), zip_declaration())->code, error::kNone);
  EXPECT_EQ(listing(fs()).count("TALVERON.LOCK"), 1u);
}

// The lock file is only a name: once it is removed or replaced, a writer that comes then takes
// the lock of a new file. The data file's own lock keeps it out, as it does a writer that
// reaches the data file through a link from another directory, with a lock file of its own;
// whether the holder is the program or an import that has not put its new files in place yet.
TEST_P(SetLocks, AWriterThatGetsPastTheLockFileIsRefusedByTheDataFile) {
  struct Row {
    const char* name;
    std::function<FileSystem&()> get_past;  // the directory the second writer uses
  };
  const Row rows[] = {
      {"the lock file removed",
       [this]() -> FileSystem& {
         remove_name("TALVERON.LOCK");
         return fs();
       }},
      {"the lock file replaced",
       [this]() -> FileSystem& {
         replace_name("TALVERON.LOCK");
         return fs();
       }},
      {"a link from another directory to the data file",
       [this]() -> FileSystem& { return linked_directory(); }},
  };
  const Way others[] = {{"OPEN", opened},
                        {"BUILD", built},
                        {"import", importing},
                        {"repair", repairing},
                        {"a reader", reading}};
  const Way holders[] = {{"OPEN", opened}, {"import", importing}};
  for (const Way& first : holders) {
    for (const Row& row : rows) {
      for (const Way& other : others) {
        SCOPED_TRACE(std::string(other.name) + " after " + row.name + " while " + first.name +
                     " holds the set");
        auto holder = first.take(fs(), zip_declaration());
        ASSERT_EQ(holder->code, error::kNone) << holder->error.detail();
        const testing::Listing before = listing(fs());
        FileSystem& around = row.get_past();
        auto refused = other.take(around, zip_declaration());
        EXPECT_EQ(refused->code, error::kFileInUse);
        if (refused->file) {
          EXPECT_NE(refused->error.detail().find("TALVERON.DAT itself is held by another process"),
                    std::string::npos)
              << refused->error.detail();
        }
        EXPECT_FALSE(holds_open(*refused));
        // All as it was, with an empty lock file where the refused writer made one anew.
        EXPECT_EQ(changed_names(before, listing(fs())), Names{});
      }
    }
  }
  LastError error;
  KeyedFile file(zip_declaration(), fs(), error, kTiny);
  file.open();
  ASSERT_EQ(error.code(), error::kNone) << error.detail();
  EXPECT_EQ(testing::read_contents(file, error),
            testing::expected_contents(zip_declaration(), testing::numbered(zip_records())));
}

// Once its lock file or its data file is no longer under its name, a holder cannot know who
// else writes the set: its next ADD, PUT or DELETE is refused, saying what became of the name,
// and writes nothing under the set's names. A holder whose names stand writes as ever.
TEST_P(SetLocks, TheHoldersNextChangeIsRefusedOnceItsNamesAreTakenFromIt) {
  struct Row {
    const char* name;
    std::function<void()> take_away;
    const char* detail;  // empty: the change is made
  };
  const Row rows[] = {
      {"the lock file removed", [this] { remove_name("TALVERON.LOCK"); },
       "TALVERON.LOCK was removed while Talveron had the files open"},
      {"the lock file replaced", [this] { replace_name("TALVERON.LOCK"); },
       "TALVERON.LOCK was replaced while Talveron had the files open"},
      {"the data file removed", [this] { remove_name("TALVERON.DAT"); },
       "TALVERON.DAT was removed while Talveron had the files open"},
      {"the data file replaced", [this] { replace_name("TALVERON.DAT"); },
       "TALVERON.DAT was replaced while Talveron had the files open"},
      {"nothing", [] {}, ""},
  };
  using Change = Status (KeyedFile::*)();
  const std::pair<const char*, Change> changes[] = {
      {"ADD", &KeyedFile::add}, {"PUT", &KeyedFile::put}, {"DELETE", &KeyedFile::delete_record}};
  for (const Row& row : rows) {
    for (const auto& [change_name, change] : changes) {
      SCOPED_TRACE(std::string(change_name) + " after " + row.name);
      testing::write_file_set(zip_declaration(), fs(), zip_records(), kTiny);
      auto holder = opened(fs(), zip_declaration());
      ASSERT_EQ(holder->code, error::kNone) << holder->error.detail();
      KeyedFile& file = *holder->file;
      file.get(2);
      testing::put_buffer(file, testing::zip_record("ELY", "NV", "89301"));
      row.take_away();
      const testing::Listing before = listing(fs());

      (file.*change)();
      if (*row.detail == '\0') {
        EXPECT_EQ(holder->error.code(), error::kNone) << holder->error.detail();
        continue;
      }
      EXPECT_EQ(holder->error.code(), error::kFileInUse);
      EXPECT_NE(holder->error.detail().find(row.detail), std::string::npos)
          << holder->error.detail();
      file.close();
      EXPECT_EQ(changed_names(before, listing(fs())), Names{});
      if (fs().id_of("TALVERON.DAT").ok()) {
        LastError error;
        KeyedFile reopened(zip_declaration(), fs(), error, kTiny);
        reopened.open();
        ASSERT_EQ(error.code(), error::kNone) << error.detail();
        EXPECT_EQ(testing::read_contents(reopened, error),
                  testing::expected_contents(zip_declaration(), testing::numbered(zip_records())));
      }
    }
  }
}

// A writer needs its directory (a rebuild after a crash, an import and a repair make new files
// there), whether or not the lock files are there already.
TEST_P(SetLocks, DirectoryThatCannotTakeNewFilesOpensReadOnly) {
  for (bool keep_lock_files : {true, false}) {
    SCOPED_TRACE(keep_lock_files ? "the lock files are there" : "no lock file");
    if (!refuse_new_names(keep_lock_files)) GTEST_SKIP() << "permissions do not stop root";
    expect_read_only_set();
    set_directory_writable(true);
  }
}

void SetLocks::expect_read_only_set() {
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
  for (Take writer : {built, created, importing, repairing}) {
    EXPECT_EQ(writer(fs(), sta_declaration())->code, error::kAccessDenied);
  }
  EXPECT_EQ(changed_names(before, listing(fs())), Names{});
}

// A name given to another file between the opening of a file and its lock (by another process,
// at that moment): the lock is taken again on the file the name leads to now, or refused when
// the name keeps changing.
TEST(SetLockOfAChangingName, IsTakenAgainOrRefused) {
  for (const std::string name : {"TALVERON.LOCK", "TALVERON.DAT"}) {
    for (int replacements : {1, 100}) {
      SCOPED_TRACE(name + " replaced " + std::to_string(replacements) + " times");
      MemoryFileSystem fs;
      testing::write_file_set(zip_declaration(), fs, zip_records(), kTiny);
      int left = replacements;
      fs.after_each_lock([&](const std::string& locked) {
        if (locked != name || left == 0) return;
        --left;
        fs.set_contents(name, fs.contents(name));
      });
      auto holder = opened(fs, zip_declaration());
      fs.after_each_lock({});
      if (replacements > 1) {
        EXPECT_EQ(holder->code, error::kFileInUse);
        EXPECT_NE(holder->error.detail().find(name + " was replaced while it was being locked"),
                  std::string::npos)
            << holder->error.detail();
        EXPECT_FALSE(holds_open(*holder));
        EXPECT_EQ(opened(fs, zip_declaration())->code, error::kNone) << "nothing stays locked";
        continue;
      }
      ASSERT_EQ(holder->code, error::kNone) << holder->error.detail();
      testing::put_buffer(*holder->file, testing::zip_record("ELY", "NV", "89301"));
      EXPECT_EQ(holder->file->add(), error::kNone) << "its names lead to the files it locked";
      // The lock held is that of the file the name leads to now.
      if (name == "TALVERON.DAT") fs.remove("TALVERON.LOCK");
      EXPECT_EQ(opened(fs, zip_declaration())->code, error::kFileInUse);
    }
  }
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
