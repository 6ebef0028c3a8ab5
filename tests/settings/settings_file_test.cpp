#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include "settings/ini_file.h"
#include "settings/window_settings.h"
#include "tests/support/case_name.h"

#ifdef Q_OS_UNIX
#include "tests/support/file_access.h"
#endif

namespace updater {
namespace {

// The five leading strings are, in order, the values stored as Min, Max, Take, Timer and TimerBid.
// They are spelled out here so that a changed default makes the tests fail.
WindowSettings DefaultSettings() {
  return {{"0", "9999", "0", "0", "0",
           /*useWebDkps=*/true,
           /*autoUpdateDkps=*/true,
           /*secretBids=*/false},
          kDefaultUrl,
          /*allowFloats=*/false,
          /*exportFile=*/""};
}

// Every field differs from its default.
WindowSettings ChangedSettings() {
  // The url contains equals signs, so a load that split the line at any but the first one would
  // damage it.
  return {{"5", "120", "10", "30", "15",
           /*useWebDkps=*/false,
           /*autoUpdateDkps=*/false,
           /*secretBids=*/true},
          "http://host.invalid/a?b=c&d=e",
          /*allowFloats=*/true,
          /*exportFile=*/""};
}

// googletest builds a new fixture for each test, so each starts with an empty folder and no
// config.ini. QTemporaryDir removes the folder when the fixture is destroyed.
class SettingsFileTest : public testing::Test {
 protected:
  QString IniPath() const { return dir_.filePath("config.ini"); }

  // The file is opened without the Text flag, so Qt leaves the line breaks exactly as given on
  // every platform. It closes on return, which flushes the bytes before the code under test reads
  // them.
  void WriteBytes(const std::string& bytes) const {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }

  std::string Bytes() const { return ReadFileBytes(IniPath()); }

  QTemporaryDir dir_;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(LoadSettings(IniPath()), DefaultSettings());
}

TEST_F(SettingsFileTest, FileWithoutConfigSectionGivesDefaults) {
  WriteBytes("[Other]\r\nUrl=x\r\n");
  EXPECT_EQ(LoadSettings(IniPath()), DefaultSettings());
}

// The path exists but cannot be read as a file, which must count as having no settings.
TEST_F(SettingsFileTest, DirectoryInPlaceOfFileGivesDefaults) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("config.ini"));
  EXPECT_EQ(LoadSettings(IniPath()), DefaultSettings());
}

TEST_F(SettingsFileTest, FirstSaveWritesSectionAndKeysInOrder) {
  SaveSettings(IniPath(), ChangedSettings());
  EXPECT_EQ(Bytes(),
            "[Config]\r\n"
            "Url=http://host.invalid/a?b=c&d=e\r\n"
            "Min=5\r\n"
            "Max=120\r\n"
            "Take=10\r\n"
            "Timer=30\r\n"
            "TimerBid=15\r\n"
            "AllowFloats=1\r\n"
            "UseWebDkps=0\r\n"
            "AutoUpdatedkps=0\r\n"
            "SecretBids=1\r\n");
}

TEST_F(SettingsFileTest, NamesInAnyCaseAreRead) {
  WriteBytes(
      "[config]\r\n"
      "url=http://a\r\n"
      "MIN=3\r\n"
      "mAx=4\r\n"
      "take=5\r\n"
      "TIMER=6\r\n"
      "timerbid=7\r\n"
      "allowfloats=1\r\n"
      "USEWEBDKPS=0\r\n"
      "AUTOUPDATEDKPS=0\r\n"
      "secretbids=1\r\n");
  // Each value differs from its default, so a name that was not recognised would show up as a
  // default in the comparison.
  const WindowSettings expected{
      {"3", "4", "5", "6", "7", false, false, true}, "http://a", true, /*exportFile=*/""};
  EXPECT_EQ(LoadSettings(IniPath()), expected);
}

struct RoundTripCase {
  const char* label;
  WindowSettings settings;
};

// SettingsFileTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in testing::Test a second time.
class RoundTripTest : public SettingsFileTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, SaveThenLoadGivesTheSameSettings) {
  SaveSettings(IniPath(), GetParam().settings);
  EXPECT_EQ(LoadSettings(IniPath()), GetParam().settings);
}

