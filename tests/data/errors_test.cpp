// The error table, and each code driven through a real failure of the kind that reports it.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "data/data_file.h"
#include "data/fs/posix_file_system.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

using testing::put_buffer;
using testing::sta_record;
using testing::write_file_set;
using testing::zip_record;

// Pins down the error codes of the data layer: their numbers and texts, their mapping from errno
// values, and the operations that report them. The table checks come first. The rest provoke real
// failures, on a temporary directory where the operating system refuses, or on an in-memory file
// system, with a fault-injecting wrapper where a chosen file call must fail. A KeyedFile reports
// through the LastError it was given, and the next operation replaces that code, so it is read
// right after the call it belongs to.
TEST(ErrorTable, TextsOfEveryCode) {
  struct Row {
    int code;
    std::string_view text;
  };
  const Row rows[] = {
      {0, ""},
      {2, "FILE NOT FOUND"},
      {3, "PATH NOT FOUND"},
      {4, "TOO MANY OPEN FILES"},
      {5, "ACCESS DENIED"},
      {32, "FILE IN USE"},
      {33, "RECORD NOT AVAILABLE"},
      {35, "RECORD NOT FOUND"},
      {37, "FILE NOT OPEN"},
      {38, "INVALID KEY FILE"},
      {39, "INVALID DATA FILE"},
      {40, "CREATES DUPLICATE KEY"},
      {46, "KEY FILE MUST BE REBUILT"},
      {51, "FILE ALREADY OPEN"},
      {54, "NO CREATE ATTRIBUTE"},
      {67, "FILE OPENED READ-ONLY"},
      {70, "DISK FULL"},
      {72, "INPUT/OUTPUT ERROR"},
      {1, "UNKNOWN ERROR"},
      {34, "UNKNOWN ERROR"},
      {73, "UNKNOWN ERROR"},
      {74, "UNKNOWN ERROR"},
      {1000, "UNKNOWN ERROR"},
      {-1, "UNKNOWN ERROR"},
  };
  // The failing code is streamed because the rows share this one line. Numbers outside the table,
  // including gaps such as 34 and negatives such as -1, must give UNKNOWN ERROR.
  for (const Row& row : rows) EXPECT_EQ(error_text(ErrorCode{row.code}), row.text) << row.code;
}

TEST(ErrorTable, SystemErrorsMapToCodes) {
  const std::pair<int, int> rows[] = {
      {0, 0},      {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5},   {EROFS, 5},   {ENOSPC, 70}, {EDQUOT, 70},
      {EIO, 72},   {EINVAL, 72}, {EISDIR, 72}, {EBADF, 72},  {EWOULDBLOCK, 32},
  };
  // Several errno values may fold into one code: EINVAL, EISDIR and EBADF all become 72, like EIO.
  // Zero stays zero, so a success passes through the mapping unchanged.
  for (auto [errno_value, code] : rows)
    EXPECT_EQ(to_int(error_from_errno(errno_value)), code) << errno_value;
}

// A failure of the system keeps its code, its errno value and what it concerns in one value;
// a success is none of them.
TEST(ErrorTable, AFailureCarriesItsCodeAndItsDetail) {
  const Status full = Status::from_errno(ENOSPC, "writing", "TALVERON.CITYKEY");
  EXPECT_TRUE(full.failed());
  EXPECT_EQ(full, error::kDiskFull);
  EXPECT_EQ(full.text(), "DISK FULL");
  EXPECT_EQ(full.system_error(), ENOSPC);
  // The detail is the action, a blank, the file name, a colon and the system's message. strerror()
  // supplies the expected message because its wording depends on the platform.
  EXPECT_EQ(full.detail(), std::string("writing TALVERON.CITYKEY: ") + std::strerror(ENOSPC));

  // A failure found by the layer itself has no errno value, so system_error() is 0 and the detail
  // is the given text, with nothing appended.
  const Status own(error::kInvalidKeyFile, "TALVERON.ZIPKEY: page 3 is damaged");
  EXPECT_EQ(own.system_error(), 0);
  EXPECT_EQ(own.detail(), "TALVERON.ZIPKEY: page 3 is damaged");

  // Both ways to a success must look alike: from_errno(0, ...) drops the action and the file name,
  // so its detail is empty too.
  for (const Status& success : {Status(), Status::from_errno(0, "reading", "TALVERON.DAT")}) {
    EXPECT_FALSE(success.failed());
    EXPECT_EQ(success, error::kNone);
    EXPECT_EQ(success.text(), "");
    EXPECT_EQ(success.detail(), "");
  }
}

