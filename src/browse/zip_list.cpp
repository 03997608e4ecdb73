// ZIPCODE: the list behind "Locate by Zip Code": every ZIP record by ZIP code; equal codes in
// the key's own order. The locate text is the beginning of a ZIP code; any character is taken.

#include "browse/list_window.h"
#include "browse/lists.h"
#include "data/declarations.h"
#include "update/zip_form.h"

namespace talveron::browse {
namespace {

using screen::chars;
using screen::rep;
namespace zip = data::zip;

constexpr int kLocateMax = 5;  // a whole ZIP code
constexpr int kEntryFields[] = {zip::kZip, zip::kCity, zip::kState};
constexpr int kKeyFields[] = {zip::kZip};
constexpr std::array<ListColumn, 3> kColumns = {{{0, 2, 5}, {1, 9, 20}, {2, 30, 2}}};

constexpr auto kItems = list_window_items({
    .heading = chars("ZIP", rep(3, ' '), "City", rep(17, ' '), "St"),
    .hint = "Type in part of ZIP code and",
    .locate_label = "Locate ZIP:",
    .locate_col = 15,
    .locate_width = kLocateMax,
    .bar_width = 30,
    .columns = kColumns,
});
constexpr auto kKeys = list_window_keys("Locate: the first ZIP code not below the typed digits");
constexpr screen::ScreenDef kWindow = list_window(kItems, kKeys);
static_assert(screen::check(kWindow));
constexpr auto kRowFields = list_window_columns(kWindow);

}  // namespace

namespace lists {

constexpr ListConfig kZipCode{
    .file = ListFile::kZip,
    .browse_key = zip::kZipKey,
    .locate_target = zip::kZip,
    .locate_max = kLocateMax,
    .page_rows = 12,
    .scroll_rows = 12,
    .scroll_cols = 30,
    .entry_fields = kEntryFields,
    .key_fields = kKeyFields,
    .columns = kColumns,
    .update = update::upd_zip,
    .counts_records = true,
};
constexpr ListWindow kZipCodeWindow = window_roles(kWindow, kRowFields);
static_assert(well_formed(kZipCode));
static_assert(window_fits(kZipCode, kZipCodeWindow));

}  // namespace lists

void zip_code(context::ProgramContext& ctx) { browse(ctx, lists::kZipCode, lists::kZipCodeWindow); }

}  // namespace talveron::browse
