#include "tools/talveron-db/failure_text.h"

namespace talveron::dbtool {

// What a failure of the keyed files means, for the user: the code's text with its detail, and
// what to do about it where that is known.
std::string what_failed(const data::Status& error) {
  const std::string& detail = error.detail();
  const data::ErrorCode code = error.code();
  if (code == data::error::kFileNotFound) return "the file is missing";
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

std::string counted(std::int64_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string about_file(std::string_view name, const std::string& text) {
  // The name as a word of its own: TALVERON.DAT, but not TALVERON.DAT.<tag>.tmp.
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    const bool starts_word = at == 0 || text[at - 1] == ' ' || text[at - 1] == '(';
    const bool ends_word = end == text.size() || text[end] == ':' || text[end] == ' ' ||
                           text[end] == ')' || text[end] == ',';
    if (starts_word && ends_word) return text;
  }
  return std::string(name) + ": " + text;
}

}  // namespace talveron::dbtool
