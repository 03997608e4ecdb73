#pragma once
// Writes CSV rows as RFC 4180 describes them, except that rows end with LF alone: a field is
// quoted when it holds a comma, a quote, CR or LF, with its quotes doubled.

#include <span>
#include <string>

namespace talveron::dbtool {

// Appends one row (its fields and the LF) to out.
void append_csv_row(std::string& out, std::span<const std::string> fields);

}  // namespace talveron::dbtool
