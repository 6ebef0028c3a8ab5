// The FILE of `updater --export` reaches the file system as it was given, and
// the messages show it as they show every name: a Unicode name whole in the
// UTF-8 of a redirected output, and on POSIX a name whose bytes are no UTF-8
// under its own bytes, whatever the locale says.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "files/file_saver.h"
#include "files/path_bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/scripted_server.h"
#include "tests/support/whole_file.h"

#ifndef _WIN32
#include "tests/support/raw_names.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#endif

namespace updater {
namespace {

using test::ScriptedServer;

QByteArray Reply(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
         body;
}

const QByteArray kOneMemberPage =
    "<a href=\"viewmember.php?name=Zorvak\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">120</td>\n";

QByteArray SettingsFor(const QByteArray& url) {
  return "[Config]\r\nUrl=" + url +
         "\r\nMin=0\r\nMax=9999\r\nTake=0\r\nTimer=0\r\nTimerBid=0\r\nAllowFloats=0\r\n"
         "UseWebDkps=0\r\nAutoUpdatedkps=0\r\nSecretBids=1\r\n";
}

class FileNameTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  QString PathIn(const QString& name) const { return folder_.filePath(name); }

  ScriptedServer server_{{{Reply(kOneMemberPage)}}};
  QTemporaryDir folder_;
};

// Redirected, the output is UTF-8 on every platform, so a letter outside the
// ANSI code page reaches a log whole.
TEST_F(FileNameTest, AUnicodeNameIsCreatedAndShownWhole) {
  test::WriteFile(PathIn("config.ini"), SettingsFor(server_.Url("/")));
  const QString name = QString::fromUtf8("Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC.lua");
  QProcess program;
  program.setWorkingDirectory(folder_.path());
  program.start(QStringLiteral(UPDATER_PROGRAM), {QStringLiteral("--export"), name});
  ASSERT_TRUE(program.waitForStarted(30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.readAllStandardOutput().replace("\r\n", "\n"),
            "Exported 1 member to " + name.toUtf8() + "\n");
  EXPECT_TRUE(QFileInfo::exists(PathIn(name)));
}

#ifndef _WIN32

struct Finished {
  int exitCode = -1;
  std::string out, err;
};

// The program run with its arguments' bytes as they are, under the C locale,
// which decodes no byte above 7F.
class RawArgumentsTest : public FileNameTest {
 protected:
  ~RawArgumentsTest() override { test::RemoveTree(folder_.path()); }

  Finished Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), UPDATER_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"LANG=C", "LC_ALL=C", "QT_QPA_PLATFORM=offscreen"};
    if (const char* path = getenv("PATH")) environment.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string out = PathBytes(output_.filePath("out"));
    const std::string err = PathBytes(output_.filePath("err"));
    const std::string folder = PathBytes(folder_.path());

    const pid_t child = fork();
    if (child == 0) {
      const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 ||
          chdir(folder.c_str()) != 0)
        _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    // The loopback server answers on this process's event loop meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 60000))
        << "the program did not end";
    Finished finished;
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.out = test::FileBytes(output_.filePath("out")).toStdString();
    finished.err = test::FileBytes(output_.filePath("err")).toStdString();
    return finished;
  }

  QTemporaryDir output_;
};

struct RawNameCase {
  const char* label;
  std::vector<std::string> arguments;
  std::string entry;  // the file's name in the folder, as bytes
  std::string out;
};

void PrintTo(const RawNameCase& row, std::ostream* out) { *out << row.label; }

class RawNameTest : public RawArgumentsTest, public testing::WithParamInterface<RawNameCase> {};

// A byte that is no UTF-8 shows as its Windows-1252 letter, as in every message.
TEST_P(RawNameTest, IsCreatedUnderItsBytesAndShownAsNamesAre) {
  test::WriteFile(PathIn("config.ini"), SettingsFor(server_.Url("/")));
  const Finished finished = Run(GetParam().arguments);
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(finished.out, GetParam().out);
  EXPECT_EQ(test::EntryBytesOf(folder_.path()),
            (std::vector<std::string>{GetParam().entry, "config.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Names, RawNameTest,
                         testing::Values(RawNameCase{"Latin1",
                                                     {"--export", "Zo\xEB.lua"},
                                                     "Zo\xEB.lua",
                                                     "Exported 1 member to Zo\xC3\xAB.lua\n"},
                                         RawNameCase{"Utf8",
                                                     {"--export", "Zo\xC3\xAB.lua"},
                                                     "Zo\xC3\xAB.lua",
                                                     "Exported 1 member to Zo\xC3\xAB.lua\n"},
                                         RawNameCase{"AfterEquals",
                                                     {"--export=Zo\xEB.lua"},
                                                     "Zo\xEB.lua",
                                                     "Exported 1 member to Zo\xC3\xAB.lua\n"}),
                         test::CaseLabel());

TEST_F(RawArgumentsTest, AFailedSaveShowsTheNameAsNamesAre) {
  test::WriteFile(PathIn("config.ini"), SettingsFor(server_.Url("/")));
  const Finished finished = Run({"--export", "missing\xEB/Zo.lua"});
  EXPECT_EQ(finished.exitCode, 1);
  EXPECT_EQ(finished.err,
            "Cannot create file missing\xC3\xAB/Zo.lua (the folder does not exist)\n");
  EXPECT_EQ(test::EntryBytesOf(folder_.path()), std::vector<std::string>{"config.ini"});
}

// The remembered file's bytes, as a window on this system kept them.
TEST_F(RawArgumentsTest, ARememberedNameIsWrittenUnderItsBytes) {
  const std::string remembered = PathBytes(folder_.path()) + "/Zo\xEB.lua";
  test::WriteFile(PathIn("config.ini"), SettingsFor(server_.Url("/")) + "ExportFile=\"" +
                                            QByteArray::fromStdString(remembered) + "\"\r\n");
  const Finished finished = Run({"--export"});
  EXPECT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(test::EntryBytesOf(folder_.path()),
            (std::vector<std::string>{"Zo\xEB.lua", "config.ini"}));
}

#endif

}  // namespace
}  // namespace updater
