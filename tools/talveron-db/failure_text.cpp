#include "tools/talveron-db/failure_text.h"

namespace talveron::dbtool {

// What a failure of the keyed files means, for the user: the code's text with its detail, and
// what to do about it where that is known.
std::string what_failed(const data::LastError& error) {
  const std::string& detail = error.detail();
  const data::ErrorCode code = error.code();
  if (code == data::error::kFileInUse) {
    return "in use by another process (Talveron or talveron-db); try again when it has ended";
  }
  if (code == data::error::kKeyFileMustBeRebuilt) {
    return "a key file is missing or stale (run talveron-db rebuild)";
  }
  if (code == data::error::kInvalidKeyFile) {
    return "a key file is not usable (run talveron-db rebuild)";
  }
  if (code == data::error::kInvalidDataFile) {
    return (detail.empty() ? "INVALID DATA FILE" : detail) + " (run talveron-db repair)";
  }
  std::string text(error.text());
  return detail.empty() ? text : text + " (" + detail + ")";
}

}  // namespace talveron::dbtool
