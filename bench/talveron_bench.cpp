// talveron-bench: our keyed files against SQLite and against the in-memory floor, on the same
// records, side by side in one run.
//
//   talveron-bench [--sample FILE.csv] [--sizes N,N,...] [--sqlite-schema NAME]
//   talveron-bench [--sample FILE.csv] --write-csv OUT.csv N
//   talveron-bench [--sqlite-schema NAME] --schema-sql
//
// The sizes are the bundled data, 1,000,000 and 10,000,000 records unless --sizes says
// otherwise. The files live in a fresh directory under $TMPDIR, or under the build directory
// when TMPDIR is not set (on disk, not in memory). --schema-sql prints the SQLite schema's
// CREATE statements, one a line, for bench/import-vs-sqlite.sh.
//
// The peer. SQLite's schema is the fastest correct one found (sqlite_schemas.cpp holds the
// others, --sqlite-schema NAME runs one): the three columns declared COLLATE NOCASE, plain
// indexes on the components of our keys, (city, state, zip), (state, city, zip) and (zip), and
// the database read through mmap. Each index is covering, as an index entry holds its row's
// rowid, which is our record number, and its order is our keys' order: NOCASE compares a-z as
// A-Z, the fields are stored blank-padded as our records hold them (so blanks sort below
// digits and letters), and rowid orders equal values as the record number does. NOCASE folds
// to lower case where our keys fold to upper case, which orders [ \ ] ^ _ ` differently
// against letters; no city here holds one. The schemas' locate_page, SQLite's median time at
// 1,000,000 / 10,000,000 records, all on the same records and timed in turns
// (--compare-sqlite-schemas; ours 1.4 / 1.9 us in the same runs):
//
//   nocase_mmap           6.6 / 7.0 us   this schema
//   nocase_cache          6.5 / 7.8 us   as nocase, a page cache of 256 MB
//   nocase_without_rowid  7.1 / 8.6 us   the table clustered on the city key
//   nocase                7.5 / 8.5 us   SQLite's own page cache of 2 MB
//   upper_covering        7.5 / 9.1 us   indexes on upper() with n and the columns after them
//   upper                20.4 / 22.7 us  indexes on upper() alone, a table lookup per row
//
// The last one is what the bench used before. Before anything is timed, every read of every
// case, at every size, is done on all three sides (ours, SQLite, the floor) and must give the
// same record numbers in the same order.
//
// Read cases, one line each and size:
//
//   case=NAME n=N ours_ns=X sqlite_ns=Y ratio=X/Y floor_ns=F floor_ratio=X/F
//
// X, Y and F are the median over rounds of the mean time of one operation: locate_page a SET
// at a city prefix and 12 NEXT (a located page), scroll_row a SET on an entry and two NEXT,
// next_row one NEXT (runs of kNextSteps from random entries, only the steps timed). F is the
// in-memory floor (memory_floor.h): the same entries in a sorted std::vector, lower_bound and
// a copy of each record read.
//
// After add_durable comes the physical limit of a durable add on that disk:
//
//   case=write_sync_floor n=N floor_ns=F ours_ratio=X/F sqlite_ratio=Y/F
//
// F is the median time of one pwrite of a record slot's size (32 bytes) plus fdatasync, at
// growing offsets within a file of already written zeros in the same directory; X and Y are
// add_durable's. The floor takes its turn with each pair of adds, so a change in the disk's
// state weighs on all three alike. A ratio of 1 would mean an ADD costs one synced write.
//
// build_keys runs up to kMostRecordsToBuild records: above that, three builds a side would
// take minutes (bench/import-vs-sqlite.sh times a whole import with its key builds).
//
// Then the lists, driven from the menu as a user drives them (list_side.h):
//
//   case=list_key list=L key=K n=N median_ns=W p99_ns=P cpu_ns=C goal_ns=1000000 bytes=B
//     open_bytes=O repaint_bytes=R bytes_ratio=B/R
//
// W and P are the wall time from the key to its finished frame, C the program's processor time
// for it (its thread's), B the bytes it sent to an 80 x 26 terminal, O the bytes of opening
// the list (its window drawn over the menu, only the cells that changed) and R those of the
// list's whole screen drawn again (every cell of the terminal).
//
// Last, one line per goal, the figure as a ratio and whether it meets the goal:
//
//   goal case=NAME n=N ratio=R goal=G met=yes|no
//
// locate_page and next_row against the floor, add_durable against write_sync_floor, at every
// size from 1,000,000 on; each list key's processor time at 1,000,000 against its baseline
// (kListCpuBaselines), the goal being half of it.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_records.h"
#include "bench/list_side.h"
#include "bench/memory_floor.h"
#include "bench/ours_side.h"
#include "bench/sqlite_side.h"
#include "bench/sync_floor.h"
#include "data/data_file.h"

