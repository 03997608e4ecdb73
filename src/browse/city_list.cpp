// CITYNAME: the list behind "Locate by City Name": every ZIP record by city, then state, then
// ZIP code. The locate text is the beginning of a city name.

#include "browse/list_window.h"
#include "browse/lists.h"

namespace talveron::browse {
namespace {

using screen::chars;
using screen::rep;

constexpr auto kItems = list_window_items({
    .heading = chars("City", rep(17, ' '), "St  ZIP"),
    .hint = "Type in part of city name and",
    .locate_label = "Locate:",
    .locate_col = 11,
    .locate_width = 20,
    .bar_width = 31,
    .columns = {{{0, 3, 20}, {1, 24, 2}, {2, 27, 5}}},  // city, state, ZIP
});
constexpr screen::ScreenDef kWindow = list_window(kItems);
static_assert(screen::check(kWindow));
constexpr auto kColumns = list_window_columns(kWindow);
constexpr ListWindow kRoles = window_roles(kWindow, kColumns);
static_assert(window_fits(lists::kCityName, kRoles));

}  // namespace

void city_name(context::ProgramContext& ctx) {
  browse(ctx, lists::kCityName, kRoles);
}

const ListWindow& city_name_window() {
  return kRoles;
}

}  // namespace talveron::browse
