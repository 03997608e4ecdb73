#pragma once
// The lists the main menu offers.

namespace talveron::app {
struct ProgramContext;
}

namespace talveron::browse {

// CITYNAME: every ZIP record by city name, then state, then ZIP code.
void city_name(app::ProgramContext& ctx);
// ZIPCODE: every ZIP record by ZIP code.
void zip_code(app::ProgramContext& ctx);

}  // namespace talveron::browse
