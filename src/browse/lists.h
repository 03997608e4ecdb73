#pragma once
// The lists the main menu offers.

namespace talveron::app {
struct ProgramContext;
}

namespace talveron::browse {

struct ListWindow;

// CITYNAME: every ZIP record by city name, then state, then ZIP code.
void city_name(app::ProgramContext& ctx);
// ZIPCODE: every ZIP record by ZIP code.
void zip_code(app::ProgramContext& ctx);

// Their windows, for running the engine on them with another configuration (tests do).
const ListWindow& city_name_window();
const ListWindow& zip_code_window();

}  // namespace talveron::browse
