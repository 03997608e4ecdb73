#pragma once
// What stops a command: one line for the user, printed as "talveron-db: <what>" with exit
// status 1.

#include <stdexcept>
#include <string>

namespace talveron::dbtool {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace talveron::dbtool
