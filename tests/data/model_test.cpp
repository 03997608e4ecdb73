// Random scripts of every keyed file operation, run against the real file and against a
// plain model (a vector of records, with each key's entries sorted on demand). After each
// step the error code, the buffer, POINTER, EOF and BOF must agree; check() runs now and then.
// Tiny pages with a two-page cache force splits, merges and evictions; real pages keep the
// tree shallow.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>

#include "data/testing/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

// Comparison goes member by member, so the value decides first and the record number breaks ties:
// {"A", 3} comes before {"A", 7}, and both before {"B", 1}.
struct ModelEntry {
  std::string value;
  std::uint32_t number;
  auto operator<=>(const ModelEntry&) const = default;  // std::string compares bytes unsigned
};

// The documented behaviour, written as plainly as possible.
class Model {
 public:
  // The declaration is kept by reference and must outlive the model. buffer is declared before
  // decl_, so it takes its length from the parameter.
  explicit Model(const FileDecl& decl) : buffer(decl.record_length, ' '), decl_(decl) {}

  std::string buffer;
  // Record numbers start at 1; 0 means that there is no current record.
  std::int32_t current = 0;
  ErrorCode error = error::kNone;

  // Joins the key's fields in component order and folds only a to z, so "Ab " gives "AB " while
  // blanks, NUL and 0xFF bytes pass unchanged.
  std::string key_value(int key, const std::string& record) const {
    std::string value;
    for (int field : decl_.keys[key].components) {
      const FieldDecl& f = decl_.fields[field];
      for (char c : record.substr(f.offset, f.width)) {
        value += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      }
    }
    return value;
  }

