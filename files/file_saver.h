#pragma once
// Saving a whole file so that a failed save never destroys what was there, and
// reading one through the same rules for symbolic links. A save changes the
// file's text and nothing else.
//
// A save writes the bytes to a temporary file beside the target and renames it
// over the target, so the target is either replaced whole or left as it was.
// The temporary file first gets what the existing one carries: on POSIX its
// owner, group, mode and every extended attribute the user can read (ACL
// entries among them); on Windows its attributes and ACL, and the replace
// keeps its alternate streams.
//
// The existing file is rewritten in place instead where the folder refuses the
// temporary file, where the temporary file cannot be given what the existing
// one carries, where the file has more than one name (hard links), and where
// the folder's file system has no rename over an existing file. In place, the
// final size is set first (growing reserves the room, so a full disk fails the
// save before a byte of the old file changes), then the bytes are written and
// synced. Every write, the flush to the disk and the close are checked.
//
// A target held open by another program without delete sharing (Windows)
// fails the save as one that cannot be created, and stays as it was.
//
// Symbolic links are followed to the file they name: that file is replaced and
// the links stay. A target that exists and is not a regular file (a folder, a
// FIFO, a device) is refused, and so is one that the user may not write.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_faults.h"

namespace updater {

enum class ModeRule {
  // A new file gets what the umask leaves of read and write for all; an
  // existing file keeps its mode.
  Usual,
  // A new file is owner-only; an existing file keeps at most its owner's read
  // and write.
  OwnerOnly,
};

enum class LinkRule {
  FollowAny,
  // A link owned by another user in a sticky folder that anyone may write is
  // not followed unless the folder's owner owns it too, as the kernel's
  // protected_symlinks setting does; the file then counts as unreadable and
  // the save fails.
  RefuseForeignInStickyFolders,
};

enum class PathInMessage {
  AsGiven,     // the path as the caller gave it
  FullNative,  // the absolute path in native separators
};

// Which of the program's files a failed write was for: the front ends word
// each one's failures in their own way (refresh/status_texts.h).
enum class SavedFile : std::uint8_t { kAddOnData, kSettings, kRefreshLog };

// How far a failed save got: it could not start (the target could not be
// created or is refused), or it failed once writing had begun.
enum class SaveStage : std::uint8_t { kCreate, kWrite };

struct FileSavePolicy {
  ModeRule modes;
  LinkRule links;
  SavedFile file;
  PathInMessage path;
};

// What a failed save reports, as codes: the front ends put it into words.
struct SaveFailure {
  SavedFile file = SavedFile::kAddOnData;
  SaveStage stage = SaveStage::kCreate;
  // UTF-8, as every message is: the ANSI code page cannot spell every path.
  // A name's bytes that are no UTF-8 stay as they are, for the message's
  // reader to show as it shows such bytes. In the policy's PathInMessage form.
  std::string path;
  FileFailure why;  // why the system refused it
};

// A save that failed. what() only names the event; the words that the user
// sees are the catalogue's (refresh/status_texts.h, FailureText).
class EFileSaveError : public std::runtime_error {
 public:
  explicit EFileSaveError(SaveFailure failure)
      : std::runtime_error("file save failed"), failure_(std::move(failure)) {}
  const SaveFailure& Failure() const { return failure_; }

 private:
  SaveFailure failure_;
};

// Writes `bytes` as the whole content of the file at `path`. Throws
// EFileSaveError with the policy's file, the path and the system's reason,
// leaving an existing file as it was.
void SaveFileWhole(const QString& path, std::string_view bytes, const FileSavePolicy& policy);

// SaveFileWhole for a caller with an exception of its own, an EFileSaveError:
// a failure is thrown as `Error` with the same report.
template <typename Error>
void SaveFileWholeOrThrow(const QString& path, std::string_view bytes,
                          const FileSavePolicy& policy) {
  try {
    SaveFileWhole(path, bytes, policy);
  } catch (const EFileSaveError& error) {
    throw Error(error.Failure());
  }
}

// The report of a save of `path` that cannot start, with no reason of the
// system's.
SaveFailure CannotCreate(const QString& path, const FileSavePolicy& policy);

struct FileContent {
  enum class State { Missing, Unreadable, Read };
  State state = State::Missing;
  std::string bytes;  // the whole file, when `state` is Read
};

// Reads a whole file, following links as `links` allows. A target that is not a
// regular file, or a read that fails part-way, is Unreadable.
FileContent ReadFileWhole(const QString& path, LinkRule links);

}  // namespace updater
