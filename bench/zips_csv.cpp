// talveron-zips-csv: a deterministic CSV of ZIP codes of any size, for work at scale.
//
//   talveron-zips-csv N OUT.csv
//
// Writes the header city,state,zip and N rows. Cities are made-up names of 4 to 20 letters
// (syllables, capitalised), drawn from a pool of N / 4 names so that a city recurs in several
// states and ZIP codes as real ones do; states are the 50, DC and PR, evenly mixed; ZIP codes
// are 5 digits. The same N always gives the same file.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace talveron::bench {
namespace {

constexpr std::uint64_t kSeed = 0x7a1e5;
constexpr const char* kStates[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA",
                                   "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA",
                                   "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY",
                                   "NC", "ND", "OH", "OK", "OR", "PA", "PR", "RI", "SC", "SD", "TN",
                                   "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};
constexpr std::uint64_t kStateCount = sizeof kStates / sizeof kStates[0];

// splitmix64: a small, fast generator whose output is the same on every platform (the
// standard distributions are not).
std::uint64_t mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// The name of pool entry `index`: letters in consonant-vowel turns, 4 to 20 of them.
std::string city_name(std::uint64_t index) {
  static constexpr char kConsonants[] = "bcdfghjklmnprstvwz";
  static constexpr char kVowels[] = "aeiouy";
  std::uint64_t state = kSeed ^ (index * 0x2545f4914f6cdd1d);
  std::size_t length = 4 + mix(state) % 17;
  std::string name;
  bool vowel = mix(state) % 3 == 0;
  while (name.size() < length) {
    std::uint64_t r = mix(state);
    name += vowel ? kVowels[r % (sizeof kVowels - 1)] : kConsonants[r % (sizeof kConsonants - 1)];
    vowel = !vowel || r % 7 == 0;  // now and then two vowels in a row
  }
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

int run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: talveron-zips-csv N OUT.csv\n");
    return 2;
  }
  char* end = nullptr;
  long long rows = std::strtoll(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || rows < 0) {
    std::fprintf(stderr, "talveron-zips-csv: N must be a whole number, not '%s'\n", argv[1]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "talveron-zips-csv: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  std::fputs("city,state,zip\n", out);
  const std::uint64_t pool = rows / 4 > 0 ? static_cast<std::uint64_t>(rows / 4) : 1;
  std::uint64_t state = kSeed;
  for (long long i = 0; i < rows; ++i) {
    std::string city = city_name(mix(state) % pool);
    const char* abbreviation = kStates[mix(state) % kStateCount];
    unsigned zip = static_cast<unsigned>(mix(state) % 100000);
    std::fprintf(out, "%s,%s,%05u\n", city.c_str(), abbreviation, zip);
  }
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "talveron-zips-csv: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace talveron::bench

int main(int argc, char** argv) { return talveron::bench::run(argc, argv); }