// Saving over an earlier save must replace every key rather than add to it.
TEST_P(RoundTripTest, SaveOverOtherSettingsGivesTheNewOnes) {
  // A load takes the first of duplicate keys, so if a later save added lines instead of replacing
  // them, the values of this first save would come back.
  SaveSettings(IniPath(), DefaultSettings());
  SaveSettings(IniPath(), ChangedSettings());
  SaveSettings(IniPath(), GetParam().settings);
  EXPECT_EQ(LoadSettings(IniPath()), GetParam().settings);
}

// An empty url must be stored as "Url=", since a missing key would load as kDefaultUrl.
WindowSettings WithEmptyUrl() {
  WindowSettings s = DefaultSettings();
  s.url = "";
  return s;
}

WindowSettings OnlyAutoUpdateCleared() {
  WindowSettings s = DefaultSettings();
  s.autoUpdateDkps = false;
  return s;
}

// The url bytes are not valid UTF-8, so they survive only if text is kept as bytes and not decoded
// on the way. The take value gives the line "Take==", where the first equals sign separates and
// the second is the value.
WindowSettings WithEightBitText() {
  WindowSettings s = ChangedSettings();
  s.url = "http://h\xe9te.invalid/\x80\xff";
  s.minBid = "1,5";
  s.take = "=";
  return s;
}

WindowSettings WithExportFile(std::string path) {
  WindowSettings s = ChangedSettings();
  s.exportFile = std::move(path);
  return s;
}

// The longest path a read gives back whole.
std::string PathOfTheLongestValue() {
  std::string path = "/home/officer/";
  path.resize(2043, 'd');
  return path + ".lua";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RoundTripTest,
    testing::Values(
        RoundTripCase{"Defaults", DefaultSettings()},
        RoundTripCase{"AllChanged", ChangedSettings()}, RoundTripCase{"EmptyUrl", WithEmptyUrl()},
        RoundTripCase{"OnlyAutoUpdateCleared", OnlyAutoUpdateCleared()},
        RoundTripCase{"EightBitText", WithEightBitText()},
        // Letters beyond ASCII, kept as UTF-8.
        RoundTripCase{"ExportFile", WithExportFile("/addon/Quorvan\xC3\xAB.lua")},
        // A POSIX name need not be UTF-8.
        RoundTripCase{"ExportFileNotUtf8", WithExportFile("/addon/Zo\xEB.lua")},
        RoundTripCase{"ExportFileEndingInABlank", WithExportFile("/addon/Quorvane.lua ")},
        RoundTripCase{"ExportFileStartingWithABlank", WithExportFile(" Quorvane.lua")},
        RoundTripCase{"ExportFileInQuotes", WithExportFile("\"Quorvane.lua\"")},
        RoundTripCase{"ExportFileInSingleQuotes", WithExportFile("'Quorvane.lua'")},
        RoundTripCase{"ExportFileOfTheLongestValue", WithExportFile(PathOfTheLongestValue())}),
    test::CaseLabel());

// The file's path comes after the ten keys; a file of an older version, which
// has no such key, reads as having no file remembered.
TEST_F(SettingsFileTest, TheExportFileIsTheLastKeyAndMayBeMissing) {
  WriteBytes("[Config]\r\nUrl=http://a\r\nSecretBids=1\r\n");
  EXPECT_EQ(LoadSettings(IniPath()).exportFile, "");
  SaveSettings(IniPath(), ChangedSettings());
  const std::string withoutFile = Bytes();
  EXPECT_EQ(withoutFile.find("ExportFile"), std::string::npos) << "no key without a file";
  WindowSettings settings = ChangedSettings();
  settings.exportFile = "C:\\Games\\Quorvane.lua";
  SaveSettings(IniPath(), settings);
  EXPECT_EQ(Bytes(), withoutFile + "ExportFile=\"C:\\Games\\Quorvane.lua\"\r\n");
  EXPECT_EQ(LoadSettings(IniPath()), settings);
}

// Two windows in one folder: the one that exported nothing ends last and must
// not put back the file it read at its start.
TEST_F(SettingsFileTest, ASaveWithoutAnExportLeavesTheRememberedFileAsTheFileHasIt) {
  WriteBytes("[Config]\r\nExportFile=/addon/A.lua\r\n");
  const WindowSettings second = LoadSettings(IniPath());
  SaveSettings(IniPath(), WithExportFile("/addon/B.lua"));  // the first window closes
  WindowSettings closing = ChangedSettings();
  closing.url = "http://second.invalid/";
  SaveSettings(IniPath(), closing);
  EXPECT_EQ(second.exportFile, "/addon/A.lua");
  WindowSettings expected = closing;
  expected.exportFile = "/addon/B.lua";
  EXPECT_EQ(LoadSettings(IniPath()), expected);
}

