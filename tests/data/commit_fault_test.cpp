// New files put in place under faults: an import over a set, BUILD of a dirty and of a clean
// set, and CREATE. For N = 1, 2, ... until the operation (and the close after it) no longer
// reaches call N, call N fails with EIO, or with ENOSPC, or the machine stops there and loses
// what was not synced. Opening the set afresh then finishes an interrupted commit, and the set
// must hold exactly the records from before or exactly those from after, by number and in
// every key order, with no temporary and no journal left. A set that was clean before opens
// without asking for BUILD, whatever happened.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "data/set/commit_journal.h"
#include "data/set/file_set.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"
#include "tests/data/file_set_test_support.h"

namespace talveron::data {
namespace {

using Records = std::map<std::int32_t, std::string>;

// Tiny pages and a small cache: several pages per key, page writes before close.
constexpr Options kTiny{.page_size = 128, .cache_pages = 4};

enum class Fault { kFailEio, kFailNoSpace, kCrash };

const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::kFailEio:
      return "EIO from call ";
    case Fault::kFailNoSpace:
      return "ENOSPC from call ";
    case Fault::kCrash:
      break;
  }
  return "crash at call ";
}

struct Scenario {
  std::string name;
  const FileDecl& decl;
  std::function<void(MemoryFileSystem&)> setup;
  // Runs the operation on fs, calling arm() right before it; returns the code it reported.
  // Every object it made is gone when it returns.
  std::function<ErrorCode(FileSystem& fs, const std::function<void()>& arm)> run;
  std::optional<Records> before;  // none: there is no set before
  Records after;
  bool dirty_before = false;  // the data file was left dirty: OPEN may ask for BUILD
};

// Runs the scenario with the fault at call n; returns whether the fault was reached.
bool run_with_fault(const Scenario& s, Fault fault, std::int64_t n) {
  SCOPED_TRACE(s.name + ", " + fault_name(fault) + std::to_string(n));
  MemoryFileSystem memory;
  s.setup(memory);
  FaultyFileSystem faulty(memory);
  ErrorCode reported = s.run(faulty, [&] {
    if (fault == Fault::kCrash) {
      faulty.crash_at_call(n);
    } else {
      faulty.fail_call(n, fault == Fault::kFailEio ? EIO : ENOSPC);
    }
  });
  const bool reached = faulty.fault_happened();
  if (fault == Fault::kCrash) memory.crash();

  LastError error;
  KeyedFile file(s.decl, memory, error, kTiny);
  file.open();
  const ErrorCode opened = error.code();
  if (opened == error::kFileNotFound && !s.before) {
    EXPECT_NE(reported, error::kNone) << "the operation reported success";
    EXPECT_EQ(testing::unfinished_names(memory), std::vector<std::string>{});
    return reached;
  }
  if (opened == error::kKeyFileMustBeRebuilt && s.dirty_before && reported) {
    file.build();
  } else {
    EXPECT_EQ(opened, error::kNone) << "OPEN: " << error.text() << ": " << error.detail();
  }
  if (!file.is_open() || error.code() != error::kNone) {
    ADD_FAILURE() << "not usable: " << error.text() << ": " << error.detail();
    return reached;
  }
  EXPECT_EQ(testing::unfinished_names(memory), std::vector<std::string>{});
  testing::expect_sound(file);
  const testing::Contents now = testing::read_contents(file, error);
  const testing::Contents after = testing::expected_contents(s.decl, s.after);
  if (!reported) {
    EXPECT_EQ(now, after) << "the operation reported success";
  } else {
    EXPECT_TRUE(now == after || (s.before && now == testing::expected_contents(s.decl, *s.before)))
        << "neither the records from before nor those from after";
  }
  return reached;
}

void run_fault_loops(const Scenario& s) {
  for (Fault fault : {Fault::kFailEio, Fault::kFailNoSpace, Fault::kCrash}) {
    for (std::int64_t n = 1;; ++n) {
      ASSERT_LT(n, 5000) << s.name << ": the operation never stops reaching the fault";
      bool reached = run_with_fault(s, fault, n);
      if (::testing::Test::HasFailure() || !reached) break;
    }
  }
}

