#pragma once
// The two file declarations: record layouts, keys and what each file permits. Both files keep
// fixed-width text fields (code page 437, blank-padded, no terminator).

#include <span>
#include <string>
#include <string_view>

namespace talveron::data {

struct FieldDecl {
  std::string_view name;  // without the prefix: "CITY" for ZIP:CITY
  int offset;
  int width;
};

struct KeyDecl {
  std::string_view name;            // without the prefix: "CITYKEY" for ZIP:CITYKEY
  std::span<const int> components;  // field indexes, in key order; all ascending
  bool unique;
};

struct FileDecl {
  std::string_view name;    // the declared name, "TALVERON.DAT"
  std::string_view prefix;  // "ZIP"
  int record_length;
  std::span<const FieldDecl> fields;
  std::span<const KeyDecl> keys;
  bool create_permitted;  // CREATE fails with kNoCreateAttribute when false
  bool reuse_deleted;     // ADD may take the number of a deleted record
};

// TALVERON.DAT, the ZIP codes.
namespace zip {
inline constexpr int kCity = 0;      // ZIP:CITY, 20
inline constexpr int kState = 1;     // ZIP:STATE, 2
inline constexpr int kZip = 2;       // ZIP:ZIP, 5
inline constexpr int kStateKey = 0;  // ZIP:STATEKEY = STATE, CITY, ZIP
inline constexpr int kZipKey = 1;    // ZIP:ZIPKEY = ZIP
inline constexpr int kCityKey = 2;   // ZIP:CITYKEY = CITY, STATE, ZIP
}  // namespace zip

// STATES.DAT, the state names.
namespace sta {
inline constexpr int kAbb = 0;        // STA:ABB, 2
inline constexpr int kStateName = 1;  // STA:STATE_NAME, 21
inline constexpr int kAbbKey = 0;     // STA:ABBKEY = ABB, unique
}  // namespace sta

const FileDecl& zip_declaration();
const FileDecl& sta_declaration();

// Length of a key value: the sum of its components' widths (27, 5, 27, 2).
int key_length(const FileDecl& decl, int key);

// Key values ignore case: a-z count as A-Z, and no other byte changes. The one place where
// that is said; every comparison "as the keys compare" folds through here.
constexpr char fold_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string fold_case(std::string_view text);

}  // namespace talveron::data
