#pragma once
// Adding a line to the end of a log file. The lines before are never
// touched: the new bytes are written after them, checked, and flushed to the
// disk; a write that fails part-way is cut off again, so the file never ends
// in half a line.

#include <QString>
#include <optional>
#include <string_view>

#include "files/file_faults.h"

namespace updater {

// Appends `bytes` to the file at `path`, which is created where it is
// missing. Gives why it could not, or nothing once the bytes are on the disk.
std::optional<FileFailure> AppendToFile(const QString& path, std::string_view bytes);

}  // namespace updater
