/*
 * Turns failures into codes, texts and messages. An errno value enters through Status::from_errno,
 * which maps it to a layer code and keeps the original number and the system's wording in a shared
 * Details block. Texts are looked up from the code on demand, so a Status carries only its code
 * and that pointer. The describe functions build the lists of records or file names that go into
 * messages.
 */
#include "data/errors.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace talveron::data {

namespace {

struct ErrorEntry {
  ErrorCode code;
  std::string_view text;
};

// Codes below 74 that the layer reports; the others have no text of their own.
constexpr ErrorEntry kErrorTable[] = {
    {error::kFileNotFound, "FILE NOT FOUND"},
    {error::kPathNotFound, "PATH NOT FOUND"},
    {error::kTooManyOpenFiles, "TOO MANY OPEN FILES"},
    {error::kAccessDenied, "ACCESS DENIED"},
    {error::kFileInUse, "FILE IN USE"},
    {error::kRecordNotAvailable, "RECORD NOT AVAILABLE"},
    {error::kRecordNotFound, "RECORD NOT FOUND"},
    {error::kFileNotOpen, "FILE NOT OPEN"},
    {error::kInvalidKeyFile, "INVALID KEY FILE"},
    {error::kInvalidDataFile, "INVALID DATA FILE"},
    {error::kCreatesDuplicateKey, "CREATES DUPLICATE KEY"},
    {error::kKeyFileMustBeRebuilt, "KEY FILE MUST BE REBUILT"},
    {error::kFileAlreadyOpen, "FILE ALREADY OPEN"},
    {error::kNoCreateAttribute, "NO CREATE ATTRIBUTE"},
    {error::kFileOpenedReadOnly, "FILE OPENED READ-ONLY"},
    {error::kDiskFull, "DISK FULL"},
    {error::kIoError, "INPUT/OUTPUT ERROR"},
};

}  // namespace

// The table has no entry for kNone, so success is answered before the search; otherwise it would
// come out as an unknown error.
std::string_view error_text(ErrorCode code) {
  if (code == error::kNone) return "";
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.code == code) return entry.text;
  }
  return "UNKNOWN ERROR";
}

// The list must not be empty, since size() - 1 is taken below. Up to 10 numbers, all but the last
// go through the loop and the last follows "and"; for longer lists the loop names the first 10.
std::string describe_numbers(const std::vector<std::int32_t>& numbers) {
  constexpr std::size_t kNamed = 10;
  if (numbers.size() == 1) return "record " + std::to_string(numbers[0]);
  std::string text = "records ";
  std::size_t named = numbers.size() <= kNamed ? numbers.size() - 1 : kNamed;
  for (std::size_t i = 0; i < named; ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(numbers[i]);
  }
  // This also catches a list of exactly 11: 10 are named and the last is written out, rather than
  // "and 1 more". With 12 the text ends in "and 2 more".
  if (named == numbers.size() - 1) return text + " and " + std::to_string(numbers.back());
  return text + " and " + std::to_string(numbers.size() - named) + " more";
}

std::string describe_names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// EROFS maps to kAccessDenied here: a write refused by a read-only disk is a denied access. OPEN
// treats EROFS and EACCES on its own, by opening the file for reading and reporting
// kFileOpenedReadOnly. ENOTDIR is
// also what the file systems report when their directory itself is missing.
ErrorCode error_from_errno(int errno_value) {
  switch (errno_value) {
    case 0:
      return error::kNone;
    case ENOENT:
      return error::kFileNotFound;
    case ENOTDIR:
      return error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return error::kAccessDenied;
    // FileSystem::lock reports this when another holder prevents the lock.
    case EWOULDBLOCK:
      return error::kFileInUse;
    case ENOSPC:
    case EDQUOT:
      return error::kDiskFull;
    default:
      return error::kIoError;
  }
}

std::ostream& operator<<(std::ostream& out, ErrorCode code) { return out << to_int(code); }

// Without a detail no block is allocated, so detail() gives an empty string and system_error()
// gives 0.
Status::Status(ErrorCode code, std::string detail) : code_(code) {
  assert(code != error::kNone || detail.empty());  // a success has nothing to tell
  if (!detail.empty()) details_ = std::make_shared<const Details>(Details{0, std::move(detail)});
}

// The block is attached here rather than through the constructor, which would record 0 as the
// system error. An errno value of 0 gives a plain success, and the operation and name are dropped.
Status Status::from_errno(int errno_value, std::string_view operation, std::string_view name) {
  if (errno_value == 0) return {};
  Status status(error_from_errno(errno_value));
  status.details_ = std::make_shared<const Details>(Details{
      errno_value,
      std::string(operation) + " " + std::string(name) + ": " + std::strerror(errno_value)});
  return status;
}

std::ostream& operator<<(std::ostream& out, const Status& status) {
  out << to_int(status.code()) << ' ' << (status.ok() ? "OK" : status.text());
  if (!status.detail().empty()) out << " (" << status.detail() << ')';
  return out;
}

// Returns a reference, so the empty case needs a string that outlives the call.
const std::string& Status::detail() const {
  static const std::string kNone;
  return details_ ? details_->text : kNone;
}

}  // namespace talveron::data
