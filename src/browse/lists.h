#pragma once
// The lists the main menu offers.

namespace talveron::context {
struct ProgramContext;
}

namespace talveron::browse {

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

// Their windows, for running the engine on them with another configuration (tests do).
const ListWindow& city_name_window();
const ListWindow& zip_code_window();

}  // namespace talveron::browse
