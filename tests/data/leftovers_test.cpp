// What earlier runs leave in the directory, on the real file system: temporaries of old names
// that are links or directories cannot redirect a write and are cleared by the next writer
// where they can be; a journal is finished by the next writer or reader, unless it fails its
// check or names files outside the set, when it is refused as damaged and nothing is renamed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "data/fs/posix_file_system.h"
#include "data/set/commit_journal.h"
#include "data/set/file_set.h"
#include "tests/data/data_test_support.h"
#include "tests/data/file_set_test_support.h"

namespace talveron::data {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

constexpr Options kTiny{.page_size = 128, .cache_pages = 4};

std::vector<std::string> zip_records(int count, int salt = 0) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(testing::zip_record("PLACE " + std::to_string((i * 3 + salt) % 7), "MT",
                                          std::to_string(59000 + i + salt)));
  }
  return records;
}

Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The journal of these replacements, sealed with the check of others: what a write that was torn
// or a byte that changed after the journal was written leaves.
std::string journal_checked_for(const std::vector<Replacement>& replacements,
                                const std::vector<Replacement>& checked) {
  const std::string text = encode_journal(replacements);
  const std::string other = encode_journal(checked);
  return text.substr(0, text.rfind("check ")) + other.substr(other.rfind("check "));
}

std::string all_notes(const CheckReport& report) {
  std::string all;
  for (const std::string& p : report.notes) all += p + "\n";
  return all;
}

// The set lives in <scratch>/set, so that <scratch> is outside it.
class Leftovers : public ::testing::Test {
 protected:
  void SetUp() override { fresh_set(); }
  // The set directory with a set of 20 records and nothing else. The directory itself stays:
  // the file system works in the one it opened.
  void fresh_set() {
    fs::create_directory(set_dir());
    for (const fs::directory_entry& entry : fs::directory_iterator(set_dir())) {
      fs::remove_all(entry.path());
    }
    testing::write_file_set(zip_declaration(), files, zip_records(20), kTiny);
  }
  fs::path set_dir() const { return scratch.path() / "set"; }
  fs::path in_set(const std::string& name) const { return set_dir() / name; }

  // What check() says with the set open for reading (which clears nothing).
  CheckReport check_for_reading() {
    LastError error;
    KeyedFile file(zip_declaration(), files, error, kTiny);
    file.open_for_reading();
    EXPECT_EQ(error.code(), error::kNone) << error.detail();
    return file.check();
  }

  testing::ScratchDirectory scratch;
  PosixFileSystem files{(scratch.path() / "set").string()};
};

