// ZIPCODE: the list behind "Locate by Zip Code": every ZIP record by ZIP code. The locate text
// is the beginning of a ZIP code; any character is taken.

#include "browse/list_window.h"
#include "browse/lists.h"

namespace talveron::browse {
namespace {

using screen::chars;
using screen::rep;

constexpr auto kItems = list_window_items({
    .heading = chars("ZIP", rep(3, ' '), "City", rep(17, ' '), "St"),
    .hint = "Type in part of ZIP code and",
    .locate_label = "Locate ZIP:",
    .locate_col = 15,
    .locate_width = 5,
    .bar_width = 30,
    .columns = {{{0, 2, 5}, {1, 9, 20}, {2, 30, 2}}},  // ZIP, city, state
});
constexpr screen::ScreenDef kWindow = list_window(kItems);
static_assert(screen::check(kWindow));
constexpr auto kColumns = list_window_columns(kWindow);
constexpr ListWindow kRoles = window_roles(kWindow, kColumns);
static_assert(window_fits(lists::kZipCode, kRoles));

}  // namespace

void zip_code(context::ProgramContext& ctx) {
  browse(ctx, lists::kZipCode, kRoles);
}

const ListWindow& zip_code_window() {
  return kRoles;
}

}  // namespace talveron::browse