// A set whose last session was cut off by a crash after some changes: the data file holds them
// and is marked dirty; the key files are as they were.
void dirty_zip_setup(MemoryFileSystem& memory, Records& expected) {
  const std::vector<std::string> records = testing::zip_records(40);
  testing::write_file_set(zip_declaration(), memory, records, kTiny);
  expected = testing::numbered(records);
  FaultyFileSystem faulty(memory);
  {
    LastError error;
    KeyedFile file(zip_declaration(), faulty, error, kTiny);
    file.open();
    for (std::int32_t n : {5, 9}) {
      file.get(n);
      file.delete_record();
      expected.erase(n);
    }
    for (int i = 0; i < 3; ++i) {
      std::string added = testing::zip_record("ADDED " + std::to_string(i), "ID", "83001");
      testing::put_buffer(file, added);
      file.add();
      expected[file.pointer()] = added;
    }
    EXPECT_EQ(error.code(), error::kNone);
    faulty.crash_at_call(1);  // the close does nothing
  }
  memory.crash();
}

ErrorCode build_of(const FileDecl& decl, FileSystem& fs, const std::function<void()>& arm) {
  LastError error;
  KeyedFile file(decl, fs, error, kTiny);
  arm();
  file.build();  // opens the file first
  return error.code();
}

TEST(CommitUnderFaults, ImportOverASet) {
  const std::vector<std::string> old_records = testing::zip_records(25);
  const std::vector<std::string> new_records = testing::zip_records(60, 4);
  run_fault_loops({"import", zip_declaration(),
                   [&](MemoryFileSystem& memory) {
                     testing::write_file_set(zip_declaration(), memory, old_records, kTiny);
                   },
                   [&](FileSystem& fs, const std::function<void()>& arm) {
                     arm();
                     FileSetWriter writer(zip_declaration(), fs, kTiny);
                     Status e = writer.begin();
                     for (const std::string& r : new_records) {
                       if (!e) e = writer.append(r);
                     }
                     return (!e ? writer.commit() : e).code();
                   },
                   testing::numbered(old_records), testing::numbered(new_records)});
}

// A failed import says so when its new files were committed all the same, and only then: the
// next open puts them in place, so the user must not take the old records as still there.
TEST(CommitUnderFaults, AFailedImportSaysWhetherItsFilesWereCommitted) {
  const std::vector<std::string> old_records = testing::zip_records(25);
  const std::vector<std::string> new_records = testing::zip_records(60, 4);
  int committed_failures = 0;
  for (std::int64_t n = 1;; ++n) {
    SCOPED_TRACE("EIO from call " + std::to_string(n));
    MemoryFileSystem memory;
    testing::write_file_set(zip_declaration(), memory, old_records, kTiny);
    FaultyFileSystem faulty(memory);
    faulty.fail_call(n, EIO);
    Status reported;
    {
      FileSetWriter writer(zip_declaration(), faulty, kTiny);
      reported = writer.begin();
      for (const std::string& r : new_records) {
        if (!reported) reported = writer.append(r);
      }
      if (!reported) reported = writer.commit();
    }
    const std::string& detail = reported.detail();
    if (!faulty.fault_happened()) break;
    LastError error;
    KeyedFile file(zip_declaration(), memory, error, kTiny);
    file.open();
    ASSERT_EQ(error.code(), error::kNone) << error.detail();
    const bool now_new =
        testing::read_contents(file, error) ==
        testing::expected_contents(zip_declaration(), testing::numbered(new_records));
    if (!reported) {
      EXPECT_TRUE(now_new);
      continue;
    }
    const bool says_committed = detail.find("committed") != std::string::npos;
    EXPECT_EQ(says_committed, now_new) << detail;
    committed_failures += says_committed;
  }
  EXPECT_GT(committed_failures, 0) << "no failure after the commit point was tried";
}

