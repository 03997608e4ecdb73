#include "data/errors.h"

#include <cerrno>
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

std::string_view error_text(ErrorCode code) {
  if (code == error::kNone) return "";
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.code == code) return entry.text;
  }
  return "UNKNOWN ERROR";
}

std::string describe_numbers(const std::vector<std::int32_t>& numbers) {
  constexpr std::size_t kNamed = 10;
  if (numbers.size() == 1) return "record " + std::to_string(numbers[0]);
  std::string text = "records ";
  std::size_t named = numbers.size() <= kNamed ? numbers.size() - 1 : kNamed;
  for (std::size_t i = 0; i < named; ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(numbers[i]);
  }
  if (named == numbers.size() - 1) return text + " and " + std::to_string(numbers.back());
  return text + " and " + std::to_string(numbers.size() - named) + " more";
}

// EROFS maps to kAccessDenied here: a write refused by a read-only disk is a denied access. OPEN
// treats EROFS and EACCES on its own, by opening the file for reading and reporting
// kFileOpenedReadOnly. ENOTDIR is
// also what the file systems report when their directory itself is missing.
ErrorCode error_from_errno(SysError error) {
  switch (error.value) {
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
    case EWOULDBLOCK:
      return error::kFileInUse;
    case ENOSPC:
    case EDQUOT:
      return error::kDiskFull;
    default:
      return error::kIoError;
  }
}

std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  return out << to_int(code);
}

std::ostream& operator<<(std::ostream& out, SysError error) {
  return out << error.value;
}

}  // namespace talveron::data