  // Built afresh from the records on every call, so add, put and delete_record have no index to
  // keep in step. Deleted slots give no entry.
  std::vector<ModelEntry> entries(int key) const {
    std::vector<ModelEntry> all;
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (records_[i]) all.push_back({key_value(key, *records_[i]), std::uint32_t(i + 1)});
    }
    std::sort(all.begin(), all.end());
    return all;
  }

  void set(int key) { place(key, Kind::kAll, {}); }
  // The 0 is a filler: kValue compares values only.
  void set_at_value(int key) { place(key, Kind::kValue, {key_value(key, buffer), 0}); }
  // The number need not exist. With 0, next starts at the first entry of the value and previous
  // passes over all of them, since real numbers start at 1; with INT32_MAX it is the other way
  // round.
  void set_at_value(int key, std::int32_t n) {
    place(key, Kind::kExact, {key_value(key, buffer), std::uint32_t(n)});
  }

  void next() { read(move(true), true); }
  void previous() { read(move(false), true); }
  // Moves the position but leaves the buffer and the current record alone. A missing order is an
  // error even for a count of 0, because it is tested before the loop.
  void skip(int count) {
    error = error::kNone;
    if (order_ < 0) {
      error = error::kRecordNotAvailable;
      return;
    }
    for (int i = 0; i < std::abs(count); ++i) {
      if (!read(move(count > 0), false)) {
        // With three entries and the position on the second, skip(5) reaches the third, fails on
        // the next move and ends here; previous then reads the third entry again.
        kind_ = count > 0 ? Kind::kAfterLast : Kind::kBeforeFirst;  // SKIP moves past the end
        error = error::kNone;
        return;
      }
    }
  }
  // The cast is harmless because find changes no member. The last error is not touched either,
  // which run_script relies on when it compares the error again after EOF and BOF.
  bool eof() const { return order_ < 0 || !const_cast<Model*>(this)->find(true); }
  bool bof() const { return order_ < 0 || !const_cast<Model*>(this)->find(false); }

  // A miss clears the current record but keeps the buffer and the position, whereas a failed next
  // or previous keeps the current record too.
  void get(std::int32_t n) {
    error = error::kNone;
    if (n < 1 || n > std::int32_t(records_.size()) || !records_[n - 1]) {
      error = error::kRecordNotFound;
      current = 0;
      return;
    }
    make_current(n);
  }
  // Entries are sorted, so among equal values the lowest record number is taken.
  void get_by_key(int key) {
    error = error::kNone;
    std::string value = key_value(key, buffer);
    for (const ModelEntry& e : entries(key)) {
      if (e.value == value) {
        make_current(std::int32_t(e.number));
        return;
      }
    }
    error = error::kRecordNotFound;
    current = 0;
  }
  void add() {
    error = error::kNone;
    // No record has number 0, so none is exempt from the duplicate test. A refusal leaves records,
    // buffer, current record and position as they were.
    if (duplicates_unique(0)) return;
    std::int32_t n = std::int32_t(records_.size()) + 1;
    if (decl_.reuse_deleted) {
      // The lowest free slot wins: with records 1 to 5 and 2 and 4 deleted, the new record is
      // number 2; with none deleted it is 6.
      for (std::size_t i = 0; i < records_.size(); ++i) {
        if (!records_[i]) {
          n = std::int32_t(i + 1);
          break;
        }
      }
    }
    if (n > std::int32_t(records_.size())) records_.resize(n);
    records_[n - 1] = buffer;
    make_current(n);
  }
  void put() {
    error = error::kNone;
    if (current == 0) {
      error = error::kRecordNotAvailable;
      return;
    }
    // The record's own entry is exempt, or rewriting a record with its unique key unchanged would
    // be refused.
    if (duplicates_unique(current)) return;
    records_[current - 1] = buffer;
    make_current(current);
  }
  void delete_record() {
    error = error::kNone;
    if (current == 0) {
      error = error::kRecordNotAvailable;
      return;
    }
    // The entry under the position is about to go, so its value and number are kept as a mere
    // place between its neighbours. After a skip the position may be on another record, and then
    // it stays there.
    if (kind_ == Kind::kOn && at_.number == std::uint32_t(current)) kind_ = Kind::kExact;
    // Emptying the slot instead of erasing it keeps the numbers of the later records.
    records_[current - 1].reset();
    current = 0;
  }
  // A new KeyedFile object: its buffer starts blank.
  void reopen() {
    // The records are kept, as the file keeps them; only the state of the session starts again.
    error = error::kNone;
    buffer.assign(decl_.record_length, ' ');
    order_ = -1;
    kind_ = Kind::kNone;
    current = 0;
  }

 private:
  // kValue and kExact are places that include an entry equal to at_; kOn is the entry read last,
  // which is excluded in both directions. kAfterLast and kBeforeFirst are where a skip off either
  // end leaves the position.
  enum class Kind { kNone, kAll, kValue, kExact, kOn, kAfterLast, kBeforeFirst };

  void place(int key, Kind kind, ModelEntry at) {
    error = error::kNone;
    order_ = key;
    kind_ = kind;
    at_ = std::move(at);
  }

  // The entry NEXT (forward) or PREVIOUS would read, by the rules of keyed_file.h.
  std::optional<ModelEntry> find(bool forward) {
    if (order_ < 0) return std::nullopt;
    std::vector<ModelEntry> all = entries(order_);
    auto fits = [&](const ModelEntry& e) {
      switch (kind_) {
        case Kind::kAll:
          return true;
        case Kind::kValue:
          // Both directions include equal values, so next gets the first of several duplicates and
          // previous the last.
          return forward ? e.value >= at_.value : e.value <= at_.value;
        case Kind::kExact:
          return forward ? e >= at_ : e <= at_;
        case Kind::kOn:
          return forward ? e > at_ : e < at_;
        case Kind::kAfterLast:
          return !forward;
        case Kind::kBeforeFirst:
          return forward;
        case Kind::kNone:
          return false;
      }
      return false;
    };
    if (forward) {
      // The entries are in ascending order, so the first that fits is the nearest one ahead; the
      // reverse loop does the same for previous.
      for (const ModelEntry& e : all) {
        if (fits(e)) return e;
      }
    } else {
      for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (fits(*it)) return *it;
      }
    }
    return std::nullopt;
  }

  // Only looks the entry up; the position does not change until read accepts it.
  std::pair<std::optional<ModelEntry>, bool> move(bool forward) { return {find(forward), forward}; }

  bool read(std::pair<std::optional<ModelEntry>, bool> step, bool into_buffer) {
    error = error::kNone;
    if (order_ < 0) {
      error = error::kRecordNotAvailable;
      return false;
    }
    if (!step.first) {  // the position stays: reads go on from the record read last
      error = error::kRecordNotAvailable;
      return false;
    }
    kind_ = Kind::kOn;
    at_ = *step.first;
    // Without this part, as in a skip, the position can be on a different record from the current
    // one.
    if (into_buffer) {
      current = std::int32_t(at_.number);
      buffer = *records_[current - 1];
    }
    return true;
  }

  // The slot must hold a record. If an order is set, the position follows the record to its entry
  // there, so a next after get, add or put goes on from that record.
  void make_current(std::int32_t n) {
    current = n;
    buffer = *records_[n - 1];
    if (order_ >= 0) {
      kind_ = Kind::kOn;
      at_ = {key_value(order_, buffer), std::uint32_t(n)};
    }
  }

  // Tests the buffer against every unique key before the caller changes anything, so a refused add
  // or put has nothing to undo.
  bool duplicates_unique(std::int32_t own) {
    for (int k = 0; k < int(decl_.keys.size()); ++k) {
      if (!decl_.keys[k].unique) continue;
      for (const ModelEntry& e : entries(k)) {
        if (e.value == key_value(k, buffer) && std::int32_t(e.number) != own) {
          error = error::kCreatesDuplicateKey;
          return true;
        }
      }
    }
    return false;
  }

  const FileDecl& decl_;
  // Slot i holds record number i + 1; an empty slot is a deleted record.
  std::vector<std::optional<std::string>> records_;
  int order_ = -1;
  Kind kind_ = Kind::kNone;
  ModelEntry at_;

 public:
  // The records must come in the order in which they were written to the file, or the numbers of
  // model and file differ.
  void load(const std::vector<std::string>& records) {
    records_.assign(records.begin(), records.end());
  }
};

