#pragma once
// The error table of the keyed files and the one "last error" that every file operation clears
// first and sets when it fails.

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_system.h"

namespace talveron::data {

// A code of the layer's error table: what every operation of the keyed files reports and what
// users see as a number. Only the named constants below and to_int() cross between a code and
// an int, so an errno value (a SysError) can never pass for one.
class ErrorCode {
 public:
  constexpr ErrorCode() = default;
  constexpr explicit ErrorCode(int number) : number_(number) {}
  // True for a failure: `if (ErrorCode e = step()) return e;`.
  constexpr explicit operator bool() const { return number_ != 0; }
  friend constexpr bool operator==(ErrorCode, ErrorCode) = default;
  friend constexpr int to_int(ErrorCode code) { return code.number_; }

 private:
  int number_ = 0;
};

std::ostream& operator<<(std::ostream& out, ErrorCode code);  // the number

namespace error {
inline constexpr ErrorCode kNone{0};
inline constexpr ErrorCode kFileNotFound{2};           // "FILE NOT FOUND"
inline constexpr ErrorCode kPathNotFound{3};           // "PATH NOT FOUND"
inline constexpr ErrorCode kTooManyOpenFiles{4};       // "TOO MANY OPEN FILES"
inline constexpr ErrorCode kAccessDenied{5};           // "ACCESS DENIED"
inline constexpr ErrorCode kFileInUse{32};             // "FILE IN USE": another writer has the set
inline constexpr ErrorCode kRecordNotAvailable{33};    // "RECORD NOT AVAILABLE"
inline constexpr ErrorCode kRecordNotFound{35};        // "RECORD NOT FOUND"
inline constexpr ErrorCode kFileNotOpen{37};           // "FILE NOT OPEN"
inline constexpr ErrorCode kInvalidKeyFile{38};        // "INVALID KEY FILE"
inline constexpr ErrorCode kInvalidDataFile{39};       // "INVALID DATA FILE"
inline constexpr ErrorCode kCreatesDuplicateKey{40};   // "CREATES DUPLICATE KEY"
inline constexpr ErrorCode kKeyFileMustBeRebuilt{46};  // "KEY FILE MUST BE REBUILT"
inline constexpr ErrorCode kFileAlreadyOpen{51};       // "FILE ALREADY OPEN"
inline constexpr ErrorCode kNoCreateAttribute{54};     // "NO CREATE ATTRIBUTE"
inline constexpr ErrorCode kFileOpenedReadOnly{67};    // "FILE OPENED READ-ONLY"
inline constexpr ErrorCode kDiskFull{70};              // "DISK FULL"
inline constexpr ErrorCode kIoError{72};               // "INPUT/OUTPUT ERROR"
}  // namespace error

// The text for an error code: blank for kNone, "UNKNOWN ERROR" for codes the table lacks.
std::string_view error_text(ErrorCode code);

// "record 7", "records 7 and 9", "records 7, 9, 12 and 4 more": record numbers in a message.
std::string describe_numbers(const std::vector<std::int32_t>& numbers);

// The layer's code for an errno value from the file system.
ErrorCode error_from_errno(SysError error);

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
  void set(ErrorCode code, std::string detail = {}) {
    code_ = code;
    detail_ = std::move(detail);
  }
  ErrorCode code() const { return code_; }
  std::string_view text() const { return error_text(code_); }
  const std::string& detail() const { return detail_; }

 private:
  ErrorCode code_ = error::kNone;
  std::string detail_;
};

// A data file whose record layout or keys differ from the program's declaration. The layer
// throws it from OPEN instead of returning; only main() catches it, after the terminal is back.
class LayoutMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace talveron::data
