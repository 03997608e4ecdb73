#pragma once
// The words for a failure of the keyed files in the tool's messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/errors.h"

namespace talveron::dbtool {

// What a failure means for the user: the code's text with its detail (the file and the
// operation, or the records concerned), and what to do about it where that is known. A missing
// file is "the file is missing" in every command.
std::string what_failed(const data::Status& failure);
inline std::string what_failed(const data::LastError& error) { return what_failed(error.status()); }

// "NAME: text", where a message about one file starts; just text when it names the file already
// ("INPUT/OUTPUT ERROR (reading TALVERON.DAT: Is a directory)"), so that no name is said twice.
std::string about_file(std::string_view name, const std::string& text);

// "1 record", "2 records": n and the noun, with an s unless n is 1.
std::string counted(std::int64_t n, std::string_view noun);

}  // namespace talveron::dbtool