TEST_F(Leftovers, OldTemporariesThatAreLinksOrDirectoriesRedirectNothing) {
  struct Row {
    const char* name;
    std::function<ErrorCode(FileSystem&)> write;
    std::vector<std::string> records_after;
    bool keeps_the_data_file;
  };
  const Row rows[] = {
      {"rebuild",
       [](FileSystem& set) {
         LastError error;
         KeyedFile file(zip_declaration(), set, error, kTiny);
         file.build();
         return error.code();
       },
       zip_records(20), true},
      {"import",
       [](FileSystem& set) {
         FileSetWriter writer(zip_declaration(), set, kTiny);
         Status e = writer.begin();
         for (const std::string& r : zip_records(30, 2)) {
           if (!e) e = writer.append(r);
         }
         return (!e ? writer.commit() : e).code();
       },
       zip_records(30, 2), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fresh_set();
    const Bytes data_before = file_bytes(in_set("TALVERON.DAT"));
    write_bytes(scratch.path() / "outside", "not to be written");
    fs::create_symlink("TALVERON.DAT", in_set("TALVERON.CITYKEY.tmp"));
    fs::create_symlink("../outside", in_set("TALVERON.DAT.tmp"));
    fs::create_directory(in_set("TALVERON.ZIPKEY.tmp"));
    write_bytes(in_set("TALVERON.ZIPKEY.tmp") / "inside", "kept");

    const std::string before = all_notes(check_for_reading());
    for (const char* name : {"TALVERON.CITYKEY.tmp", "TALVERON.DAT.tmp", "TALVERON.ZIPKEY.tmp"}) {
      EXPECT_NE(before.find(name), std::string::npos) << name << " not in:\n" << before;
    }

    EXPECT_EQ(row.write(files), error::kNone);
    EXPECT_EQ(file_bytes(scratch.path() / "outside"), testing::bytes_of("not to be written"));
    EXPECT_FALSE(fs::is_symlink(in_set("TALVERON.DAT")));
    if (row.keeps_the_data_file) {
      EXPECT_EQ(file_bytes(in_set("TALVERON.DAT")), data_before);
    }
    // The links are gone; the directory cannot be removed and stays, and check names it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(in_set("TALVERON.CITYKEY.tmp"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(in_set("TALVERON.DAT.tmp"))));
    EXPECT_TRUE(fs::is_directory(in_set("TALVERON.ZIPKEY.tmp")));
    CheckReport after = check_for_reading();
    EXPECT_EQ(after.problems, std::vector<std::string>{}) << "leftovers are no inconsistency";
    ASSERT_EQ(after.notes.size(), 1u) << all_notes(after);
    EXPECT_NE(after.notes[0].find("TALVERON.ZIPKEY.tmp"), std::string::npos);

    LastError error;
    KeyedFile file(zip_declaration(), files, error, kTiny);
    file.open();
    ASSERT_EQ(error.code(), error::kNone) << error.detail();
    EXPECT_EQ(testing::read_contents(file, error),
              testing::expected_contents(zip_declaration(), testing::numbered(row.records_after)));
  }
}

// Only names of the exact shape the writers make are leftovers: check notes them and the next
// writer removes them. A file of the user's own that merely looks like one stays, bytes and all.
TEST_F(Leftovers, OnlyTheWritersOwnNamesAreTakenForLeftovers) {
  const Names leftovers = {
      "TALVERON.DAT.0123456789abcdef.tmp",
      "TALVERON.CITYKEY.00000000000000ab.tmp",
      "TALVERON.COMMIT.fedcba9876543210.tmp",
      "TALVERON.STATEKEY.0123456789abcdef.run.tmp",
      "TALVERON.ZIPKEY.0123456789abcdef.check.tmp",
      "TALVERON.ZIPKEY.tmp",  // of a version that gave temporaries no tag
  };
  const Names the_users = {
      "TALVERON.my-notes.tmp",
      "TALVERON.DAT.notes.tmp",
      "TALVERON.0123456789abcdef.tmp",
      "TALVERON.DAT.0123456789ABCDEF.tmp",
      "TALVERON.DAT.0123456789abcde.tmp",
      "TALVERON.DAT.0123456789abcdef0.tmp",
      "TALVERON.DAT.0123456789abcdef.run.tmp",
      "TALVERON.CITYKEY.0123456789abcdef.old.tmp",
      "TALVERON.CITYKEY.0123456789abcdef.tmp.tmp",
      "TALVERON.COMMIT.tmp",
      "STATES.DAT.0123456789abcdef.tmp",
  };
  for (const std::string& name : leftovers) write_bytes(in_set(name), "left by a killed run");
  for (const std::string& name : the_users) write_bytes(in_set(name), "the user's own: " + name);

  // Another check's scratch may be in use: check leaves it out.
  const std::string noted = all_notes(check_for_reading());
  for (const std::string& name : leftovers) {
    EXPECT_EQ(noted.find(name) != std::string::npos, !is_reader_scratch(name)) << name << " in:\n"
                                                                               << noted;
  }
  for (const std::string& name : the_users) {
    EXPECT_EQ(noted.find(name), std::string::npos) << name << " in:\n" << noted;
  }

  LastError error;
  KeyedFile file(zip_declaration(), files, error, kTiny);
  file.open();  // a writer: the program at its start
  ASSERT_EQ(error.code(), error::kNone) << error.detail();
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(in_set(name))) << name;
  for (const std::string& name : the_users) {
    EXPECT_EQ(file_bytes(in_set(name)), testing::bytes_of("the user's own: " + name)) << name;
  }
  EXPECT_EQ(testing::read_contents(file, error),
            testing::expected_contents(zip_declaration(), testing::numbered(zip_records(20))));
}

// A leftover that cannot be removed is no failure of the operation that met it: a later error
// must not be blamed on it.
TEST_F(Leftovers, AnUnremovableLeftoverIsNotTheDetailOfAnotherError) {
  fs::create_directory(in_set("TALVERON.ZIPKEY.tmp"));
  fs::remove(in_set("TALVERON.STATEKEY"));
  LastError error;
  KeyedFile file(zip_declaration(), files, error, kTiny);
  file.open();
  EXPECT_EQ(error.code(), error::kKeyFileMustBeRebuilt);
  EXPECT_EQ(error.detail().find("TALVERON.ZIPKEY.tmp"), std::string::npos) << error.detail();
  file.build();
  EXPECT_EQ(error.code(), error::kNone) << error.detail();
}

// The state after the commit point of an import: the new files stand as temporaries, named in
// the journal. Whoever opens the set next, to write or to read, puts them in place.
TEST_F(Leftovers, AnInterruptedCommitIsFinishedByTheNextWriterOrReader) {
  struct Row {
    const char* name;
    Status (KeyedFile::*open)();
  };
  for (Row row :
       {Row{"OPEN", &KeyedFile::open}, Row{"OPEN for reading", &KeyedFile::open_for_reading}}) {
    SCOPED_TRACE(row.name);
    testing::ScratchDirectory other;
    PosixFileSystem new_set(other.string());
    testing::write_file_set(zip_declaration(), new_set, zip_records(35, 1), kTiny);
    std::vector<Replacement> replacements;
    for (const std::string& name : set_file_names(zip_declaration())) {
      std::string temporary = name + ".00000000000000ab.tmp";
      fs::copy_file(other.path() / name, in_set(temporary));
      replacements.push_back({temporary, name});
    }
    write_bytes(in_set("TALVERON.COMMIT"), encode_journal(replacements));

    LastError error;
    KeyedFile file(zip_declaration(), files, error, kTiny);
    (file.*row.open)();
    ASSERT_EQ(error.code(), error::kNone) << error.detail();
    EXPECT_EQ(testing::unfinished_names(files), Names{});
    EXPECT_EQ(testing::read_contents(file, error),
              testing::expected_contents(zip_declaration(), testing::numbered(zip_records(35, 1))));
    testing::expect_sound(file);
    file.close();
    fresh_set();
  }
}

