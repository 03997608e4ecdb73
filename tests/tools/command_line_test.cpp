/*
 * Tests parse_command_line through its two results, a command or a problem text, and run_cli for
 * --help alone. Tables of argument lists drive the parser tests: accepted forms are compared field
 * by field with a wanted CommandLine, wrong forms must give a problem and no command, and a few
 * problems are compared word for word. The help test takes its list of words from kUsage itself,
 * so the layout of the usage text is part of its input. The tests share no state, so their order
 * does not matter.
 */
#include "tools/talveron-db/command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tools/talveron-db/cli.h"

namespace talveron::dbtool {
namespace {

TEST(CommandLine, AcceptsEachForm) {
  struct Case {
    std::vector<std::string> args;
    // Filled by position: directory, action, which, csv_path, replace, strict, order, prefix and,
    // where a row goes on, format. Reordering the fields of CommandLine would change what the rows
    // mean. Fields a command does not use still have wanted values: check expects ".", kZips and
    // kRecordNumber. For find, the key lands in order and the text in prefix, so find city "san j"
    // wants kCity and "san j".
    CommandLine want;
  } cases[] = {
      {{"import", "zips", "z.csv"},
       {".", Action::kImport, Which::kZips, "z.csv", false, false, ExportOrder::kRecordNumber, ""}},
      {{"-C", "d", "import", "states", "s.csv", "--replace"},
       {"d", Action::kImport, Which::kStates, "s.csv", true, false, ExportOrder::kRecordNumber,
        ""}},
      {{"import", "zips", "--replace", "z.csv"},
       {".", Action::kImport, Which::kZips, "z.csv", true, false, ExportOrder::kRecordNumber, ""}},
      {{"export", "zips"},
       {".", Action::kExport, Which::kZips, "", false, false, ExportOrder::kRecordNumber, ""}},
      {{"-Cd", "export", "zips", "--by", "city"},
       {"d", Action::kExport, Which::kZips, "", false, false, ExportOrder::kCity, ""}},
      {{"export", "zips", "--by=state"},
       {".", Action::kExport, Which::kZips, "", false, false, ExportOrder::kState, ""}},
      {{"export", "zips", "--by", "zip"},
       {".", Action::kExport, Which::kZips, "", false, false, ExportOrder::kZip, ""}},
      {{"export", "states"},
       {".", Action::kExport, Which::kStates, "", false, false, ExportOrder::kRecordNumber, ""}},
      {{"check"},
       {".", Action::kCheck, Which::kZips, "", false, false, ExportOrder::kRecordNumber, ""}},
      {{"-C", "x", "rebuild"},
       {"x", Action::kRebuild, Which::kZips, "", false, false, ExportOrder::kRecordNumber, ""}},
      {{"--help"},
       {".", Action::kHelp, Which::kZips, "", false, false, ExportOrder::kRecordNumber, ""}},
      {{"--version"},
       {".", Action::kVersion, Which::kZips, "", false, false, ExportOrder::kRecordNumber, ""}},
      {{"import", "zips", "--strict", "z.csv", "--replace"},
       {".", Action::kImport, Which::kZips, "z.csv", true, true, ExportOrder::kRecordNumber, ""}},
      {{"-C", "d", "find", "city", "san j"},
       {"d", Action::kFind, Which::kZips, "", false, false, ExportOrder::kCity, "san j"}},
      {{"find", "state", ""},
       {".", Action::kFind, Which::kZips, "", false, false, ExportOrder::kState, ""}},
      {{"find", "zip", "-05"},
       {".", Action::kFind, Which::kZips, "", false, false, ExportOrder::kZip, "-05"}},
      {{"-C", "d", "init"},
       {"d", Action::kInit, Which::kZips, "", false, false, ExportOrder::kRecordNumber, ""}},
      {{"init", "--replace"},
       {".", Action::kInit, Which::kZips, "", true, false, ExportOrder::kRecordNumber, ""}},
      {{"export", "zips", "--format", "json", "--by", "zip"},
       {".", Action::kExport, Which::kZips, "", false, false, ExportOrder::kZip, "",
        OutputFormat::kJson}},
      {{"export", "states", "--format=json"},
       {".", Action::kExport, Which::kStates, "", false, false, ExportOrder::kRecordNumber, "",
        OutputFormat::kJson}},
      {{"export", "zips", "--format", "csv"},
       {".", Action::kExport, Which::kZips, "", false, false, ExportOrder::kRecordNumber, "",
        OutputFormat::kCsv}},
      {{"find", "--format", "json", "city", "san"},
       {".", Action::kFind, Which::kZips, "", false, false, ExportOrder::kCity, "san",
        OutputFormat::kJson}},
      {{"find", "zip", "9", "--format=json"},
       {".", Action::kFind, Which::kZips, "", false, false, ExportOrder::kZip, "9",
        OutputFormat::kJson}},
  };
  // Kept apart from the table above, whose rows all expect kAsFound. Giving --from-data twice is
  // accepted here, while --from-data followed by --from-keys is among the wrong forms of the next
  // test.
  const struct {
    std::vector<std::string> args;
    std::string directory;
    RepairFrom from;
  } repairs[] = {
      {{"repair"}, ".", RepairFrom::kAsFound},
      {{"repair", "--from-keys"}, ".", RepairFrom::kKeyFiles},
      {{"-C", "d", "repair", "--from-data", "--from-data"}, "d", RepairFrom::kDataFile},
  };
  for (const auto& c : repairs) {
    ParseResult got = parse_command_line(c.args);
    // Must come before the dereferences below, since command is empty after a failed parse. A
    // failure here ends the whole test, so later rows are not tried; the last argument tells the
    // rows apart in the message.
    ASSERT_TRUE(got.command) << c.args.back() << ": " << got.problem;
    EXPECT_EQ(got.command->directory, c.directory);
    EXPECT_EQ(got.command->action, Action::kRepair);
    EXPECT_EQ(got.command->repair_from, c.from) << c.args.back();
  }
  for (const auto& c : cases) {
    ParseResult got = parse_command_line(c.args);
    ASSERT_TRUE(got.command) << c.args[0] << ": " << got.problem;
    // No form in this table may touch repair_from, whichever command it names.
    EXPECT_EQ(got.command->repair_from, RepairFrom::kAsFound);
    EXPECT_EQ(got.command->directory, c.want.directory);
    EXPECT_EQ(got.command->action, c.want.action);
    EXPECT_EQ(got.command->which, c.want.which);
    EXPECT_EQ(got.command->csv_path, c.want.csv_path);
    EXPECT_EQ(got.command->replace, c.want.replace);
    EXPECT_EQ(got.command->strict, c.want.strict);
    EXPECT_EQ(got.command->order, c.want.order);
    EXPECT_EQ(got.command->prefix, c.want.prefix);
    EXPECT_FALSE(got.command->verbose);
    // A row that gives no format is compared with the default CommandLine itself sets, so changing
    // that default does not fail those rows.
    EXPECT_EQ(got.command->format, c.want.format);
  }
  // The flag stands between the file's name and the path, which shows that it is neither taken for
  // the path nor counted as an extra argument.
  ParseResult verbose = parse_command_line({"import", "zips", "--verbose", "z.csv"});
  ASSERT_TRUE(verbose.command) << verbose.problem;
  EXPECT_TRUE(verbose.command->verbose);
  EXPECT_EQ(verbose.command->csv_path, "z.csv");
}

// Many rows differ in one detail from an accepted form. "rebuild -C d" fails because -C has to
// precede the command, and "find city --format json" because an option and its value do not stand
// in for the text to find, though an explicit empty text is accepted. Repeating --format is an
// error even with the same value.
TEST(CommandLine, RejectsWrongForms) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-C"},
      {"-C", "d"},
      {"frobnicate"},
      {"import"},
      {"import", "cities", "x.csv"},
      {"import", "zips"},
      {"import", "zips", "a.csv", "b.csv"},
      {"import", "zips", "a.csv", "--force"},
      {"export", "zips", "--replace"},
      {"export", "zips", "--by"},
      {"export", "zips", "--by", "county"},
      {"export", "zips", "--by", "city", "--by", "zip"},
      {"export", "states", "--by", "city"},
      {"export", "zips", "extra"},
      {"check", "now"},
      {"rebuild", "-C", "d"},
      {"export", "zips", "--strict"},
      {"find"},
      {"find", "county", "x"},
      {"find", "city"},
      {"find", "city", "a", "b"},
      {"export", "zips", "--format"},
      {"export", "zips", "--format", "xml"},
      {"export", "zips", "--format=json", "--format", "json"},
      {"find", "city", "a", "--format", "json", "--format", "csv"},
      {"find", "city", "--format", "json"},
      {"import", "zips", "a.csv", "--format", "json"},
      {"--version", "now"},
      {"repair", "--from-both"},
      {"repair", "--from-data", "--from-keys"},
      {"rebuild", "--from-keys"},
      {"init", "--strict"},
      {"init", "zips"},
      {"export", "zips", "--verbose"},
  };
  for (const auto& args : cases) {
    ParseResult got = parse_command_line(args);
    // The first row has no arguments, and back() on an empty vector is undefined, hence the test
    // for empty.
    EXPECT_FALSE(got.command) << (args.empty() ? "(nothing)" : args.back());
    EXPECT_FALSE(got.problem.empty());
  }
}

