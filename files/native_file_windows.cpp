// The file calls of a save on Windows. Paths go to the wide (UTF-16) calls, so
// names outside the ANSI code page work.

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "files/native_file.h"

namespace updater::native {
namespace {

// The absolute path with the \\?\ prefix, which lifts the 260-character limit
// of the file calls: a name as long as the folder allows makes a longer path.
std::wstring NativeName(const QString& path) {
  const QString absolute =
      QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  const bool network = absolute.startsWith(QLatin1String("\\\\"));
  return (network ? QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)
                  : QStringLiteral("\\\\?\\") + absolute)
      .toStdWString();
}

HANDLE HandleOf(const File& file) { return reinterpret_cast<HANDLE>(file.handle()); }

File FileOf(HANDLE handle) { return File(reinterpret_cast<std::intptr_t>(handle)); }

// Hard links to the file; 1 where they cannot be counted.
std::uint64_t NamesOf(const QString& path) {
  const File file =
      FileOf(CreateFileW(NativeName(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.IsOpen() || !GetFileInformationByHandle(HandleOf(file), &info)) return 1;
  return info.nNumberOfLinks;
}

bool MoveTo(const File& file, std::uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(HandleOf(file), distance, nullptr, FILE_BEGIN);
}

// What a file carries besides its bytes, ACL and streams; read-only files are
// not saved over.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// ReplaceFileW keeps the target's ACL and streams but not these attributes.
bool TakeAttributes(File& file, const QString& path) {
  const DWORD attributes = GetFileAttributesW(NativeName(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  FILE_BASIC_INFO info{};  // times of zero are left as they are
  info.FileAttributes = attributes & kCarriedAttributes;
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(HandleOf(file), FileBasicInfo, &info, sizeof info);
}

// The replace keeps the target's ACL as well; the new file has it from the
// start, so a replace that does not (Wine's) keeps it too.
bool TakeAcl(File& file, const QString& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(NativeName(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool read = GetSecurityDescriptorControl(descriptor, &control, &revision);
  const DWORD inheritance = (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                                          : UNPROTECTED_DACL_SECURITY_INFORMATION;
  const bool taken = read && SetSecurityInfo(HandleOf(file), SE_FILE_OBJECT,
                                             DACL_SECURITY_INFORMATION | inheritance, nullptr,
                                             nullptr, acl, nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return taken;
}

bool TargetInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// ---- The temporary file when the console ends the program -------------------

// The temporary file, empty when there is none; the console's handler runs
// on a thread of its own, so both sides hold the lock.
SRWLOCK temporaryLock = SRWLOCK_INIT;
std::wstring temporaryPath;

// Removes the temporary file and lets the next handler, at last the system's,
// end the program.
BOOL WINAPI RemoveTemporaryOnConsoleEvent(DWORD) {
  AcquireSRWLockExclusive(&temporaryLock);
  if (!temporaryPath.empty()) DeleteFileW(temporaryPath.c_str());
  ReleaseSRWLockExclusive(&temporaryLock);
  return FALSE;
}

void InstallConsoleHandler() {
  static const bool installed = SetConsoleCtrlHandler(RemoveTemporaryOnConsoleEvent, TRUE);
  static_cast<void>(installed);
}

}  // namespace

std::optional<ExistingFile> ExistingFileAt(const QString& path) {
  const DWORD attributes = GetFileAttributesW(NativeName(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  ExistingFile existing;
  existing.regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  existing.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  existing.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  // What an open for writing would then fail with.
  if (!existing.writable) existing.whyNotWritable = {FileFault::kAccessDenied, ERROR_ACCESS_DENIED};
  if (existing.regular) existing.names = NamesOf(path);
  return existing;
}

// Windows paths are text, so Qt's own look at the link serves.
std::optional<QString> LinkTarget(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymbolicLink()) return std::nullopt;
  return info.symLinkTarget();
}

// Links need no rule of their own: Windows has no sticky folders.
bool MayFollowLink(const QString&) { return true; }

// 255 where the volume does not say.
std::size_t MaxNameLength(const QString& folder) {
  std::vector<wchar_t> volume(MAX_PATH + 1);
  DWORD limit = 0;
  const std::wstring name = NativeName(folder);
  if (!GetVolumePathNameW(name.c_str(), volume.data(), static_cast<DWORD>(volume.size())) ||
      !GetVolumeInformationW(volume.data(), nullptr, 0, nullptr, &limit, nullptr, nullptr, 0))
    return 255;
  return limit;
}

bool NameFits(const QString& path) {
  const QFileInfo file(path);
  return static_cast<std::size_t>(file.fileName().size()) <= MaxNameLength(file.path());
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

File::~File() {
  if (IsOpen()) CloseHandle(HandleOf(*this));
}

bool File::IsRegular() const { return GetFileType(HandleOf(*this)) == FILE_TYPE_DISK; }

std::optional<std::uint64_t> File::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(HandleOf(*this), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool File::WriteAllAt(std::uint64_t offset, std::string_view bytes) {
  if (!MoveTo(*this, offset)) return false;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(HandleOf(*this), bytes.data(), chunk, &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::optional<std::size_t> File::ReadSome(char* buffer, std::size_t size) {
  DWORD got = 0;
  const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!ReadFile(HandleOf(*this), buffer, asked, &got, nullptr)) return std::nullopt;
  return got;
}

// Extending a file allocates its room.
bool File::Grow(std::uint64_t size) { return Truncate(size); }

bool File::Truncate(std::uint64_t size) {
  return MoveTo(*this, size) && SetEndOfFile(HandleOf(*this));
}

bool File::Sync() { return FlushFileBuffers(HandleOf(*this)); }

bool File::Close() {
  return CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kNoHandle)));
}

File OpenForReading(const QString& path) {
  return FileOf(CreateFileW(NativeName(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File OpenForRewrite(const QString& path) {
  return FileOf(CreateFileW(NativeName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File OpenForAppend(const QString& path) {
  return FileOf(CreateFileW(NativeName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// WRITE_DAC: the new file takes the target's ACL. FILE_SHARE_DELETE: the
// console's handler may remove it while it is open; it then goes when the
// program's handles close.
NewFile CreateTemporary(const QString& path) {
  InstallConsoleHandler();
  const std::wstring name = NativeName(path);
  AcquireSRWLockExclusive(&temporaryLock);
  File file = FileOf(CreateFileW(name.c_str(), GENERIC_WRITE | WRITE_DAC, FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  const bool nameTaken = !file.IsOpen() && GetLastError() == ERROR_FILE_EXISTS;
  temporaryPath = file.IsOpen() ? name : std::wstring();
  ReleaseSRWLockExclusive(&temporaryLock);
  return {std::move(file), nameTaken};
}

void ForgetTemporary() {
  AcquireSRWLockExclusive(&temporaryLock);
  temporaryPath.clear();
  ReleaseSRWLockExclusive(&temporaryLock);
}

bool TakeWhatTheFileCarries(File& file, const QString& path, const ExistingFile&) {
  return TakeAttributes(file, path) && TakeAcl(file, path);
}

// Windows keeps no mode that a save must carry over.
bool ApplyModeRule(File&, const std::optional<ExistingFile>&, ModeRule) { return true; }
bool ApplyModeRuleInPlace(File&, const ExistingFile&, ModeRule) { return true; }

// Whether another program holds the file open without delete sharing, which
// a replace would fail on. Asked before the replace: Wine's ReplaceFileW
// leaves a file of its own behind when it fails so.
bool HeldOpen(const std::wstring& path) {
  const File probe = FileOf(CreateFileW(path.c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe.IsOpen() && TargetInUse(GetLastError());
}

// ReplaceFileW keeps the replaced file's ACL, alternate streams and creation
// time; a plain move would give the target the temporary file's.
Replace ReplaceWith(const QString& from, const QString& to, bool toExists) {
  const std::wstring source = NativeName(from);
  const std::wstring target = NativeName(to);
  if (toExists && HeldOpen(target)) return Replace::TargetInUse;
  const bool replaced =
      toExists ? ReplaceFileW(target.c_str(), source.c_str(), nullptr, 0, nullptr, nullptr)
               : MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  if (replaced) return Replace::Done;
  return toExists && TargetInUse(GetLastError()) ? Replace::TargetInUse : Replace::Failed;
}

void RemoveFile(const QString& path) { DeleteFileW(NativeName(path).c_str()); }

}  // namespace updater::native