// A journal that fails its check is damaged even when its lines read well: they may name the
// wrong files.
TEST_F(Leftovers, AJournalThatFailsItsCheckOrNamesFilesOutsideTheSetIsRefused) {
  const std::string tag = ".0123456789abcdef.tmp";
  struct Row {
    const char* name;
    std::vector<Replacement> replacements;
    std::vector<Replacement> checked = {};  // the lines the check was made for, when others
  };
  const Row rows[] = {
      // Sound lines of the set's own files, each temporary there: only the check is wrong.
      {"a character of a temporary changed after the check was made",
       {{"TALVERON.ZIPKEY.0123456789abcdee.tmp", "TALVERON.ZIPKEY"}},
       {{"TALVERON.ZIPKEY" + tag, "TALVERON.ZIPKEY"}}},
      {"a line lost after the check was made",
       {{"TALVERON.ZIPKEY" + tag, "TALVERON.ZIPKEY"}},
       {{"TALVERON.ZIPKEY" + tag, "TALVERON.ZIPKEY"},
        {"TALVERON.CITYKEY" + tag, "TALVERON.CITYKEY"}}},
      {"a file of another set as the temporary", {{"STATES.DAT", "TALVERON.DAT"}}},
      {"another set's file as the final name", {{"TALVERON.ZIPKEY" + tag, "STATES.DAT"}}},
      {"a final name outside the directory", {{"TALVERON.ZIPKEY" + tag, "../TALVERON.DAT"}}},
      {"a temporary outside the directory", {{"TALVERON./../../outside.tmp", "TALVERON.DAT"}}},
      {"a temporary whose name a NUL cuts to the data file's",
       {{std::string("TALVERON.DAT\0.x.tmp", 19), "TALVERON.ZIPKEY"}}},
      {"the lock file as the final name, after a sound line",
       {{"TALVERON.ZIPKEY" + tag, "TALVERON.ZIPKEY"}, {"TALVERON.CITYKEY" + tag, "TALVERON.LOCK"}}},
      {"the journal as the final name", {{"TALVERON.CITYKEY" + tag, "TALVERON.COMMIT"}}},
  };
  struct Attempt {
    const char* name;
    std::function<ErrorCode(FileSystem&)> run;
  };
  auto keyed = [](Status (KeyedFile::*op)()) {
    return [op](FileSystem& set) {
      LastError error;
      KeyedFile file(zip_declaration(), set, error, kTiny);
      (file.*op)();
      EXPECT_NE(error.detail().find("TALVERON.COMMIT"), std::string::npos) << error.detail();
      return error.code();
    };
  };
  const Attempt attempts[] = {
      {"OPEN", keyed(&KeyedFile::open)},
      {"OPEN for reading", keyed(&KeyedFile::open_for_reading)},
      {"BUILD", keyed(&KeyedFile::build)},
      {"import",
       [](FileSystem& set) {
         FileSetWriter writer(zip_declaration(), set, kTiny);
         const Status begun = writer.begin();
         EXPECT_NE(begun.detail().find("TALVERON.COMMIT"), std::string::npos) << begun.detail();
         return begun.code();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every file the journal names is there, so that a rename would happen.
    fs::create_directory(in_set("TALVERON."));
    write_bytes(scratch.path() / "outside.tmp", "from outside");
    for (const Replacement& r : row.replacements) {
      if (r.temporary.find('\0') == std::string::npos && !fs::exists(in_set(r.temporary))) {
        write_bytes(in_set(r.temporary), "a temporary");
      }
    }
    write_bytes(in_set("TALVERON.COMMIT"),
                row.checked.empty() ? encode_journal(row.replacements)
                                    : journal_checked_for(row.replacements, row.checked));
    const testing::Listing before = testing::listing(files);
    for (const Attempt& attempt : attempts) {
      SCOPED_TRACE(attempt.name);
      EXPECT_EQ(attempt.run(files), error::kInvalidDataFile);
      EXPECT_EQ(testing::changed_names(before, testing::listing(files)), Names{});
      EXPECT_TRUE(fs::exists(scratch.path() / "outside.tmp"));
    }
    fresh_set();
  }
}

}  // namespace
}  // namespace talveron::data
