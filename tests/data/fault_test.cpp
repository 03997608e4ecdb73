// Fault injection: for each operation that writes, fail (and, separately, crash at) the 1st,
// 2nd, ... file call until the operation and the close after it no longer reach call N. After
// each run the files are crashed (what was not synced is lost) and opened afresh, with BUILD
// when OPEN asks for it. Then check() must pass and the records must be exactly those from
// before the operation, or those after it; after it whenever the operation reported success.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

using Records = std::map<std::int32_t, std::string>;

// Tiny pages and a two-page cache: splits, merges and evictions; a sort memory of a dozen
// entries per key: BUILD, import and check sort through run files.
constexpr Options kOptions{.page_size = 128, .cache_pages = 2, .sort_memory = 6000};
// The same with room for one changed page per key: a change writes the pages of the changes
// before it back in mid-session, as a session does that has changed more than its budget.
constexpr Options kWritingBack{
    .page_size = 128, .cache_pages = 2, .sort_memory = 6000, .changed_key_memory = 128};

std::vector<std::string> sta_records(int count) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(testing::sta_record(std::string(1, char('A' + i / 10)) + char('0' + i % 10),
                                          "STATE " + std::to_string(i)));
  }
  return records;
}

Records numbered(const std::vector<std::string>& records) {
  Records r;
  for (std::size_t i = 0; i < records.size(); ++i) r[std::int32_t(i + 1)] = records[i];
  return r;
}

Records read_all(KeyedFile& file) {
  Records records;
  LastError ignored;
  for (std::int32_t n = 1; n <= file.highest_record_number(); ++n) {
    file.get(n);
    if (file.pointer() == n) records[n] = testing::buffer_of(file);
  }
  return records;
}

// What an operation under test gets: the faulty file system, arm() to call right before the
// operation, and whether the fault has already happened and was a single failure (after
// which the session must still see consistent files).
struct Session {
  FileSystem& fs;
  std::function<void()> arm;
  std::function<bool()> failed_once;
  const Options& options;
};

// One operation under test. run() returns the error code the operation reported. The expected
// records are those before and after a successful operation; absent_before: before the
// operation there is no data file at all.
struct Scenario {
  std::string name;
  const FileDecl& decl;
  std::function<void(MemoryFileSystem&)> setup;
  std::function<ErrorCode(const Session&)> run;
  Records before;
  Records after;
  bool absent_before = false;
  Options options = kOptions;
};

// Runs the scenario with a fault at call n. Returns whether the fault was reached.
bool run_with_fault(const Scenario& s, std::int64_t n, bool crash) {
  SCOPED_TRACE(s.name + (crash ? ": crash at call " : ": failure of call ") + std::to_string(n));
  MemoryFileSystem mem;
  s.setup(mem);
  FaultyFileSystem faulty(mem);
  Session session{faulty,
                  [&] {
                    if (crash) faulty.crash_at_call(n);
                    else faulty.fail_call(n, EIO);
                  },
                  [&] { return !crash && faulty.fault_happened(); }, s.options};
  ErrorCode reported = s.run(session);
  bool reached = faulty.fault_happened();
  mem.crash();

  LastError error;
  KeyedFile file(s.decl, mem, error, s.options);
  file.open();
  if (error.code() == error::kFileNotFound && s.absent_before && reported) return reached;
  if (error.code() == error::kKeyFileMustBeRebuilt) file.build();
  EXPECT_EQ(error.code(), error::kNone) << error.text();
  if (error.code() != error::kNone) return reached;
  testing::expect_sound(file);
  Records now = read_all(file);
  if (!reported) {
    EXPECT_EQ(now, s.after) << "the operation reported success";
  } else {
    EXPECT_TRUE(now == s.before || now == s.after) << "records neither as before nor as after";
  }
  return reached;
}

void run_fault_loops(const Scenario& s) {
  for (bool crash : {false, true}) {
    for (std::int64_t n = 1;; ++n) {
      ASSERT_LT(n, 5000) << s.name << ": the operation never stops reaching the fault";
      bool reached = run_with_fault(s, n, crash);
      if (::testing::Test::HasFailure() || !reached) break;
    }
  }
}

