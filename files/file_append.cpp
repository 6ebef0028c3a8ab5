/*
 * Writes bytes at the end the file had when its size was read, and cuts it back to that size when
 * the write or the flush fails.
 */
#include "files/file_append.h"

#include <cstdint>

#include "files/native_file.h"

namespace updater {

std::optional<FileFailure> AppendToFile(const QString& path, std::string_view bytes) {
  native::File file = native::OpenForAppend(path);
  if (!file.IsOpen()) return native::LastFailure();
  if (!file.IsRegular()) return FileFailure{FileFault::kNotAFile, 0};
  const std::optional<std::uint64_t> end = file.Size();
  if (!end) return native::LastFailure();
  if (!file.WriteAllAt(*end, bytes) || !file.Sync()) {
    // Taken before Truncate, whose own system call could overwrite the reason.
    const FileFailure why = native::LastFailure();
    file.Truncate(*end);
    return why;
  }
  if (!file.Close()) return native::LastFailure();
  return std::nullopt;
}

}  // namespace updater