struct ModelConfig {
  const char* name;
  const FileDecl& (*decl)();
  Options options;
};

// Short texts from a small alphabet with both cases and blanks, so that equal key values (and
// for STATES.DAT, duplicate abbreviations) are frequent.
std::string random_text(std::mt19937& rng, int max_length) {
  static constexpr char kAlphabet[] = "AaBb ";
  std::string text;
  int length = std::uniform_int_distribution<int>(0, max_length)(rng);
  // Five characters to choose from; the array's closing NUL is left out.
  for (int i = 0; i < length; ++i) text += kAlphabet[rng() % 5];
  return text;
}

std::string random_record(const FileDecl& decl, std::mt19937& rng) {
  std::vector<std::string> texts;
  for (const FieldDecl& f : decl.fields) texts.push_back(random_text(rng, std::min(f.width, 3)));
  // The views point into texts, which must live until the record is made.
  std::vector<std::string_view> views(texts.begin(), texts.end());
  return testing::make_record(decl, views);
}

// GoogleTest finds this by argument lookup and shows the name instead of the object's bytes.
void PrintTo(const ModelConfig& config, std::ostream* os) { *os << config.name; }

class ModelTest : public ::testing::TestWithParam<ModelConfig> {};

// The seed fixes the whole script, so a failure can be replayed from the seed and step in its
// trace. A fatal assertion only leaves this function; the caller has to look for it.
void run_script(const ModelConfig& config, unsigned seed, int steps) {
  const FileDecl& decl = config.decl();
  std::mt19937 rng(seed);
  MemoryFileSystem fs;
  LastError error;
  std::vector<std::string> initial;
  int initial_count = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < initial_count; ++i) {
    std::string r = random_record(decl, rng);
    bool clash = false;
    for (const std::string& other : initial) {
      // When the first key is unique, the starting records must not repeat a value of it, so a
      // clashing one is dropped.
      clash |= decl.keys[0].unique && key_value(decl, 0, r) == key_value(decl, 0, other);
    }
    if (!clash) initial.push_back(r);
  }
  testing::write_file_set(decl, fs, initial, config.options);
  Model model(decl);
  model.load(initial);
  auto file = std::make_unique<KeyedFile>(decl, fs, error, config.options);
  file->open();
  ASSERT_EQ(error.code(), error::kNone);

  std::vector<std::string> log;
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int keys = int(decl.keys.size());
  for (int step = 0; step < steps; ++step) {
    std::ostringstream what;
    int op = pick(100);
    // Now and then prepare the buffer the way the callers do.
    if (pick(4) == 0) {
      std::string r = random_record(decl, rng);
      if (pick(3) == 0) {
        // Gives -1, 0 or 1, for a buffer filled with NUL, blanks or 0xFF. One field is then set
        // over the filling, so key values with very low or very high remaining bytes occur.
        int direction = pick(3) - 1;
        file->clear(direction);
        model.buffer.assign(decl.record_length, direction > 0   ? char(0xFF)
                                                : direction < 0 ? '\0'
                                                                : ' ');
        int field = pick(int(decl.fields.size()));
        const FieldDecl& f = decl.fields[field];
        file->set_field(field, r.substr(f.offset, f.width));
        model.buffer.replace(f.offset, f.width, r.substr(f.offset, f.width));
        what << "clear(" << direction << ") field " << field << "; ";
      } else {
        testing::put_buffer(*file, r);
        model.buffer = r;
        what << "buffer '" << r << "'; ";
      }
    }
    if (op < 6) {
      int k = pick(keys);
      file->set(k);
      model.set(k);
      what << "set " << k;
    } else if (op < 12) {
      int k = pick(keys);
      file->set_at_value(k);
      model.set_at_value(k);
      what << "set_at_value " << k;
    } else if (op < 18) {
      int k = pick(keys);
      // The range grows with the script and reaches past the records likely to exist, so numbers
      // without a record are tried too.
      std::int32_t n = pick(5) == 0 ? 0 : pick(initial_count + step / 4 + 2);
      if (pick(8) == 0) n = INT32_MAX;
      file->set_at_value(k, n);
      model.set_at_value(k, n);
      what << "set_at_value " << k << " #" << n;
    } else if (op < 38) {
      file->next();
      model.next();
      what << "next";
    } else if (op < 53) {
      file->previous();
      model.previous();
      what << "previous";
    } else if (op < 60) {
      // A third of the skips go from -3 to 3, 0 included; the others step back by one.
      int count = pick(3) == 0 ? pick(7) - 3 : -1;
      file->skip(count);
      model.skip(count);
      what << "skip " << count;
    } else if (op < 66) {
      // With 10 starting records at step 40 this picks from -1 to 21, so both invalid and unused
      // numbers occur.
      std::int32_t n = pick(initial_count + step / 4 + 3) - 1;
      file->get(n);
      model.get(n);
      what << "get " << n;
    } else if (op < 69) {
      int k = pick(keys);
      file->get_by_key(k);
      model.get_by_key(k);
      what << "get_by_key " << k;
    } else if (op < 81 && (step / 200) % 2 == 0) {
      // In steps 200 to 399, 600 to 799 and so on, ops 69 to 80 fail this test and the one for
      // put, and so reach the delete branch.
      file->add();
      model.add();
      what << "add";
    } else if (op >= 81 && op < 88) {
      file->put();
      model.put();
      what << "put";
    } else if (op < 95) {
      // Every other stretch of 200 steps deletes instead of adding, so the trees shrink
      // (merges, a lower root) as well as grow. Deleting needs a current record: read one.
      if (op < 81 && file->pointer() == 0) {
        // Deletes from ops 88 to 94 do without this read, so deleting with no current record is
        // tried as well.
        file->next();
        model.next();
        what << "next, ";
      }
      file->delete_record();
      model.delete_record();
      what << "delete";
    } else if (op < 98) {
      // The old object must be gone before the new one opens the same files; assigning alone would
      // construct the new one first.
      file.reset();
      file = std::make_unique<KeyedFile>(decl, fs, error, config.options);
      file->open();
      model.reopen();
      what << "reopen";
    } else if (op < 99) {
      file->build();
      // The model has no trees to build: the call must succeed and change nothing that the
      // comparisons below can see.
      model.error = error::kNone;
      what << "build";
    } else {
      int k = pick(keys);
      // The fraction is one of 0, 0.25, 0.5, 0.75 and 1.
      if (pick(2)) file->cache(k, 0.25 * pick(5));
      else file->release_cache(k);
      model.error = error::kNone;
      what << "cache " << k;
    }
    log.push_back(what.str());
    if (log.size() > 12) log.erase(log.begin());
    std::string trace;
    for (const std::string& line : log) trace += "\n  " + line;
    // Stays in force to the end of the loop body, so each assertion below reports the last twelve
    // steps at most.
    SCOPED_TRACE(std::string(config.name) + " seed " + std::to_string(seed) + " step " +
                 std::to_string(step) + ", last steps:" + trace);
    ASSERT_EQ(error.code(), model.error);
    ASSERT_EQ(testing::buffer_of(*file), model.buffer);
    ASSERT_EQ(file->pointer(), model.current);
    ASSERT_EQ(file->eof(), model.eof());
    ASSERT_EQ(file->bof(), model.bof());
    ASSERT_EQ(error.code(), model.error) << "EOF or BOF changed the last error";
    if (step % 64 == 63) {
      CheckReport report = file->check();
      ASSERT_TRUE(report.problems.empty()) << report.problems.front();
    }
  }
  // The checks in the loop fall on steps 63, 127 and so on; of 1500 steps the last 28 are covered
  // only here.
  CheckReport report = file->check();
  ASSERT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST_P(ModelTest, RandomScriptsAgreeWithTheModel) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    run_script(GetParam(), seed, 1500);
    // Stops at the first failing seed, since a fatal failure in run_script does not end this test
    // by itself.
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ModelTest,
    ::testing::Values(ModelConfig{"zip tiny pages", zip_declaration, {128, 2}},
                      ModelConfig{"zip real pages", zip_declaration, {4096, 64}},
                      // One changed page per key: changes write pages back in mid-session.
                      ModelConfig{"zip tiny pages writing back",
                                  zip_declaration,
                                  {.page_size = 128, .cache_pages = 2, .changed_key_memory = 128}},
                      ModelConfig{"sta tiny pages", sta_declaration, {128, 2}},
                      ModelConfig{"sta real pages", sta_declaration, {4096, 64}}),
    [](const auto& test_info) {
      // GoogleTest allows only letters, digits and underscores here, so "zip tiny pages" becomes
      // "zip_tiny_pages". The names must also be unique.
      std::string name = test_info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace
}  // namespace talveron::data