// A code of the table, a Status and a bare number never pass for each other: only
// error_from_errno(), to_int() and the Status's own calls cross between them.
static_assert(!std::is_convertible_v<Status, ErrorCode>);
// is_convertible_v looks at implicit conversions only, so the explicit ErrorCode{row.code} above
// still compiles.
static_assert(!std::is_convertible_v<ErrorCode, Status>);
static_assert(!std::is_convertible_v<int, ErrorCode>);
static_assert(!std::is_convertible_v<ErrorCode, int>);
// This also rules out an implicit conversion of Status to bool, because a bool would go on to
// convert to int.
static_assert(!std::is_convertible_v<Status, int>);
// The requires-expression sits in a template so that a missing operator== gives false. Outside a
// template it would stop the compilation, and the negative case could not be asserted.
template <class A, class B>
constexpr bool kComparable = requires(A a, B b) {
  a == b;
};
static_assert(kComparable<ErrorCode, ErrorCode> && kComparable<Status, ErrorCode> &&
              !kComparable<Status, int>);

// ---- on the real file system ----

class PosixErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side out of each other's directory. Ids
    // are reused, so whatever an earlier run left under the same name is removed first.
    dir = std::filesystem::temp_directory_path() /
          ("talveron-data-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Deleting entries needs write and search permission on the directory itself, so the owner
    // gets them back before the removal.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  LastError error;
};

TEST_F(PosixErrors, MissingFileAndMissingDirectory) {
  PosixFileSystem fs(dir.string());
  KeyedFile zip(zip_declaration(), fs, error);
  zip.open();
  EXPECT_EQ(error.code(), error::kFileNotFound);
  EXPECT_FALSE(zip.is_open());

  // The code tells a missing file (2) from a missing directory (3). create() does not make the
  // directory, so it fails with 3 as well.
  PosixFileSystem nowhere((dir / "no such directory").string());
  KeyedFile states(sta_declaration(), nowhere, error);
  states.open();
  EXPECT_EQ(error.code(), error::kPathNotFound);
  states.create();
  EXPECT_EQ(error.code(), error::kPathNotFound);
}

TEST_F(PosixErrors, CreateOpenAndReopen) {
  PosixFileSystem fs(dir.string());
  {
    // The inner scope ends this session through the destructor, without close(). The second open
    // expects 0 and not 46, so the destructor has to leave the key file matching the data file.
    KeyedFile states(sta_declaration(), fs, error);
    states.create();
    ASSERT_EQ(error.code(), error::kNone);
    put_buffer(states, sta_record("TX", "TEXAS"));
    states.add();
    ASSERT_EQ(error.code(), error::kNone);
  }
  KeyedFile states(sta_declaration(), fs, error);
  states.open();
  ASSERT_EQ(error.code(), error::kNone);
  // The key is stored as TX and looked up as tx: this key ignores case. The field then comes back
  // padded with blanks to its full width.
  states.set_field(sta::kAbb, "tx");
  states.get_by_key(sta::kAbbKey);
  EXPECT_EQ(error.code(), error::kNone);
  EXPECT_EQ(states.field(sta::kStateName), "TEXAS                ");
  EXPECT_EQ(std::filesystem::exists(dir / "STATES.ABBKEY"), true);
  EXPECT_EQ(std::filesystem::exists(dir / "STATES.DAT.tmp"), false);
}

TEST_F(PosixErrors, TooManyOpenFiles) {
  PosixFileSystem fs(dir.string());
  write_file_set(sta_declaration(), fs, {sta_record("TX", "TEXAS")});
  // The limit is lowered in a child process, since in this one it would hinder the tests that
  // follow. The child hands its error code back as its exit status, where a small number such as 4
  // fits.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No descriptor left above the ones already open.
    int lowest_free = ::dup(0);
    ::close(lowest_free);
    // dup() returned the lowest free descriptor, and the limit is one above the highest number
    // allowed. With 0 to 4 open it returned 5, a limit of 5 allows 0 to 4, and the next open fails
    // with EMFILE.
    rlimit limit{rlim_t(lowest_free), rlim_t(lowest_free)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    LastError child_error;
    KeyedFile states(sta_declaration(), fs, child_error);
    states.open();
    ::_exit(to_int(child_error.code()));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), to_int(error::kTooManyOpenFiles));
}

