#pragma once
// Writes records as JSON lines: one object per line, its members strings, for scripts that read
// the output with a JSON tool (jq) rather than a CSV reader.

#include <span>
#include <string>
#include <string_view>

namespace talveron::dbtool {

// Appends {"name":"value",...} and LF to out, names and values paired in order. Values are UTF-8,
// written as they are but for the characters JSON strings must escape (the quote, the backslash,
// the control characters U+0000 to U+001F) and DEL, which are escaped (\", \\, \n, \u001b, ...),
// so that no byte of the line can act on a terminal.
void append_json_object(std::string& out, std::span<const std::string_view> names,
                        std::span<const std::string> values);

}  // namespace talveron::dbtool
