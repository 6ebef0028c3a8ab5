// errno as the causes of files/file_faults.h.

#include <cerrno>

#include "files/native_file.h"

namespace updater::native {
namespace {

FileFault FaultOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return FileFault::kAccessDenied;
    // A save names a file in a folder: what is missing is the folder.
    case ENOENT:
    case ENOTDIR:
      return FileFault::kFolderMissing;
    case ENOSPC:
      return FileFault::kDiskFull;
    case EDQUOT:
      return FileFault::kQuotaFull;
    case EROFS:
      return FileFault::kReadOnlyDisk;
    case ENAMETOOLONG:
      return FileFault::kNameTooLong;
    case EILSEQ:
      return FileFault::kNameNotAllowed;
    case EISDIR:
      return FileFault::kIsAFolder;
    case ENXIO:
    case ENODEV:
      return FileFault::kNotAFile;
    case EBUSY:
    case ETXTBSY:
      return FileFault::kInUse;
    case ELOOP:
      return FileFault::kLinkLoop;
    case EFBIG:
      return FileFault::kFileTooLarge;
    case EIO:
      return FileFault::kDeviceError;
    case 0:
      return FileFault::kNone;
    default:
      return FileFault::kOther;
  }
}

}  // namespace

FileFailure LastFailure() {
  const int error = errno;
  return {FaultOf(error), static_cast<std::uint32_t>(error)};
}

}  // namespace updater::native