// --export must never write to another file than the one exported last: a
// path that could not come back whole is not remembered, and neither is the
// file exported before it.
TEST_F(SettingsFileTest, APathThatCouldNotComeBackWholeIsNotRemembered) {
  const std::string paths[] = {PathOfTheLongestValue() + "x", "/addon/two\nlines.lua",
                               "/addon/cr\r.lua"};
  for (const std::string& path : paths) {
    for (const std::string& before :
         {std::string(), std::string("ExportFile=/addon/A.lua\r\n"),
          std::string("ExportFile=/addon/A.lua\r\nexportfile=/addon/B.lua\r\n")}) {
      WriteBytes("[Config]\r\n" + before);
      SaveSettings(IniPath(), WithExportFile(path));
      const WindowSettings loaded = LoadSettings(IniPath());
      EXPECT_EQ(loaded.exportFile, "") << path.size();
      EXPECT_EQ(loaded.url, ChangedSettings().url) << "the ten keys are written";
      EXPECT_EQ(Bytes().find(path.substr(0, path.find_first_of("\r\n"))), std::string::npos)
          << "nothing of the path is written";
    }
  }
}

// A value longer than a read gives back, as a file of an older version may
// hold it, is no remembered file rather than the name of another one.
TEST_F(SettingsFileTest, AStoredPathLongerThanAReadIsNotTakenCut) {
  WriteBytes("[Config]\r\nExportFile=" + PathOfTheLongestValue() +
             "x\r\nUrl=" + std::string(3000, 'u') + "\r\n");
  const WindowSettings loaded = LoadSettings(IniPath());
  EXPECT_EQ(loaded.exportFile, "");
  EXPECT_EQ(loaded.url, std::string(2047, 'u')) << "the ten keys are cut as before";
}

TEST_F(SettingsFileTest, SaveKeepsForeignContentByteForByte) {
  WriteBytes(
      "; settings\r\n"
      "[Window]\n"
      "Url=elsewhere\r\n"
      "\r\n"
      "[CONFIG]\r\n"
      "  url = \"old\" \n"
      "Unknown=keep me\r\n"
      "no equals sign here\n"
      ";AllowFloats=1\r\n"
      "autoupdatedkps=yes\r\n"
      "\r\n"
      "[Tail]\r"
      "x=1");
  // Two of the ten keys are found, url and autoupdatedkps, and change in place with their spelling
  // and line ending kept. The other eight go below autoupdatedkps, the section's last key, in save
  // order and with its CR LF. AllowFloats is among them because the existing line is commented
  // out, and the Url under [Window] belongs to another section.
  SaveSettings(IniPath(), ChangedSettings());
  EXPECT_EQ(Bytes(),
            "; settings\r\n"
            "[Window]\n"
            "Url=elsewhere\r\n"
            "\r\n"
            "[CONFIG]\r\n"
            "url=http://host.invalid/a?b=c&d=e\n"
            "Unknown=keep me\r\n"
            "no equals sign here\n"
            ";AllowFloats=1\r\n"
            "autoupdatedkps=0\r\n"
            "Min=5\r\n"
            "Max=120\r\n"
            "Take=10\r\n"
            "Timer=30\r\n"
            "TimerBid=15\r\n"
            "AllowFloats=1\r\n"
            "UseWebDkps=0\r\n"
            "SecretBids=1\r\n"
            "\r\n"
            "[Tail]\r"
            "x=1");
}

TEST_F(SettingsFileTest, JunkFileReadsWhatItCanAndSaveKeepsTheRest) {
  // The explicit length of 4 keeps the leading zero byte, at which the literal would otherwise
  // count as empty.
  const std::string junk = std::string("\0\xff\x01\r", 4) + std::string(10 * 1024 * 1024, 'j') +
                           "\r[config]\rTake=77\r\x80\x81";
  WriteBytes(junk);
  WindowSettings expected = DefaultSettings();
  expected.take = "77";
  EXPECT_EQ(LoadSettings(IniPath()), expected);

  SaveSettings(IniPath(), ChangedSettings());
  const std::string saved = Bytes();
  // The offset from the old bytes also fits the saved ones: Url, Min and Max are saved before
  // Take, but as new keys they go below its line, so nothing in front of it moves.
  const std::size_t take = junk.find("Take=77");
  EXPECT_EQ(saved.substr(0, take), junk.substr(0, take));
  EXPECT_EQ(saved.substr(take, 8), "Take=10\r");
  EXPECT_EQ(LoadSettings(IniPath()), ChangedSettings());
}