// An open session on TALVERON.DAT with 40 records, for the operations below.
void zip_setup(MemoryFileSystem& mem) {
  testing::write_file_set(zip_declaration(), mem, testing::zip_records(40), kOptions);
}

// Runs op on an open file; the faulty file system also sees the close of the destructor.
// After a single failure the session goes on: what it sees must still be consistent.
ErrorCode with_open_zip(const Session& session, const std::function<void(KeyedFile&)>& prepare,
                        const std::function<void(KeyedFile&)>& op) {
  LastError error;
  KeyedFile file(zip_declaration(), session.fs, error, session.options);
  file.open();
  if (error.code() != error::kNone) return error.code();
  prepare(file);
  session.arm();
  op(file);
  ErrorCode reported = error.code();
  if (session.failed_once() && file.is_open()) {
    for (const std::string& p : file.check().problems) ADD_FAILURE() << "in the session: " << p;
  }
  return reported;
}

TEST(FaultTest, Add) {
  std::string added = testing::zip_record("NEW TOWN", "NY", "10001");
  Records after = numbered(testing::zip_records(40));
  after[41] = added;
  run_fault_loops({"ADD", zip_declaration(), zip_setup,
                   [&](const Session& session) {
                     return with_open_zip(
                         session, [](KeyedFile&) {},
                         [&](KeyedFile& f) {
                           testing::put_buffer(f, added);
                           f.add();
                         });
                   },
                   numbered(testing::zip_records(40)), after});
}

TEST(FaultTest, AddLaterInASession) {
  // The session is already dirty and its cache full of changed pages.
  std::vector<std::string> records = testing::zip_records(40);
  Records before = numbered(records);
  for (int i = 0; i < 6; ++i)
    before[41 + i] = testing::zip_record("EARLIER", "AK", std::to_string(i));
  Records after = before;
  after[47] = testing::zip_record("CITY 3", "TX", "70001");
  run_fault_loops({"ADD after others", zip_declaration(), zip_setup,
                   [&](const Session& session) {
                     return with_open_zip(
                         session,
                         [&](KeyedFile& f) {
                           for (int i = 0; i < 6; ++i) {
                             testing::put_buffer(f, before[41 + i]);
                             f.add();
                           }
                         },
                         [&](KeyedFile& f) {
                           testing::put_buffer(f, after[47]);
                           f.add();
                         });
                   },
                   before, after});
}

// Changes of a session that has used up its budget of changed pages: each one writes pages of
// the changes before it back to the key files in mid-session, and a failure or a crash there, or
// in the close that writes the rest, must leave the records as they were before or after it.
TEST(FaultTest, ChangesThatWriteKeyPagesBackInMidSession) {
  const std::vector<std::string> records = testing::zip_records(40);
  Records earlier = numbered(records);
  for (std::int32_t n = 10; n <= 20; ++n) earlier.erase(n);
  for (int i = 0; i < 6; ++i)
    earlier[41 + i] = testing::zip_record("EARLIER", "AK", std::to_string(i));
  const auto earlier_changes = [](KeyedFile& f) {
    for (std::int32_t n = 10; n <= 20; ++n) {
      f.get(n);
      f.delete_record();
    }
    for (int i = 0; i < 6; ++i) {
      testing::put_buffer(f, testing::zip_record("EARLIER", "AK", std::to_string(i)));
      f.add();
    }
  };
  struct Change {
    const char* name;
    std::function<void(KeyedFile&)> make;
    std::function<void(Records&)> expect;
  };
  const Change changes[] = {
      {"ADD",
       [](KeyedFile& f) {
         testing::put_buffer(f, testing::zip_record("CITY 3", "TX", "70001"));
         f.add();
       },
       [](Records& r) { r[47] = testing::zip_record("CITY 3", "TX", "70001"); }},
      {"PUT",
       [](KeyedFile& f) {
         f.get(5);
         f.set_field(zip::kCity, "RENAMED");
         f.put();
       },
       [](Records& r) { r[5].replace(0, 20, "RENAMED             "); }},
      {"DELETE",
       [](KeyedFile& f) {
         f.get(7);
         f.delete_record();
       },
       [](Records& r) { r.erase(7); }},
      {"close", [](KeyedFile& f) { f.close(); }, [](Records&) {}},
  };
  for (const Change& change : changes) {
    Records after = earlier;
    change.expect(after);
    Scenario scenario{std::string(change.name) + " writing pages back",
                      zip_declaration(),
                      zip_setup,
                      [&](const Session& session) {
                        return with_open_zip(session, earlier_changes, change.make);
                      },
                      earlier,
                      after};
    scenario.options = kWritingBack;
    run_fault_loops(scenario);
  }
}