namespace talveron::bench {
namespace {

constexpr std::uint64_t kSeed = 0x7a1e5;
constexpr int kLookups = 4000;    // distinct random inputs of locate_page and scroll_row
constexpr int kNextRuns = 1000;   // random starting entries of next_row
constexpr int kNextSteps = 1024;  // NEXT from each: enough that reading the clock weighs little
constexpr int kReadRounds = 7;    // rounds of each read case; the median round counts
constexpr int kAdds = 200;        // durable adds per side, and as many floor writes
constexpr int kBuilds = 3;        // key builds per side
constexpr std::int64_t kMostRecordsToBuild = 1000000;
constexpr int kListMoves = 2000;  // each measured list key, in one run of the list

// The goals' sizes and figures.
constexpr std::int64_t kGoalsFrom = 1000000;  // data cases at this size and larger
constexpr std::int64_t kListGoalSize = 1000000;
constexpr double kLocateFloorGoal = 1.5;
constexpr double kNextFloorGoal = 5.0;
constexpr double kAddSyncGoal = 1.2;
constexpr double kListCpuGoal = 0.5;  // of the baseline

// The processor time of each list key at 1,000,000 records before the work on its speed: the
// cpu_ns of this bench on the program of commit 0de51e5, the median of ten runs on the
// development machine (15 processors, shared with other builds and benchmarks: a load of 4 to
// 8). The goal of each is half of it. A run on another machine compares with these figures all
// the same, so there read the ratios as a machine's speed as well as the program's.
struct ListCpuBaseline {
  const char* list;
  const char* key;
  double cpu_ns;
};
constexpr ListCpuBaseline kListCpuBaselines[] = {
    {"city", "down_last_row", 20800},    {"city", "page_down", 15500},
    {"city", "locate_3_letters", 18300}, {"zip", "down_last_row", 23700},
    {"zip", "page_down", 16600},         {"zip", "locate_3_letters", 18200},
};

using Clock = std::chrono::steady_clock;

double elapsed_ns(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The median over rounds of the mean time of op(i) for i = 0 .. count - 1.
double ns_per_op_in_rounds(int count, const std::function<void(int)>& op) {
  for (int i = 0; i < count; ++i) op(i);  // warm-up
  std::vector<double> rounds;
  for (int r = 0; r < kReadRounds; ++r) {
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) op(i);
    rounds.push_back(elapsed_ns(start) / count);
  }
  return median(rounds);
}

// The median over rounds of the time of one step, where run(i) times run i's steps and returns
// that time, and leaves the rows it read (the first, then one per step) in rows.
double ns_per_step_in_rounds(int count, RowNumbers& rows, const std::function<double(int)>& run) {
  for (int i = 0; i < count; ++i) run(i);  // warm-up
  std::vector<double> rounds;
  for (int r = 0; r < kReadRounds; ++r) {
    double ns = 0;
    std::size_t steps = 0;
    for (int i = 0; i < count; ++i) {
      ns += run(i);
      steps += rows.empty() ? 0 : rows.size() - 1;
    }
    rounds.push_back(ns / static_cast<double>(std::max<std::size_t>(steps, 1)));
  }
  return median(rounds);
}

double time_ns(const std::function<void()>& op) {
  auto start = Clock::now();
  op();
  return elapsed_ns(start);
}

// The median of count timings; timed(i) runs operation i and returns its time.
double median_ns(int count, const std::function<double(int)>& timed) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) times.push_back(timed(i));
  return median(times);
}

