// The whole-file save on POSIX systems, as config.ini and the export use it:
// each case runs for both, with each one's mode rule, link rule and messages.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "files/file_saver.h"
#include "files/path_bytes.h"
#include "tests/files/saver_cases.h"
#include "tests/support/case_name.h"
#include "tests/support/file_access.h"
#include "tests/support/raw_names.h"

namespace updater {
namespace {

using namespace std::string_literals;
using test::IsRoot;
using test::kExport;
using test::kFileBytes;
using test::kIniFile;
using test::kNobodyGroup;
using test::kNobodyUser;
using test::ModeOf;
using test::RunAsNobody;
using test::SaveFileFixture;
using test::Saver;
using test::SaverAndRowLabel;
using test::SetMode;
using test::SetOwner;
using test::SmallFileSystem;
using test::StatusOf;

class SaveFileTest : public SaveFileFixture, public testing::TestWithParam<Saver> {
 protected:
  const Saver& saver() const { return GetParam(); }
  std::string Save(const QString& path, std::string_view bytes = kFileBytes) const {
    return saver().save(path, bytes);
  }
  std::string SaveAsNobody(const QString& path) const {
    RunAsNobody unprivileged;
    return Save(path);
  }
};

INSTANTIATE_TEST_SUITE_P(Savers, SaveFileTest, testing::Values(kIniFile, kExport),
                         test::CaseLabel());

// Sets the umask for the scope.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(umask(mask)) {}
  ~UmaskScope() { umask(previous_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

TEST_P(SaveFileTest, NewFileGetsExactBytesAndItsMode) {
  {
    UmaskScope noMask(0);
    ASSERT_EQ(Save(Target()), "");
  }
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(ModeOf(Target()), saver().newFileModeWithoutUmask);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

TEST_P(SaveFileTest, TheUmaskNarrowsANewFilesMode) {
  {
    UmaskScope mask(027);
    ASSERT_EQ(Save(Target()), "");
  }
  EXPECT_EQ(ModeOf(Target()), saver().newFileModeWithoutUmask & ~mode_t{027});
}

TEST_P(SaveFileTest, NameWithoutExtensionIsUsedAsGiven) {
  ASSERT_EQ(Save(PathOf("Quorvane")), "");
  EXPECT_EQ(FolderEntries(), "Quorvane");
}

TEST_P(SaveFileTest, DirectoryInTheTargetsPlaceIsLeftAlone) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("Quorvane.lua"));
  WriteFile(PathOf("Quorvane.lua/inside"), "kept");
  EXPECT_EQ(Save(Target()), CannotCreate(saver(), Target(), "it is a folder"));
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
  EXPECT_EQ(EntriesOf(Target()), "inside");
  EXPECT_EQ(ReadFile(PathOf("Quorvane.lua/inside")), "kept");
}

TEST_P(SaveFileTest, ReadOnlyFileIsNotReplaced) {
  WriteFile(Target(), "old");
  SetMode(Target(), 0444);
  // Anyone may create files beside it, so only the file's own mode protects it.
  SetMode(folder_.path(), 0777);
  const std::string message = SaveAsNobody(Target());
  EXPECT_EQ(message, CannotCreate(saver(), Target(), "access is denied"));
  EXPECT_EQ(ReadFile(Target()), "old");
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

TEST_P(SaveFileTest, SymlinkIsWrittenThroughToItsTarget) {
  QTemporaryDir elsewhere;
  const QString real = elsewhere.filePath("real.lua");
  WriteFile(real, "old");
  ASSERT_TRUE(QFile::link(real, Target()));

  ASSERT_EQ(Save(Target()), "");
  EXPECT_TRUE(QFileInfo(Target()).isSymLink());
  EXPECT_EQ(QFileInfo(Target()).symLinkTarget(), real);
  EXPECT_EQ(ReadFile(real), kFileBytes);
  EXPECT_EQ(EntriesOf(elsewhere.path()), "real.lua");
}

TEST_P(SaveFileTest, DanglingSymlinkCreatesItsTarget) {
  QTemporaryDir elsewhere;
  const QString real = elsewhere.filePath("new.lua");
  ASSERT_TRUE(QFile::link(real, Target()));
  ASSERT_EQ(Save(Target()), "");
  EXPECT_TRUE(QFileInfo(Target()).isSymLink());
  EXPECT_EQ(ReadFile(real), kFileBytes);
}

TEST_P(SaveFileTest, SymlinkLoopIsLeftAlone) {
  const QString other = PathOf("other.lua");
  ASSERT_TRUE(QFile::link(other, Target()));
  ASSERT_TRUE(QFile::link(Target(), other));
  EXPECT_EQ(Save(Target()), CannotCreate(saver(), Target(), "its links lead round in a loop"));
  EXPECT_TRUE(QFileInfo(Target()).isSymLink());
  EXPECT_TRUE(QFileInfo(other).isSymLink());
  EXPECT_EQ(FolderEntries(), "other.lua Quorvane.lua");
}

// ---- Names that are no UTF-8 --------------------------------------------------

// Qt cannot name what QTemporaryDir would remove: the folder goes here.
class NoUtf8NameTest : public SaveFileTest {
 protected:
  ~NoUtf8NameTest() override { test::RemoveTree(folder_.path()); }
};

INSTANTIATE_TEST_SUITE_P(Savers, NoUtf8NameTest, testing::Values(kIniFile, kExport),
                         test::CaseLabel());

// A Latin-1 name under a UTF-8 locale: created, replaced and read under its
// own bytes, not under the replacement character's.
TEST_P(NoUtf8NameTest, ANameThatIsNoUtf8IsSavedUnderItsOwnBytes) {
  const QString target = PathOf(PathFromBytes("Zo\xEB.lua"));
  ASSERT_EQ(Save(target, "old"), "");
  ASSERT_EQ(Save(target), "");
  EXPECT_EQ(test::EntryBytesOf(folder_.path()), std::vector<std::string>{"Zo\xEB.lua"});
  EXPECT_EQ(ReadFileWhole(target, LinkRule::FollowAny).bytes, kFileBytes);
}

// The link names its target relative to its own folder, in bytes too.
TEST_P(NoUtf8NameTest, ARelativeLinkWhoseNamesAreNoUtf8IsFollowed) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("addon")));
  const QString link = PathOf(PathFromBytes("addon/l\xEB.lua"));
  const QString real = PathOf(PathFromBytes("r\xEB.lua"));
  ASSERT_EQ(symlink("../r\xEB.lua", PathBytes(link).c_str()), 0);
  WriteFile(real, "old");
  ASSERT_EQ(Save(link), "");
  EXPECT_EQ(ReadFileWhole(real, LinkRule::FollowAny).bytes, kFileBytes);
  struct stat info {};
  ASSERT_EQ(lstat(PathBytes(link).c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
  EXPECT_EQ(test::EntryBytesOf(PathOf(QStringLiteral("addon"))),
            std::vector<std::string>{"l\xEB.lua"});
}

// The message carries the name's bytes, for its reader to show as it shows
// such bytes.
TEST_P(NoUtf8NameTest, AFailureNamesAPathThatIsNoUtf8ByItsBytes) {
  const QString target = PathOf(PathFromBytes("Zo\xEB.lua"));
  ASSERT_EQ(mkdir(PathBytes(target).c_str(), 0700), 0);
  EXPECT_EQ(Save(target), std::string(saver().cannotCreate) + ' ' +
                              PathBytes(saver().pathInMessage(target)) + " (it is a folder)");
}

// ---- A signal during a save --------------------------------------------------

struct EndingSignalCase {
  const char* label;
  int signal;
};

void PrintTo(const EndingSignalCase& row, std::ostream* out) { *out << row.label; }

class EndingSignalTest : public SaveFileFixture, public testing::TestWithParam<EndingSignalCase> {
 protected:
  // Waits until a temporary file appears in the folder that `watch` watches.
  static bool TemporaryFileAppears(int watch) {
    alignas(inotify_event) char events[4096];
    pollfd ready{watch, POLLIN, 0};
    while (poll(&ready, 1, 30000) == 1) {
      const ssize_t length = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::string_view(event->name).starts_with(".save-")) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

  // Saves `bytes` in a child that is sent the signal once its temporary file
  // exists; gives the child's wait status.
  int SaveSignalled(const std::string& bytes) {
    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, PathBytes(folder_.path()).c_str(), IN_CREATE), 0);
    const pid_t child = fork();
    if (child == 0) _exit(kExport.save(Target(), bytes).empty() ? 0 : 3);
    if (TemporaryFileAppears(watch)) kill(child, GetParam().signal);
    close(watch);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }
};

// The write of a large file takes long beside the signal's way there; where
// the save still ends first, it is tried again.
TEST_P(EndingSignalTest, RemovesTheTemporaryFileAndEndsAsTheSignalWould) {
  const std::string bytes(std::size_t{128} << 20, 'b');
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int status = SaveSignalled(bytes);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      QFile::remove(Target());
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
    EXPECT_EQ(FolderEntries(), "") << "neither the file nor its temporary one";
    return;
  }
  FAIL() << "each save ended before the signal reached it";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         testing::Values(EndingSignalCase{"Terminate", SIGTERM},
                                         EndingSignalCase{"Interrupt", SIGINT},
                                         EndingSignalCase{"HangUp", SIGHUP}),
                         test::CaseLabel());

// Caps the size of any file this process writes, so a long write fails part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
    rlimit capped = previous_;
    capped.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST_P(SaveFileTest, WriteFailingPartWayLeavesExistingFileWhole) {
  const std::string old(1000, 'o');
  WriteFile(Target(), old);
  std::string message;
  {
    FileSizeLimit limit(64 * 1024);
    message = Save(Target(), std::string(1 << 20, 'n'));
  }
  EXPECT_EQ(message, CannotWrite(saver(), Target(), "the file is larger than the system allows"));
  EXPECT_EQ(ReadFile(Target()), old);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

// A file that the saving user may write, in a folder where that user may not
// create files: the file is rewritten in place and stays the same file.
TEST_P(SaveFileTest, FolderThatRefusesNewFilesGetsTheFileRewrittenInPlace) {
  WriteFile(Target(), std::string(5000, 'o'));
  SetMode(Target(), 0644);
  if (IsRoot()) SetOwner(Target(), kNobodyUser, kNobodyGroup);
  const ino_t inode = StatusOf(Target()).st_ino;
  SetMode(folder_.path(), 0555);
  const std::string message = SaveAsNobody(Target());
  SetMode(folder_.path(), 0700);
  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(StatusOf(Target()).st_ino, inode);
  EXPECT_EQ(ModeOf(Target()), saver().modeAfter(0644));
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

TEST_P(SaveFileTest, ExistingFileKeepsItsOwnerAndGroup) {
  UPDATER_SKIP_UNLESS_ROOT("only root gives a file to another user");
  WriteFile(Target(), "old");
  SetOwner(Target(), kNobodyUser, kNobodyGroup);
  ASSERT_EQ(Save(Target()), "");
  EXPECT_EQ(StatusOf(Target()).st_uid, kNobodyUser);
  EXPECT_EQ(StatusOf(Target()).st_gid, kNobodyGroup);
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
}

// A user who may write another user's file, but cannot give a new file to
// that user, rewrites the file in place, so its owner stays.
TEST_P(SaveFileTest, FileWhoseOwnerCannotBeSetIsRewrittenInPlace) {
  UPDATER_SKIP_UNLESS_ROOT("the file must belong to another user than the saving one");
  WriteFile(Target(), "old");
  SetMode(Target(), 0666);
  SetMode(folder_.path(), 0777);
  const std::string message = SaveAsNobody(Target());
  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(StatusOf(Target()).st_uid, 0u);
  EXPECT_EQ(StatusOf(Target()).st_gid, 0u);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

// ---- Existing modes ----------------------------------------------------------

class ExistingModeTest : public SaveFileFixture,
                         public testing::TestWithParam<std::tuple<Saver, mode_t>> {};

TEST_P(ExistingModeTest, FollowsTheSaversModeRule) {
  const auto& [saver, before] = GetParam();
  if ((before & 0600) != 0600 && !IsRoot()) GTEST_SKIP() << "only root can save over this mode";
  WriteFile(Target(), std::string(4096, 'x'));
  SetMode(Target(), before);
  ASSERT_EQ(saver.save(Target(), kFileBytes), "");
  EXPECT_EQ(ModeOf(Target()), saver.modeAfter(before));
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

// Root writes whatever the bits say, so it alone can save over the narrower modes.
INSTANTIATE_TEST_SUITE_P(Modes, ExistingModeTest,
                         testing::Combine(testing::Values(kIniFile, kExport),
                                          testing::Values(0644, 0666, 0755, 0600, 0640, 0400,
                                                          0200)),
                         [](const auto& info) {
                           char mode[8];
                           std::snprintf(mode, sizeof mode, "0%o",
                                         unsigned(std::get<1>(info.param)));
                           return std::get<0>(info.param).label + "_Mode"s + mode;
                         });

// ---- Targets that are not regular files --------------------------------------

struct SpecialFileCase {
  const char* label;
  // Makes the special file at the path, or says why it cannot be made here.
  std::function<std::string(const QString&)> make;
  mode_t type;
};

void PrintTo(const SpecialFileCase& row, std::ostream* out) { *out << row.label; }

std::string MakeFifo(const QString& path) {
  if (mkfifo(QFile::encodeName(path).constData(), 0666) == 0) return {};
  return std::string("mkfifo: ") + std::strerror(errno);
}

// The null device's numbers: harmless if a save wrote into it.
std::string MakeCharDevice(const QString& path) {
  if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) return {};
  return std::string("mknod needs root: ") + std::strerror(errno);
}

std::string MakeSocket(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
    return "path too long for a socket";
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound =
      fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return bound ? std::string() : std::string("bind: ") + std::strerror(errno);
}

class SpecialFileTest : public SaveFileFixture,
                        public testing::TestWithParam<std::tuple<Saver, SpecialFileCase>> {};

TEST_P(SpecialFileTest, IsRefusedAndLeftAsItIs) {
  const auto& [saver, special] = GetParam();
  const std::string cannotMake = special.make(Target());
  if (!cannotMake.empty()) GTEST_SKIP() << cannotMake;
  EXPECT_EQ(saver.save(Target(), kFileBytes),
            CannotCreate(saver, Target(), "it is a device or a pipe, not a file"));
  EXPECT_EQ(StatusOf(Target()).st_mode & S_IFMT, special.type);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

// A link that the user chose leads to the special file: refused the same way.
TEST_P(SpecialFileTest, IsRefusedBehindASymlink) {
  const auto& [saver, special] = GetParam();
  const QString real = PathOf("special");
  const std::string cannotMake = special.make(real);
  if (!cannotMake.empty()) GTEST_SKIP() << cannotMake;
  ASSERT_TRUE(QFile::link(real, Target()));
  EXPECT_EQ(saver.save(Target(), kFileBytes),
            CannotCreate(saver, Target(), "it is a device or a pipe, not a file"));
  EXPECT_EQ(StatusOf(real).st_mode & S_IFMT, special.type);
  EXPECT_TRUE(QFileInfo(Target()).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SpecialFileTest,
    testing::Combine(testing::Values(kIniFile, kExport),
                     testing::Values(SpecialFileCase{"Fifo", MakeFifo, S_IFIFO},
                                     SpecialFileCase{"CharDevice", MakeCharDevice, S_IFCHR},
                                     SpecialFileCase{"Socket", MakeSocket, S_IFSOCK})),
    SaverAndRowLabel());

// ---- Links in shared sticky folders ------------------------------------------

struct StickyLinkCase {
  const char* label;
  mode_t folderMode;
  bool linkIsForeign;        // the link belongs to nobody rather than to the saving root
  bool folderIsLinkOwners;   // the folder belongs to the link's owner
  bool refusedForOwnerOnly;  // the kernel's protected_symlinks rule would refuse it
};

void PrintTo(const StickyLinkCase& row, std::ostream* out) { *out << row.label; }

class StickyLinkTest : public SaveFileFixture,
                       public testing::TestWithParam<std::tuple<Saver, StickyLinkCase>> {};

TEST_P(StickyLinkTest, ForeignLinkIsFollowedOnlyWhereTheKernelsRuleAllows) {
  UPDATER_SKIP_UNLESS_ROOT("only root gives a link to another user");
  const auto& [saver, shared] = GetParam();
  QTemporaryDir elsewhere;
  const QString real = elsewhere.filePath("real");
  WriteFile(real, "old");
  ASSERT_TRUE(QFile::link(real, Target()));
  if (shared.linkIsForeign) SetOwner(Target(), kNobodyUser, kNobodyGroup);
  if (shared.folderIsLinkOwners) SetOwner(folder_.path(), kNobodyUser, kNobodyGroup);
  SetMode(folder_.path(), shared.folderMode);

  const bool refused = shared.refusedForOwnerOnly && !saver.followsForeignLinksInStickyFolders;
  EXPECT_EQ(saver.save(Target(), kFileBytes),
            refused ? CannotCreate(saver, Target(), "access is denied") : "");
  EXPECT_EQ(ReadFile(real), refused ? "old" : kFileBytes);
  EXPECT_TRUE(QFileInfo(Target()).isSymLink());
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

INSTANTIATE_TEST_SUITE_P(
    Links, StickyLinkTest,
    testing::Combine(
        testing::Values(kIniFile, kExport),
        testing::Values(StickyLinkCase{"ForeignInSharedSticky", 01777, true, false, true},
                        StickyLinkCase{"OwnInSharedSticky", 01777, false, false, false},
                        StickyLinkCase{"FolderOwnersInSharedSticky", 01777, true, true, false},
                        StickyLinkCase{"ForeignInSharedNotSticky", 0777, true, false, false},
                        StickyLinkCase{"ForeignInStickyNotShared", 01755, true, false, false})),
    SaverAndRowLabel());

// ---- A full disk -----------------------------------------------------------

struct FullDiskCase {
  const char* label;
  std::size_t oldSize;
  bool folderRefusesNewFiles;  // so the old file would be rewritten in place
};

void PrintTo(const FullDiskCase& row, std::ostream* out) { *out << row.label; }

class FullDiskTest : public SaveFileFixture,
                     public testing::TestWithParam<std::tuple<Saver, FullDiskCase>> {};

// Under 16 KiB, so a buffered write would hold it all until the file is closed.
TEST_P(FullDiskTest, KeepsTheOldFileWholeAndSaysSo) {
  const auto& [saver, disk] = GetParam();
  SmallFileSystem fileSystem(PathOf("disk"));
  if (!fileSystem.whyNot().empty()) GTEST_SKIP() << fileSystem.whyNot();
  const QString target = fileSystem.PathOf("Quorvane.lua");
  const std::string old(disk.oldSize, 'o');
  WriteFile(target, old);
  fileSystem.Fill();
  std::optional<RunAsNobody> unprivileged;
  if (disk.folderRefusesNewFiles) {
    SetOwner(target, kNobodyUser, kNobodyGroup);
    SetMode(fileSystem.folder(), 0555);
    SetMode(folder_.path(), 0755);
    unprivileged.emplace();  // a folder's mode does not keep root out
  }
  const std::string message = saver.save(target, std::string(15 * 1024, 'n'));
  unprivileged.reset();
  EXPECT_EQ(message, CannotWrite(saver, target, "the disk is full"));
  EXPECT_EQ(ReadFile(target), old);
  EXPECT_EQ(EntriesOf(fileSystem.folder()), "filler Quorvane.lua");
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest,
                         testing::Combine(testing::Values(kIniFile, kExport),
                                          testing::Values(FullDiskCase{"ThroughATemporaryFile",
                                                                       20000, false},
                                                          FullDiskCase{"InPlace", 4000, true})),
                         SaverAndRowLabel());

// ---- Extended attributes ----------------------------------------------------

std::string AttributeOf(const QString& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size =
      getxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
  if (size < 0) return std::string("<") + std::strerror(errno) + ">";
  value.resize(static_cast<std::size_t>(size));
  return value;
}

std::string SetAttribute(const QString& path, const char* name, const std::string& value) {
  if (setxattr(QFile::encodeName(path).constData(), name, value.data(), value.size(), 0) == 0)
    return {};
  return std::string("cannot set ") + name + ": " + std::strerror(errno);
}

// An ACL as the kernel stores it: a version, then tag, permissions and id for
// each entry, little-endian.
void AppendAclEntry(std::string& acl, std::uint16_t tag, unsigned permissions, std::uint32_t id) {
  const auto append = [&acl](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  append(tag, 2);
  append(permissions & 07, 2);
  append(id, 4);
}

// The ACL of `setfacl -m u:nobody:rw` on a file of `mode`: its group bits are
// the mask.
std::string AclWithNobody(unsigned mode) {
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  std::string acl("\x02\0\0\0", 4);
  AppendAclEntry(acl, 0x01, mode >> 6, kNoId);  // the owner
  AppendAclEntry(acl, 0x02, 06, kNobodyUser);   // the user nobody
  AppendAclEntry(acl, 0x04, 04, kNoId);         // the owning group
  AppendAclEntry(acl, 0x10, mode >> 3, kNoId);  // the mask
  AppendAclEntry(acl, 0x20, mode, kNoId);       // others
  return acl;
}

std::string Note(unsigned) { return "a note\0with a zero byte"s; }

struct AttributeCase {
  const char* label;
  const char* name;
  std::string (*valueOn)(unsigned mode);  // the attribute's value on a file of `mode`
  bool needsRoot;
};

void PrintTo(const AttributeCase& row, std::ostream* out) { *out << row.label; }

class ExtendedAttributeTest : public SaveFileFixture,
                              public testing::TestWithParam<std::tuple<Saver, AttributeCase>> {};

TEST_P(ExtendedAttributeTest, IsCopiedOntoTheNewFile) {
  const auto& [saver, row] = GetParam();
  if (row.needsRoot && !IsRoot()) GTEST_SKIP() << "needs root: only root may set " << row.name;
  constexpr unsigned kMode = 0660;
  WriteFile(Target(), "old");
  SetMode(Target(), kMode);
  const std::string cannotSet = SetAttribute(Target(), row.name, row.valueOn(kMode));
  if (!cannotSet.empty()) GTEST_SKIP() << "the file system keeps no such attribute: " << cannotSet;
  const ino_t inode = StatusOf(Target()).st_ino;
  ASSERT_EQ(saver.save(Target(), kFileBytes), "");
  EXPECT_NE(StatusOf(Target()).st_ino, inode) << "not saved through a new file";
  EXPECT_EQ(AttributeOf(Target(), row.name), row.valueOn(saver.modeAfter(kMode)));
  EXPECT_EQ(ModeOf(Target()), saver.modeAfter(kMode));
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, ExtendedAttributeTest,
    testing::Combine(
        testing::Values(kIniFile, kExport),
        testing::Values(AttributeCase{"UserNote", "user.updater-note", Note, false},
                        AttributeCase{"AclEntry", "system.posix_acl_access", AclWithNobody, false},
                        AttributeCase{"SecurityLabel", "security.updater-label", Note, true},
                        AttributeCase{"TrustedNote", "trusted.updater-note", Note, true})),
    SaverAndRowLabel());

// A new file in a folder with a default ACL gets that ACL; the saved file
// keeps what it had, which was none.
TEST_P(SaveFileTest, GetsNoAclFromTheFolder) {
  WriteFile(Target(), "old");
  SetMode(Target(), 0640);
  const std::string cannotSet =
      SetAttribute(folder_.path(), "system.posix_acl_default", AclWithNobody(0770));
  if (!cannotSet.empty()) GTEST_SKIP() << "no ACL support on the file system: " << cannotSet;
  ASSERT_EQ(Save(Target()), "");
  EXPECT_EQ(AttributeOf(Target(), "system.posix_acl_access"),
            "<" + std::string(std::strerror(ENODATA)) + ">");
  EXPECT_EQ(ModeOf(Target()), saver().modeAfter(0640));
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
}

// Only root may set security attributes: nobody, saving its own file, cannot
// give the new file that label, and rewrites the file in place.
TEST_P(SaveFileTest, AnAttributeThatCannotBeCopiedKeepsTheFileInPlace) {
  UPDATER_SKIP_UNLESS_ROOT("only root sets a security attribute");
  WriteFile(Target(), std::string(5000, 'o'));
  SetOwner(Target(), kNobodyUser, kNobodyGroup);
  SetMode(Target(), 0600);
  const std::string cannotSet = SetAttribute(Target(), "security.updater-label", "label");
  if (!cannotSet.empty()) GTEST_SKIP() << "the file system keeps no such attribute: " << cannotSet;
  SetMode(folder_.path(), 0777);
  const ino_t inode = StatusOf(Target()).st_ino;
  ASSERT_EQ(SaveAsNobody(Target()), "");
  EXPECT_EQ(StatusOf(Target()).st_ino, inode);
  EXPECT_EQ(AttributeOf(Target(), "security.updater-label"), "label");
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

// ---- A rename the file system refuses ---------------------------------------

// Mounts the file `source` over the file `target` for the scope's life; root only.
class BindMount {
 public:
  BindMount(const QString& source, const QString& target) : target_(target) {
    if (!IsRoot()) {
      whyNot_ = "needs root: only root can mount";
    } else if (mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(),
                     nullptr, MS_BIND, nullptr) != 0) {
      whyNot_ = std::string("mount: ") + std::strerror(errno);
    }
  }
  ~BindMount() { Unmount(); }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  const std::string& whyNot() const { return whyNot_; }
  void Unmount() {
    if (whyNot_.empty()) umount2(QFile::encodeName(target_).constData(), MNT_DETACH);
    whyNot_ = "unmounted";
  }

 private:
  QString target_;
  std::string whyNot_;
};

// A file that is a mount point cannot be renamed over (EBUSY), just as a file
// on a network or FUSE file system without rename over an existing file.
TEST_P(SaveFileTest, ARenameRefusedByTheFileSystemRewritesInPlace) {
  QTemporaryDir elsewhere;
  const QString mounted = elsewhere.filePath("mounted");
  WriteFile(mounted, std::string(5000, 'o'));
  WriteFile(Target(), "under the mount");
  BindMount mount(mounted, Target());
  if (!mount.whyNot().empty()) GTEST_SKIP() << mount.whyNot();
  ASSERT_EQ(Save(Target()), "");
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
  mount.Unmount();
  EXPECT_EQ(ReadFile(mounted), kFileBytes);
  EXPECT_EQ(ReadFile(Target()), "under the mount");
}

}  // namespace
}  // namespace updater