TEST_F(PosixErrors, PermissionsWhenNotRoot) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  PosixFileSystem fs(dir.string());
  write_file_set(sta_declaration(), fs, {sta_record("TX", "TEXAS")});
  // Mode 0444 refuses opening for writing but allows reading, which gives 67 and an open file.
  // Mode 0 further down refuses both, which gives 5.
  for (const char* name : {"STATES.DAT", "STATES.ABBKEY"}) ::chmod((dir / name).c_str(), 0444);
  KeyedFile states(sta_declaration(), fs, error);
  states.open();
  EXPECT_EQ(error.code(), error::kFileOpenedReadOnly);
  states.add();
  EXPECT_EQ(error.code(), error::kAccessDenied);
  states.close();
  ::chmod((dir / "STATES.DAT").c_str(), 0);
  states.open();
  EXPECT_EQ(error.code(), error::kAccessDenied);
}

// ---- through the test file systems ----

class LayerErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    // AUSTIN becomes record 1 and DALLAS record 2, so the tests below expect the next added record
    // to get number 3.
    write_file_set(zip_declaration(), fs,
                   {zip_record("AUSTIN", "TX", "78701"), zip_record("DALLAS", "TX", "75201")});
    write_file_set(sta_declaration(), fs, {sta_record("TX", "TEXAS")});
  }
  MemoryFileSystem fs;
  LastError error;
};

TEST_F(LayerErrors, OpenFailuresOfTheSystem) {
  struct Row {
    int errno_value;
    int code;
  };
  for (Row row : {Row{EMFILE, 4}, Row{ENFILE, 4}, Row{ENOTDIR, 3}, Row{EIO, 72}}) {
    FaultyFileSystem faulty(fs);
    faulty.fail_call(1, row.errno_value);
    KeyedFile zip(zip_declaration(), faulty, error);
    zip.open();
    EXPECT_EQ(to_int(error.code()), row.code) << row.errno_value;
    EXPECT_FALSE(zip.is_open());
  }
  // Both ways of opening refused: access denied, nothing open.
  KeyedFile zip(zip_declaration(), fs, error);
  fs.set_unreadable("TALVERON.DAT", true);
  zip.open();
  EXPECT_EQ(error.code(), error::kAccessDenied);
  EXPECT_FALSE(zip.is_open());
}

TEST_F(LayerErrors, ReadOnlyDataFile) {
  fs.set_read_only("TALVERON.DAT", true);
  KeyedFile zip(zip_declaration(), fs, error);
  zip.open();
  EXPECT_EQ(error.code(), error::kFileOpenedReadOnly);
  EXPECT_TRUE(zip.is_open());
  EXPECT_TRUE(zip.is_read_only());
  zip.set(zip::kCityKey);
  zip.next();
  EXPECT_EQ(error.code(), error::kNone);
  EXPECT_EQ(zip.field(zip::kCity), "AUSTIN              ");
  // The file is open for reading only, so each operation that writes must be refused, BUILD
  // included, although BUILD changes no records.
  for (auto write :
       {&KeyedFile::add, &KeyedFile::put, &KeyedFile::delete_record, &KeyedFile::build}) {
    (zip.*write)();
    EXPECT_EQ(error.code(), error::kAccessDenied);
  }
  zip.close();
  EXPECT_EQ(error.code(), error::kNone);

  // A disk that refuses writing (EROFS) opens the same way.
  fs.set_read_only("TALVERON.DAT", false);
  FaultyFileSystem faulty(fs);
  // The fault hits only one call, the attempt to open for writing. The attempt to open read-only
  // that follows succeeds, which is why the result is 67 and not 5.
  faulty.fail_call(1, EROFS);
  KeyedFile again(zip_declaration(), faulty, error);
  again.open();
  EXPECT_EQ(error.code(), error::kFileOpenedReadOnly);
  again.add();
  EXPECT_EQ(error.code(), error::kAccessDenied);
}