void report(const char* name, std::int64_t n, double ours, double sqlite) {
  std::printf("case=%s n=%lld ours_ns=%.0f sqlite_ns=%.0f ratio=%.2f\n", name,
              static_cast<long long>(n), ours, sqlite, ours / sqlite);
  std::fflush(stdout);
}

struct ReadFigures {
  double ours = 0;
  double sqlite = 0;
  double floor = 0;
};

void report_read(const char* name, std::int64_t n, const ReadFigures& f) {
  std::printf(
      "case=%s n=%lld ours_ns=%.1f sqlite_ns=%.1f ratio=%.2f floor_ns=%.1f floor_ratio=%.2f\n",
      name, static_cast<long long>(n), f.ours, f.sqlite, f.ours / f.sqlite, f.floor,
      f.ours / f.floor);
  std::fflush(stdout);
}

void report_sync_floor(std::int64_t n, double floor_ns, double ours, double sqlite) {
  std::printf("case=write_sync_floor n=%lld floor_ns=%.0f ours_ratio=%.2f sqlite_ratio=%.2f\n",
              static_cast<long long>(n), floor_ns, ours / floor_ns, sqlite / floor_ns);
  std::fflush(stdout);
}

// The goals' lines, printed together at the end.
class Goals {
 public:
  void add(const std::string& name, std::int64_t n, double ratio, double goal) {
    char line[256];
    std::snprintf(line, sizeof line, "goal case=%s n=%lld ratio=%.2f goal=%.2f met=%s\n",
                  name.c_str(), static_cast<long long>(n), ratio, goal,
                  ratio <= goal ? "yes" : "no");
    lines_ += line;
  }
  void print() const {
    std::fputs(lines_.c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  std::string lines_;
};

struct Inputs {
  std::vector<std::string> city_prefixes;  // blank-padded to 20
  std::vector<std::int64_t> numbers;       // existing record numbers
  std::vector<std::string> added;          // records to add
};

Inputs make_inputs(const Records& records) {
  std::mt19937_64 random(kSeed);
  std::uniform_int_distribution<std::int64_t> pick(1, records.size());
  Inputs inputs;
  for (int i = 0; i < kLookups; ++i) {
    std::string city(records.city(pick(random)));
    std::size_t length = city.find_last_not_of(' ') + 1;
    std::size_t prefix = std::uniform_int_distribution<std::size_t>(1, length)(random);
    inputs.city_prefixes.push_back(city.substr(0, prefix) + std::string(20 - prefix, ' '));
    inputs.numbers.push_back(pick(random));
  }
  for (int i = 0; i < kAdds; ++i) inputs.added.emplace_back(records.record(pick(random)));
  return inputs;
}

// The three sides of the read cases, and the inputs they share.
struct ReadSides {
  OursSide& ours;
  SqliteSide& sqlite;
  MemoryFloor& floor;
  const Records& records;
  const Inputs& inputs;

  const std::string& prefix(int i) const {
    return inputs.city_prefixes[static_cast<std::size_t>(i)];
  }
  std::int64_t number(int i) const { return inputs.numbers[static_cast<std::size_t>(i)]; }
  std::string_view record(int i) const { return records.record(number(i)); }
};

// Every side must read the same records in the same order, or the figures compare different
// work: each read of the cases below, done once on each side first.
void verify_same_rows(const ReadSides& s) {
  RowNumbers ours, sqlite, floor;
  int differ = 0;
  const auto compare = [&] { differ += ours != sqlite || ours != floor; };
  for (int i = 0; i < kLookups; ++i) {
    s.ours.locate_page(s.prefix(i), ours);
    s.sqlite.locate_page(s.prefix(i), sqlite);
    s.floor.locate_page(s.prefix(i), floor);
    compare();
    s.ours.scroll_row(s.record(i), s.number(i), ours);
    s.sqlite.scroll_row(s.record(i), s.number(i), sqlite);
    s.floor.scroll_row(s.record(i), s.number(i), floor);
    compare();
  }
  for (int i = 0; i < kNextRuns; ++i) {
    s.ours.next_rows(s.record(i), s.number(i), kNextSteps, ours);
    s.sqlite.next_rows(s.record(i), s.number(i), kNextSteps, sqlite);
    s.floor.next_rows(s.record(i), s.number(i), kNextSteps, floor);
    compare();
  }
  if (differ != 0) {
    throw std::runtime_error(std::to_string(differ) +
                             " reads gave different rows on the three sides");
  }
}

ReadFigures time_locate_page(const ReadSides& s) {
  RowNumbers rows;
  return {ns_per_op_in_rounds(kLookups, [&](int i) { s.ours.locate_page(s.prefix(i), rows); }),
          ns_per_op_in_rounds(kLookups, [&](int i) { s.sqlite.locate_page(s.prefix(i), rows); }),
          ns_per_op_in_rounds(kLookups, [&](int i) { s.floor.locate_page(s.prefix(i), rows); })};
}

ReadFigures time_scroll_row(const ReadSides& s) {
  RowNumbers rows;
  const auto on = [&](auto& side) {
    return ns_per_op_in_rounds(kLookups,
                               [&](int i) { side.scroll_row(s.record(i), s.number(i), rows); });
  };
  return {on(s.ours), on(s.sqlite), on(s.floor)};
}

ReadFigures time_next_row(const ReadSides& s) {
  RowNumbers rows;
  const auto on = [&](auto& side) {
    return ns_per_step_in_rounds(kNextRuns, rows, [&](int i) {
      return side.next_rows(s.record(i), s.number(i), kNextSteps, rows);
    });
  };
  return {on(s.ours), on(s.sqlite), on(s.floor)};
}

void run_data_cases(const Records& records, std::int64_t n, const std::string& directory,
                    const SqliteSchema& schema, bool show_plans, Goals& goals) {
  Inputs inputs = make_inputs(records);
  OursSide ours(directory, records);
  SqliteSide sqlite(directory + "/bench.sqlite", records, schema);
  MemoryFloor floor(records);
  if (show_plans) std::cout << sqlite.query_plans() << std::flush;
  const ReadSides sides{ours, sqlite, floor, records, inputs};
  verify_same_rows(sides);

  const ReadFigures locate = time_locate_page(sides);
  report_read("locate_page", n, locate);
  report_read("scroll_row", n, time_scroll_row(sides));
  const ReadFigures next = time_next_row(sides);
  report_read("next_row", n, next);

  // Adds wait for the disk, whose speed drifts with everything else the machine does: the two
  // sides and the floor take turns, so that a drift weighs on all of them alike.
  const int slot_size = data::slot_size_for(data::zip_declaration().record_length);
  SyncFloor sync_floor(directory + "/sync-floor", kAdds, static_cast<std::size_t>(slot_size));
  std::vector<double> ours_adds, sqlite_adds, floor_writes;
  for (const std::string& record : inputs.added) {
    ours_adds.push_back(time_ns([&] { ours.add(record); }));
    sqlite_adds.push_back(time_ns([&] { sqlite.add(record); }));
    floor_writes.push_back(sync_floor.write_next());
  }
  report("add_durable", n, median(ours_adds), median(sqlite_adds));
  report_sync_floor(n, median(floor_writes), median(ours_adds), median(sqlite_adds));

  if (n <= kMostRecordsToBuild) {
    report("build_keys", n,
           median_ns(kBuilds, [&](int) { return time_ns([&] { ours.build_keys(); }); }),
           median_ns(kBuilds, [&](int) {
             sqlite.drop_indexes();
             return time_ns([&] { sqlite.create_indexes(); });
           }));
  }

  if (n >= kGoalsFrom) {
    goals.add("locate_page_vs_floor", n, locate.ours / locate.floor, kLocateFloorGoal);
    goals.add("next_row_vs_floor", n, next.ours / next.floor, kNextFloorGoal);
    goals.add("add_durable_vs_write_sync_floor", n, median(ours_adds) / median(floor_writes),
              kAddSyncGoal);
  }
}

// Every schema of sqlite_schemas.cpp on the same records, each checked against ours and the
// floor, their read cases timed in turns (each side's median of kSchemaTurns turns), so that
// the machine's drift weighs on all alike: how the default schema was chosen.
void compare_sqlite_schemas(const Records& records, std::int64_t n, const std::string& directory) {
  constexpr int kSchemaTurns = 5;
  Inputs inputs = make_inputs(records);
  OursSide ours(directory, records);
  MemoryFloor floor(records);
  std::vector<std::unique_ptr<SqliteSide>> sides;
  for (const SqliteSchema& schema : sqlite_schemas()) {
    auto start = Clock::now();
    sides.push_back(
        std::make_unique<SqliteSide>(directory + "/" + schema.name + ".sqlite", records, schema));
    std::printf("schema=%s n=%lld load_and_index_s=%.1f\n", schema.name.c_str(),
                static_cast<long long>(n), elapsed_ns(start) / 1e9);
    std::fflush(stdout);
    verify_same_rows({ours, *sides.back(), floor, records, inputs});
  }
  std::vector<std::vector<std::vector<double>>> sqlite_ns(sides.size(),
                                                          std::vector<std::vector<double>>(3));
  std::vector<std::vector<double>> ours_ns(3);
  for (int turn = 0; turn < kSchemaTurns; ++turn) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      const ReadSides read{ours, *sides[k], floor, records, inputs};
      const ReadFigures figures[] = {time_locate_page(read), time_scroll_row(read),
                                     time_next_row(read)};
      for (std::size_t c = 0; c < 3; ++c) {
        sqlite_ns[k][c].push_back(figures[c].sqlite);
        ours_ns[c].push_back(figures[c].ours);
      }
    }
  }
  for (std::size_t k = 0; k < sides.size(); ++k) {
    std::printf("schema=%s n=%lld locate_page_ns=%.0f scroll_row_ns=%.0f next_row_ns=%.1f\n",
                sqlite_schemas()[k].name.c_str(), static_cast<long long>(n),
                median(sqlite_ns[k][0]), median(sqlite_ns[k][1]), median(sqlite_ns[k][2]));
  }
  std::printf("schema=ours n=%lld locate_page_ns=%.0f scroll_row_ns=%.0f next_row_ns=%.1f\n",
              static_cast<long long>(n), median(ours_ns[0]), median(ours_ns[1]),
              median(ours_ns[2]));
  std::fflush(stdout);
}

