// import and export through the whole command, in a directory of their own.
#include <gtest/gtest.h>

#include "tests/tools/tool_fixture.h"

namespace talveron::dbtool {
namespace {

// Mixed case, duplicates, blanks, a comma and a non-ASCII letter, a city too long for its field.
const std::string kZips =
    "city,state,zip\n"
    "Austin,TX,78701\n"
    "SANDY,UT,84070\n"
    "AUSTIN,TX,78701\n"
    "San Jose,CA,95112\n"
    "austin,MN,55912\n"
    "Ca\xC3\xB1on City,CO,81212\n"
    "\"Washington, D.C.\",DC,20001\n"
    ",,\n"
    "Port Jefferson Station,NY,11776\n"
    "Austin,TX,78701\n";

const std::string kZipsExported =
    "city,state,zip\n"
    "Austin,TX,78701\n"
    "SANDY,UT,84070\n"
    "AUSTIN,TX,78701\n"
    "San Jose,CA,95112\n"
    "austin,MN,55912\n"
    "Ca\xC3\xB1on City,CO,81212\n"
    "\"Washington, D.C.\",DC,20001\n"
    ",,\n"
    "Port Jefferson Stati,NY,11776\n"
    "Austin,TX,78701\n";

const std::string kStates = "abb,name\nTX,Texas\nut,Utah\nDC,District of Columbia\n";

class ImportExport : public ToolTest {};

TEST_F(ImportExport, RoundTripKeepsRecordOrderAndReportsCuts) {
  write_file("zips.csv", kZips);
  RunResult imported = run({"import", "zips", path("zips.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("10 records"), std::string::npos) << imported.out;
  EXPECT_NE(imported.err.find("line 10: warning: city 'Port Jefferson Station' cut to 20 characters"),
            std::string::npos)
      << imported.err;

  RunResult exported = run({"export", "zips"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, kZipsExported);

  write_file("states.csv", kStates);
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  EXPECT_EQ(run({"export", "states"}).out, kStates);
}

TEST_F(ImportExport, ExportByKeyFollowsTheKeyOrder) {
  write_file("zips.csv", kZips);
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  // Equal key values (Austin, AUSTIN) stay in record-number order; a blank sorts below letters.
  struct Case {
    std::string by;
    std::vector<std::string> rows;
  } cases[] = {
      {"city",
       {",,", "austin,MN,55912", "Austin,TX,78701", "AUSTIN,TX,78701", "Austin,TX,78701",
        "Ca\xC3\xB1on City,CO,81212", "Port Jefferson Stati,NY,11776", "San Jose,CA,95112",
        "SANDY,UT,84070", "\"Washington, D.C.\",DC,20001"}},
      {"state",
       {",,", "San Jose,CA,95112", "Ca\xC3\xB1on City,CO,81212", "\"Washington, D.C.\",DC,20001",
        "austin,MN,55912", "Port Jefferson Stati,NY,11776", "Austin,TX,78701", "AUSTIN,TX,78701",
        "Austin,TX,78701", "SANDY,UT,84070"}},
      {"zip",
       {",,", "Port Jefferson Stati,NY,11776", "\"Washington, D.C.\",DC,20001", "austin,MN,55912",
        "Austin,TX,78701", "AUSTIN,TX,78701", "Austin,TX,78701", "Ca\xC3\xB1on City,CO,81212",
        "SANDY,UT,84070", "San Jose,CA,95112"}},
  };
  for (const auto& c : cases) {
    RunResult exported = run({"export", "zips", "--by", c.by});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string want = "city,state,zip\n";
    for (const auto& row : c.rows) want += row + "\n";
    EXPECT_EQ(exported.out, want) << "--by " << c.by;
  }
}

TEST_F(ImportExport, HeaderInAnyOrderWithOtherColumnsAndCrlfAndBom) {
  write_file("zips.csv",
             "\xEF\xBB\xBF" "zip,County, CITY ,State\r\n"
             "78701,Travis,Austin,TX\r\n"
             "\"84070\",Salt Lake,\"Sandy\r\nCity\",UT\r\n");
  RunResult imported = run({"import", "zips", path("zips.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // CR and LF are stored as their bytes, which code page 437 shows as U+266A and U+25D9.
  EXPECT_EQ(run({"export", "zips"}).out,
            "city,state,zip\nAustin,TX,78701\nSandy\xE2\x99\xAA\xE2\x97\x99" "City,UT,84070\n");
}

TEST_F(ImportExport, ControlCharactersAreStoredAsTheirBytes) {
  write_file("zips.csv", "city,state,zip\nA\x01" "B,TX,78701\n");
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  // Byte 0x01 is the smiley of code page 437, which exports as U+263A and imports back as 0x01.
  std::string exported = run({"export", "zips"}).out;
  EXPECT_EQ(exported, "city,state,zip\nA\xE2\x98\xBA" "B,TX,78701\n");
  write_file("again.csv", exported);
  ASSERT_EQ(run({"import", "zips", path("again.csv"), "--replace"}).status, 0);
  EXPECT_EQ(run({"export", "zips"}).out, exported);
}

TEST_F(ImportExport, ExistingDataFileIsReplacedOnlyWithReplace) {
  write_file("zips.csv", "city,state,zip\nAustin,TX,78701\n");
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  auto before = snapshot();

  write_file("zips.csv", "city,state,zip\nSandy,UT,84070\n");
  before["zips.csv"] = read_file("zips.csv");
  RunResult refused = run({"import", "zips", path("zips.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "talveron-db: TALVERON.DAT already exists (use --replace to overwrite it)\n");
  EXPECT_EQ(snapshot(), before);

  ASSERT_EQ(run({"import", "zips", path("zips.csv"), "--replace"}).status, 0);
  EXPECT_EQ(run({"export", "zips"}).out, "city,state,zip\nSandy,UT,84070\n");
  EXPECT_EQ(run({"export", "zips", "--by", "city"}).out, "city,state,zip\nSandy,UT,84070\n");
}

TEST_F(ImportExport, FailedImportLeavesTheDirectoryExactlyAsItWas) {
  write_file("zips.csv", kZips);
  write_file("states.csv", kStates);
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);

  struct Case {
    const char* which;
    std::string csv;
    std::string error;  // the whole error line
  } cases[] = {
      {"zips", "city,state,zip\nA,TX,1\nEuro \xE2\x82\xAC,TX,2\n",
       "bad.csv line 3: city: U+20AC (\xE2\x82\xAC) has no code page 437 form"},
      {"zips", "city,state,zip\nA,TX,1\nB,T\xC3,2\n", "bad.csv line 3: state: malformed UTF-8 (byte 0xC3)"},
      {"zips", "city,state,zip\n\"A\nB\",TX,1\nC,\"TX,2\n", "bad.csv line 4: a quoted field is not closed before the end of the file"},
      {"zips", "city,state,zip\nA,TX,1\nB\"C,TX,2\n", "bad.csv line 3: a quote inside a field that does not start with one"},
      {"zips", "city,state,zip\nA,TX,1\r\nB,TX\r\n", "bad.csv line 3: 2 fields where the header has 3"},
      {"zips", "city,state,zip\nA,TX,1,extra\n", "bad.csv line 2: 4 fields where the header has 3"},
      {"zips", "city,zip\nA,1\n", "bad.csv: the header row has no column 'state' (it needs city,state,zip)"},
      {"zips", "city,state,zip,City\n", "bad.csv line 1: the header names the column 'city' twice"},
      {"zips", "", "bad.csv is empty: it needs a header row"},
      {"states", "abb,name\nTX,Texas\nAK,Alaska\nut,Utah\nak,Alaska again\n",
       "bad.csv line 5: abb 'ak' is already on line 3 (upper and lower case count as equal)"},
  };
  auto before = snapshot();
  for (const auto& c : cases) {
    write_file("bad.csv", c.csv);
    before["bad.csv"] = c.csv;
    RunResult failed = run({"import", c.which, path("bad.csv"), "--replace"});
    EXPECT_EQ(failed.status, 1) << c.error;
    EXPECT_EQ(failed.err, "talveron-db: " + dir_ + "/" + c.error + "\n");
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(snapshot(), before) << c.error;
  }

  RunResult missing = run({"import", "zips", path("none.csv"), "--replace"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "talveron-db: " + path("none.csv") + ": No such file or directory\n");
  EXPECT_EQ(snapshot(), before);

  RunResult unreadable = run({"import", "zips", dir_, "--replace"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "talveron-db: reading " + dir_ + ": Is a directory\n");
  EXPECT_EQ(snapshot(), before);
}

// A 10 MB field is legal CSV: it is read and cut like any other, and the messages quote only
// its first 40 characters, never splitting a character.
TEST_F(ImportExport, MessagesQuoteAHugeValueOnlyInPart) {
  std::string enye = "\xC3\xB1";  // n with tilde, two bytes of UTF-8
  std::string huge;
  for (int i = 0; i < 5'000'000; ++i) huge += enye;
  auto repeated = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };

  write_file("zips.csv", "city,state,zip\nAustin,TX,78701\n" + huge + ",TX,78702\n");
  RunResult imported = run({"import", "zips", path("zips.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err.substr(0, 200);
  EXPECT_EQ(imported.err, "talveron-db: " + path("zips.csv") + " line 3: warning: city '" +
                              repeated(enye, 40) + "...' cut to 20 characters ('" +
                              repeated(enye, 20) + "')\n");
  EXPECT_EQ(run({"export", "zips"}).out,
            "city,state,zip\nAustin,TX,78701\n" + repeated(enye, 20) + ",TX,78702\n");

  write_file("states.csv", "abb,name\nAK,Alaska\nak" + huge + ",Alaska again\n");
  RunResult duplicate = run({"import", "states", path("states.csv")});
  EXPECT_EQ(duplicate.status, 1);
  const std::string start = "talveron-db: " + path("states.csv") + " line 3: ";
  EXPECT_EQ(duplicate.err, start + "warning: abb 'ak" + repeated(enye, 38) +
                               "...' cut to 2 characters ('ak')\n" + start + "abb 'ak" +
                               repeated(enye, 38) +
                               "...' is already on line 2 (upper and lower case count as equal)\n");
}

TEST_F(ImportExport, ExportNeedsTheDataFile) {
  RunResult missing = run({"export", "zips"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "talveron-db: TALVERON.DAT: FILE NOT FOUND\n");
}

}  // namespace
}  // namespace talveron::dbtool
