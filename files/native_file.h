#pragma once
// The platform's file calls that a whole-file save is built from. One half
// implements them with POSIX calls (native_file_posix.cpp), the other with
// Win32 calls (native_file_windows.cpp); the build compiles the one that fits.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/file_faults.h"
#include "files/file_saver.h"

namespace updater::native {

struct ExistingFile {
  bool regular = false;
  bool folder = false;
  bool writable = false;       // for the effective user, as an open will judge it
  FileFailure whyNotWritable;  // where it is not
  std::uint64_t names = 1;     // hard links to the same file
  // Owner, group and permission bits; zero on Windows, which keeps none that a
  // save carries over.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

std::optional<ExistingFile> ExistingFileAt(const QString& path);

// Why the last file call of this thread failed: errno, or GetLastError().
// Taken at once after the failing call, before any other call changes it.
FileFailure LastFailure();

// What the symbolic link at `path` names, made a path from the current
// folder; nothing where `path` is no link.
std::optional<QString> LinkTarget(const QString& path);

// Whether a link may be followed under LinkRule::RefuseForeignInStickyFolders.
bool MayFollowLink(const QString& link);

// The longest name, in characters of an ASCII name, that `folder` allows.
std::size_t MaxNameLength(const QString& folder);

// Whether the folder of `path` takes a file of its name: no longer than
// MaxNameLength, in bytes on POSIX and in UTF-16 units on Windows.
bool NameFits(const QString& path);

// An open file, closed when it goes.
class File {
 public:
  File() = default;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  File(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File& operator=(File&&) = delete;
  ~File();

  bool IsOpen() const { return handle_ != kNoHandle; }
  bool IsRegular() const;
  std::optional<std::uint64_t> Size() const;
  // Writes all of `bytes` from the file's start, or from `offset`,
  // unbuffered, so that every failure (a full disk among them) shows here.
  bool WriteAll(std::string_view bytes) { return WriteAllAt(0, bytes); }
  bool WriteAllAt(std::uint64_t offset, std::string_view bytes);
  // Reads into `buffer` from where reading stands: how many bytes came, 0 at
  // the file's end, nothing when the read fails.
  std::optional<std::size_t> ReadSome(char* buffer, std::size_t size);
  // Makes the file `size` bytes long with its room allocated, so a full disk
  // fails here rather than in a later write.
  bool Grow(std::uint64_t size);
  bool Truncate(std::uint64_t size);
  bool Sync();
  bool Close();
  std::intptr_t handle() const { return handle_; }

 private:
  // A closed descriptor and INVALID_HANDLE_VALUE are both -1.
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
};

// Opens the existing file for reading.
File OpenForReading(const QString& path);

// Opens the existing regular file for writing without following a link.
File OpenForRewrite(const QString& path);

// Opens the file for writing at its end, creating it where it is missing
// (with the mode the umask leaves of read and write for all).
File OpenForAppend(const QString& path);

struct NewFile {
  File file;
  bool nameTaken = false;  // the name exists: another name may do
};

// Creates the save's temporary file, which no one else has opened, owner-only
// until its mode is set. Until ForgetTemporary() it is removed if the program
// is ended meanwhile: by SIGINT, SIGTERM or SIGHUP on POSIX, which then end
// it as they would have (an ignored one stays ignored, and one that has a
// handler of its own keeps it); on Windows by Ctrl+C, Ctrl+Break or its
// console closing. One temporary file at a time is so kept.
NewFile CreateTemporary(const QString& path);
void ForgetTemporary();

// Gives `file`, new beside the existing file at `path`, what that file carries
// besides its bytes and mode: on POSIX its owner, group and extended attributes
// (ACL entries among them), on Windows its attributes and ACL. False when one
// cannot be given, so that the save must rewrite the file in place.
bool TakeWhatTheFileCarries(File& file, const QString& path, const ExistingFile& existing);

bool ApplyModeRule(File& file, const std::optional<ExistingFile>& existing, ModeRule rule);
bool ApplyModeRuleInPlace(File& file, const ExistingFile& existing, ModeRule rule);

enum class Replace {
  Done,
  // Nothing changed, and the target may still be rewritten in place: the
  // folder's file system has no rename over an existing file.
  Unsupported,
  // Nothing changed: another program holds the target open.
  TargetInUse,
  Failed,
};

// Puts the closed file `from` in the place of `to`, which exists when
// `toExists`; on Windows an existing target keeps its ACL and streams.
Replace ReplaceWith(const QString& from, const QString& to, bool toExists);

void RemoveFile(const QString& path);

}  // namespace updater::native
