#pragma once
// The error table of the keyed files and the one "last error" that every file operation clears
// first and sets when it fails.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::data {

namespace error {
inline constexpr int kNone = 0;
inline constexpr int kFileNotFound = 2;          // "FILE NOT FOUND"
inline constexpr int kPathNotFound = 3;          // "PATH NOT FOUND"
inline constexpr int kTooManyOpenFiles = 4;      // "TOO MANY OPEN FILES"
inline constexpr int kAccessDenied = 5;          // "ACCESS DENIED"
inline constexpr int kFileInUse = 32;            // "FILE IN USE": another process writes the set
inline constexpr int kRecordNotAvailable = 33;   // "RECORD NOT AVAILABLE"
inline constexpr int kRecordNotFound = 35;       // "RECORD NOT FOUND"
inline constexpr int kFileNotOpen = 37;          // "FILE NOT OPEN"
inline constexpr int kInvalidKeyFile = 38;       // "INVALID KEY FILE"
inline constexpr int kInvalidDataFile = 39;      // "INVALID DATA FILE"
inline constexpr int kCreatesDuplicateKey = 40;  // "CREATES DUPLICATE KEY"
inline constexpr int kKeyFileMustBeRebuilt = 46; // "KEY FILE MUST BE REBUILT"
inline constexpr int kFileAlreadyOpen = 51;      // "FILE ALREADY OPEN"
inline constexpr int kNoCreateAttribute = 54;    // "NO CREATE ATTRIBUTE"
inline constexpr int kFileOpenedReadOnly = 67;   // "FILE OPENED READ-ONLY"
inline constexpr int kDiskFull = 70;             // "DISK FULL"
inline constexpr int kIoError = 72;              // "INPUT/OUTPUT ERROR"
}  // namespace error

// The text for an error code: blank for 0, "UNKNOWN ERROR" for codes the table lacks.
std::string_view error_text(int code);

// "record 7", "records 7 and 9", "records 7, 9, 12 and 4 more": record numbers in a message.
std::string describe_numbers(const std::vector<std::int32_t>& numbers);

// The layer's code for an errno value from the file system.
int error_from_errno(int errno_value);

// One for the whole program, shared by all files. Besides the code, a failure may carry a
// detail for the tools and for messages after the program has ended: which file, which
// operation and what the system said ("writing TALVERON.CITYKEY: No space left on device"), or
// which records a damage concerns. The screens show only the text of the code.
class LastError {
 public:
  void clear() {
    code_ = error::kNone;
    detail_.clear();
  }
  void set(int code, std::string detail = {}) {
    code_ = code;
    detail_ = std::move(detail);
  }
  int code() const { return code_; }
  std::string_view text() const { return error_text(code_); }
  const std::string& detail() const { return detail_; }

 private:
  int code_ = error::kNone;
  std::string detail_;
};

// A data file whose record layout or keys differ from the program's declaration. The layer
// throws it from OPEN instead of returning; only main() catches it, after the terminal is back.
class LayoutMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace talveron::data
