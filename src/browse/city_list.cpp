// CITYNAME: the list behind "Locate by City Name": every ZIP record by city, then state, then
// ZIP code. The locate text is the beginning of a city name.

#include "browse/list_window.h"
#include "browse/lists.h"
#include "data/declarations.h"
#include "update/zip_form.h"

namespace talveron::browse {
namespace {

using screen::chars;
using screen::rep;
namespace zip = data::zip;

constexpr int kLocateMax = 20;  // a whole city name
// City, state and ZIP code: a page entry holds the whole key.
constexpr int kEntryFields[] = {zip::kCity, zip::kState, zip::kZip};
constexpr std::array<ListColumn, 3> kColumns = {{{0, 3, 20}, {1, 24, 2}, {2, 27, 5}}};

constexpr auto kItems = list_window_items({
    .heading = chars("City", rep(17, ' '), "St  ZIP"),
    .hint = "Type in part of city name and",
    .locate_label = "Locate:",
    .locate_col = 11,
    .locate_width = kLocateMax,
    .bar_width = 31,
    .columns = kColumns,
});
constexpr auto kKeys = list_window_keys("Locate: the first city not below the typed text");
constexpr screen::ScreenDef kWindow = list_window(kItems, kKeys);
static_assert(screen::check(kWindow));
constexpr auto kRowFields = list_window_columns(kWindow);

}  // namespace

namespace lists {

constexpr ListConfig kCityName{
    .file = ListFile::kZip,
    .browse_key = zip::kCityKey,
    .locate_target = zip::kCity,
    .locate_max = kLocateMax,
    .page_rows = 12,
    .scroll_rows = 12,
    .scroll_cols = 31,
    .entry_fields = kEntryFields,
    .key_fields = kEntryFields,
    .columns = kColumns,
    .update = update::upd_zip,
    .counts_records = true,
};
constexpr ListWindow kCityNameWindow = window_roles(kWindow, kRowFields);
static_assert(well_formed(kCityName));
static_assert(window_fits(kCityName, kCityNameWindow));

}  // namespace lists

void city_name(context::ProgramContext& ctx) {
  browse(ctx, lists::kCityName, lists::kCityNameWindow);
}

}  // namespace talveron::browse
