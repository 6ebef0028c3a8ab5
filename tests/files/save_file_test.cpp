// The whole-file save, as config.ini and the export use it: each case runs
// for both, with each one's mode rule, link rule and messages.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "export/lua_export.h"
#include "settings/ini_file.h"
#include "tests/support/case_name.h"
#include "tests/support/file_access.h"

namespace updater {
namespace {

using namespace std::string_literals;
using test::IsRoot;
using test::kNobodyGroup;
using test::kNobodyUser;
using test::ModeOf;
using test::RunAsNobody;
using test::SetMode;
using test::SetOwner;
using test::SmallFileSystem;
using test::StatusOf;

// One user of the save: how it is called and what it promises.
struct Saver {
  const char* label;
  // Saves and gives the message of the saver's own error, or "" when saved.
  std::string (*save)(const QString& path, std::string_view bytes);
  const char* cannotCreate;
  const char* cannotWrite;
  QString (*pathInMessage)(const QString& path);
  mode_t newFileModeWithoutUmask;
  mode_t (*modeAfter)(mode_t before);
  bool followsForeignLinksInStickyFolders;
};

void PrintTo(const Saver& saver, std::ostream* out) { *out << saver.label; }

// Runs one saver and gives the message of its own error type, or "" when saved.
template <typename Error, void (*save)(const QString&, std::string_view)>
std::string SaveReportingError(const QString& path, std::string_view bytes) {
  try {
    save(path, bytes);
  } catch (const Error& error) {
    return error.what();
  }
  return {};
}

QString FullNativePath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
QString PathAsGiven(const QString& path) { return path; }

// config.ini is owner-only and never widened; the export keeps what it finds.
mode_t OwnerPartOf(mode_t before) { return before & 0600; }
mode_t Unchanged(mode_t before) { return before; }

const Saver kIniFile{"ConfigIni",
                     SaveReportingError<EIniFileException, WriteIniFile>,
                     "Unable to write to",
                     "Unable to write to",
                     FullNativePath,
                     0600,
                     OwnerPartOf,
                     /*followsForeignLinksInStickyFolders=*/false};
const Saver kExport{"Export",
                    SaveReportingError<EFCreateError, SaveFileReplacing>,
                    "Cannot create file",
                    "Cannot write file",
                    PathAsGiven,
                    0666,
                    Unchanged,
                    /*followsForeignLinksInStickyFolders=*/true};

// CR LF, a zero byte and bytes above 0x7F must arrive untranslated.
const std::string kFileBytes = "}\r\n\t[\"\xC3\x89lo\"] = 1,\r\n\0\xFF}\r\n"s;

class SaveFileFixture {
 protected:
  SaveFileFixture() { EXPECT_TRUE(folder_.isValid()); }

  QString PathOf(const QString& name) const { return folder_.filePath(name); }
  QString Target() const { return PathOf(QStringLiteral("Quorvane.lua")); }

  static void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
    ASSERT_TRUE(file.flush());
  }

  static std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot read " + path.toStdString() + ">";
    return file.readAll().toStdString();
  }

  // The folder's entries, sorted without regard to case and joined by blanks.
  std::string FolderEntries() const { return EntriesOf(folder_.path()); }
  static std::string EntriesOf(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QLatin1Char(' '))
        .toStdString();
  }

  static std::string Message(const char* text, const Saver& saver, const QString& path) {
    return std::string(text) + ' ' + saver.pathInMessage(path).toStdString();
  }
  static std::string CannotCreate(const Saver& saver, const QString& path) {
    return Message(saver.cannotCreate, saver, path);
  }
  static std::string CannotWrite(const Saver& saver, const QString& path) {
    return Message(saver.cannotWrite, saver, path);
  }

  QTemporaryDir folder_;
};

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

// "<saver>_<row>" for the tables that run each row for each saver.
struct SaverAndRowLabel {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<std::tuple<Saver, Row>>& info) const {
    return std::get<0>(info.param).label + "_"s + test::TestNameOf(std::get<1>(info.param).label);
  }
};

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

TEST_P(SaveFileTest, MissingFolderIsNotCreated) {
  const QString path = PathOf("missing/Quorvane.lua");
  EXPECT_EQ(Save(path), CannotCreate(saver(), path));
  EXPECT_EQ(FolderEntries(), "");
}

TEST_P(SaveFileTest, DirectoryInTheTargetsPlaceIsLeftAlone) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("Quorvane.lua"));
  WriteFile(PathOf("Quorvane.lua/inside"), "kept");
  EXPECT_EQ(Save(Target()), CannotCreate(saver(), Target()));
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
  EXPECT_EQ(message, CannotCreate(saver(), Target()));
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
  EXPECT_EQ(Save(Target()), CannotCreate(saver(), Target()));
  EXPECT_TRUE(QFileInfo(Target()).isSymLink());
  EXPECT_TRUE(QFileInfo(other).isSymLink());
  EXPECT_EQ(FolderEntries(), "other.lua Quorvane.lua");
}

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
  EXPECT_EQ(message, CannotWrite(saver(), Target()));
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
  EXPECT_EQ(saver.save(Target(), kFileBytes), CannotCreate(saver, Target()));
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
  EXPECT_EQ(saver.save(Target(), kFileBytes), CannotCreate(saver, Target()));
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
  EXPECT_EQ(saver.save(Target(), kFileBytes), refused ? CannotCreate(saver, Target()) : "");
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
  EXPECT_EQ(message, CannotWrite(saver, target));
  EXPECT_EQ(ReadFile(target), old);
  EXPECT_EQ(EntriesOf(fileSystem.folder()), "filler Quorvane.lua");
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest,
                         testing::Combine(testing::Values(kIniFile, kExport),
                                          testing::Values(FullDiskCase{"ThroughATemporaryFile",
                                                                       20000, false},
                                                          FullDiskCase{"InPlace", 4000, true})),
                         SaverAndRowLabel());

}  // namespace
}  // namespace updater