TEST_F(LayerErrors, DiskFullWhileAdding) {
  FaultyFileSystem faulty(fs);
  KeyedFile zip(zip_declaration(), faulty, error);
  zip.open();
  ASSERT_EQ(error.code(), error::kNone);
  put_buffer(zip, zip_record("EL PASO", "TX", "79901"));
  // Calls are counted from here, so those made by open() do not matter and the first file call of
  // the ADD fails.
  faulty.fail_call(1, ENOSPC);
  zip.add();
  EXPECT_EQ(error.code(), error::kDiskFull);
  // The refused ADD must not use up a number: the highest stays 2 and the retry gets 3. The buffer
  // also survives the failure, as the retry does not fill it again.
  EXPECT_EQ(zip.highest_record_number(), 2);
  zip.add();  // the disk has room again
  EXPECT_EQ(error.code(), error::kNone);
  EXPECT_EQ(zip.pointer(), 3);
  testing::expect_sound(zip);
}

TEST_F(LayerErrors, KeyFilesMissingOrStale) {
  fs.remove("TALVERON.CITYKEY");
  KeyedFile zip(zip_declaration(), fs, error);
  zip.open();
  EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
  EXPECT_TRUE(zip.is_open());
  zip.get(1);  // records are readable by number before BUILD
  EXPECT_EQ(error.code(), error::kNone);
  // Only the CITYKEY file is missing, yet choosing the ZIPKEY order is refused too: one missing
  // key file blocks the use of the other keys until BUILD.
  zip.set(zip::kZipKey);
  EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
  zip.build();
  EXPECT_EQ(error.code(), error::kNone);
  zip.set(zip::kCityKey);
  zip.next();
  EXPECT_EQ(error.code(), error::kNone);
  zip.close();

  // A session that ends without close, as in a crash, leaves the data file marked dirty.
  {
    FaultyFileSystem faulty(fs);
    KeyedFile session(zip_declaration(), faulty, error);
    session.open();
    put_buffer(session, zip_record("WACO", "TX", "76701"));
    session.add();
    ASSERT_EQ(error.code(), error::kNone);
    faulty.crash_at_call(1);  // the machine stops: the close of the destructor does nothing
  }
  // Dropping what was not synced shows that an ADD reporting success has its record on disk: WACO
  // must still be record 3 after BUILD.
  fs.crash();
  KeyedFile after(zip_declaration(), fs, error);
  after.open();
  EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
  after.build();
  EXPECT_EQ(error.code(), error::kNone);
  after.get(3);
  EXPECT_EQ(after.field(zip::kCity), "WACO                ");
}

TEST_F(LayerErrors, KeyFileOfAnotherKeyIsInvalid) {
  // The copied file is a well-formed key file, only for a different key, so it must be recognized
  // as belonging elsewhere: code 38, not 46.
  fs.set_contents("TALVERON.ZIPKEY", fs.contents("TALVERON.CITYKEY"));
  KeyedFile zip(zip_declaration(), fs, error);
  zip.open();
  EXPECT_EQ(error.code(), error::kInvalidKeyFile);
  zip.build();  // BUILD repairs it
  EXPECT_EQ(error.code(), error::kNone);
  testing::expect_sound(zip);
}

TEST_F(LayerErrors, OpenCreateAndStateErrors) {
  KeyedFile zip(zip_declaration(), fs, error);
  zip.next();
  EXPECT_EQ(error.code(), error::kFileNotOpen);
  zip.open();
  zip.open();
  EXPECT_EQ(error.code(), error::kFileAlreadyOpen);
  // The file is open here as well, yet the code is 54 and not 51: the missing create attribute is
  // reported ahead of the open state. STATES may be created, so below it gets 51.
  zip.create();
  EXPECT_EQ(error.code(), error::kNoCreateAttribute);

  KeyedFile states(sta_declaration(), fs, error);
  states.open();
  states.create();
  EXPECT_EQ(error.code(), error::kFileAlreadyOpen);
}

