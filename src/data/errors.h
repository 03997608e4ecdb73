#pragma once
// The error table of the keyed files, the one value a failure is (Status), and the one "last
// error" that every file operation clears first and sets when it fails.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talveron::data {

// A code of the layer's error table: what every operation of the keyed files reports and what
// users see as a number. Only the named constants below and to_int() cross between a code and
// an int, so an errno value can never pass for one.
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
// "A", "A and B", "A, B and C": file names in a message.
std::string describe_names(const std::vector<std::string>& names);

// The layer's code for an errno value from the operating system.
ErrorCode error_from_errno(int errno_value);

// What an operation of the data layer comes back with: success, or a failure that carries its
// code (the number and text users see) and its detail, what the failure concerns: which file,
// which operation and what the system said ("writing TALVERON.CITYKEY: No space left on
// device"), or which records a damage concerns. Every call of the layer, from the file system
// up, returns one, so a failure keeps its detail all the way to the caller.
//
//   if (Status s = file->sync()) return s;   // true for a failure
class Status {
 public:
  Status() = default;  // success
  explicit Status(ErrorCode code, std::string detail = {});
  // The failure of a system call: `operation` ("writing") of `name` ("TALVERON.CITYKEY").
  static Status from_errno(int errno_value, std::string_view operation, std::string_view name);

  bool failed() const { return code_ != error::kNone; }
  bool ok() const { return !failed(); }
  explicit operator bool() const { return failed(); }
  ErrorCode code() const { return code_; }
  std::string_view text() const { return error_text(code_); }
  const std::string& detail() const;
  // The errno value of a failure that came from the operating system, 0 for any other: for the
  // few callers that tell a missing file or a held lock from other failures.
  int system_error() const { return details_ ? details_->system_error : 0; }
  // Whether it is this code: `status == error::kFileInUse`.
  friend bool operator==(const Status& status, ErrorCode code) { return status.code_ == code; }

 private:
  struct Details {
    int system_error = 0;
    std::string text;
  };
  ErrorCode code_ = error::kNone;
  // Shared, never changed: a success is a code and a null pointer, cheap to make and to pass.
  std::shared_ptr<const Details> details_;
};

// "35 RECORD NOT FOUND", and the detail in brackets when there is one: for tests' messages.
std::ostream& operator<<(std::ostream& out, const Status& status);

// A value, or the failure that kept the call from giving one.
template <class T>
struct Result {
  T value{};
  Status status;
  bool ok() const { return !status.failed(); }
};

// One for the whole program, shared by all files: the outcome of the last file operation. Every
// operation of a keyed file sets it (to success first); the program's procedures ask it whether
// the operation failed, and show its text. The detail is for the tools and for messages after
// the program has ended; the screens show only the text of the code.
class LastError {
 public:
  void clear() { status_ = Status(); }
  void set(Status status) { status_ = std::move(status); }
  bool failed() const { return status_.failed(); }
  ErrorCode code() const { return status_.code(); }
  std::string_view text() const { return status_.text(); }
  const std::string& detail() const { return status_.detail(); }
  const Status& status() const { return status_; }

 private:
  Status status_;
};

// A data file whose record layout or keys differ from the program's declaration. The layer
// throws it from OPEN instead of returning; only main() catches it, after the terminal is back.
class LayoutMismatch : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace talveron::data