TEST(CommitUnderFaults, BuildOfACleanSet) {
  const std::vector<std::string> records = testing::zip_records(40);
  run_fault_loops({"BUILD of a clean set", zip_declaration(),
                   [&](MemoryFileSystem& memory) {
                     testing::write_file_set(zip_declaration(), memory, records, kTiny);
                   },
                   [](FileSystem& fs, const std::function<void()>& arm) {
                     return build_of(zip_declaration(), fs, arm);
                   },
                   testing::numbered(records), testing::numbered(records)});
}

TEST(CommitUnderFaults, BuildOfADirtySet) {
  Records expected;
  {
    MemoryFileSystem memory;
    dirty_zip_setup(memory, expected);
    LastError error;
    KeyedFile file(zip_declaration(), memory, error, kTiny);
    file.open();
    ASSERT_EQ(error.code(), error::kKeyFileMustBeRebuilt) << "the fixture is not dirty";
  }
  run_fault_loops({"BUILD of a dirty set", zip_declaration(),
                   [](MemoryFileSystem& memory) {
                     Records ignored;
                     dirty_zip_setup(memory, ignored);
                   },
                   [](FileSystem& fs, const std::function<void()>& arm) {
                     return build_of(zip_declaration(), fs, arm);
                   },
                   expected, expected, /*dirty_before=*/true});
}

TEST(CommitUnderFaults, Create) {
  run_fault_loops({"CREATE", sta_declaration(), [](MemoryFileSystem&) {},
                   [](FileSystem& fs, const std::function<void()>& arm) {
                     LastError error;
                     KeyedFile file(sta_declaration(), fs, error, kTiny);
                     arm();
                     file.create();
                     return error.code();
                   },
                   std::nullopt, Records{}});
}

// Where an import stopped right after its commit point: the journal stands and names every new
// file, still under its temporary name. Finishing it (OPEN does, and OPEN for reading) may fail
// or crash in turn; whatever happens, the next OPEN finds the new records and nothing left over.
TEST(CommitUnderFaults, FinishingAnInterruptedCommit) {
  const std::vector<std::string> old_records = testing::zip_records(25);
  const std::vector<std::string> new_records = testing::zip_records(45, 3);
  MemoryFileSystem new_set;
  testing::write_file_set(zip_declaration(), new_set, new_records, kTiny);
  auto setup = [&](MemoryFileSystem& memory) {
    testing::write_file_set(zip_declaration(), memory, old_records, kTiny);
    std::vector<Replacement> replacements;
    for (const std::string& name : set_file_names(zip_declaration())) {
      replacements.push_back({name + ".00000000000000cd.tmp", name});
      memory.set_contents(replacements.back().temporary, new_set.contents(name));
    }
    memory.set_contents(journal_file_name(zip_declaration()),
                        testing::bytes_of(encode_journal(replacements)));
  };
  const testing::Contents after =
      testing::expected_contents(zip_declaration(), testing::numbered(new_records));
  for (auto open : {&KeyedFile::open, &KeyedFile::open_for_reading}) {
    for (Fault fault : {Fault::kFailEio, Fault::kCrash}) {
      for (std::int64_t n = 1;; ++n) {
        SCOPED_TRACE(std::string(open == &KeyedFile::open ? "OPEN, " : "OPEN for reading, ") +
                     fault_name(fault) + std::to_string(n));
        ASSERT_LT(n, 1000);
        MemoryFileSystem memory;
        setup(memory);
        FaultyFileSystem faulty(memory);
        {
          LastError error;
          KeyedFile file(zip_declaration(), faulty, error, kTiny);
          fault == Fault::kCrash ? faulty.crash_at_call(n) : faulty.fail_call(n, EIO);
          (file.*open)();
        }
        if (!faulty.fault_happened()) break;
        if (fault == Fault::kCrash) memory.crash();
        LastError error;
        KeyedFile file(zip_declaration(), memory, error, kTiny);
        file.open();
        ASSERT_EQ(error.code(), error::kNone) << error.detail();
        EXPECT_EQ(testing::unfinished_names(memory), std::vector<std::string>{});
        EXPECT_EQ(testing::read_contents(file, error), after);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace talveron::data