TEST_F(LayerErrors, ReadingPastTheEndsAndMissingRecords) {
  KeyedFile zip(zip_declaration(), fs, error);
  zip.open();
  zip.next();
  EXPECT_EQ(error.code(), error::kRecordNotAvailable);  // no order chosen yet
  zip.put();
  EXPECT_EQ(error.code(), error::kRecordNotAvailable);  // no current record
  zip.delete_record();
  EXPECT_EQ(error.code(), error::kRecordNotAvailable);
  // The numbers lie on both sides of the valid range 1 to 2: zero, a negative, one past the
  // highest, and the largest the type can hold.
  for (std::int32_t n : {0, -1, 3, INT32_MAX}) {
    zip.get(n);
    EXPECT_EQ(error.code(), error::kRecordNotFound) << n;
  }
  zip.get(1);
  zip.delete_record();
  zip.get(1);
  EXPECT_EQ(error.code(), error::kRecordNotFound);
  zip.set_field(zip::kZip, "99999");
  zip.get_by_key(zip::kZipKey);
  EXPECT_EQ(error.code(), error::kRecordNotFound);
}

TEST_F(LayerErrors, UniqueKeyRefusesEqualValues) {
  KeyedFile states(sta_declaration(), fs, error);
  states.open();
  put_buffer(states, sta_record("tx", "ANOTHER TEXAS"));
  states.add();
  EXPECT_EQ(error.code(), error::kCreatesDuplicateKey);
  put_buffer(states, sta_record("ok", "OKLAHOMA"));
  states.add();
  ASSERT_EQ(error.code(), error::kNone);
  // The record just added is the current one, so this PUT would turn OK into a second TX. After
  // the refusal it stays current, and the next PUT can still save it.
  states.set_field(sta::kAbb, "Tx");
  states.put();
  EXPECT_EQ(error.code(), error::kCreatesDuplicateKey);
  states.set_field(sta::kAbb, "OK");  // its own value, in capitals: not a duplicate
  states.put();
  EXPECT_EQ(error.code(), error::kNone);
  testing::expect_sound(states);
  states.close();  // one writer at a time

  FileSetWriter writer(sta_declaration(), fs);
  ASSERT_EQ(writer.begin(), error::kNone);
  ASSERT_EQ(writer.append(sta_record("CA", "CALIFORNIA")), error::kNone);
  // append() accepts the equal value; the duplicate is reported only by commit(), so success of
  // each append does not mean the set is valid.
  ASSERT_EQ(writer.append(sta_record("ca", "CALIFORNIA AGAIN")), error::kNone);
  EXPECT_EQ(writer.commit(), error::kCreatesDuplicateKey);
}

// A STATES.DAT holding two equal abbreviations (written by hand: the layer itself never
// writes one) cannot be built; the old key file and the records stay, nothing is left over.
TEST_F(LayerErrors, BuildWithEqualUniqueValues) {
  const FileDecl& decl = sta_declaration();
  // The file is put together as the header followed by one slot per record, so the two records get
  // the numbers 1 and 2.
  std::vector<std::uint8_t> bytes = encode_data_header(decl, {1, false});
  for (const std::string& r : {sta_record("CA", "CALIFORNIA"), sta_record("ca", "AGAIN")}) {
    std::vector<std::uint8_t> slot(slot_size_for(decl.record_length));
    encode_slot(decl, true, r.data(), slot.data());
    bytes.insert(bytes.end(), slot.begin(), slot.end());
  }
  std::vector<std::uint8_t> old_key = fs.contents("STATES.ABBKEY");
  fs.set_contents("STATES.DAT", bytes);
  KeyedFile states(decl, fs, error);
  states.open();
  EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);  // its stamp is not the new file's
  states.build();
  EXPECT_EQ(error.code(), error::kCreatesDuplicateKey);
  EXPECT_EQ(fs.contents("STATES.ABBKEY"), old_key);
  // The whole listing is compared, so a temporary file left by the failed BUILD would show up as
  // an extra name.
  EXPECT_EQ(fs.list(),
            (std::vector<std::string>{"STATES.ABBKEY", "STATES.DAT", "STATES.LOCK",
                                      "TALVERON.CITYKEY", "TALVERON.DAT", "TALVERON.LOCK",
                                      "TALVERON.STATEKEY", "TALVERON.ZIPKEY"}));
  states.close();
  // Reopening must ask for BUILD again: the failed one may not leave the old key file looking
  // current.
  states.open();
  EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
}

}  // namespace
}  // namespace talveron::data
