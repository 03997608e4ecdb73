/*
 * Lays out the two record formats and their keys as constant tables and hands them out by
 * reference. A key lists field indexes, not offsets, so its bytes are found by going from key to
 * component to field. The spans in the tables point at the arrays defined above them, which have
 * static storage and stay valid for the whole run.
 */
#include "data/declarations.h"

namespace talveron::data {

namespace {

constexpr FieldDecl kZipFields[] = {
    {"CITY", 0, 20},
    {"STATE", 20, 2},
    {"ZIP", 22, 5},
};
// These values index kZipFields, so reordering that table means changing the constants in
// namespace zip as well.
constexpr int kStateKeyComponents[] = {zip::kState, zip::kCity, zip::kZip};
constexpr int kZipKeyComponents[] = {zip::kZip};
constexpr int kCityKeyComponents[] = {zip::kCity, zip::kState, zip::kZip};
constexpr KeyDecl kZipKeys[] = {
    {"STATEKEY", kStateKeyComponents, false},
    {"ZIPKEY", kZipKeyComponents, false},
    {"CITYKEY", kCityKeyComponents, false},
};
constexpr FileDecl kZipFile = {
    .name = "TALVERON.DAT",
    .prefix = "ZIP",
    .record_length = 27,
    .fields = kZipFields,
    .keys = kZipKeys,
    .create_permitted = false,
    .reuse_deleted = false,
};

constexpr FieldDecl kStaFields[] = {
    {"ABB", 0, 2},
    {"STATE_NAME", 2, 21},
};
constexpr int kAbbKeyComponents[] = {sta::kAbb};
constexpr KeyDecl kStaKeys[] = {
    {"ABBKEY", kAbbKeyComponents, true},
};
constexpr FileDecl kStaFile = {
    .name = "STATES.DAT",
    .prefix = "STA",
    .record_length = 23,
    .fields = kStaFields,
    .keys = kStaKeys,
    .create_permitted = true,
    .reuse_deleted = true,
};

}  // namespace

const FileDecl& zip_declaration() { return kZipFile; }
const FileDecl& sta_declaration() { return kStaFile; }

// Neither key nor the component indexes are range-checked. For ZIP:STATEKEY the sum is 2 + 20 + 5
// = 27.
int key_length(const FileDecl& decl, int key) {
  int length = 0;
  for (int field : decl.keys[key].components) length += decl.fields[field].width;
  return length;
}

std::string fold_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = fold_case(c);
  return out;
}

}  // namespace talveron::data