// A list driven from the menu: key to finished frame for a one-row scroll, a page and a
// three-letter locate, against the one-millisecond goal, the processor time of each, and the
// bytes each sends to the terminal against a repaint of the whole screen (the goal: a one-row
// scroll under a quarter of it). The SQLite side of the same reads is in scroll_row and
// locate_page above.
void report_list(const char* list, std::int64_t n, const ListFigures& f, Goals& goals) {
  const auto key = [&](const char* name, const KeyFigures& k) {
    std::printf(
        "case=list_key list=%s key=%s n=%lld median_ns=%.0f p99_ns=%.0f cpu_ns=%.0f "
        "goal_ns=1000000 bytes=%.0f open_bytes=%.0f repaint_bytes=%.0f bytes_ratio=%.2f\n",
        list, name, static_cast<long long>(n), k.median_ns, k.p99_ns, k.median_cpu_ns,
        k.median_bytes, f.open_bytes, f.repaint_bytes, k.median_bytes / f.repaint_bytes);
    if (n != kListGoalSize) return;
    for (const ListCpuBaseline& b : kListCpuBaselines) {
      if (std::string_view(b.list) == list && std::string_view(b.key) == name && b.cpu_ns > 0) {
        goals.add(std::string("list_cpu_vs_baseline list=") + list + " key=" + name, n,
                  k.median_cpu_ns / b.cpu_ns, kListCpuGoal);
      }
    }
  };
  key("down_last_row", f.down_last_row);
  key("page_down", f.page_down);
  key("locate_3_letters", f.locate);
  std::fflush(stdout);
}

