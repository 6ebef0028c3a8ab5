// GetLastError() as the causes of files/file_faults.h.

#include <windows.h>

#include "files/native_file.h"

namespace updater::native {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// Codes that come to the same thing for a save share one cause. kIsAFolder and kNotAFile are never
// returned here: the code that examines or opens a file sets those itself.
FileFault FaultOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return FileFault::kAccessDenied;
    // A save names a file in a folder: what is missing is the folder.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FileFault::kFolderMissing;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileFault::kDiskFull;
    case kDiskQuotaExceeded:
      return FileFault::kQuotaFull;
    case ERROR_WRITE_PROTECT:
      return FileFault::kReadOnlyDisk;
    case ERROR_FILENAME_EXCED_RANGE:
      return FileFault::kNameTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return FileFault::kNameNotAllowed;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    // Windows refuses to shorten a file while a part of it is mapped into memory, so this counts
    // as in use.
    case ERROR_USER_MAPPED_FILE:
      return FileFault::kInUse;
    case ERROR_CANT_RESOLVE_FILENAME:
      return FileFault::kLinkLoop;
    case ERROR_FILE_TOO_LARGE:
      return FileFault::kFileTooLarge;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
      return FileFault::kDeviceError;
    case ERROR_SUCCESS:
      return FileFault::kNone;
    default:
      return FileFault::kOther;
  }
}

}  // namespace

// Reads the code once, so that the cause and the number kept beside it agree. Call it before any
// clean-up, whose own calls may replace the thread's last error.
FileFailure LastFailure() {
  const DWORD error = GetLastError();
  return {FaultOf(error), static_cast<std::uint32_t>(error)};
}

}  // namespace updater::native
