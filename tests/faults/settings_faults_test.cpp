// A config.ini that is damaged: the window starts with what it can read, and
// when it closes it writes back a file that reads back to the window's values
// and still holds everything else that was in it. One on a full disk is kept
// as it was.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <memory>
#include <random>
#include <string>

#include "app/updater.h"
#include "settings/ini_file.h"
#include "settings/window_settings.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/file_access.h"

namespace updater {
namespace {

using test::Find;

WindowSettings Defaults() {
  return {{"0", "9999", "0", "0", "0", true, true, false}, kDefaultUrl, false, /*exportFile=*/""};
}

// The defaults with "Max" at 42, and "Url" as given.
WindowSettings WithMax42(std::string url = kDefaultUrl) {
  WindowSettings settings = Defaults();
  settings.url = std::move(url);
  settings.maxBid = "42";
  return settings;
}

// Bytes of every value except those that could start a section or a line of
// their own, so the junk holds no settings of its own.
std::string Junk(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string junk(size, '\0');
  for (char& byte : junk) {
    do {
      byte = static_cast<char>(generator());
    } while (byte == '[' || byte == '\r' || byte == '\n');
  }
  return junk;
}

struct DamagedFileCase {
  const char* what;
  std::string file;
  WindowSettings shown;           // what the window starts with
  std::vector<std::string> kept;  // pieces of the file that the save keeps, in order
};

std::vector<DamagedFileCase> DamagedFiles() {
  const std::string junk = Junk(4096, 1);
  const std::string junkAfter = Junk(4096, 2);
  const std::string longLine(10 * 1000 * 1000, 'a');
  return {
      {"binary junk around a section",
       junk + "\r\n[Config]\r\nMax=42\r\n[Other]\r\n" + junkAfter,
       WithMax42(),
       {junk, "[Config]", "[Other]", junkAfter}},
      {"binary junk alone", junk, Defaults(), {junk}},
      {"a 10 MB value line",
       "[Config]\r\nUrl=" + longLine + "\r\nMax=42\r\n",
       WithMax42(std::string(2047, 'a')),
       {"[Config]"}},
      {"a 10 MB line in another section",
       "[Notes]\r\n" + longLine + "\r\n[Config]\r\nMax=42\r\n",
       WithMax42(),
       {"[Notes]", longLine, "[Config]"}},
      {"no line ending at all", "[Config]", Defaults(), {"[Config]"}},
      {"no line ending after the last value",
       "; kept\n[config]\nmax=42",
       WithMax42(),
       {"; kept", "[config]"}},
  };
}

void WriteBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

std::string Text(const TFormUpdate& window, const char* edit) {
  return Find<QLineEdit>(window, edit)->text().toStdString();
}
bool Ticked(const TFormUpdate& window, const char* box) {
  return Find<QCheckBox>(window, box)->isChecked();
}

WindowSettings Shown(const TFormUpdate& window) {
  return {{Text(window, "Edit2"), Text(window, "Edit3"), Text(window, "Edit4"),
           Text(window, "Edit5"), Text(window, "Edit6"), Ticked(window, "CheckBox2"),
           Ticked(window, "CheckBox3"), Ticked(window, "CheckBox4")},
          Text(window, "Edit1"),
          Ticked(window, "CheckBox1"),
          /*exportFile=*/""};
}

bool HoldsInOrder(const std::string& bytes, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    at = bytes.find(piece, at);
    if (at == std::string::npos) return false;
    at += piece.size();
  }
  return true;
}

class DamagedConfigTest : public test::InTemporaryFolder {};

TEST_F(DamagedConfigTest, StartsWithWhatItCanReadAndWritesBackAValidFileThatKeepsTheRest) {
  for (const DamagedFileCase& damaged : DamagedFiles()) {
    SCOPED_TRACE(damaged.what);
    const QString ini = PathIn(QStringLiteral("config.ini"));
    WriteBytes(ini, damaged.file);
    {
      TFormUpdate window;
      EXPECT_EQ(Shown(window), damaged.shown);
    }
    const std::string saved = ReadFileBytes(ini);
    EXPECT_EQ(LoadSettings(ini), damaged.shown);
    EXPECT_TRUE(HoldsInOrder(saved, damaged.kept));
  }
}

// A value that is not valid in the locale's encoding is still the user's
// value: a run that changes nothing must not rewrite it.
TEST_F(DamagedConfigTest, AValueThatIsNotValidTextComesBackUnchanged) {
  const std::string value = "\xff\xfe\x80 http://h\xe9/x";
  const QString ini = PathIn(QStringLiteral("config.ini"));
  WriteBytes(ini, "[Config]\r\nUrl=" + value + "\r\n");
  { TFormUpdate window; }
  EXPECT_EQ(LoadSettings(ini).url, value);
}

// config.ini on a disk that is full when the window closes: the old file stays
// whole and the user is told, where a buffered write once left it empty
// without a word.
class FullDiskConfigTest : public test::InTemporaryFolder {};

TEST_F(FullDiskConfigTest, TheOldFileStaysWholeAndTheUserIsTold) {
  const test::SmallFileSystem disk(PathIn(QStringLiteral("disk")));
  if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
  const QString ini = disk.PathOf(QStringLiteral("config.ini"));
  const std::string old = "[Config]\r\nMax=42\r\n; " + std::string(2000, 'n') + "\r\n";
  WriteBytes(ini, old);
  disk.Fill();
  ASSERT_TRUE(QDir::setCurrent(disk.folder()));

  auto window = std::make_unique<TFormUpdate>();
  EXPECT_EQ(Text(*window, "Edit3"), "42");
  Find<QLineEdit>(*window, "Edit3")->setText(QStringLiteral("500"));
  QString shown;
  test::AnswerNextModal<QMessageBox>([&shown](QMessageBox* box) {
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  window.reset();
  ASSERT_TRUE(QDir::setCurrent(Folder()));

  EXPECT_EQ(shown, QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(ini) +
                       " (the disk is full)");
  EXPECT_EQ(ReadFileBytes(ini), old);
}

}  // namespace
}  // namespace updater
