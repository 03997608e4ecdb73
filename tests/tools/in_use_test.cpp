// find and export of a set that a writer holds, as the program holds it while it runs: they
// read the data file alone and give exactly what they give once the writer has closed the set,
// in every order, with the writer's changes that its key files on disk do not hold yet; they say
// so on stderr, once. The commands that write or check the set are still refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "data/fs/posix_file_system.h"
#include "data/keyed_file.h"
#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

constexpr std::string_view kInUseNote =
    "is in use by another process: read from the data file as it stands";

int count_of(const std::string& text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class InUse : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // Cities equal but for case (their keys are equal: record-number order), a blank before a
    // letter (SAN JOSE before SANDY), a character of code page 437's upper half.
    write_file("zips.csv",
               "city,state,zip\n"
               "Austin,TX,78701\n"
               "SANDY,UT,84070\n"
               "AUSTIN,TX,78702\n"
               "San Jose,CA,95112\n"
               "austin,MN,55912\n"
               "Ca\xC3\xB1on City,CO,81212\n"
               "Holtsville,NY,00501\n");
    write_file("states.csv", "abb,name\nTX,Texas\nUT,Utah\nCA,California\n");
    ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
    ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
    disk_ = std::make_unique<data::PosixFileSystem>(dir_);
  }

  // A writer holds the set, as the program does, and has changed it: its key files on disk do
  // not show the changes until it closes them.
  std::unique_ptr<data::KeyedFile> hold(const data::FileDecl& decl) {
    auto file = std::make_unique<data::KeyedFile>(decl, *disk_, last_error_);
    EXPECT_EQ(file->open(), data::error::kNone) << last_error_.detail();
    return file;
  }
  void change(data::KeyedFile& zips) {
    auto add = [&](std::string_view city, std::string_view state, std::string_view zip) {
      zips.clear();
      zips.set_field(data::zip::kCity, city);
      zips.set_field(data::zip::kState, state);
      zips.set_field(data::zip::kZip, zip);
      EXPECT_EQ(zips.add(), data::error::kNone) << last_error_.detail();
    };
    add("Austin", "TX", "78703");
    add("Sandpoint", "ID", "83864");
    ASSERT_EQ(zips.get(2), data::error::kNone);  // SANDY becomes Sandy Hook
    zips.set_field(data::zip::kCity, "Sandy Hook");
    zips.set_field(data::zip::kState, "CT");
    zips.set_field(data::zip::kZip, "06482");
    EXPECT_EQ(zips.put(), data::error::kNone);
    ASSERT_EQ(zips.get(7), data::error::kNone);
    EXPECT_EQ(zips.delete_record(), data::error::kNone);
  }

  std::unique_ptr<data::PosixFileSystem> disk_;
  data::LastError last_error_;
};

const std::vector<std::vector<std::string>> kReads = {
    {"export", "zips"},
    {"export", "zips", "--by", "city"},
    {"export", "zips", "--by", "state"},
    {"export", "zips", "--by", "zip"},
    {"export", "zips", "--by", "city", "--format", "json"},
    {"export", "states"},
    {"export", "states", "--format", "json"},
    {"find", "city", "aus"},
    {"find", "city", "san"},
    {"find", "city", "san "},
    {"find", "city", "ca\xC3\xB1"},
    {"find", "city", "zzz"},
    {"find", "state", "t"},
    {"find", "zip", "8"},
    {"find", "zip", ""},
    {"find", "zip", "", "--format", "json"},
};

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST_F(InUse, FindAndExportGiveWhatTheyGiveOnceTheWriterHasClosed) {
  auto zips = hold(data::zip_declaration());
  auto states = hold(data::sta_declaration());
  change(*zips);
  std::vector<RunResult> held;
  for (const auto& command : kReads) held.push_back(run(command));
  zips.reset();
  states.reset();
  for (std::size_t i = 0; i < kReads.size(); ++i) {
    SCOPED_TRACE(joined(kReads[i]));
    const RunResult closed = run(kReads[i]);
    EXPECT_EQ(closed.err, "");
    EXPECT_EQ(held[i].status, closed.status) << held[i].err;
    EXPECT_EQ(held[i].out, closed.out);
    EXPECT_EQ(count_of(held[i].err, kInUseNote), 1) << held[i].err;
    EXPECT_EQ(held[i].err.find("talveron-db: "), 0u) << held[i].err;
  }
  // The changes are there, so that the comparison above compared them.
  EXPECT_NE(run({"export", "zips"}).out.find("Austin,TX,78703\nSandpoint,ID,83864\n"),
            std::string::npos);
}

// check, rebuild, repair and import still refuse a set in use, and change nothing.
TEST_F(InUse, TheCommandsThatWriteOrCheckTheSetAreRefused) {
  auto zips = hold(data::zip_declaration());
  auto states = hold(data::sta_declaration());
  const auto before = snapshot();
  const std::vector<std::vector<std::string>> refused = {
      {"check"},
      {"rebuild"},
      {"repair"},
      {"import", "zips", path("zips.csv"), "--replace"},
  };
  for (const auto& command : refused) {
    SCOPED_TRACE(joined(command));
    const RunResult r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("TALVERON.DAT: in use by another process"), std::string::npos) << r.err;
    EXPECT_TRUE(snapshot() == before) << "a file changed";
  }
}

// What the data file holds is damaged, or no data file of ours: a clear error, never a record
// that is not one.
TEST_F(InUse, ADamagedRecordIsNamed) {
  auto zips = hold(data::zip_declaration());
  std::string bytes = read_file("TALVERON.DAT");
  bytes[512 + 32 * 2 + 5] ^= 0x20;    // record 3
  write_file("TALVERON.DAT", bytes);  // in place: the writer's own file
  for (const auto& command : {std::vector<std::string>{"export", "zips"},
                              std::vector<std::string>{"find", "city", "b"}}) {
    SCOPED_TRACE(joined(command));
    const RunResult r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("talveron-db: TALVERON.DAT: record 3 is damaged (run talveron-db repair)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("78702"), std::string::npos) << "nothing of record 3";
  }
}

}  // namespace
}  // namespace talveron::dbtool