// Runs a save that must fail and checks what it reports: config.ini and its
// full native path (the words are the catalogue's, tests/refresh).
class FailingSaveTest : public SettingsFileTest {
 protected:
  void ExpectSaveFails(const QString& path) {
    try {
      SaveSettings(path, ChangedSettings());
      FAIL() << "the save did not throw";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Failure().file, SavedFile::kSettings);
      EXPECT_EQ(e.Failure().path, QDir::toNativeSeparators(path).toStdString());
    }
  }
};

#ifdef Q_OS_UNIX
using test::kNobodyGroup;
using test::kNobodyUser;
using test::RunAsNobody;
using test::SetMode;
using test::SetOwner;

// A file that can be written but not read must not be replaced by a file that
// holds only the ten keys.
TEST_F(FailingSaveTest, UnreadableFileKeepsItsContent) {
  WriteBytes("[Other]\nkeep=1\n");
  // Mode 0200 grants no read right, but root could read the file anyway, hence the RunAsNobody
  // block. The folder is opened to everyone so that the save cannot fail merely for lack of rights
  // there.
  SetMode(IniPath(), 0200);
  SetMode(dir_.path(), 0777);
  {
    RunAsNobody unprivileged;
    ExpectSaveFails(IniPath());
  }
  // The owner needs the read right back before Bytes() can look at the content.
  SetMode(IniPath(), 0600);
  EXPECT_EQ(Bytes(), "[Other]\nkeep=1\n");
}

// Another user's link in a shared sticky folder (as /tmp is) is neither read
// nor written through; the file it names stays as it was.
TEST_F(FailingSaveTest, ForeignLinkInASharedStickyFolderIsNotFollowed) {
  UPDATER_SKIP_UNLESS_ROOT("only root gives a link to another user");
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath("planted.ini");
  // A real Config section, so a load that followed the link would return this Url and not the
  // defaults.
  const std::string planted = "[Config]\r\nUrl=http://planted.invalid/\r\n";
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(planted.data(), static_cast<qint64>(planted.size())),
              static_cast<qint64>(planted.size()));
  }
  ASSERT_TRUE(QFile::link(target, IniPath()));
  SetOwner(IniPath(), kNobodyUser, kNobodyGroup);
  SetMode(dir_.path(), 01777);

  EXPECT_EQ(LoadSettings(IniPath()), DefaultSettings());
  ExpectSaveFails(IniPath());
  EXPECT_EQ(ReadFileBytes(target), planted);
  // Replacing the link with a new file would also leave the target as it was, so the link itself
  // has to be checked as well.
  EXPECT_TRUE(QFileInfo(IniPath()).isSymLink());
}
#endif

struct ConfigDirCase {
  const char* label;
  const char* currentDir;
  const char* expected;
};

class ConfigDirTest : public testing::TestWithParam<ConfigDirCase> {};

// The expected path goes through toNativeSeparators because Windows writes it with backslashes.
TEST_P(ConfigDirTest, EndsInExactlyOneSeparator) {
  EXPECT_EQ(ConfigDirFrom(QString::fromUtf8(GetParam().currentDir)),
            QDir::toNativeSeparators(QString::fromUtf8(GetParam().expected)));
}

// A separator is added only where none ends the path: "/home/u" gains one, while "/tmp/" and "C:\"
// stay as they are, so a file name can be appended directly.
INSTANTIATE_TEST_SUITE_P(Dirs, ConfigDirTest,
                         testing::Values(ConfigDirCase{"Root", "/", "/"},
                                         ConfigDirCase{"NoSeparator", "/home/u", "/home/u/"},
                                         ConfigDirCase{"EndsInSlash", "/tmp/", "/tmp/"},
                                         ConfigDirCase{"EndsInBackslash", "C:\\", "C:\\"}),
                         test::CaseLabel());

}  // namespace
}  // namespace updater