void run_size(const Records& sample, std::int64_t n, const std::string& directory,
              const SqliteSchema& schema, bool show_plans, Goals& goals) {
  Records records = scale(sample, n);
  std::filesystem::create_directories(directory);
  run_data_cases(records, n, directory, schema, show_plans, goals);
  report_list("city", n, measure_list(BenchedList::kCityName, directory, records, kListMoves),
              goals);
  report_list("zip", n, measure_list(BenchedList::kZipCode, directory, records, kListMoves), goals);
}

std::string scratch_directory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : TALVERON_BENCH_DIR;
  std::string pattern = base + "/talveron-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a directory in " + base);
  return pattern;
}

std::vector<std::int64_t> parse_sizes(const std::string& text) {
  std::vector<std::int64_t> sizes;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) sizes.push_back(std::stoll(part));
  return sizes;
}

void print_schema_sql(const SqliteSchema& schema) {
  std::cout << schema.create_table << ";\n";
  for (const auto& [name, sql] : schema.indexes) std::cout << sql << ";\n";
}

int run(int argc, char** argv) {
  std::string sample_path = TALVERON_SAMPLE_CSV;
  std::vector<std::int64_t> sizes;
  std::string csv_out;
  std::int64_t csv_rows = 0;
  std::string schema_name = sqlite_schemas().front().name;
  bool schema_sql = false;
  bool compare_schemas = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--sample" && i + 1 < argc) {
      sample_path = argv[++i];
    } else if (arg == "--sizes" && i + 1 < argc) {
      sizes = parse_sizes(argv[++i]);
    } else if (arg == "--sqlite-schema" && i + 1 < argc) {
      schema_name = argv[++i];
    } else if (arg == "--schema-sql") {
      schema_sql = true;
    } else if (arg == "--compare-sqlite-schemas") {
      compare_schemas = true;
    } else if (arg == "--write-csv" && i + 2 < argc) {
      csv_out = argv[++i];
      csv_rows = std::stoll(argv[++i]);
    } else {
      std::cerr << "usage: talveron-bench [--sample FILE.csv] [--sizes N,N,...] "
                   "[--sqlite-schema NAME]\n"
                   "       talveron-bench [--sample FILE.csv] --write-csv OUT.csv N\n"
                   "       talveron-bench [--sqlite-schema NAME] --schema-sql\n";
      return 2;
    }
  }
  const SqliteSchema& schema = sqlite_schema(schema_name);
  if (schema_sql) {
    print_schema_sql(schema);
    return 0;
  }
  Records sample = load_csv(sample_path);
  if (!csv_out.empty()) {
    write_csv(scale(sample, csv_rows), csv_out);
    return 0;
  }
  if (sizes.empty()) sizes = {sample.size(), 1000000, 10000000};

  std::string directory = scratch_directory();
  std::cout << "# talveron-bench: our keyed files against SQLite " << sqlite3_libversion()
            << " and the in-memory floor on the same records, files on disk in " << directory
            << "\n"
            << "# SQLite: WAL journal with synchronous=FULL (its fastest durable mode), prepared\n"
            << "# statements, schema " << schema.name << ": " << schema.summary << ".\n"
            << "# Ours: the city key cached at 0.25 as the browses ask. Floor: the city key's\n"
            << "# entries in a sorted std::vector. Times are medians of one operation.\n";
  Goals goals;
  try {
    bool first = true;
    for (std::int64_t n : sizes) {
      if (compare_schemas) {
        const std::string at = directory + "/n" + std::to_string(n);
        std::filesystem::create_directories(at);
        compare_sqlite_schemas(scale(sample, n), n, at);
        std::filesystem::remove_all(at);
        continue;
      }
      run_size(sample, n, directory + "/n" + std::to_string(n), schema, first, goals);
      first = false;
      std::filesystem::remove_all(directory + "/n" + std::to_string(n));
    }
  } catch (...) {
    std::filesystem::remove_all(directory);
    throw;
  }
  std::filesystem::remove_all(directory);
  goals.print();
  return 0;
}

}  // namespace
}  // namespace talveron::bench

int main(int argc, char** argv) {
  try {
    return talveron::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "talveron-bench: " << e.what() << '\n';
    return 1;
  }
}
