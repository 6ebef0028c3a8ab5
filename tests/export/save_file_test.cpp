/*
 * Runs SaveFileReplacing on real files in a temporary folder and checks the target's bytes, its
 * permission bits and what else is left in the folder. The failing saves must raise EFCreateError,
 * whose message tells a target that cannot be created from a write that stops part-way, and must
 * leave what was there before. Two scope guards change the rights or limits of the whole process,
 * so they enclose just the save and end before the results are read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <vector>

#include "export/lua_export.h"

namespace updater {
namespace {

// Windows keeps a read-only flag, not the owner's, group's and others' bits.
#ifdef _WIN32
constexpr bool kHasPermissionBits = false;
#else
constexpr bool kHasPermissionBits = true;
#endif

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder,
// which QTemporaryDir removes afterwards.
class SaveFileReplacingTest : public testing::Test {
 protected:
  QString PathOf(const QString& name) const { return folder_.filePath(name); }

  static void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }

  static std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      // The marker text makes the caller's comparison fail with the path in view, where an empty
      // string could pass for an empty file.
      return "<cannot read " + path.toStdString() + ">";
    }
    return file.readAll().toStdString();
  }

  static mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode also carries the file type; the mask leaves the permission bits together with the
    // set-user-ID, set-group-ID and sticky bits.
    return info.st_mode & 07777;
  }

  QStringList FolderEntries() const {
    // Hidden entries count too, so a leftover temporary file whose name starts with a dot would
    // also break the comparisons with a one-name list.
    return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // The message of the EFCreateError that the save raises, or a failure.
  static std::string SaveError(const QString& path, std::string_view bytes) {
    try {
      SaveFileReplacing(path, bytes);
    } catch (const EFCreateError& error) {
      // Only EFCreateError is caught; an exception of another type leaves the helper and fails the
      // test.
      return error.what();
    }
    ADD_FAILURE() << "no EFCreateError for " << path.toStdString();
    return {};
  }

  QTemporaryDir folder_;
};

// CR LF, a zero byte and bytes above 0x7F must arrive untranslated.
using namespace std::string_literals;
// The s suffix takes the length from the literal. Built from a plain char pointer, the string
// would end at the zero byte and lose the rest.
const std::string kFileBytes = "}\r\n\t[\"\xC3\x89lo\"] = 1,\r\n\0\xFF}\r\n"s;

TEST_F(SaveFileReplacingTest, NewFileGetsExactBytesAndDefaultMode) {
  const QString path = PathOf("Quorvane.lua");
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the new file is expected to have mode 0644.
  const mode_t mask = umask(0);
  umask(mask);

  SaveFileReplacing(path, kFileBytes);

  EXPECT_EQ(ReadFile(path), kFileBytes);
  if (kHasPermissionBits) EXPECT_EQ(ModeOf(path), 0666 & ~mask);
}

TEST_F(SaveFileReplacingTest, ExistingFileIsReplacedWholeAndKeepsItsMode) {
  const QString path = PathOf("Quorvane.lua");
  // The old content is longer than the new, so overwriting without truncation would leave a tail
  // of x bytes.
  WriteFile(path, std::string(4096, 'x'));
  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);

  SaveFileReplacing(path, kFileBytes);

  EXPECT_EQ(ReadFile(path), kFileBytes);
  if (kHasPermissionBits) EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(FolderEntries(), QStringList{"Quorvane.lua"});
}

TEST_F(SaveFileReplacingTest, NameWithoutExtensionIsUsedAsGiven) {
  SaveFileReplacing(PathOf("Quorvane"), kFileBytes);

  EXPECT_EQ(FolderEntries(), QStringList{"Quorvane"});
}

TEST_F(SaveFileReplacingTest, MissingFolderIsNotCreated) {
  const QString path = PathOf("missing/Quorvane.lua");

  EXPECT_EQ(SaveError(path, kFileBytes), "Cannot create file " + path.toStdString());
  EXPECT_TRUE(FolderEntries().isEmpty());
}

TEST_F(SaveFileReplacingTest, DirectoryInTheTargetsPlaceIsLeftAlone) {
  const QString path = PathOf("Quorvane.lua");
  ASSERT_TRUE(QDir(folder_.path()).mkdir("Quorvane.lua"));
  // A file inside makes the folder non-empty, so the test also notices if its contents are lost.
  WriteFile(PathOf("Quorvane.lua/inside"), "kept");

  EXPECT_EQ(SaveError(path, kFileBytes), "Cannot create file " + path.toStdString());
  EXPECT_EQ(FolderEntries(), QStringList{"Quorvane.lua"});
  EXPECT_EQ(ReadFile(PathOf("Quorvane.lua/inside")), "kept");
}

// Runs the body as an unprivileged user, since root may write any file. On
// Windows the read-only flag stops every user.
#ifdef _WIN32
struct UnprivilegedScope {};
#else
class UnprivilegedScope {
 public:
  UnprivilegedScope() : wasRoot_(geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    if (wasRoot_) {
      // The saved user ID stays 0 while the real and effective IDs change. That is what allows the
      // destructor to become root again; with all three changed there would be no way back.
      EXPECT_EQ(setresuid(kNobody, kNobody, 0), 0) << "cannot drop root rights";
    }
  }
  ~UnprivilegedScope() {
    if (wasRoot_) {
      EXPECT_EQ(setresuid(0, 0, 0), 0);
    }
  }
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

 private:
  bool wasRoot_;
};
#endif

TEST_F(SaveFileReplacingTest, ReadOnlyFileIsNotReplaced) {
  const QString path = PathOf("Quorvane.lua");
  WriteFile(path, "old");
  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
  // Anyone may create files beside it, so only the file's own mode protects it.
  ASSERT_EQ(chmod(QFile::encodeName(folder_.path()).constData(), 0777), 0);

  std::string message;
  {
    // The scope closes before the checks, so reading the file and removing the folder happen with
    // the original rights.
    UnprivilegedScope unprivileged;
    message = SaveError(path, kFileBytes);
  }

  EXPECT_EQ(message, "Cannot create file " + path.toStdString());
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(FolderEntries(), QStringList{"Quorvane.lua"});
}

#ifndef _WIN32
// Caps the size of any file this process writes, so a long write fails part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
    rlimit capped = previous_;
    // Only the soft limit goes down. An unprivileged process may raise it again up to the hard
    // limit, which the destructor relies on.
    capped.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the signal handler returns, so no write can meet the cap while
    // SIGXFSZ would end the process.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};
#endif

TEST_F(SaveFileReplacingTest, WriteFailingPartWayLeavesExistingFileWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file size limit to make a write fail part-way";
#else
  const QString path = PathOf("Quorvane.lua");
  const std::string old(1000, 'o');
  WriteFile(path, old);
  // 1 << 20 is 1,048,576 bytes against a cap of 65,536, so the save can start writing but cannot
  // finish. The 1000 old bytes are written before the cap applies.
  const std::string tooLong(1 << 20, 'n');

  std::string message;
  {
    FileSizeLimit limit(64 * 1024);
    message = SaveError(path, tooLong);
  }

  // "Cannot write" instead of "Cannot create" shows that the save got past creating its output and
  // failed while writing.
  EXPECT_EQ(message, "Cannot write file " + path.toStdString());
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(FolderEntries(), QStringList{"Quorvane.lua"});
#endif
}

}  // namespace
}  // namespace updater