// A disk that has filled up refuses the ADD that grows the data file. Taking it back cuts the
// file to its old length, which a full disk allows (writing zeros past the old end would
// not): the session goes on with its keys, a PUT within the file still works, and once there
// is room the ADD goes through.
TEST(FaultTest, AFullDiskRefusesAnAddThatGrowsTheFileAndTheSessionGoesOn) {
  MemoryFileSystem mem;
  zip_setup(mem);
  const std::size_t size_before = mem.contents("TALVERON.DAT").size();
  FaultyFileSystem faulty(mem);
  Records expected = numbered(testing::zip_records(40));
  {
    LastError error;
    KeyedFile file(zip_declaration(), faulty, error, kOptions);
    file.open();
    ASSERT_EQ(error.code(), error::kNone);
    faulty.fill_disk(true);
    const std::string added = testing::zip_record("NEW TOWN", "NY", "10001");
    testing::put_buffer(file, added);
    file.add();
    EXPECT_EQ(error.code(), error::kDiskFull);
    EXPECT_EQ(mem.contents("TALVERON.DAT").size(), size_before);

    file.set(zip::kZipKey);
    int read = 0;
    for (file.next(); error.code() == error::kNone; file.next()) ++read;
    EXPECT_EQ(read, 40) << "the keys are still there";
    expected[5] = testing::zip_record("RENAMED", "WY", "82001");
    file.get(5);
    testing::put_buffer(file, expected[5]);
    file.put();
    EXPECT_EQ(error.code(), error::kNone) << "a write within the file";

    faulty.fill_disk(false);
    testing::put_buffer(file, added);
    file.add();
    EXPECT_EQ(error.code(), error::kNone);
    EXPECT_EQ(file.pointer(), 41);
    expected[41] = added;
    testing::expect_sound(file);
  }
  LastError error;
  KeyedFile file(zip_declaration(), mem, error, kOptions);
  file.open();
  if (error.code() == error::kKeyFileMustBeRebuilt) file.build();
  ASSERT_EQ(error.code(), error::kNone);
  testing::expect_sound(file);
  EXPECT_EQ(read_all(file), expected);
}

TEST(FaultTest, Put) {
  Records before = numbered(testing::zip_records(40));
  Records after = before;
  after[5] = testing::zip_record("RENAMED", "WY", "82001");
  run_fault_loops({"PUT", zip_declaration(), zip_setup,
                   [&](const Session& session) {
                     return with_open_zip(
                         session, [](KeyedFile& f) { f.get(5); },
                         [&](KeyedFile& f) {
                           testing::put_buffer(f, after[5]);
                           f.put();
                         });
                   },
                   before, after});
}

TEST(FaultTest, Delete) {
  // Earlier deletes of the session leave the pages near their minimum, so that this one
  // merges or borrows.
  Records before = numbered(testing::zip_records(40));
  for (std::int32_t n = 10; n <= 30; ++n) before.erase(n);
  Records after = before;
  after.erase(7);
  run_fault_loops({"DELETE", zip_declaration(), zip_setup,
                   [&](const Session& session) {
                     return with_open_zip(
                         session,
                         [](KeyedFile& f) {
                           for (std::int32_t n = 10; n <= 30; ++n) {
                             f.get(n);
                             f.delete_record();
                           }
                           f.get(7);
                         },
                         [](KeyedFile& f) { f.delete_record(); });
                   },
                   before, after});
}

