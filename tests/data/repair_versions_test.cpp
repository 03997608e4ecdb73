// Repair where the files of a set hold two versions of the records, or the data file holds
// something that is not one: the repaired set is always one version that existed, whole, and
// where repair may not choose by itself it changes nothing. Each case is tried with each choice.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "data/set/commit_journal.h"
#include "data/set/file_set.h"
#include "data/set/repair.h"
#include "data/testing/faulty_file_system.h"
#include "data/testing/memory_file_system.h"
#include "tests/data/repair_test_support.h"

namespace talveron::data {
namespace {

using testing::Bytes;
using testing::kCount;
using testing::kTiny;
using testing::numbered;
using testing::Records;

// The records of the two versions a case makes: the data file's and the latest whole one of the
// key files (none where the file holds no such version).
struct Versions {
  std::optional<Records> data;
  std::optional<Records> keys;
};

std::vector<std::string> first_records() { return testing::zip_records(kCount); }

Versions one_set(MemoryFileSystem& fs) {
  testing::write_file_set(zip_declaration(), fs, first_records(), kTiny);
  return {numbered(first_records()), numbered(first_records())};
}

// A session after the first: five records added, one changed, one deleted; closed, or cut off
// by a crash before its close. Returns the records it leaves in the data file.
Records later_session(MemoryFileSystem& fs, bool crash) {
  Records records = numbered(first_records());
  FaultyFileSystem faulty(fs);
  {
    LastError error;
    KeyedFile file(zip_declaration(), faulty, error, kTiny);
    file.open();
    for (int i = 0; i < 5; ++i) {
      const std::string added = testing::zip_record("LATER " + std::to_string(i), "CT", "0647");
      testing::put_buffer(file, added);
      file.add();
      records[file.pointer()] = added;
    }
    file.get(10);
    file.set_field(zip::kCity, "CHANGED");
    file.put();
    records[10] = testing::buffer_of(file);
    file.get(20);
    file.delete_record();
    records.erase(20);
    EXPECT_EQ(error.code(), error::kNone) << error.detail();
    if (crash) faulty.crash_at_call(1);  // the close does nothing
  }
  if (crash) fs.crash();
  return records;
}

Versions backup_beside_later_keys(MemoryFileSystem& fs) {
  one_set(fs);
  const Bytes backup = fs.contents("TALVERON.DAT");
  Versions v{numbered(first_records()), later_session(fs, false)};
  fs.set_contents("TALVERON.DAT", backup);
  return v;
}

Versions foreign_data_file(MemoryFileSystem& fs) {
  one_set(fs);
  MemoryFileSystem other;
  const std::vector<std::string> theirs = testing::zip_records(20, 7);  // fewer than ours
  testing::write_file_set(zip_declaration(), other, theirs, kTiny);
  fs.set_contents("TALVERON.DAT", other.contents("TALVERON.DAT"));
  return {numbered(theirs), numbered(first_records())};
}

// An import of 20 other records (fewer than the set held), killed after its commit point once
// the first `renamed` of its files stood in place (the data file first, as an import writes
// them), and then its journal damaged.
Versions import_killed_between_renames(MemoryFileSystem& fs, std::size_t renamed) {
  one_set(fs);
  MemoryFileSystem after;  // the same set, then the import, as it would have been
  for (const std::string& name : fs.list()) after.set_contents(name, fs.contents(name));
  const std::vector<std::string> imported = testing::zip_records(20, 3);
  testing::write_file_set(zip_declaration(), after, imported, kTiny);
  std::vector<Replacement> replacements;
  const std::vector<std::string> names = set_file_names(zip_declaration());
  for (std::size_t i = 0; i < names.size(); ++i) {
    replacements.push_back({names[i] + ".00000000000000cd.tmp", names[i]});
    fs.set_contents(i < renamed ? names[i] : replacements.back().temporary,
                    after.contents(names[i]));
  }
  std::string journal = encode_journal(replacements);
  journal[3] ^= 1;
  fs.set_contents(journal_file_name(zip_declaration()), testing::bytes_of(journal));
  // The latest whole version of the key files is the import's once one of them was renamed.
  return {numbered(renamed > 0 ? imported : first_records()),
          numbered(renamed > 1 ? imported : first_records())};
}

Versions session_that_did_not_end(MemoryFileSystem& fs) {
  one_set(fs);
  return {later_session(fs, true), std::nullopt};
}

Versions bytes_appended(MemoryFileSystem& fs) {
  Versions v = one_set(fs);
  Bytes b = fs.contents("TALVERON.DAT");
  std::mt19937 rng(11);
  for (int i = 0; i < 10240; ++i) b.push_back(std::uint8_t(rng()));
  fs.set_contents("TALVERON.DAT", b);
  return v;
}

Versions first_byte_flipped(MemoryFileSystem& fs) {
  Versions v = one_set(fs);
  Bytes b = fs.contents("TALVERON.DAT");
  b[0] ^= 0x01;
  fs.set_contents("TALVERON.DAT", b);
  return v;
}

Versions data_file_emptied(MemoryFileSystem& fs) {
  Versions v = one_set(fs);
  fs.set_contents("TALVERON.DAT", {});
  return {std::nullopt, v.keys};
}

Versions not_a_data_file(MemoryFileSystem& fs) {
  Versions v = one_set(fs);
  fs.set_contents("TALVERON.DAT", Bytes(5000, 'x'));
  return {std::nullopt, v.keys};
}

enum class Keeps { kNothing, kDataVersion, kKeysVersion };

struct VersionCase {
  std::string name;
  std::function<Versions(MemoryFileSystem&)> setup;
  Keeps by_itself;  // with --from-data and --from-keys, the version each names, when it exists
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

std::vector<VersionCase> version_cases() {
  using namespace std::placeholders;
  return {
      {"a backup of the data file put back beside later key files", backup_beside_later_keys,
       Keeps::kNothing},
      {"another set's data file copied in", foreign_data_file, Keeps::kNothing},
      {"an import killed after renaming its data file, then its journal damaged",
       std::bind(import_killed_between_renames, _1, 1), Keeps::kDataVersion},
      {"an import killed after renaming three files, then its journal damaged",
       std::bind(import_killed_between_renames, _1, 3), Keeps::kDataVersion},
      {"a session that did not end, beside its older key files", session_that_did_not_end,
       Keeps::kDataVersion},
      {"10 KiB of random bytes after the last record", bytes_appended, Keeps::kDataVersion},
      {"a bit flipped in the first byte of the data file", first_byte_flipped, Keeps::kDataVersion},
      {"the data file cut to nothing", data_file_emptied, Keeps::kKeysVersion},
      {"a data file that is not one", not_a_data_file, Keeps::kNothing},
  };
}

// The files of the set other than temporaries, which any writer removes.
testing::Listing set_files(MemoryFileSystem& fs) {
  testing::Listing files = testing::listing(fs);
  std::erase_if(files, [](const auto& file) { return file.first.ends_with(".tmp"); });
  files.erase(journal_file_name(zip_declaration()));
  return files;
}

class RepairOfVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(RepairOfVersions, KeepsOneWholeVersionOrChangesNothing) {
  const VersionCase& c = GetParam();
  for (RepairChoice choice :
       {RepairChoice::kByItself, RepairChoice::kDataFile, RepairChoice::kKeyFiles}) {
    SCOPED_TRACE(choice == RepairChoice::kByItself   ? "by itself"
                 : choice == RepairChoice::kDataFile ? "from the data file"
                                                     : "from the key files");
    MemoryFileSystem fs;
    const Versions versions = c.setup(fs);
    const Keeps keeps = choice == RepairChoice::kByItself ? c.by_itself
                        : choice == RepairChoice::kDataFile
                            ? (versions.data ? Keeps::kDataVersion : Keeps::kNothing)
                            : (versions.keys ? Keeps::kKeysVersion : Keeps::kNothing);
    const testing::Listing before = set_files(fs);
    RepairReport report;
    const Status repaired = repair_file_set(fs, zip_declaration(), report, kTiny, choice);
    if (keeps == Keeps::kNothing) {
      EXPECT_TRUE(repaired.failed());
      EXPECT_NE(repaired.detail().find("TALVERON.DAT"), std::string::npos) << repaired;
      EXPECT_EQ(testing::changed_names(before, set_files(fs)), std::vector<std::string>{});
      EXPECT_EQ(report.kept, -1);
      continue;
    }
    ASSERT_EQ(repaired, error::kNone) << repaired;
    const Records& kept = keeps == Keeps::kDataVersion ? *versions.data : *versions.keys;
    EXPECT_EQ(testing::sound_records(fs, zip_declaration()), kept);
    EXPECT_TRUE(report.lost.empty());
    EXPECT_TRUE(report.unknown.empty());
    EXPECT_EQ(report.lost_uncounted, 0);
    EXPECT_EQ(report.records, static_cast<std::int64_t>(kept.size()));
    EXPECT_EQ(testing::unfinished_names(fs), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairOfVersions, ::testing::ValuesIn(version_cases()),
                         [](const ::testing::TestParamInfo<VersionCase>& case_info) {
                           std::string name;
                           for (char ch : case_info.param.name) name += std::isalnum(ch) ? ch : '_';
                           return name;
                         });

// Where repair changes nothing, it says which files hold which version, and what each choice
// would keep.
TEST(RepairOfVersions, SaysWhichFilesHoldWhichVersion) {
  MemoryFileSystem fs;
  const Versions versions = backup_beside_later_keys(fs);
  RepairReport report;
  EXPECT_EQ(repair_file_set(fs, zip_declaration(), report, kTiny), error::kInvalidDataFile);
  ASSERT_EQ(report.versions.size(), 2u);
  const RecordVersion& data = report.versions[0];
  const RecordVersion& keys = report.versions[1];
  EXPECT_EQ(data.files, std::vector<std::string>{"TALVERON.DAT"});
  EXPECT_EQ(keys.files,
            (std::vector<std::string>{"TALVERON.STATEKEY", "TALVERON.ZIPKEY", "TALVERON.CITYKEY"}));
  EXPECT_EQ(data.records, std::int64_t(versions.data->size()));
  EXPECT_EQ(keys.records, std::int64_t(versions.keys->size()));
  EXPECT_LT(data.session, keys.session);
  EXPECT_NE(data.stamp, keys.stamp);
  EXPECT_TRUE(data.whole && keys.whole);
  EXPECT_EQ(report.data_file_version, 0);
  EXPECT_EQ(report.key_files_version, 1);
}

// A damaged slot in the data file's version is restored only from key files of that version:
// beside key files of another one it is lost, never taken from them.
TEST(RepairOfVersions, NoRecordComesFromAnotherVersion) {
  MemoryFileSystem fs;
  Versions versions = backup_beside_later_keys(fs);
  testing::flip_slot(fs, 10);  // changed in the later version
  RepairReport report;
  ASSERT_EQ(repair_file_set(fs, zip_declaration(), report, kTiny, RepairChoice::kDataFile),
            error::kNone);
  EXPECT_EQ(report.lost, std::vector<std::int32_t>{10});
  EXPECT_EQ(report.restored, 0);
  versions.data->erase(10);
  EXPECT_EQ(testing::sound_records(fs, zip_declaration()), *versions.data);
}

}  // namespace
}  // namespace talveron::data
