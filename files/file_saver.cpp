#include "files/file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#include <QRandomGenerator>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace updater {
namespace {

// ---- The platform's file calls --------------------------------------------

#ifdef _WIN32

struct ExistingFile {
  bool regular = false;
  bool writable = false;
};

std::wstring NativeName(const QString& path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

std::optional<ExistingFile> ExistingFileAt(const QString& path) {
  const DWORD attributes = GetFileAttributesW(NativeName(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const bool regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  return ExistingFile{regular, (attributes & FILE_ATTRIBUTE_READONLY) == 0};
}

// Links need no rule of their own: Windows has no sticky folders.
bool MayFollowLink(const QString&) { return true; }

class File {
 public:
  File() = default;
  explicit File(HANDLE handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File& operator=(File&&) = delete;
  ~File() {
    if (IsOpen()) CloseHandle(handle_);
  }

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool IsRegular() const { return GetFileType(handle_) == FILE_TYPE_DISK; }
  std::optional<std::uint64_t> Size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
  }
  // Writes all of `bytes` from the file's start.
  bool WriteAll(std::string_view bytes) {
    if (!MoveTo(0)) return false;
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }
  // Extending the file allocates its room, so a full disk fails here.
  bool Reserve(std::uint64_t size) { return Truncate(size); }
  bool Truncate(std::uint64_t size) { return MoveTo(size) && SetEndOfFile(handle_); }
  bool Sync() { return FlushFileBuffers(handle_); }
  bool Close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)); }

 private:
  bool MoveTo(std::uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN);
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

File OpenForRewrite(const QString& path) {
  return File(CreateFileW(NativeName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A new file beside `target` that no one else has opened, and its name.
std::pair<File, QString> CreateTemporaryBeside(const QString& target) {
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const QString name =
        target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                               QLatin1Char('0'));
    File file(CreateFileW(NativeName(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsOpen() || GetLastError() != ERROR_FILE_EXISTS) return {std::move(file), name};
  }
  return {File(), QString()};
}

// Windows keeps no owner or mode that a save must carry over.
bool TakeOwnerAndGroupOf(File&, const ExistingFile&) { return true; }
bool ApplyModeRule(File&, const std::optional<ExistingFile>&, ModeRule) { return true; }
bool ApplyModeRuleInPlace(File&, const ExistingFile&, ModeRule) { return true; }

bool RenameOver(const QString& from, const QString& to) {
  return MoveFileExW(NativeName(from).c_str(), NativeName(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void RemoveFile(const QString& path) { DeleteFileW(NativeName(path).c_str()); }

#else

struct ExistingFile {
  bool regular = false;
  bool writable = false;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

QByteArray NativeName(const QString& path) { return QFile::encodeName(path); }

std::optional<struct stat> LinkStatus(const QString& path) {
  struct stat info {};
  if (lstat(NativeName(path).constData(), &info) != 0) return std::nullopt;
  return info;
}

std::optional<ExistingFile> ExistingFileAt(const QString& path) {
  const std::optional<struct stat> info = LinkStatus(path);
  if (!info) return std::nullopt;
  // Writable for the effective user, as the kernel will judge the open.
  const bool writable = faccessat(AT_FDCWD, NativeName(path).constData(), W_OK, AT_EACCESS) == 0;
  return ExistingFile{S_ISREG(info->st_mode), writable, info->st_uid, info->st_gid,
                      static_cast<mode_t>(info->st_mode & 07777)};
}

// In a sticky folder that anyone may write, anyone may plant a link; only the
// follower's own links and those of the folder's owner are followed there.
bool MayFollowLink(const QString& link) {
  const std::optional<struct stat> linkInfo = LinkStatus(link);
  const std::optional<struct stat> folder = LinkStatus(QFileInfo(link).absolutePath());
  if (!linkInfo || !folder) return false;
  const bool sharedSticky = (folder->st_mode & S_ISVTX) && (folder->st_mode & S_IWOTH);
  return !sharedSticky || linkInfo->st_uid == geteuid() || linkInfo->st_uid == folder->st_uid;
}

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File& operator=(File&&) = delete;
  ~File() {
    if (IsOpen()) ::close(fd_);
  }

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::optional<struct stat> Status() const {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return std::nullopt;
    return info;
  }
  bool IsRegular() const {
    const auto info = Status();
    return info && S_ISREG(info->st_mode);
  }
  std::optional<std::uint64_t> Size() const {
    const auto info = Status();
    if (!info) return std::nullopt;
    return static_cast<std::uint64_t>(info->st_size);
  }
  // Writes all of `bytes` from the file's start, unbuffered, so that every
  // failure (a full disk among them) shows here.
  bool WriteAll(std::string_view bytes) {
    off_t offset = 0;
    while (!bytes.empty()) {
      const ssize_t written = pwrite(fd_, bytes.data(), bytes.size(), offset);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
      offset += written;
    }
    return true;
  }
  bool Reserve(std::uint64_t size) {
    return posix_fallocate(fd_, 0, static_cast<off_t>(size)) == 0;
  }
  bool Truncate(std::uint64_t size) { return ftruncate(fd_, static_cast<off_t>(size)) == 0; }
  bool Sync() { return fsync(fd_) == 0; }
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_ = -1;
};

// O_NONBLOCK: a FIFO put in the file's place since it was looked at must not
// stall the open; the open file is checked to be a regular one.
File OpenForRewrite(const QString& path) {
  return File(open(NativeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

std::pair<File, QString> CreateTemporaryBeside(const QString& target) {
  QByteArray name = NativeName(target) + ".XXXXXX";
  File file(mkostemp(name.data(), O_CLOEXEC));
  return {std::move(file), QFile::decodeName(name)};
}

mode_t UsualNewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

mode_t ModeFor(const std::optional<ExistingFile>& existing, ModeRule rule) {
  constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
  if (rule == ModeRule::OwnerOnly)
    return existing ? existing->mode & kOwnerReadWrite : kOwnerReadWrite;
  return existing ? existing->mode : UsualNewFileMode();
}

// False when the new file cannot take the existing file's owner and group.
bool TakeOwnerAndGroupOf(File& file, const ExistingFile& existing) {
  const auto info = file.Status();
  if (!info) return false;
  if (info->st_uid == existing.owner && info->st_gid == existing.group) return true;
  return fchown(file.fd(), existing.owner, existing.group) == 0;
}

bool ApplyModeRule(File& file, const std::optional<ExistingFile>& existing, ModeRule rule) {
  return fchmod(file.fd(), ModeFor(existing, rule)) == 0;
}

// Only the file's owner (or root) may change its mode; anyone else who may
// write the file leaves its mode as it is.
bool ApplyModeRuleInPlace(File& file, const ExistingFile& existing, ModeRule rule) {
  const mode_t mode = ModeFor(existing, rule);
  const bool mayChangeMode = geteuid() == existing.owner || geteuid() == 0;
  if (mode == existing.mode || !mayChangeMode) return true;
  return fchmod(file.fd(), mode) == 0;
}

bool RenameOver(const QString& from, const QString& to) {
  return rename(NativeName(from).constData(), NativeName(to).constData()) == 0;
}

void RemoveFile(const QString& path) { unlink(NativeName(path).constData()); }

#endif

// ---- Saving ----------------------------------------------------------------

enum class Failure { CannotCreate, CannotWrite };

std::string MessageFor(std::string_view text, const QString& path, PathInMessage form) {
  const std::string shownPath =
      form == PathInMessage::FullNative
          ? QFile::encodeName(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                .toStdString()
          : path.toStdString();
  return std::string(text) + ' ' + shownPath;
}

[[noreturn]] void Fail(Failure failure, const QString& path, const FileSavePolicy& policy) {
  const std::string_view text =
      failure == Failure::CannotCreate ? policy.cannotCreateText : policy.cannotWriteText;
  throw EFileSaveError(MessageFor(text, path, policy.path));
}

// How one way of saving ended. Declined: it could not start, and nothing changed.
enum class Outcome { Saved, Failed, Declined };

// Follows symbolic links to the file that a save replaces; a link that still
// points at a link after many steps is a loop and gives nothing, and so does a
// link that `rule` does not follow.
std::optional<QString> ResolveLinks(const QString& path, LinkRule rule) {
  constexpr int kMaxLinkDepth = 64;
  QFileInfo info(path);
  for (int depth = 0; depth < kMaxLinkDepth && info.isSymbolicLink(); ++depth) {
    if (rule == LinkRule::RefuseForeignInStickyFolders && !MayFollowLink(info.filePath()))
      return std::nullopt;
    info.setFile(info.symLinkTarget());
  }
  if (info.isSymbolicLink()) return std::nullopt;
  return info.filePath();
}

// Gives the temporary file the bytes, the owner and the mode, and puts it in
// the target's place.
Outcome FillAndRename(File& file, const QString& name, const QString& target,
                      std::string_view bytes, const std::optional<ExistingFile>& existing,
                      ModeRule rule) {
  if (existing && !TakeOwnerAndGroupOf(file, *existing)) return Outcome::Declined;
  if (!ApplyModeRule(file, existing, rule) || !file.WriteAll(bytes) || !file.Sync() ||
      !file.Close() || !RenameOver(name, target))
    return Outcome::Failed;
  return Outcome::Saved;
}

Outcome ReplaceThroughTemporary(const QString& target, std::string_view bytes,
                                const std::optional<ExistingFile>& existing, ModeRule rule) {
  auto [file, name] = CreateTemporaryBeside(target);
  if (!file.IsOpen()) return Outcome::Declined;
  const Outcome outcome = FillAndRename(file, name, target, bytes, existing, rule);
  if (outcome != Outcome::Saved) {
    // Closed first: Windows removes no file that is still open.
    if (file.IsOpen()) file.Close();
    RemoveFile(name);
  }
  return outcome;
}

// Empties and rewrites the existing file. Growing it reserves the room first,
// so a full disk is found before the old content is touched.
Outcome RewriteInPlace(const QString& target, std::string_view bytes, const ExistingFile& existing,
                       ModeRule rule) {
  File file = OpenForRewrite(target);
  if (!file.IsOpen() || !file.IsRegular()) return Outcome::Declined;
  const std::optional<std::uint64_t> oldSize = file.Size();
  if (!oldSize) return Outcome::Failed;
  const std::uint64_t newSize = bytes.size();
  if (newSize > *oldSize && !file.Reserve(newSize)) {
    file.Truncate(*oldSize);  // drops what a partial reservation added
    return Outcome::Failed;
  }
  if (!ApplyModeRuleInPlace(file, existing, rule) || !file.WriteAll(bytes) ||
      !file.Truncate(newSize) || !file.Sync() || !file.Close())
    return Outcome::Failed;
  return Outcome::Saved;
}

}  // namespace

void SaveFileWhole(const QString& path, std::string_view bytes, const FileSavePolicy& policy) {
  const std::optional<QString> target = ResolveLinks(path, policy.links);
  if (!target) Fail(Failure::CannotCreate, path, policy);
  const std::optional<ExistingFile> existing = ExistingFileAt(*target);
  if (existing && !(existing->regular && existing->writable))
    Fail(Failure::CannotCreate, path, policy);

  Outcome outcome = ReplaceThroughTemporary(*target, bytes, existing, policy.modes);
  if (outcome == Outcome::Declined && existing)
    outcome = RewriteInPlace(*target, bytes, *existing, policy.modes);
  if (outcome == Outcome::Declined) Fail(Failure::CannotCreate, path, policy);
  if (outcome == Outcome::Failed) Fail(Failure::CannotWrite, path, policy);
}

std::string CannotCreateMessage(const QString& path, const FileSavePolicy& policy) {
  return MessageFor(policy.cannotCreateText, path, policy.path);
}

namespace {

// The file at `path`, as far as `read` takes it from the opened file.
template <typename Read>
FileContent ReadFileWith(const QString& path, LinkRule links, Read read) {
  const std::optional<QString> target = ResolveLinks(path, links);
  if (!target) return {FileContent::State::Unreadable, {}};
  const QFileInfo info(*target);
  if (!info.exists()) return {FileContent::State::Missing, {}};
  QFile file(*target);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly))
    return {FileContent::State::Unreadable, {}};
  const QByteArray data = read(file);
  if (file.error() != QFileDevice::NoError) return {FileContent::State::Unreadable, {}};
  return {FileContent::State::Read,
          std::string(data.constData(), static_cast<std::size_t>(data.size()))};
}

}  // namespace

FileContent ReadFileWhole(const QString& path, LinkRule links) {
  return ReadFileWith(path, links, [](QFile& file) { return file.readAll(); });
}

FileContent ReadFileStart(const QString& path, LinkRule links, std::size_t maxBytes) {
  return ReadFileWith(path, links,
                      [maxBytes](QFile& file) { return file.read(static_cast<qint64>(maxBytes)); });
}

}  // namespace updater
