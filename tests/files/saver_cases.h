#pragma once
// The two users of the whole-file save, config.ini and the export, as the
// file suites run each case for both: how each one is called and what it
// promises, and a fixture with a fresh folder.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <string_view>
#include <tuple>

#include "export/lua_export.h"
#include "refresh/status_texts.h"
#include "settings/ini_file.h"
#include "tests/support/case_name.h"

namespace updater::test {

// One user of the save: how it is called and what it promises.
struct Saver {
  const char* label;
  // Saves and gives the message of the saver's own error, or "" when saved.
  std::string (*save)(const QString& path, std::string_view bytes);
  const char* cannotCreate;
  const char* cannotWrite;
  QString (*pathInMessage)(const QString& path);
  unsigned newFileModeWithoutUmask;  // POSIX permission bits
  unsigned (*modeAfter)(unsigned before);
  bool followsForeignLinksInStickyFolders;
};

inline void PrintTo(const Saver& saver, std::ostream* out) { *out << saver.label; }

// Runs one saver and gives the message of its own error type with the
// system's reason as the front ends word it, or "" when saved.
template <typename Error, void (*save)(const QString&, std::string_view)>
std::string SaveReportingError(const QString& path, std::string_view bytes) {
  try {
    save(path, bytes);
  } catch (const Error& error) {
    return SaveFailureMessage(error.Failure()) +
           (" (" + FileFailureReason(error.Failure().why).toStdString() + ")");
  }
  return {};
}

inline QString FullNativePath(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
inline QString PathAsGiven(const QString& path) { return path; }

// config.ini is owner-only and never widened; the export keeps what it finds.
inline unsigned OwnerPartOf(unsigned before) { return before & 0600; }
inline unsigned Unchanged(unsigned before) { return before; }

inline const Saver kIniFile{"ConfigIni",
                            SaveReportingError<EIniFileException, WriteIniFile>,
                            "Unable to write to",
                            "Unable to write to",
                            FullNativePath,
                            0600,
                            OwnerPartOf,
                            /*followsForeignLinksInStickyFolders=*/false};
inline const Saver kExport{"Export",
                           SaveReportingError<EFCreateError, SaveFileReplacing>,
                           "Cannot create file",
                           "Cannot write file",
                           PathAsGiven,
                           0666,
                           Unchanged,
                           /*followsForeignLinksInStickyFolders=*/true};

// CR LF, a zero byte and bytes above 0x7F must arrive untranslated.
inline constexpr char kFileByteText[] = "}\r\n\t[\"\xC3\x89lo\"] = 1,\r\n\0\xFF}\r\n";
inline const std::string kFileBytes(kFileByteText, sizeof kFileByteText - 1);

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

  // "<text> <path> (<reason>)".
  static std::string Message(const char* text, const Saver& saver, const QString& path,
                             const char* reason) {
    return std::string(text) + ' ' + saver.pathInMessage(path).toStdString() + " (" + reason + ")";
  }
  static std::string CannotCreate(const Saver& saver, const QString& path, const char* reason) {
    return Message(saver.cannotCreate, saver, path, reason);
  }
  static std::string CannotWrite(const Saver& saver, const QString& path, const char* reason) {
    return Message(saver.cannotWrite, saver, path, reason);
  }

  QTemporaryDir folder_;
};

// Gives the file at `existing` the second name `link`.
#ifdef _WIN32
inline bool MakeHardLink(const QString& existing, const QString& link) {
  return CreateHardLinkW(QDir::toNativeSeparators(link).toStdWString().c_str(),
                         QDir::toNativeSeparators(existing).toStdWString().c_str(), nullptr);
}
#else
inline bool MakeHardLink(const QString& existing, const QString& link) {
  return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
}
#endif

// "<saver>_<row>" for the tables that run each row for each saver.
struct SaverAndRowLabel {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<std::tuple<Saver, Row>>& info) const {
    return std::get<0>(info.param).label + std::string("_") +
           TestNameOf(std::get<1>(info.param).label);
  }
};

}  // namespace updater::test
