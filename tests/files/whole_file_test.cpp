// The whole-file save on every platform: long names, files with more than one
// name, and paths with letters outside the ANSI code page. Each case runs for
// config.ini and for the export.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <string>
#include <tuple>

#include "files/path_bytes.h"
#include "settings/ini_file.h"
#include "tests/files/saver_cases.h"
#include "tests/support/case_name.h"

namespace updater {
namespace {

using test::kExport;
using test::kFileBytes;
using test::kIniFile;
using test::MakeHardLink;
using test::SaveFileFixture;
using test::Saver;
using test::SaverAndRowLabel;

// ---- Long names ------------------------------------------------------------

struct LongNameCase {
  const char* label;
  QString name;
  bool exists;  // an existing file is replaced, a new one created
  // Below the test's folder; a long one makes the path longer than the 260
  // characters that Windows' file calls take without a \\?\ prefix.
  QString folder = QStringLiteral(".");
};

void PrintTo(const LongNameCase& row, std::ostream* out) { *out << row.label; }

class LongNameTest : public SaveFileFixture,
                     public testing::TestWithParam<std::tuple<Saver, LongNameCase>> {};

// The temporary name must fit where the target's own name just does.
TEST_P(LongNameTest, Saves) {
  const auto& [saver, row] = GetParam();
  ASSERT_TRUE(QDir(folder_.path()).mkpath(row.folder));
  const QString folder = PathOf(row.folder);
  const QString target = folder + QLatin1Char('/') + row.name;
  if (row.exists) WriteFile(target, "old");
  ASSERT_EQ(saver.save(target, kFileBytes), "");
  EXPECT_EQ(ReadFile(target), kFileBytes);
  EXPECT_EQ(EntriesOf(folder), row.name.toStdString());
}

// 255 bytes on Linux and 255 UTF-16 units on Windows are the usual limits; é
// is two bytes in UTF-8 and one unit in UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Names, LongNameTest,
    testing::Combine(
        testing::Values(kIniFile, kExport),
        testing::Values(LongNameCase{"New250", QString(250, QLatin1Char('n')), false},
                        LongNameCase{"Existing250", QString(250, QLatin1Char('e')), true},
                        LongNameCase{"NewAtTheLimit", QString(255, QLatin1Char('l')), false},
                        LongNameCase{"NewAccented", QString(127, QChar(0xE9)), false},
                        LongNameCase{"ExistingInALongPath", QString(250, QLatin1Char('p')), true,
                                     QString(200, QLatin1Char('f'))})),
    SaverAndRowLabel());

// Targets that no file can be made at, with the system's reason. Nothing is
// left beside them, and a missing folder is not made.
class CannotBeCreatedTest : public SaveFileFixture, public testing::TestWithParam<Saver> {};

// One more than the usual limit: the folder takes no such name, which is no
// full disk.
TEST_P(CannotBeCreatedTest, ANameTooLongForTheFolder) {
  const QString target = PathOf(QString(256, QLatin1Char('x')));
  EXPECT_EQ(GetParam().save(target, kFileBytes),
            CannotCreate(GetParam(), target, "the name is longer than the folder allows"));
  EXPECT_EQ(FolderEntries(), "");
}

TEST_P(CannotBeCreatedTest, AFolderThatDoesNotExist) {
  const QString target = PathOf(QStringLiteral("missing/Quorvane.lua"));
  EXPECT_EQ(GetParam().save(target, kFileBytes),
            CannotCreate(GetParam(), target, "the folder does not exist"));
  EXPECT_EQ(FolderEntries(), "");
}

INSTANTIATE_TEST_SUITE_P(Savers, CannotBeCreatedTest, testing::Values(kIniFile, kExport),
                         test::CaseLabel());

// ---- Files with more than one name -----------------------------------------

struct HardLinkCase {
  const char* label;
  std::size_t oldSize;  // against the new text's size
};

void PrintTo(const HardLinkCase& row, std::ostream* out) { *out << row.label; }

class HardLinkTest : public SaveFileFixture,
                     public testing::TestWithParam<std::tuple<Saver, HardLinkCase>> {};

// The file is rewritten in place, so every name shows the new text, and its
// size is the new text's: no tail of the old text is left.
TEST_P(HardLinkTest, EveryNameShowsTheNewText) {
  const auto& [saver, row] = GetParam();
  const QString other = PathOf(QStringLiteral("other name"));
  WriteFile(Target(), std::string(row.oldSize, 'o'));
  if (!MakeHardLink(Target(), other)) GTEST_SKIP() << "the file system has no hard links";
  ASSERT_EQ(saver.save(Target(), kFileBytes), "");
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  EXPECT_EQ(ReadFile(other), kFileBytes);
  EXPECT_EQ(FolderEntries(), "other name Quorvane.lua");
}

INSTANTIATE_TEST_SUITE_P(Sizes, HardLinkTest,
                         testing::Combine(testing::Values(kIniFile, kExport),
                                          testing::Values(HardLinkCase{"OldTextLonger", 5000},
                                                          HardLinkCase{"OldTextShorter", 3},
                                                          HardLinkCase{"SameSize",
                                                                       kFileBytes.size()},
                                                          HardLinkCase{"OldFileEmpty", 0})),
                         SaverAndRowLabel());

// ---- Letters outside the ANSI code page --------------------------------------

struct FolderNameCase {
  const char* label;
  QString folders;  // below the test's folder
};

void PrintTo(const FolderNameCase& row, std::ostream* out) { *out << row.label; }

class FolderNameTest : public SaveFileFixture,
                       public testing::TestWithParam<std::tuple<Saver, FolderNameCase>> {
 protected:
  // The path in native separators, as a save dialog gives it on Windows.
  QString NativeTarget() const {
    return QDir::toNativeSeparators(PathOf(std::get<1>(GetParam()).folders) +
                                    QStringLiteral("/Quorvane.lua"));
  }
  void SetUp() override {
    ASSERT_TRUE(QDir(folder_.path()).mkpath(std::get<1>(GetParam()).folders));
  }
};

// Saved new, saved again over the existing file, and read back by the reader
// that config.ini is loaded with.
TEST_P(FolderNameTest, SavesAndLoads) {
  const Saver& saver = std::get<0>(GetParam());
  const QString target = NativeTarget();
  ASSERT_EQ(saver.save(target, "old"), "");
  ASSERT_EQ(saver.save(target, kFileBytes), "");
  EXPECT_EQ(ReadFileBytes(target), kFileBytes);
  EXPECT_EQ(EntriesOf(QFileInfo(target).path()), "Quorvane.lua");
}

// The message spells the path's letters (in UTF-8, as every message).
TEST_P(FolderNameTest, AFailureNamesThePath) {
  const Saver& saver = std::get<0>(GetParam());
  const QString target = NativeTarget();
  ASSERT_TRUE(QDir().mkdir(target));
  EXPECT_EQ(saver.save(target, kFileBytes), CannotCreate(saver, target, "it is a folder"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderNameTest,
    testing::Combine(
        testing::Values(kIniFile, kExport),
        testing::Values(FolderNameCase{"Latin", QString::fromUtf8("Users/Zo\xC3\xAB/\xC3\x84rger")},
                        FolderNameCase{"Cyrillic",
                                       QString::fromUtf8("\xD0\x97\xD0\xBE\xD1\x8F/"
                                                         "\xD0\x93\xD0\xB8\xD0\xBB\xD1\x8C"
                                                         "\xD0\xB4\xD0\xB8\xD1\x8F")})),
    SaverAndRowLabel());

// ---- A path's bytes ---------------------------------------------------------

struct PathBytesCase {
  const char* label;
  std::string bytes;
  bool utf8;  // the bytes are UTF-8, so the path is their text
};

void PrintTo(const PathBytesCase& row, std::ostream* out) { *out << row.label; }

class PathBytesTest : public testing::TestWithParam<PathBytesCase> {};

TEST_P(PathBytesTest, ComeBackAsTheyWere) {
  const QString path = PathFromBytes(GetParam().bytes);
  EXPECT_EQ(PathBytes(path), GetParam().bytes);
  if (GetParam().utf8) {
    EXPECT_EQ(path, QString::fromUtf8(GetParam().bytes));
  } else {
    EXPECT_FALSE(path.contains(QChar::ReplacementCharacter));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathBytesTest,
    testing::Values(PathBytesCase{"Ascii", "/addon/Quorvane.lua", true},
                    PathBytesCase{"Utf8", "/addon/Zo\xC3\xAB \xF0\x9F\x90\x89.lua", true},
                    PathBytesCase{"ReplacementCharacter", "/Zo\xEF\xBF\xBD.lua", true},
                    PathBytesCase{"Latin1Letter", "/addon/Zo\xEB.lua", false},
                    PathBytesCase{"CutSequence", "/Zo\xC3", false},
                    PathBytesCase{"Overlong", "/\xC0\xAF", false},
                    PathBytesCase{"Surrogate", "/\xED\xA0\x80", false},
                    PathBytesCase{"BeyondUnicode", "/\xF4\x90\x80\x80", false},
                    PathBytesCase{"ContinuationAlone", "/\x80\xBF", false},
                    PathBytesCase{"Mixed", "\xFF\xC3\xAB\xEB", false}),
    test::CaseLabel());

}  // namespace
}  // namespace updater
