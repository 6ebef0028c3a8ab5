#pragma once
// Helpers for tests of files and their access rights (POSIX only): a file's
// mode and owner, running a block as the unprivileged user "nobody", and a
// small file system to fill up.
//
// Root handling, the same in every such test: a test that needs a user
// without rights runs its block in RunAsNobody, which drops root's rights for
// the block and changes nothing for a user who has none; a test that needs
// root's rights (giving files to other users, device nodes, mounts) skips with
// SkipUnlessRoot where they are missing.

// On Windows only the small file system builds, and says why it cannot be
// mounted there.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>

namespace updater::test {

#ifdef _WIN32
inline bool IsRoot() { return false; }
#else
inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

inline bool IsRoot() { return geteuid() == 0; }

#define UPDATER_SKIP_UNLESS_ROOT(why) \
  if (!::updater::test::IsRoot()) GTEST_SKIP() << "needs root: " << (why)

inline mode_t ModeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

inline struct stat StatusOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info;
}

inline void SetMode(const QString& path, mode_t mode) {
  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Gives the file (not a link's target) to `user` and `group`; root only.
inline void SetOwner(const QString& path, uid_t user, gid_t group) {
  ASSERT_EQ(lchown(QFile::encodeName(path).constData(), user, group), 0) << path.toStdString();
}

// Runs the scope as nobody when the process is root; root's rights come back
// at its end. The saved user id stays root, so that they can.
class RunAsNobody {
 public:
  RunAsNobody() : wasRoot_(IsRoot()) {
    if (!wasRoot_) return;
    EXPECT_EQ(setresgid(kNobodyGroup, kNobodyGroup, 0), 0) << "cannot drop root's group";
    EXPECT_EQ(setresuid(kNobodyUser, kNobodyUser, 0), 0) << "cannot drop root's rights";
  }
  ~RunAsNobody() {
    if (!wasRoot_) return;
    EXPECT_EQ(setresuid(0, 0, 0), 0);
    EXPECT_EQ(setresgid(0, 0, 0), 0);
  }
  RunAsNobody(const RunAsNobody&) = delete;
  RunAsNobody& operator=(const RunAsNobody&) = delete;

 private:
  bool wasRoot_;
};

#endif

#ifndef _WIN32
// Moves this thread into a mount namespace of its own, once, where a mount
// stays private: a test killed with its file system mounted leaves no mount
// behind, since the namespace goes with the process. Gives why it cannot, or
// nothing. Only the calling thread moves: the mount is seen by it and by the
// programs it starts.
inline std::string MountsOfThisProcessOnly() {
  static const std::string whyNot = [] {
    if (unshare(CLONE_NEWNS) != 0)
      return std::string("cannot make a mount namespace of its own: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("cannot make its mounts private: ") + std::strerror(errno);
    return std::string();
  }();
  return whyNot;
}
#endif

// A small tmpfs mounted over a new folder for the scope's life, in a mount
// namespace of the test's own; root only.
class SmallFileSystem {
 public:
#ifdef _WIN32
  explicit SmallFileSystem(const QString& folder)
      : folder_(folder), whyNot_("Windows has no tmpfs to mount a small file system") {}
#else
  explicit SmallFileSystem(const QString& folder) : folder_(folder) {
    if (!IsRoot()) {
      whyNot_ = "needs root: only root can mount a file system";
      return;
    }
    whyNot_ = MountsOfThisProcessOnly();
    if (!whyNot_.empty()) return;
    if (!QDir().mkpath(folder)) {
      whyNot_ = "cannot make the folder to mount on";
    } else if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                     "size=256k,mode=0700") != 0) {
      whyNot_ = std::string("mount: ") + std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (whyNot_.empty()) umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
  }
#endif
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // Empty when the file system is mounted, else why it is not.
  const std::string& whyNot() const { return whyNot_; }
  const QString& folder() const { return folder_; }
  QString PathOf(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

  // Fills the file system with the file "filler" until a write fails for want of room.
  void Fill() const {
    QFile filler(PathOf(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<qint64>(block.size())) > 0) {
    }
  }

 private:
  QString folder_;
  std::string whyNot_;
};

}  // namespace updater::test
