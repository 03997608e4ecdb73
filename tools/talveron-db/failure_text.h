#pragma once
// The words for a failure of the keyed files in the tool's messages.

#include <string>

#include "data/errors.h"

namespace talveron::dbtool {

// What a failure means for the user: the code's text with its detail (the file and the
// operation, or the records concerned), and what to do about it where that is known.
std::string what_failed(const data::LastError& error);

}  // namespace talveron::dbtool
