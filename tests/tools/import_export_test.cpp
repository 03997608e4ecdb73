// import and export through the whole command, in a directory of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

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

// Differs from kZips in one row: the 22 characters of Port Jefferson Station are cut to the
// field's 20. Case, duplicates, the blank row and the quotes around the city with a comma come
// back as they went in.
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
  EXPECT_NE(
      imported.err.find("line 10: warning: city 'Port Jefferson Station' cut to 20 characters"),
      std::string::npos)
      << imported.err;

  RunResult exported = run({"export", "zips"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, kZipsExported);

  write_file("states.csv", kStates);
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  EXPECT_EQ(run({"export", "states"}).out, kStates);
}

// The three rows with Austin, TX and 78701 are records 1, 3 and 10, and keep that order under all
// three keys. By city, austin,MN (record 5) still comes before them, because the state decides
// between equal cities. San Jose comes before SANDY because its blank sorts below the D.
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

// Column names match whatever their case and the blanks around them, an unknown column such as
// County is passed over, and the byte-order mark is not taken as part of the first name. CRLF ends
// a row outside quotes but is data inside them, so Sandy, CR, LF and City make one value of 11
// characters.
TEST_F(ImportExport, HeaderInAnyOrderWithOtherColumnsAndCrlfAndBom) {
  write_file("zips.csv",
             "\xEF\xBB\xBF"
             "zip,County, CITY ,State\r\n"
             "78701,Travis,Austin,TX\r\n"
             "\"84070\",Salt Lake,\"Sandy\r\nCity\",UT\r\n");
  RunResult imported = run({"import", "zips", path("zips.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // CR and LF are stored as their bytes, which code page 437 shows as U+266A and U+25D9.
  EXPECT_EQ(run({"export", "zips"}).out,
            "city,state,zip\nAustin,TX,78701\nSandy\xE2\x99\xAA\xE2\x97\x99"
            "City,UT,84070\n");
}

TEST_F(ImportExport, ControlCharactersAreStoredAsTheirBytes) {
  // The length is given because a string built from the bare literal would stop at the NUL: 15
  // bytes of header, 5 of city and 10 for the rest make 30. The literal is split after \x01
  // because the B that follows would be read as another hex digit.
  write_file("zips.csv", std::string("city,state,zip\nA\x01"
                                     "B\0C,TX,78701\n",
                                     30));
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  // Byte 0x01 is the smiley of code page 437, which exports as U+263A and imports back as 0x01;
  // 0x00, which shows as a blank, exports as U+2400, the symbol for null, and imports back too.
  std::string exported = run({"export", "zips"}).out;
  EXPECT_EQ(exported,
            "city,state,zip\nA\xE2\x98\xBA"
            "B\xE2\x90\x80"
            "C,TX,78701\n");
  // Importing the export and exporting again must give the same text, which shows that both
  // symbols turn back into the bytes they stand for.
  write_file("again.csv", exported);
  ASSERT_EQ(run({"import", "zips", path("again.csv"), "--replace"}).status, 0);
  EXPECT_EQ(run({"export", "zips"}).out, exported);
}

TEST_F(ImportExport, ExistingDataFileIsReplacedOnlyWithReplace) {
  write_file("zips.csv", "city,state,zip\nAustin,TX,78701\n");
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  auto before = snapshot();

  write_file("zips.csv", "city,state,zip\nSandy,UT,84070\n");
  // The test itself has just rewritten the CSV, so the expected snapshot takes over its new text.
  // A difference after the refused import then comes from the command.
  before["zips.csv"] = read_file("zips.csv");
  RunResult refused = run({"import", "zips", path("zips.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "talveron-db: TALVERON.DAT already exists (use --replace to overwrite it)\n");
  EXPECT_EQ(snapshot(), before);

  ASSERT_EQ(run({"import", "zips", path("zips.csv"), "--replace"}).status, 0);
  EXPECT_EQ(run({"export", "zips"}).out, "city,state,zip\nSandy,UT,84070\n");
  // Reading by city as well shows that the key was replaced along with the data file: one left
  // from the first import would still lead to Austin.
  EXPECT_EQ(run({"export", "zips", "--by", "city"}).out, "city,state,zip\nSandy,UT,84070\n");
}

TEST_F(ImportExport, FailedImportLeavesTheDirectoryExactlyAsItWas) {
  write_file("zips.csv", kZips);
  write_file("states.csv", kStates);
  ASSERT_EQ(run({"import", "zips", path("zips.csv")}).status, 0);
  // The cases need both files in place: state XX can be refused only against a STATES.DAT, and a
  // failed --replace must have old data that it could have damaged.
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);

  // Each fails as it stands and with --strict; those marked strict fail only with --strict.
  struct Case {
    const char* which;
    std::string csv;
    std::string error;  // the whole error line
    bool strict = false;
  } cases[] = {
      {"zips", "city,state,zip\nA,TX,78701\nEuro \xE2\x82\xAC,TX,78702\n",
       "bad.csv line 3: city: U+20AC (\xE2\x82\xAC) has no code page 437 form", true},
      {"zips", "city,state,zip\nA,TX,78701\nB,T\xC3,78702\n",
       "bad.csv line 3: state: malformed UTF-8 (byte 0xC3): the file must be UTF-8 (convert it "
       "first, "
       "e.g. iconv -f latin1 -t utf-8 " +
           path("bad.csv") + " > utf8.csv)"},
      {"zips", "city,state,zip\n\"A\nB\",TX,78701\nC,\"TX,2\n",
       "bad.csv line 4: a quoted field is not closed before the end of the file"},
      {"zips", "city,state,zip\nA,TX,78701\nB\"C,TX,78702\n",
       "bad.csv line 3: a quote inside a field that does not start with one", true},
      {"zips", "city,state,zip\nA,TX,78701\r\nB,TX\r\n",
       "bad.csv line 3: 2 fields where the header has 3"},
      {"zips", "city,state,zip\nA,TX,78701,extra\n",
       "bad.csv line 2: 4 fields where the header has 3"},
      {"zips", "city,state,zip\nA,TX,78701\nB\n", "bad.csv line 3: 1 field where the header has 3"},
      // A header that is not one quotes its line, and says what the file looks like.
      {"zips", "city,zip\nA,78701\n",
       "bad.csv: the header row has no column 'state' (it needs city,state,zip); line 1 reads "
       "'city,zip'"},
      {"zips", "\n\ncity;state;zip\nA;TX;78701\n",
       "bad.csv: the header row has no column 'city' (it needs city,state,zip); line 3 reads "
       "'city;state;zip': its fields are separated by ';', not commas: save the file again with "
       "',' as the separator"},
      {"states", "\"abb\";\"name\"\r\n\"TX\";\"Texas\"\r\n",
       "bad.csv line 1: text after the closing quote of a field; line 1 reads '\"abb\";\"name\"': "
       "its fields are separated by ';', not commas: save the file again with ',' as the "
       "separator"},
      {"zips", "city\tstate\tzip\r\n",
       "bad.csv: the header row has no column 'city' (it needs city,state,zip); line 1 reads "
       "'city\\tstate\\tzip': its fields are separated by tabs, not commas: save the file again "
       "with ',' as the separator"},
      {"zips", std::string("\xFF\xFEz\0i\0p\0\r\0\n\0", 12),
       "bad.csv: line 1 reads '\\xff\\xfez\\x00i\\x00p\\x00\\r\\x00': the file is UTF-16 (it "
       "starts with a UTF-16 byte-order mark), not UTF-8: convert it first, e.g. iconv -f utf-16 "
       "-t utf-8 " +
           path("bad.csv") + " > utf8.csv"},
      {"states", std::string("\xFE\xFF\0a\0b\0b\0,\0n\0a\0m\0e\0\n", 20),
       "bad.csv: line 1 reads '\\xfe\\xff\\x00a\\x00b\\x00b\\x00,\\x00n\\x00a\\x00m\\x00e\\x00': "
       "the file is UTF-16 (it starts with a UTF-16 byte-order mark), not UTF-8: convert it "
       "first, e.g. iconv -f utf-16 -t utf-8 " +
           path("bad.csv") + " > utf8.csv"},
      {"zips", "Name," + std::string(100, 'x') + "\n",
       "bad.csv: the header row has no column 'city' (it needs city,state,zip); line 1 reads "
       "'Name," +
           std::string(55, 'x') + "...'"},
      {"zips", "city,state,zip,City\n", "bad.csv line 1: the header names the column 'city' twice"},
      {"zips", "", "bad.csv is empty: it needs a header row"},
      {"zips", "city,state,zip\nA,TX,78701\nPort Jefferson Station,TX,78702\n",
       "bad.csv line 3: city 'Port Jefferson Station' is longer than its 20 characters", true},
      {"zips", "city,state,zip\nA,TX,501\n",
       "bad.csv line 2: zip '501' is not five digits: has it lost its leading zeros (00501)?",
       true},
      {"zips", "city,state,zip\nA,TX,78701\n,,\n",
       "bad.csv line 3: every field of the row is blank", true},
      {"zips", "city,state,zip\nA,XX,78701\n", "bad.csv line 2: state 'XX' is not in STATES.DAT",
       true},
      {"states", "abb,name\nTX,Texas\nAK,Alaska\nut,Utah\nak,Alaska again\n",
       "bad.csv line 5: abb 'ak' is already on line 3 (upper and lower case count as equal)"},
  };
  // A file whose lines end in CR alone reads as one row: its header, its rows, quoted or not.
  const std::string cr_line_ends =
      ": the lines end in CR alone (as in old Mac text files), not in LF or CRLF: convert them "
      "first, e.g. tr '\\r' '\\n' < " +
      path("bad.csv") + " > lf.csv";
  const Case cr_cases[] = {
      {"zips", "city,state,zip\rA,TX,78701\rB,TX,78702\r", "bad.csv line 1" + cr_line_ends},
      {"zips", "city,state,zip,\rA,TX,78701,\r", "bad.csv line 1" + cr_line_ends},
      {"states", "\"abb\",\"name\"\r\"TX\",\"Texas\"\r", "bad.csv line 1" + cr_line_ends},
      {"zips", "city,state,zip\nA,TX,78701\rB,TX,78702\r", "bad.csv line 2" + cr_line_ends},
      {"zips", "city,state,zip\n\"A\",TX,\"78701\"\r\"B\",TX,78702\r",
       "bad.csv line 2" + cr_line_ends},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(cr_cases), std::end(cr_cases));

  // Taken once, after the two good imports. The loop then updates just the entry for bad.csv,
  // which the test writes itself, so a change to a data or key file, or a leftover temporary file,
  // shows up as a difference.
  auto before = snapshot();
  for (const auto& c : all) {
    write_file("bad.csv", c.csv);
    before["bad.csv"] = c.csv;
    for (bool strict : {false, true}) {
      // Without --strict these rows are imported with a warning, so the run would succeed and
      // replace the data that later cases compare against.
      if (c.strict && !strict) continue;
      std::vector<std::string> args = {"import", c.which, path("bad.csv"), "--replace"};
      if (strict) args.push_back("--strict");
      RunResult failed = run(args);
      EXPECT_EQ(failed.status, 1) << c.error;
      // The whole of stderr is compared, so a case must not give a warning before the error that
      // stops it.
      EXPECT_EQ(failed.err, "talveron-db: " + dir_ + "/" + c.error + "\n")
          << (strict ? "--strict" : "");
      EXPECT_EQ(failed.out, "");
      // Compared inside EXPECT_TRUE, so a failure prints the case's message and not the contents
      // of all the files.
      EXPECT_TRUE(snapshot() == before) << c.error << ": the directory changed";
    }
  }

  RunResult missing = run({"import", "zips", path("none.csv"), "--replace"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "talveron-db: " + path("none.csv") + ": No such file or directory\n");
  EXPECT_EQ(snapshot(), before);

  // A directory can be opened for reading on POSIX and fails at the first read, so this reaches
  // the read error where none.csv above reached the open error. Both runs pass --replace, so the
  // refusal to overwrite cannot be what stops them.
  RunResult unreadable = run({"import", "zips", dir_, "--replace"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "talveron-db: reading " + dir_ + ": Is a directory\n");
  EXPECT_EQ(snapshot(), before);
}

// The conversion the message about CR line ends suggests gives every record.
TEST_F(ImportExport, CrLineEndsConvertedAsTheMessageSaysImport) {
  write_file("mac.csv", "city,state,zip\rAustin,TX,78701\r\"Sandy\",UT,84070\r");
  // This import must fail and leave no data file behind, since the import of lf.csv below runs
  // without --replace.
  EXPECT_EQ(run({"import", "zips", path("mac.csv")}).status, 1);
  // The shell passes \r and \n on to tr as two characters each, and tr itself turns them into CR
  // and LF. The paths are quoted against blanks in the directory's name.
  const std::string convert =
      "tr '\\r' '\\n' < '" + path("mac.csv") + "' > '" + path("lf.csv") + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  RunResult imported = run({"import", "zips", path("lf.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(run({"export", "zips"}).out, "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\n");
}

// A field of 60,000 bytes, near the most a field may hold, is read and cut like any other, and
// the messages quote only its first 40 characters, never splitting a character.
TEST_F(ImportExport, MessagesQuoteAHugeValueOnlyInPart) {
  std::string enye = "\xC3\xB1";  // n with tilde, two bytes of UTF-8
  std::string huge;
  // 30,000 letters of two bytes each make the 60,000 bytes.
  for (int i = 0; i < 30'000; ++i) huge += enye;
  auto repeated = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };

  write_file("zips.csv", "city,state,zip\nAustin,TX,78701\n" + huge + ",TX,78702\n");
  RunResult imported = run({"import", "zips", path("zips.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err.substr(0, 200);
  // Both limits count characters, not bytes: 40 letters (80 bytes) are quoted and 20 (40 bytes)
  // are kept. A limit in bytes would give half as many, and an odd one would split a letter.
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

// Every command says the same of a missing data file.
TEST_F(ImportExport, AMissingFileIsNamedInTheSameWordsEverywhere) {
  write_file("states.csv", kStates);
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  // Naming the vector type in the first element is enough for the loop to deduce it for the
  // others.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"export", "zips"},
                                               {"export", "zips", "--by", "zip"},
                                               {"find", "city", "a"},
                                               {"check"}}) {
    RunResult missing = run(args);
    EXPECT_EQ(missing.status, 1) << args[0];
    EXPECT_NE(missing.err.find("talveron-db: TALVERON.DAT: the file is missing\n"),
              std::string::npos)
        << args[0] << ": " << missing.err;
  }
}

// Rows that are stored, but look like mistakes: each is a warning with its line, counted at the
// end; --strict makes the first one an error and imports nothing.
TEST_F(ImportExport, WarningsNameTheLineAndAreCounted) {
  write_file("states.csv", "abb,name\nTX,Texas\nHI,Hawaii\nNY,New York\n");
  ASSERT_EQ(run({"import", "states", path("states.csv")}).status, 0);
  // The checks look at the value as written, not as stored: 78701-1234 is cut to a good 78701 and
  // still warned about as not five digits, so it has two warnings. A wholly blank row has just the
  // one about the row, and none about its empty zip. Nothing is repaired on the way in: 501 is
  // stored and exported as 501. A letter without a code page 437 form becomes a plain one where
  // there is one (Halawa), otherwise a question mark.
  struct Case {
    std::string row;
    std::vector<std::string> warnings;  // after "FILE line 2: warning: "
    std::string exported;               // the row as export writes it
  } cases[] = {
      {"Holtsville,NY,501",
       {"zip '501' is not five digits: has it lost its leading zeros (00501)?"},
       "Holtsville,NY,501"},
      {"Austin,TX,7870A", {"zip '7870A' is not five digits"}, "Austin,TX,7870A"},
      {"Austin,TX,78701-1234",
       {"zip '78701-1234' cut to 5 characters ('78701')", "zip '78701-1234' is not five digits"},
       "Austin,TX,78701"},
      {"Austin,TX,", {"zip '' is not five digits"}, "Austin,TX,"},
      {",,", {"every field of the row is blank"}, ",,"},
      {" , ,\t", {"every field of the row is blank"}, ",,\xE2\x97\x8B"},  // a tab shows as U+25CB
      {"Austin,XX,78701", {"state 'XX' is not in STATES.DAT"}, "Austin,XX,78701"},
      {"Austin,tx,78701", {}, "Austin,tx,78701"},
      {"37\xC2\xB0"
       "36'37.8\"N,TX,78701",
       {"city '37\xC2\xB0"
        "36'37.8\"N' holds a quote but does not start with one: taken as it stands"},
       "\"37\xC2\xB0"
       "36'37.8\"\"N\",TX,78701"},
      {"H\xC4\x81l\xC4\x81wa,HI,96729",
       {"city 'H\xC4\x81l\xC4\x81wa' stored as 'Halawa' (code page 437 has no U+0101 (\xC4\x81))"},
       "Halawa,HI,96729"},
      {"\xCA\xA4,TX,78701",
       {"city '\xCA\xA4' stored as '?' (code page 437 has no U+02A4 (\xCA\xA4))"},
       "?,TX,78701"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    write_file("zips.csv", "city,state,zip\n" + c.row + "\n");
    RunResult imported = run({"import", "zips", path("zips.csv"), "--replace"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string want_err;
    for (const std::string& w : c.warnings)
      want_err += "talveron-db: " + path("zips.csv") + " line 2: warning: " + w + "\n";
    EXPECT_EQ(imported.err, want_err);
    // The summary leaves the count out when there are no warnings, and uses the singular for one.
    const std::string count = c.warnings.empty() ? ""
                              : c.warnings.size() == 1
                                  ? ", 1 warning"
                                  : ", " + std::to_string(c.warnings.size()) + " warnings";
    EXPECT_EQ(imported.out, "TALVERON.DAT: 1 record imported" + count + "\n");
    EXPECT_EQ(run({"export", "zips"}).out, "city,state,zip\n" + c.exported + "\n");

    // With nothing to warn about, --strict would import the row and succeed, so there is no
    // failure to look at.
    if (c.warnings.empty()) continue;
    auto before = snapshot();
    RunResult strict = run({"import", "zips", path("zips.csv"), "--replace", "--strict"});
    EXPECT_EQ(strict.status, 1);
    // Just the start is compared, because some errors are worded differently from their warnings:
    // a long city is "cut to 20 characters" in one and "longer than its 20 characters" in the
    // other. The word "warning" must be gone in either case.
    EXPECT_TRUE(strict.err.starts_with("talveron-db: " + path("zips.csv") + " line 2: "))
        << strict.err;
    EXPECT_EQ(strict.err.find("warning"), std::string::npos) << strict.err;
    EXPECT_TRUE(snapshot() == before) << "a strict import that failed changed the directory";
  }
}

// A line of nothing but blanks is skipped, as an empty line is, with a warning; --strict makes
// it an error.
TEST_F(ImportExport, ALineOfBlanksIsSkippedWithAWarning) {
  write_file("zips.csv", "city,state,zip\nAustin,TX,78701\n   \n\t \r\n\nSandy,UT,84070\n \n");
  const RunResult imported = run({"import", "zips", path("zips.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string start = "talveron-db: " + path("zips.csv") + " line ";
  EXPECT_EQ(imported.err, start + "3: warning: the line holds only blanks: skipped\n" + start +
                              "4: warning: the line holds only blanks: skipped\n" + start +
                              "7: warning: the line holds only blanks: skipped\n");
  EXPECT_EQ(imported.out, "TALVERON.DAT: 2 records imported, 3 warnings\n");
  EXPECT_EQ(run({"export", "zips"}).out, "city,state,zip\nAustin,TX,78701\nSandy,UT,84070\n");

  const RunResult strict = run({"import", "zips", path("zips.csv"), "--replace", "--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, start + "3: the line holds only blanks: skipped\n");
}

// Of each kind of warning the first ten are shown with their lines and the rest counted in one
// line at the end, so that a file with many long names does not bury the other warnings;
// --verbose shows every one. The summary counts them all either way.
TEST_F(ImportExport, WarningsBeyondTheFirstTenOfAKindAreCounted) {
  std::string rows = "city,state,zip\n";
  for (int i = 10; i < 23; ++i) rows += "Port Jefferson Station,NY,117" + std::to_string(i) + "\n";
  rows += "Holtsville,NY,501\nHoltsville,NY,544\n";
  write_file("zips.csv", rows);
  const std::string start = "talveron-db: " + path("zips.csv");
  auto cut = [&](int line) {
    return start + " line " + std::to_string(line) +
           ": warning: city 'Port Jefferson Station' cut to 20 characters ('Port Jefferson "
           "Stati')\n";
  };
  const std::string zeros =
      start + " line 15: warning: zip '501' is not five digits: has it lost its leading zeros " +
      "(00501)?\n" + start +
      " line 16: warning: zip '544' is not five digits: has it lost its leading zeros (00544)?\n";

  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "");
    std::vector<std::string> args = {"import", "zips", path("zips.csv"), "--replace"};
    if (verbose) args.push_back("--verbose");
    const RunResult imported = run(args);
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string want;
    for (int line = 2; line <= (verbose ? 14 : 11); ++line) want += cut(line);
    want += zeros;
    if (!verbose) {
      // Comes after the zip warnings, since it is written at the end of the import and not where
      // the eleventh warning would have stood. 13 less the 10 shown leaves 3.
      want += start +
              ": warning: city cut to 20 characters: and 3 more of this kind (--verbose lists "
              "them all)\n";
    }
    EXPECT_EQ(imported.err, want);
    EXPECT_EQ(imported.out, "TALVERON.DAT: 15 records imported, 15 warnings\n");
  }
}

// Whether text written to a terminal holds nothing that the terminal acts on but line ends: no
// C0 control, DEL or C1 control (U+0080 to U+009F).
bool only_printable_lines(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte of 0x80 or more would be negative and so count as below 0x20.
    // Without the cast ordinary UTF-8 text would fail.
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
    // In UTF-8 the C1 controls are 0xC2 followed by 0x80 to 0x9F: C2 9B is U+009B and is refused,
    // while C2 B0, the degree sign, passes.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return false;
  }
  return true;
}

// A value holding terminal controls is stored as it is, but every message quotes it with its
// controls escaped, as it does the file's name: were they written as they are, ESC ] 0 ; ...
// BEL would retitle the window and ESC [ 2 J or U+009B 2 J clear the screen.
TEST_F(ImportExport, MessagesShowControlCharactersEscaped) {
  // The file's own name holds ESC and BEL, so the escaping is tested on the path as well as on the
  // values. `shown` is how the messages must write it.
  const std::string csv = "zips\x1b]0;t\x07.csv";
  const std::string shown = path("zips\\e]0;t\\x07.csv");
  // A control counts as one character however long its escape: Evil, ESC, ]0;pwned, BEL, ESC, [2J,
  // a blank and C make the 20 that are stored. The stored value is quoted through code page 437,
  // where ESC shows as an arrow and BEL as a dot, so it needs no escapes. U+009B has no form there
  // and is stored as a question mark.
  struct Case {
    std::string row;
    std::string warning;  // after "FILE line 2: warning: "
    std::string strict;   // after "FILE line 2: "
    std::string exported;
  } cases[] = {
      {"Evil\x1b]0;pwned\x07\x1b[2J City,NY,10001",
       "city 'Evil\\e]0;pwned\\x07\\e[2J City' cut to 20 characters "
       "('Evil←]0;pwned•←[2J C')",
       "city 'Evil\\e]0;pwned\\x07\\e[2J City' is longer than its 20 characters",
       "Evil←]0;pwned•←[2J C,NY,10001"},
      {"\xC2\x9B"
       "2J,NY,10001",
       "city '\\u009b2J' stored as '?2J' (code page 437 has no U+009B (\\u009b))",
       "city: U+009B (\\u009b) has no code page 437 form", "?2J,NY,10001"},
      {"A\x7f\"B,NY,10001",
       "city 'A\\x7f\"B' holds a quote but does not start with one: taken as it stands",
       "a quote inside a field that does not start with one", "\"A⌂\"\"B\",NY,10001"},
      {"Austin,NY,\x1b[2J", "zip '\\e[2J' is not five digits", "zip '\\e[2J' is not five digits",
       "Austin,NY,←[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exported);
    write_file(csv, "city,state,zip\n" + c.row + "\n");
    RunResult imported = run({"import", "zips", path(csv), "--replace"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "talveron-db: " + shown + " line 2: warning: " + c.warning + "\n");
    EXPECT_TRUE(only_printable_lines(imported.err));
    EXPECT_EQ(run({"export", "zips"}).out, "city,state,zip\n" + c.exported + "\n");

    // In strict mode other messages quote the same values, so their escaping is checked
    // separately.
    RunResult strict = run({"import", "zips", path(csv), "--replace", "--strict"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err, "talveron-db: " + shown + " line 2: " + c.strict + "\n");
    EXPECT_TRUE(only_printable_lines(strict.err));
  }
}

// The states are checked only against a STATES.DAT that is there; one that cannot be read is
// itself a warning.
TEST_F(ImportExport, StatesAreCheckedOnlyAgainstAReadableStatesFile) {
  write_file("zips.csv", "city,state,zip\nAustin,XX,78701\n");
  // With no STATES.DAT there is nothing to check XX against, and that in itself is not worth a
  // warning.
  RunResult without = run({"import", "zips", path("zips.csv")});
  EXPECT_EQ(without.status, 0);
  EXPECT_EQ(without.err, "");
  EXPECT_EQ(without.out, "TALVERON.DAT: 1 record imported\n");

  // A STATES.DAT that is present but is no data file does not stop the import of the ZIP codes.
  // The one warning counted is about that file, and XX adds none.
  write_file("STATES.DAT", "not a data file");
  RunResult unreadable = run({"import", "zips", path("zips.csv"), "--replace"});
  EXPECT_EQ(unreadable.status, 0) << unreadable.err;
  EXPECT_TRUE(unreadable.err.starts_with("talveron-db: STATES.DAT: ")) << unreadable.err;
  EXPECT_NE(unreadable.err.find(": warning: the states are not checked against it\n"),
            std::string::npos)
      << unreadable.err;
  EXPECT_EQ(unreadable.out, "TALVERON.DAT: 1 record imported, 1 warning\n");
}

}  // namespace
}  // namespace talveron::dbtool
