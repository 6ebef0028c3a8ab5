#pragma once
// Why the system refused a file operation: errno on POSIX and GetLastError on
// Windows, mapped to one set of causes, as the download maps its failures to
// one set of error numbers. The front ends put each cause into words.

#include <cstdint>

namespace updater {

enum class FileFault : std::uint8_t {
  kNone,  // no system call failed, or none said why
  kAccessDenied,
  kFolderMissing,
  kDiskFull,
  kQuotaFull,
  kReadOnlyDisk,
  kNameTooLong,
  kNameNotAllowed,  // a character or a name the file system refuses
  kIsAFolder,
  kNotAFile,  // a device, a pipe, a socket
  kFileTooLarge,
  kInUse,  // another program holds the file open
  kLinkLoop,
  kDeviceError,
  kOther,  // the system's own number says which
};

struct FileFailure {
  FileFault fault = FileFault::kNone;
  // errno or GetLastError's value where the system gave one; 0 otherwise.
  std::uint32_t systemCode = 0;
};

}  // namespace updater