TEST(FaultTest, AddReusingADeletedNumber) {
  std::vector<std::string> records = sta_records(30);
  Records before = numbered(records);
  before.erase(3);
  Records after = before;
  after[3] = testing::sta_record("ZZ", "NEW STATE");
  run_fault_loops({"ADD to STATES.DAT", sta_declaration(),
                   [&](MemoryFileSystem& mem) {
                     testing::write_file_set(sta_declaration(), mem, records, kOptions);
                     LastError error;
                     KeyedFile file(sta_declaration(), mem, error, kOptions);
                     file.open();
                     file.get(3);
                     file.delete_record();
                   },
                   [&](const Session& session) {
                     LastError error;
                     KeyedFile file(sta_declaration(), session.fs, error, kOptions);
                     file.open();
                     if (error.code() != error::kNone) return error.code();
                     session.arm();
                     testing::put_buffer(file, after[3]);
                     file.add();
                     return error.code();
                   },
                   before, after});
}

TEST(FaultTest, CloseAfterManyChanges) {
  // The changes made before close, and the records they leave.
  Records records = numbered(testing::zip_records(40));
  for (std::int32_t n : {2, 9, 17, 30}) records.erase(n);
  records[12].replace(0, 20, "AAA FIRST           ");
  for (int i = 0; i < 5; ++i) {
    records[41 + i] = testing::zip_record("ZZZ " + std::to_string(i), "", "");
  }
  auto changes = [&](KeyedFile& f) {
    for (std::int32_t n : {2, 9, 17, 30}) {
      f.get(n);
      f.delete_record();
    }
    f.get(12);
    f.set_field(zip::kCity, "AAA FIRST");
    f.put();
    for (int i = 0; i < 5; ++i) {
      testing::put_buffer(f, records[41 + i]);
      f.add();
    }
  };
  run_fault_loops({"close", zip_declaration(), zip_setup,
                   [&](const Session& session) {
                     return with_open_zip(session, changes, [](KeyedFile& f) { f.close(); });
                   },
                   records, records});
}

TEST(FaultTest, Build) {
  Records records = numbered(testing::zip_records(40));
  run_fault_loops({"BUILD", zip_declaration(),
                   [](MemoryFileSystem& mem) {
                     zip_setup(mem);
                     mem.remove("TALVERON.ZIPKEY");
                   },
                   [](const Session& session) {
                     LastError error;
                     KeyedFile file(zip_declaration(), session.fs, error, kOptions);
                     session.arm();
                     file.build();  // opens the file first
                     return error.code();
                   },
                   records, records});
}

TEST(FaultTest, Create) {
  run_fault_loops({"CREATE",
                   sta_declaration(),
                   [](MemoryFileSystem&) {},
                   [](const Session& session) {
                     LastError error;
                     KeyedFile file(sta_declaration(), session.fs, error, kOptions);
                     session.arm();
                     file.create();
                     return error.code();
                   },
                   {},
                   {},
                   /*absent_before=*/true});
}

TEST(FaultTest, ImportReplacesAFileSet) {
  std::vector<std::string> old_records = testing::zip_records(25);
  std::vector<std::string> new_records = testing::zip_records(60, 5);
  run_fault_loops({"FileSetWriter", zip_declaration(),
                   [&](MemoryFileSystem& mem) {
                     testing::write_file_set(zip_declaration(), mem, old_records, kOptions);
                   },
                   [&](const Session& session) {
                     session.arm();
                     FileSetWriter writer(zip_declaration(), session.fs, kOptions);
                     Status e = writer.begin();
                     for (const std::string& r : new_records) {
                       if (!e) e = writer.append(r);
                     }
                     if (!e) e = writer.commit();
                     return e.code();
                   },
                   numbered(old_records), numbered(new_records)});
}

}  // namespace
}  // namespace talveron::data
