#pragma once
// An existing file opened for reading through the same rules for symbolic
// links as a save, for a reader that takes it a piece at a time.

#include <QString>

#include "files/file_saver.h"
#include "files/native_file.h"

namespace updater {

struct OpenedFile {
  FileContent::State state = FileContent::State::Missing;
  native::File file;  // open when `state` is Read
};

// Opens the file at `path`, following links as `links` allows. A target that
// is not a regular file, or one that cannot be opened, is Unreadable.
OpenedFile OpenFileForReading(const QString& path, LinkRule links);

}  // namespace updater
