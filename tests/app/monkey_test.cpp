// The whole program under a monkey: 100,000 random keys on the scripted platform over a small
// file in memory, every step checked, the files checked against a model of the form's writes
// (tests/app/monkey_run.h says what is checked when).
//
// TALVERON_MONKEY_SEED picks another seed (the run prints the one it used, so that a failure can
// be run again), TALVERON_MONKEY_KEYS another number of keys.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/monkey_run.h"

namespace talveron::app::testing {
namespace {

// Six states: CA with more records than a page of any list, a record stored with the state in
// lower case (its own state to the range test, among CA in the key order), one record of a
// state, and WY with none (picking it opens the form for an add).
std::vector<ZipRow> monkey_zips() {
  return {{"Anaheim", "CA", "92801"},        {"Bakersfield", "CA", "93301"},
          {"Berkeley", "CA", "94701"},       {"Fresno", "CA", "93701"},
          {"Irvine", "CA", "92602"},         {"Long Beach", "CA", "90801"},
          {"Los Angeles", "CA", "90001"},    {"Los Angeles", "CA", "90002"},
          {"Oakland", "CA", "94601"},        {"Pasadena", "CA", "91101"},
          {"Sacramento", "CA", "94203"},     {"San Diego", "CA", "92101"},
          {"San Jose", "CA", "95112"},       {"San Jose", "CA", "95113"},
          {"Santa Ana", "CA", "92701"},      {"Stockton", "CA", "95201"},
          {"Modesto", "ca", "95350"},        {"Albany", "NY", "12201"},
          {"Buffalo", "NY", "14201"},        {"Holtsville", "NY", "00501"},
          {"Ithaca", "NY", "14850"},         {"New York", "NY", "10001"},
          {"New York", "NY", "10002"},       {"Rochester", "NY", "14602"},
          {"Yonkers", "NY", "10701"},        {"Austin", "TX", "78701"},
          {"Dallas", "TX", "75201"},         {"El Paso", "TX", "79901"},
          {"Houston", "TX", "77001"},        {"Plano", "TX", "75023"},
          {"San Antonio", "TX", "78201"},    {"Waco", "TX", "76701"},
          {"Ogden", "UT", "84401"},          {"Provo", "UT", "84601"},
          {"Salt Lake City", "UT", "84101"}, {"Sandy", "UT", "84070"},
          {"Adjuntas", "PR", "00601"}};
}

std::vector<StateRow> monkey_states() {
  return {{"CA", "California"}, {"NY", "New York"}, {"PR", "Puerto Rico"},
          {"TX", "Texas"},      {"UT", "Utah"},     {"WY", "Wyoming"}};
}

std::uint64_t env_number(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

// Each run: its files, and its share of the keys (TALVERON_MONKEY_KEYS scales them all).
struct MonkeyCase {
  const char* name;
  std::vector<ZipRow> zips;
  std::vector<StateRow> states;
  double share;
  data::Options options = {};
};

std::vector<MonkeyCase> monkey_cases() {
  return {
      {"a few dozen records in six states", monkey_zips(), monkey_states(), 1.0},
      // Two deletes empty the file, so the lists open the form for an add without a key, and
      // with no states the picker returns at once.
      {"two records and no states", {{"Albany", "NY", "12201"}, {"Boise", "ID", "83701"}}, {}, 0.2},
      // Key pages of the smallest size hold a few entries each: the adds and deletes split and
      // merge them all the time, and the lists read across many pages.
      {"a few dozen records on the smallest key pages",
       monkey_zips(),
       monkey_states(),
       0.3,
       {.page_size = 128, .cache_pages = 4}},
  };
}

TEST(Monkey, RandomKeysThroughTheWholeProgramKeepItSaneAndTheFileAsTheFormWroteIt) {
  const std::uint64_t seed = env_number("TALVERON_MONKEY_SEED", 5);
  const auto all_keys = static_cast<double>(env_number("TALVERON_MONKEY_KEYS", 100'000));
  for (const MonkeyCase& c : monkey_cases()) {
    SCOPED_TRACE(c.name);
    const long keys = static_cast<long>(all_keys * c.share);
    std::printf("monkey, %s: seed %llu (TALVERON_MONKEY_SEED), %ld keys (TALVERON_MONKEY_KEYS)\n",
                c.name, static_cast<unsigned long long>(seed), keys);

    MonkeyRun run(seed, keys, c.zips, c.states, c.options);
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = run.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!failure.empty()) ADD_FAILURE() << "seed " << seed << ": " << failure;

    const MonkeyFigures& f = run.figures();
    std::printf(
        "  %ld keys taken (+%ld Ctrl+Esc to end) in %.2f s; %d runs of the program, %.1f hours "
        "on its clock; the form added %d, changed %d, deleted %d and was left %d times; %zu "
        "records at the end, %ld keys on an empty file; at most %d frames, %d keyboard calls and "
        "%d screens per key\n  "
        "keys taken on",
        f.keys_sent, f.finishing_keys, seconds, f.sessions, f.simulated_ms / 3.6e6, f.adds,
        f.changes, f.deletes, f.forms_left, f.records_at_end, f.keys_on_empty_file, f.most_presents,
        f.most_keyboard_calls, f.most_screens);
    for (const auto& [screen, count] : f.keys_on) std::printf(" %s %ld,", screen.c_str(), count);
    std::printf("\n");
    if (!failure.empty()) continue;
    EXPECT_EQ(f.keys_sent, keys);
    // A long run that never wrote or never started again did not go where it should.
    if (keys >= 10'000) {
      EXPECT_GT(f.adds, 0);
      EXPECT_GT(f.changes, 0);
      EXPECT_GT(f.deletes, 0);
      EXPECT_GT(f.forms_left, 0);
      EXPECT_GT(f.sessions, 1);
    }
  }
}

}  // namespace
}  // namespace talveron::app::testing
