// The file calls of a save on POSIX systems.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/native_file.h"
#include "files/path_bytes.h"

namespace updater::native {
namespace {

// The path's own bytes, not the locale's encoding of its text.
QByteArray NativeName(const QString& path) { return QByteArray::fromStdString(PathBytes(path)); }

int Descriptor(const File& file) { return static_cast<int>(file.handle()); }

std::optional<struct stat> LinkStatus(const QString& path) {
  struct stat info {};
  if (lstat(NativeName(path).constData(), &info) != 0) return std::nullopt;
  return info;
}

std::optional<struct stat> StatusOf(const File& file) {
  struct stat info {};
  if (fstat(Descriptor(file), &info) != 0) return std::nullopt;
  return info;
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

// ---- Extended attributes ----------------------------------------------------

// Calls `get` (a listxattr or getxattr call given a buffer and its size) until
// the buffer holds all it gives; nothing when it fails.
template <typename Get>
std::optional<std::string> GrowingRead(Get get) {
  std::string buffer;
  for (;;) {
    const ssize_t wanted = get(nullptr, 0);
    if (wanted < 0) return std::nullopt;
    if (wanted == 0) return std::string();
    buffer.resize(static_cast<std::size_t>(wanted));
    const ssize_t got = get(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return buffer;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew in between
  }
}

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return names;
}

// A file system without extended attributes has none to keep.
std::optional<std::vector<std::string>> NamesOrNone(std::optional<std::string> list) {
  if (!list) {
    if (errno == ENOTSUP) return std::vector<std::string>();
    return std::nullopt;
  }
  return SplitNames(*list);
}

std::optional<std::vector<std::string>> AttributeNamesAt(const QByteArray& path) {
  return NamesOrNone(GrowingRead(
      [&](char* buffer, std::size_t size) { return llistxattr(path.constData(), buffer, size); }));
}

std::optional<std::vector<std::string>> AttributeNamesOf(int fd) {
  return NamesOrNone(
      GrowingRead([&](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); }));
}

bool CopyAttribute(const QByteArray& from, int to, const std::string& name) {
  const std::optional<std::string> value = GrowingRead([&](char* buffer, std::size_t size) {
    return lgetxattr(from.constData(), name.c_str(), buffer, size);
  });
  return value && fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0;
}

// Makes the attributes of `to` those of the file at `from`: each one of
// `from` is copied, and each one that `to` got on its own (an ACL from the
// folder's default ACL) is dropped.
bool CopyExtendedAttributes(const QByteArray& from, int to) {
  const auto wanted = AttributeNamesAt(from);
  const auto present = AttributeNamesOf(to);
  if (!wanted || !present) return false;
  for (const std::string& name : *present) {
    const bool foreign = std::find(wanted->begin(), wanted->end(), name) == wanted->end();
    if (foreign && fremovexattr(to, name.c_str()) != 0) return false;
  }
  return std::all_of(wanted->begin(), wanted->end(),
                     [&](const std::string& name) { return CopyAttribute(from, to, name); });
}

bool TakeOwnerAndGroup(File& file, const ExistingFile& existing) {
  const auto info = StatusOf(file);
  if (!info) return false;
  if (info->st_uid == existing.owner && info->st_gid == existing.group) return true;
  return fchown(Descriptor(file), existing.owner, existing.group) == 0;
}

// ---- The temporary file when a signal ends the program ---------------------

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file's absolute path; written only while it is not
// registered, read by the handler only while it is.
char temporaryPath[PATH_MAX];
std::atomic<bool> temporaryRegistered{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Async-signal-safe: unlink, signal and raise. The signal is blocked while
// the handler runs, so the raised one ends the program with its own status
// once the handler returns.
extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (temporaryRegistered.load()) unlink(temporaryPath);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Once per process, for each signal that would end it without a word: an
// ignored one (nohup) stays ignored, and a handler of the program's own stays.
void InstallEndingHandlers() {
  static const bool installed = [] {
    for (const int signal : kEndingSignals) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
          current.sa_handler != SIG_DFL)
        continue;
      struct sigaction action {};
      action.sa_handler = RemoveTemporaryAndEnd;
      action.sa_mask = EndingSignalSet();
      sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  static_cast<void>(installed);
}

class SignalsHeldOff {
 public:
  SignalsHeldOff() {
    const sigset_t ending = EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~SignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

 private:
  sigset_t before_;
};

// A path longer than PATH_MAX, which few calls take, is not kept.
void RegisterTemporary(const QByteArray& absolutePath) {
  temporaryRegistered.store(false);
  if (static_cast<std::size_t>(absolutePath.size()) >= sizeof temporaryPath) return;
  std::memcpy(temporaryPath, absolutePath.constData(),
              static_cast<std::size_t>(absolutePath.size()) + 1);
  temporaryRegistered.store(true);
}

}  // namespace

std::optional<ExistingFile> ExistingFileAt(const QString& path) {
  const std::optional<struct stat> info = LinkStatus(path);
  if (!info) return std::nullopt;
  ExistingFile existing;
  existing.regular = S_ISREG(info->st_mode);
  existing.folder = S_ISDIR(info->st_mode);
  existing.writable = faccessat(AT_FDCWD, NativeName(path).constData(), W_OK, AT_EACCESS) == 0;
  if (!existing.writable) existing.whyNotWritable = LastFailure();
  existing.names = static_cast<std::uint64_t>(info->st_nlink);
  existing.owner = info->st_uid;
  existing.group = info->st_gid;
  existing.mode = static_cast<std::uint32_t>(info->st_mode & 07777);
  return existing;
}

std::optional<QString> LinkTarget(const QString& path) {
  const std::optional<struct stat> info = LinkStatus(path);
  if (!info || !S_ISLNK(info->st_mode)) return std::nullopt;
  // st_size is the target's length, but the link may change in between.
  std::string target(static_cast<std::size_t>(info->st_size) + 1, '\0');
  for (;;) {
    const ssize_t length = readlink(NativeName(path).constData(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(2 * target.size());
  }
  const QString named = PathFromBytes(target);
  if (named.startsWith(QLatin1Char('/'))) return named;
  return QFileInfo(path).path() + QLatin1Char('/') + named;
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

// pathconf gives -1 without an error where there is no limit.
std::size_t MaxNameLength(const QString& folder) {
  errno = 0;
  const long limit = pathconf(NativeName(folder).constData(), _PC_NAME_MAX);
  if (limit >= 0) return static_cast<std::size_t>(limit);
  return errno == 0 ? SIZE_MAX : NAME_MAX;
}

bool NameFits(const QString& path) {
  const QFileInfo file(path);
  return PathBytes(file.fileName()).size() <= MaxNameLength(file.path());
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

File::~File() {
  if (IsOpen()) ::close(Descriptor(*this));
}

bool File::IsRegular() const {
  const auto info = StatusOf(*this);
  return info && S_ISREG(info->st_mode);
}

std::optional<std::uint64_t> File::Size() const {
  const auto info = StatusOf(*this);
  if (!info) return std::nullopt;
  return static_cast<std::uint64_t>(info->st_size);
}

bool File::WriteAllAt(std::uint64_t from, std::string_view bytes) {
  auto offset = static_cast<off_t>(from);
  while (!bytes.empty()) {
    const ssize_t written = pwrite(Descriptor(*this), bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

std::optional<std::size_t> File::ReadSome(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(Descriptor(*this), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

// Where the file system cannot allocate ahead, the size alone is set.
bool File::Grow(std::uint64_t size) {
  const int result = posix_fallocate(Descriptor(*this), 0, static_cast<off_t>(size));
  if (result == EOPNOTSUPP) return Truncate(size);
  // posix_fallocate gives its error rather than setting errno.
  if (result != 0) errno = result;
  return result == 0;
}

bool File::Truncate(std::uint64_t size) {
  return ftruncate(Descriptor(*this), static_cast<off_t>(size)) == 0;
}

bool File::Sync() { return fsync(Descriptor(*this)) == 0; }

bool File::Close() { return ::close(static_cast<int>(std::exchange(handle_, kNoHandle))) == 0; }

// O_NONBLOCK: a FIFO must not stall the open; the caller checks that the open
// file is a regular one.
File OpenForReading(const QString& path) {
  return File(open(NativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

// O_NONBLOCK: a FIFO put in the file's place since it was looked at must not
// stall the open; the caller checks that the open file is a regular one.
File OpenForRewrite(const QString& path) {
  return File(open(NativeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

File OpenForAppend(const QString& path) {
  return File(
      open(NativeName(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
}

NewFile CreateTemporary(const QString& path) {
  InstallEndingHandlers();
  // Created and registered with the signals held off on this thread, so that
  // one arriving here finds the file registered.
  const SignalsHeldOff heldOff;
  File file(open(NativeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  const bool nameTaken = !file.IsOpen() && errno == EEXIST;
  if (file.IsOpen()) RegisterTemporary(NativeName(QFileInfo(path).absoluteFilePath()));
  return {std::move(file), nameTaken};
}

void ForgetTemporary() { temporaryRegistered.store(false); }

// The owner first: a change of owner drops file capabilities, which the
// attributes then bring back.
bool TakeWhatTheFileCarries(File& file, const QString& path, const ExistingFile& existing) {
  return TakeOwnerAndGroup(file, existing) &&
         CopyExtendedAttributes(NativeName(path), Descriptor(file));
}

// After the attributes: a mode change sets an ACL's mask from the group bits.
bool ApplyModeRule(File& file, const std::optional<ExistingFile>& existing, ModeRule rule) {
  return fchmod(Descriptor(file), ModeFor(existing, rule)) == 0;
}

// Only the file's owner (or root) may change its mode; anyone else who may
// write the file leaves its mode as it is.
bool ApplyModeRuleInPlace(File& file, const ExistingFile& existing, ModeRule rule) {
  const mode_t mode = ModeFor(existing, rule);
  const bool mayChangeMode = geteuid() == existing.owner || geteuid() == 0;
  if (mode == existing.mode || !mayChangeMode) return true;
  return fchmod(Descriptor(file), mode) == 0;
}

// A failed rename leaves the target as it was, whatever the reason: some
// network and FUSE file systems have no rename over an existing file, and a
// file that is a mount point cannot be renamed over (EBUSY).
Replace ReplaceWith(const QString& from, const QString& to, bool toExists) {
  if (rename(NativeName(from).constData(), NativeName(to).constData()) == 0) return Replace::Done;
  return toExists ? Replace::Unsupported : Replace::Failed;
}

void RemoveFile(const QString& path) { unlink(NativeName(path).constData()); }

}  // namespace updater::native
