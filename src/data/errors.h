#pragma once
// The error table of the keyed files and the one "last error" that every file operation clears
// first and sets when it fails.

#include <stdexcept>
#include <string>
#include <string_view>

namespace talveron::data {

namespace error {
inline constexpr int kNone = 0;
inline constexpr int kFileNotFound = 2;          // "FILE NOT FOUND"
inline constexpr int kPathNotFound = 3;          // "PATH NOT FOUND"
inline constexpr int kTooManyOpenFiles = 4;      // "TOO MANY OPEN FILES"
inline constexpr int kAccessDenied = 5;          // "ACCESS DENIED"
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

// The layer's code for an errno value from the file system.
int error_from_errno(int errno_value);

// One for the whole program, shared by all files.
class LastError {
 public:
  void clear() { code_ = error::kNone; }
  void set(int code) { code_ = code; }
  int code() const { return code_; }
  std::string_view text() const { return error_text(code_); }

 private:
  int code_ = error::kNone;
};

// A data file whose record layout or keys differ from the program's declaration. The layer
// throws it from OPEN instead of returning; only main() catches it, after the terminal is back.
class LayoutMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace talveron::data
