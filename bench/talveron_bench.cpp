// talveron-bench: our keyed files against SQLite on the same records, side by side in one run.
//
//   talveron-bench [--sample FILE.csv] [--sizes N,N,...]
//   talveron-bench [--sample FILE.csv] --write-csv OUT.csv N
//
// Prints one line per case and size: case=NAME n=N ours_ns=X sqlite_ns=Y ratio=R, where X and
// Y are the median time of one operation and R = X / Y. The files live in a fresh directory
// under $TMPDIR, or under the build directory when TMPDIR is not set (on disk, not in memory).
//
// After add_durable comes the physical limit of a durable add on that disk:
//
//   case=write_sync_floor n=N floor_ns=F ours_ratio=X/F sqlite_ratio=Y/F
//
// F is the median time of one pwrite of a record slot's size (32 bytes) plus fdatasync, at
// growing offsets within a file of already written zeros in the same directory; X and Y are
// add_durable's. The floor takes its turn with each pair of adds, so a change in the disk's
// state weighs on all three alike. A ratio of 1 would mean an ADD costs one synced write.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_records.h"
#include "bench/list_side.h"
#include "bench/ours_side.h"
#include "bench/sqlite_side.h"
#include "bench/sync_floor.h"
#include "data/data_file.h"

namespace talveron::bench {
namespace {

constexpr std::uint64_t kSeed = 0x7a1e5;
constexpr int kLookups = 4000;    // distinct random inputs of the read cases
constexpr int kReadRounds = 7;    // rounds of kLookups operations; the median round counts
constexpr int kAdds = 200;        // durable adds per side, and as many floor writes
constexpr int kBuilds = 3;        // key builds per side
constexpr int kListMoves = 2000;  // each measured list key, in one run of the list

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

void report_floor(std::int64_t n, double floor_ns, double ours, double sqlite) {
  std::printf("case=write_sync_floor n=%lld floor_ns=%.0f ours_ratio=%.2f sqlite_ratio=%.2f\n",
              static_cast<long long>(n), floor_ns, ours / floor_ns, sqlite / floor_ns);
  std::fflush(stdout);
}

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

// Both sides must read the same records, or the figures compare different work.
void verify_same_results(OursSide& ours, SqliteSide& sqlite, const Records& records,
                         const Inputs& inputs) {
  int differ = 0;
  for (int i = 0; i < kLookups; ++i) {
    std::int64_t n = inputs.numbers[static_cast<std::size_t>(i)];
    differ += ours.locate_page(inputs.city_prefixes[static_cast<std::size_t>(i)]) !=
              sqlite.locate_page(inputs.city_prefixes[static_cast<std::size_t>(i)]);
    differ += ours.scroll_row(records.record(n), n) !=
              sqlite.scroll_row(records.city(n), records.state(n), records.zip(n), n);
  }
  if (differ != 0)
    throw std::runtime_error(std::to_string(differ) + " lookups read different records");
}

// A list driven from the menu: key to finished frame for a one-row scroll, a page and a
// three-letter locate, against the one-millisecond goal, and the bytes each sends to the
// terminal against a full repaint of the list's window (the goal: a one-row scroll under a
// quarter of it). The SQLite side of the same reads is in scroll_row and locate_page above.
void report_list(const char* list, std::int64_t n, const ListFigures& f) {
  const auto key = [&](const char* name, const KeyFigures& k) {
    std::printf(
        "case=list_key list=%s key=%s n=%lld median_ns=%.0f p99_ns=%.0f goal_ns=1000000 "
        "bytes=%.0f window_bytes=%.0f bytes_ratio=%.2f\n",
        list, name, static_cast<long long>(n), k.median_ns, k.p99_ns, k.median_bytes,
        f.window_bytes, k.median_bytes / f.window_bytes);
  };
  key("down_last_row", f.down_last_row);
  key("page_down", f.page_down);
  key("locate_3_letters", f.locate);
  std::fflush(stdout);
}

void run_data_cases(const Records& records, std::int64_t n, const std::string& directory,
                    bool show_plans) {
  Inputs inputs = make_inputs(records);
  OursSide ours(directory, records);
  SqliteSide sqlite(directory + "/bench.sqlite", records);
  if (show_plans) std::cout << sqlite.query_plans() << std::flush;
  verify_same_results(ours, sqlite, records, inputs);

  auto prefix = [&](int i) -> const std::string& {
    return inputs.city_prefixes[static_cast<std::size_t>(i)];
  };
  report("locate_page", n,
         ns_per_op_in_rounds(kLookups, [&](int i) { ours.locate_page(prefix(i)); }),
         ns_per_op_in_rounds(kLookups, [&](int i) { sqlite.locate_page(prefix(i)); }));

  auto number = [&](int i) { return inputs.numbers[static_cast<std::size_t>(i)]; };
  report("scroll_row", n,
         ns_per_op_in_rounds(kLookups,
                             [&](int i) { ours.scroll_row(records.record(number(i)), number(i)); }),
         ns_per_op_in_rounds(kLookups, [&](int i) {
           std::int64_t k = number(i);
           sqlite.scroll_row(records.city(k), records.state(k), records.zip(k), k);
         }));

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
  report_floor(n, median(floor_writes), median(ours_adds), median(sqlite_adds));

  report("build_keys", n,
         median_ns(kBuilds, [&](int) { return time_ns([&] { ours.build_keys(); }); }),
         median_ns(kBuilds, [&](int) {
           sqlite.drop_indexes();
           return time_ns([&] { sqlite.create_indexes(); });
         }));
}

void run_size(const Records& sample, std::int64_t n, const std::string& directory,
              bool show_plans) {
  Records records = scale(sample, n);
  std::filesystem::create_directories(directory);
  run_data_cases(records, n, directory, show_plans);
  report_list("city", n, measure_list(BenchedList::kCityName, directory, records, kListMoves));
  report_list("zip", n, measure_list(BenchedList::kZipCode, directory, records, kListMoves));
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

int run(int argc, char** argv) {
  std::string sample_path = TALVERON_SAMPLE_CSV;
  std::vector<std::int64_t> sizes;
  std::string csv_out;
  std::int64_t csv_rows = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--sample" && i + 1 < argc) {
      sample_path = argv[++i];
    } else if (arg == "--sizes" && i + 1 < argc) {
      sizes = parse_sizes(argv[++i]);
    } else if (arg == "--write-csv" && i + 2 < argc) {
      csv_out = argv[++i];
      csv_rows = std::stoll(argv[++i]);
    } else {
      std::cerr << "usage: talveron-bench [--sample FILE.csv] [--sizes N,N,...]\n"
                   "       talveron-bench [--sample FILE.csv] --write-csv OUT.csv N\n";
      return 2;
    }
  }
  Records sample = load_csv(sample_path);
  if (!csv_out.empty()) {
    write_csv(scale(sample, csv_rows), csv_out);
    return 0;
  }
  if (sizes.empty()) sizes = {sample.size(), 1000000};

  std::string directory = scratch_directory();
  std::cout
      << "# talveron-bench: our keyed files against SQLite " << sqlite3_libversion()
      << " on the same records, files on disk in " << directory << "\n"
      << "# SQLite: WAL journal with synchronous=FULL (its fastest durable mode), prepared\n"
      << "# statements, expression indexes on the upper-cased key components; ours: the\n"
      << "# city key cached at 0.25 as the browses ask. Times are medians of one operation.\n";
  try {
    bool first = true;
    for (std::int64_t n : sizes) {
      run_size(sample, n, directory + "/n" + std::to_string(n), first);
      first = false;
      std::filesystem::remove_all(directory + "/n" + std::to_string(n));
    }
  } catch (...) {
    std::filesystem::remove_all(directory);
    throw;
  }
  std::filesystem::remove_all(directory);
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
