#pragma once
// The lists the main menu offers.

namespace talveron::context {
struct ProgramContext;
}

namespace talveron::browse {

struct ListConfig;
struct ListWindow;

// BYSTATE: a state picked with the picker, then its ZIP records by city and ZIP code; Esc on
// the list goes back to the picker.
void by_state(context::ProgramContext& ctx);
// STATES: the state picker, run with ACTION 4 from the state STATES.DAT is on (or, with none,
// the first not below the STA record buffer's); ACTION 0 and the pick in the buffer when the
// user picked one with Enter, else ACTION 4.
void states_picker(context::ProgramContext& ctx);
// CITYNAME: every ZIP record by city name, then state, then ZIP code.
void city_name(context::ProgramContext& ctx);
// ZIPCODE: every ZIP record by ZIP code.
void zip_code(context::ProgramContext& ctx);

// The city-name and ZIP-code lists as the engine runs them, defined in their lists' files: for
// running the engine on them with another page size or update procedure (tests do).
namespace lists {
extern const ListConfig kCityName;
extern const ListWindow kCityNameWindow;
extern const ListConfig kZipCode;
extern const ListWindow kZipCodeWindow;
}  // namespace lists

}  // namespace talveron::browse