// A word echoed in the problem has its control characters escaped: it cannot act on the
// terminal the usage goes to.
TEST(CommandLine, EchoesAWordWithItsControlsEscaped) {
  // Each row puts the escape character in a different position: command, file, extra argument,
  // find key, and argument after check. The wanted text holds a backslash and the letter e in
  // place of the byte 0x1B. Whole messages are compared, so rewording one means changing its row.
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"\x1b[2J"}, "unknown command '\\e[2J'"},
      {{"import", "\x1b[2J", "x.csv"}, "import: unknown file '\\e[2J' (zips or states)"},
      {{"import", "zips", "a.csv", "\x1b[2J"}, "unexpected '\\e[2J'"},
      {{"find", "\x1b[2J", "x"}, "find: unknown key '\\e[2J' (city, state or zip)"},
      {{"check", "\x1b[2J"}, "unexpected '\\e[2J'"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_command_line(c.args).problem, c.problem);
}

// --help gives, after the usage, a line for each command and each option the usage names, so
// that one added to the usage and not explained is found; and it points at the manual page.
TEST(CommandLine, HelpExplainsEveryCommandAndOptionOfTheUsage) {
  std::ostringstream out, err;
  ASSERT_EQ(run_cli({"--help"}, out, err), 0);
  const std::string help = out.str();
  ASSERT_TRUE(help.starts_with(kUsage));
  EXPECT_NE(help.find("talveron-db(1)"), std::string::npos);
  EXPECT_EQ(err.str(), "");

  std::set<std::string> words;  // the commands and options of the usage
  std::istringstream usage{std::string(kUsage)};
  for (std::string line; std::getline(usage, line);) {
    std::istringstream tokens(line);
    std::string previous;
    for (std::string token; tokens >> token; previous = token) {
      // With "[-C DIR] repair" the tokens are "[-C", "DIR]" and "repair". The second is stripped
      // to "DIR" below before the loop copies it to previous, so "repair" is then taken as a
      // command.
      if (previous == "DIR") words.insert(token);  // the command after [-C DIR]
      // Strips the token in place, after the test above and before the split below; without it
      // "[-C" would not start with a dash and would be missed.
      std::erase_if(token, [](char c) { return c == '[' || c == ']'; });
      // A token without a bar comes out as one choice, and choices that do not start with a dash
      // are dropped.
      std::istringstream choices(token);  // --from-data|--from-keys
      for (std::string choice; std::getline(choices, choice, '|');) {
        if (choice.starts_with('-')) words.insert(choice);
      }
    }
  }
  // Guards against a check that passes because it found nothing to look for: --from-keys depends
  // on the split at the bar, repair on the DIR rule and -C on the stripping of brackets.
  ASSERT_TRUE(words.contains("--from-keys") && words.contains("repair") && words.contains("-C"))
      << testing::PrintToString(words);
  for (const std::string& word : words) {
    // A word counts as explained when it opens a line indented by two spaces or follows a comma
    // and a space, as a second name in an entry. The blank after it is needed so that a longer
    // word with the same beginning does not match; a word that ends its line does not count.
    const bool explained = help.find("\n  " + word + " ") != std::string::npos ||
                           help.find(", " + word + " ") != std::string::npos;
    EXPECT_TRUE(explained) << "no line of --help for " << word;
  }
}

}  // namespace
}  // namespace talveron::dbtool
