// `updater --export` run as a process: the file it writes, what it prints, its
// exit codes, and the file left as it was after every failure; where no
// display can be reached as well as on the tests' own display.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "testdata/classic_14_page.h"
#include "tests/support/case_name.h"
#include "tests/support/lua_chunk_reader.h"
#include "tests/support/scripted_server.h"
#include "tests/support/whole_file.h"
#include "tests/support/worked_example.h"

namespace updater {
namespace {

using test::FileBytes;
using test::ScriptedServer;
using test::WriteFile;

QByteArray MemberLines(const QByteArray& name, const QByteArray& points) {
  return "<a href=\"viewmember.php?name=" + name + "\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">" +
         points + "</td>\n";
}

QByteArray Reply(const QByteArray& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
         body;
}

// With the settings below, this exports as test::kWorkedExampleFile byte for byte; change these
// names and points only together with it.
const QByteArray kTwoMembersPage = MemberLines("Zorvak", "120") + MemberLines("Vexmar", "75");
// Holds no member link, so the parser reads it to the end and finds no rows: an empty list, not a
// read error.
const QByteArray kNoMembersPage = "<html><body>Nothing here</body></html>\n";

// The worked example's bid fields and switches, and the page's address.
QByteArray WorkedExampleSettings(const QByteArray& url) {
  // The failure cases replace "Min=0" by its exact bytes with the line end, and one test appends a
  // further key, so that line and the closing line end must stay.
  return "[Config]\r\nUrl=" + url +
         "\r\nMin=0\r\nMax=9999\r\nTake=0\r\nTimer=0\r\nTimerBid=0\r\nAllowFloats=0\r\n"
         "UseWebDkps=0\r\nAutoUpdatedkps=0\r\nSecretBids=1\r\n";
}

struct Finished {
  int exitCode = -1;
  QString out, err;               // without the last line end, lines ended by "\n"
  QByteArray outBytes, errBytes;  // as they came, UTF-8 when not a console
};

QString Lines(const QByteArray& bytes, QString (*decode)(QByteArrayView) = QString::fromLocal8Bit) {
  QString text = decode(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

// The environment a case runs the program in.
struct Surroundings {
  const char* label;
  void (*change)(QProcessEnvironment&);
};

void AsTheTestsRun(QProcessEnvironment&) {}

#ifdef Q_OS_UNIX
// QT_QPA_PLATFORM goes too: left at "offscreen", say, it would let Qt start without a display and
// the case would show nothing.
void WithoutDisplay(QProcessEnvironment& environment) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QLatin1String(name));
}

// True when the list of Unix sockets (/proc/net/unix, the path last on each
// line) holds the path `path`.
bool ListsSocket(const QByteArray& unixSockets, const QByteArray& path) {
  for (const QByteArray& line : unixSockets.split('\n'))
    if (line.endsWith(' ' + path)) return true;
  return false;
}

// An X server of display n listens on /tmp/.X11-unix/X<n> and on the abstract
// socket of that name, which /proc/net/unix lists with a leading "@" (it has
// no file), and keeps /tmp/.X<n>-lock while it runs.
bool DisplayTaken(int number, const QByteArray& unixSockets) {
  const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
  return QFileInfo::exists(socket) ||
         QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
         ListsSocket(unixSockets, '@' + socket.toUtf8());
}

// A display number that no X server serves: a window would end the program.
void WithAnUnservedDisplay(QProcessEnvironment& environment) {
  QFile sockets(QStringLiteral("/proc/net/unix"));
  const QByteArray unixSockets =
      sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
  int unserved = 90;
  while (DisplayTaken(unserved, unixSockets)) ++unserved;
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(unserved));
}
#endif

const Surroundings kSurroundings[] = {
    {"TheTestsDisplay", AsTheTestsRun},
#ifdef Q_OS_UNIX
    {"NoDisplay", WithoutDisplay},
    {"UnservedDisplay", WithAnUnservedDisplay},
#endif
};

class ProgramExportTest : public testing::TestWithParam<Surroundings> {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  QString PathIn(const QString& name) const { return folder_.filePath(name); }

  // Runs the program in the test's folder, serving the loopback page meanwhile.
  Finished Run(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    GetParam().change(environment);
    if (!locale_.isEmpty()) {
      environment.insert(QStringLiteral("LC_ALL"), locale_);
      environment.insert(QStringLiteral("LANG"), locale_);
    }
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder_.path());
    program.start(QStringLiteral(UPDATER_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForStarted(30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000))
        << "the program did not end";
    if (program.state() != QProcess::NotRunning) program.kill();
    Finished finished;
    finished.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    finished.outBytes = program.readAllStandardOutput();
    finished.errBytes = program.readAllStandardError();
    finished.out = Lines(finished.outBytes);
    finished.err = Lines(finished.errBytes);
    return finished;
  }
  void Settings(const QByteArray& bytes) { WriteFile(PathIn("config.ini"), bytes); }

  QTemporaryDir folder_;
  QString locale_;  // the program's LC_ALL and LANG where not empty
};

TEST_P(ProgramExportTest, WritesTheWindowsFileAndSaysSo) {
  ScriptedServer server({{Reply(kTwoMembersPage)}});
  Settings(WorkedExampleSettings(server.Url("/dkp/listmembers.php")));
  // Read before the run, so that an export that saves changed settings is noticed.
  const QByteArray settingsBefore = FileBytes(PathIn("config.ini"));
  const Finished finished = Run({"--export", "Quorvane.lua"});
  EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
  EXPECT_EQ(finished.out, QStringLiteral("Exported 2 members to Quorvane.lua"));
  EXPECT_EQ(finished.err, QString());
  EXPECT_EQ(FileBytes(PathIn("Quorvane.lua")), QByteArray(test::kWorkedExampleFile));
  EXPECT_EQ(FileBytes(PathIn("config.ini")), settingsBefore) << "config.ini stays as it is";
  EXPECT_EQ(server.Requests().size(), 1);
}

// Against the file it replaces (Zorvak 120, Vexmar 75), each export says what
// changed, and --verbose names each member with the old and new points.
TEST_P(ProgramExportTest, SaysWhatChangedInTheFileItReplaced) {
  ScriptedServer server({{Reply(MemberLines("Zorvak", "130") + MemberLines("Aldric", "5"))}});
  Settings(WorkedExampleSettings(server.Url("/")));
  WriteFile(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  const Finished finished = Run({"--export", "Quorvane.lua", "--verbose"});
  EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
  EXPECT_EQ(finished.out, QStringLiteral("Exported 2 members to Quorvane.lua: 1 new, 1 gone, "
                                         "1 changed\n"
                                         "new     Aldric 5\n"
                                         "gone    Vexmar 75\n"
                                         "changed Zorvak 120 -> 130"));
  const Finished again = Run({"--export", "Quorvane.lua"});
  EXPECT_EQ(again.out, QStringLiteral("Exported 2 members to Quorvane.lua: no changes"));
}

TEST_P(ProgramExportTest, WithoutAFileItWritesTheRememberedOne) {
  // In a subfolder, so a program that kept only the file's name would write to the wrong place.
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("addon")));
  const QString remembered = PathIn("addon/bids.lua");
  ScriptedServer server({{Reply(MemberLines("Zorvak", "120"))}});
  Settings(WorkedExampleSettings(server.Url("/")) + "ExportFile=" + remembered.toUtf8() + "\r\n");
  const Finished finished = Run({"--export"});
  EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
  // One member is written without the plural "s", and the path is shown with the system's
  // separators though it was stored with '/'.
  EXPECT_EQ(finished.out,
            QStringLiteral("Exported 1 member to ") + QDir::toNativeSeparators(remembered));
  EXPECT_TRUE(FileBytes(remembered).startsWith("QuorvaneUsers = {\r\n\t[\"Zorvak\"] = 120,\r\n}"));
}

TEST_P(ProgramExportTest, AllowEmptyLetsAnEmptyPageReplaceMembers) {
  ScriptedServer server({{Reply(kNoMembersPage)}});
  Settings(WorkedExampleSettings(server.Url("/")));
  WriteFile(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  const Finished finished = Run({"--export", "Quorvane.lua", "--allow-empty"});
  EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
  EXPECT_EQ(finished.out, QStringLiteral("Exported 0 members to Quorvane.lua: 2 gone"));
  EXPECT_TRUE(FileBytes(PathIn("Quorvane.lua")).startsWith("QuorvaneUsers = {\r\n}\r\n"));
}

// An old file whose members are not known (Lua cannot load it) is no file
// without members: an empty page is refused, with the reason, unless
// --allow-empty is given; a page with members is saved, and the summary says
// the old file could not be compared, and why.
TEST_P(ProgramExportTest, AnOldFileLuaCannotLoadIsNeverTakenForOneWithoutMembers) {
  const QByteArray notLua = "QuorvaneUsers = {[\"Zorvak\"] = 120} x\r\n";
  const QString reason = QStringLiteral("Lua cannot load it: line 2: syntax error near <eof>");
  const QString notCompared =
      QStringLiteral(" (the file it replaced could not be compared: ") + reason + ')';
  struct Case {
    QByteArray page;
    QStringList options;
    int exitCode;
    QString out, err;
  };
  const Case cases[] = {
      {kNoMembersPage,
       {},
       1,
       {},
       QStringLiteral("file downloaded (no member links on this page)\nNot exported: the page has "
                      "no members and whether Quorvane.lua lists members is not known (") +
           reason + QStringLiteral("); --allow-empty replaces it")},
      {kNoMembersPage,
       {QStringLiteral("--allow-empty")},
       0,
       QStringLiteral("Exported 0 members to Quorvane.lua") + notCompared,
       {}},
      {kTwoMembersPage,
       {QStringLiteral("--verbose")},
       0,
       QStringLiteral("Exported 2 members to Quorvane.lua") + notCompared,
       {}},
  };
  for (const Case& c : cases) {
    ScriptedServer server({{Reply(c.page)}});
    Settings(WorkedExampleSettings(server.Url("/")));
    WriteFile(PathIn("Quorvane.lua"), notLua);
    const Finished finished = Run(QStringList{"--export", "Quorvane.lua"} + c.options);
    EXPECT_EQ(finished.exitCode, c.exitCode) << finished.err.toStdString();
    EXPECT_EQ(finished.out.toStdString(), c.out.toStdString());
    EXPECT_EQ(finished.err.toStdString(), c.err.toStdString());
    EXPECT_EQ(FileBytes(PathIn("Quorvane.lua")) == notLua, c.exitCode != 0);
  }
}

// --verbose keeps each change on its line: a line break and a zero byte in a
// name are written as the escapes \n and \0.
TEST_P(ProgramExportTest, VerboseWritesANameOnOneLine) {
  ScriptedServer server({{Reply(MemberLines("Two&#10;Lines", "5"))}});
  Settings(WorkedExampleSettings(server.Url("/")));
  WriteFile(PathIn("Quorvane.lua"), QByteArray("QuorvaneUsers = {[\"Zero\\0Byte\"] = 1}\r\n"));
  const Finished finished = Run({"--export", "Quorvane.lua", "--verbose"});
  EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
  EXPECT_EQ(finished.out.toStdString(),
            "Exported 1 member to Quorvane.lua: 1 new, 1 gone\n"
            "new     Two\\nLines 5\n"
            "gone    Zero\\0Byte 1");
}

// The Lua number of a points text: an integer where it has no '.'.
test::LuaNumber LuaNumberOf(const std::string& points) {
  const char* const end = points.data() + points.size();
  if (points.find('.') == std::string::npos) {
    long long whole = 0;
    std::from_chars(points.data(), end, whole);
    return whole;
  }
  double value = 0;
  std::from_chars(points.data(), end, value);
  return value;
}

TEST_P(ProgramExportTest, ReadsAClassic14PageUnderEitherDecimalSeparator) {
  const std::vector<testdata::SiteMember>& members = testdata::Classic14Members();
  test::LuaNumberTable expected;
  for (const testdata::SiteMember& member : members)
    expected[member.name] = LuaNumberOf(member.floatPoints);
  for (const char* locale : {"", "de_DE.UTF-8"}) {
    locale_ = QString::fromLatin1(locale);
    ScriptedServer server({{Reply(QByteArray::fromStdString(testdata::Classic14Page()))}});
    QByteArray settings = WorkedExampleSettings(server.Url("/dkp/listmembers.php"));
    settings.replace("AllowFloats=0", "AllowFloats=1");
    Settings(settings);
    const Finished finished = Run({"--export", "Quorvane.lua"});
    EXPECT_EQ(finished.exitCode, 0) << locale << ": " << finished.err.toStdString();
    // The second locale's file replaces the first's, with the same points.
    const QString changes = *locale ? QStringLiteral(": no changes") : QString();
    EXPECT_EQ(finished.out,
              QStringLiteral("Exported %1 members to Quorvane.lua").arg(members.size()) + changes);
    EXPECT_EQ(test::RunExportChunk(FileBytes(PathIn("Quorvane.lua")).toStdString()).users, expected)
        << locale;
  }
}

struct FailureCase {
  const char* label;
  std::optional<QByteArray> page;  // nothing: no server listens at the address
  // Replaces the whole "Min=0" line, so it must bring its own line end; "Min=0\r\n" changes
  // nothing.
  QByteArray settingsAfterUrl;
  // Relative to the test's folder. In a folder that does not exist, the file cannot be created and
  // there is none to keep.
  const char* target;
  // What standard error starts with, and what it holds further on.
  const char* reasonStart;
  const char* reasonHolds;
};

class ProgramExportFailureTest : public ProgramExportTest {
 protected:
  void CheckFailure(const FailureCase& failure) {
    std::optional<ScriptedServer> server;
    QByteArray url = "http://127.0.0.1:1/";
    if (failure.page) {
      server.emplace(std::vector<test::Exchange>{{Reply(*failure.page)}});
      url = server->Url("/");
    } else {
      QTcpServer closed;
      ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
      url = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
    }
    QByteArray settings = WorkedExampleSettings(url);
    settings.replace("Min=0\r\n", failure.settingsAfterUrl);
    Settings(settings);
    const QString target = PathIn(QLatin1String(failure.target));
    const bool targetFolderExists = QFileInfo(target).dir().exists();
    if (targetFolderExists) WriteFile(target, test::kWorkedExampleFile);

    const Finished finished = Run({"--export", target});
    EXPECT_EQ(finished.exitCode, 1) << failure.label;
    EXPECT_TRUE(finished.err.startsWith(QString::fromUtf8(failure.reasonStart)))
        << failure.label << ": " << finished.err.toStdString();
    EXPECT_TRUE(finished.err.contains(QString::fromUtf8(failure.reasonHolds)))
        << failure.label << ": " << finished.err.toStdString();
    EXPECT_EQ(finished.out, QString()) << failure.label;
    if (targetFolderExists) {
      EXPECT_EQ(FileBytes(target), QByteArray(test::kWorkedExampleFile))
          << failure.label << ": the file must stay as it was";
    }
    const QStringList expected =
        targetFolderExists ? QStringList{"Quorvane.lua", "config.ini"} : QStringList{"config.ini"};
    QStringList entries = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
    entries.sort();
    EXPECT_EQ(entries, expected) << failure.label << ": no other file is left";
  }
};

TEST_P(ProgramExportFailureTest, AFailureSaysWhyAndLeavesTheFileAsItWas) {
  const FailureCase cases[] = {
      {"refused", std::nullopt, "Min=0\r\n", "Quorvane.lua", "Error code: 10061", ""},
      {"read stopped", MemberLines("Zorvak", "1") + MemberLines("Vexmar", "12,34.50"), "Min=0\r\n",
       "Quorvane.lua", "Page read stopped at line ", "'12,34.50'"},
      {"numbers", kTwoMembersPage, "Min=abc\r\n", "Quorvane.lua",
       "There are error in numeric values (Min dkps: \"abc\" is not a number)", ""},
      {"empty page over members", kNoMembersPage, "Min=0\r\n", "Quorvane.lua", "file downloaded",
       "\nNot exported: "},
      {"cannot create", kTwoMembersPage, "Min=0\r\n", "missing/Quorvane.lua", "Cannot create file ",
       "Quorvane.lua"},
  };
  for (const FailureCase& failure : cases) {
    CheckFailure(failure);
    QDir(folder_.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder_.path()));
  }
}

// A request that fails is no page without members: --allow-empty does not let
// it replace the file.
TEST_P(ProgramExportTest, AFailedRequestReplacesNothingEvenWithAllowEmpty) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  Settings(
      WorkedExampleSettings("http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/"));
  closed.close();
  WriteFile(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  const Finished finished = Run({"--export", "Quorvane.lua", "--allow-empty"});
  EXPECT_EQ(finished.exitCode, 1);
  EXPECT_TRUE(finished.err.startsWith(QStringLiteral("Error code: 10061 ")))
      << finished.err.toStdString();
  EXPECT_EQ(FileBytes(PathIn("Quorvane.lua")), QByteArray(test::kWorkedExampleFile));
}

TEST_P(ProgramExportTest, WithoutAFileToWriteItSaysSo) {
  Settings(WorkedExampleSettings("http://127.0.0.1:1/"));
  // No file is given here or remembered in the settings. Nothing is served at the address, so the
  // message must be about the file, not a failed download.
  const Finished finished = Run({"--export"});
  EXPECT_EQ(finished.exitCode, 1);
  EXPECT_TRUE(finished.err.startsWith(QStringLiteral("No file to export to")))
      << finished.err.toStdString();
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"config.ini"});
}

// ---- --log: one dated line per run ---------------------------------------------

// "2027-01-04 18:30:00 " and then `result`, as a pattern.
QRegularExpression DatedLine(const QString& result) {
  return QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ") +
                            QRegularExpression::escape(result) + QLatin1Char('$'));
}

// What the console shows is the log's line, so the Start menu's refresh shows
// what a scheduled one leaves; a failure's lines become one, and the lines
// before stay.
TEST_P(ProgramExportTest, ALogGetsOneDatedLinePerRunAfterTheLinesBefore) {
  ScriptedServer server({{Reply(kTwoMembersPage)}});
  const QByteArray settings = WorkedExampleSettings(server.Url("/"));
  Settings(settings);
  const QByteArray earlier = "2027-01-01 18:30:00 Exported 2 members to Zo\xC3\xAB.lua\n";
  WriteFile(PathIn("updater.log"), earlier);

  const Finished exported = Run({"--export", "Zo\u00EB.lua", "--log", "updater.log"});
  EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  const QString exportedLine = Lines(exported.outBytes, QString::fromUtf8);
  const QString exportedText = QStringLiteral("Exported 2 members to Zo\u00EB.lua");
  EXPECT_TRUE(DatedLine(exportedText).match(exportedLine).hasMatch()) << exportedLine.toStdString();

  WriteFile(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  ScriptedServer empty({{Reply(kNoMembersPage)}});
  Settings(WorkedExampleSettings(empty.Url("/")));
  const Finished refused = Run({"--export", "Quorvane.lua", "--log=updater.log"});
  EXPECT_EQ(refused.exitCode, 1);
  const QString refusedText = QStringLiteral(
      "file downloaded (no member links on this page); Not exported: the page has no members and "
      "Quorvane.lua lists some; --allow-empty replaces it");
  EXPECT_TRUE(DatedLine(refusedText).match(refused.err).hasMatch()) << refused.err.toStdString();

  EXPECT_EQ(FileBytes(PathIn("updater.log")),
            earlier + exportedLine.toUtf8() + '\n' + refused.err.toUtf8() + '\n');
}

// A name's line end would split the run's line: it is written as \x0A.
#ifdef Q_OS_UNIX
TEST_P(ProgramExportTest, AControlByteInANameStaysOnTheLogsLine) {
  ScriptedServer server({{Reply(kTwoMembersPage)}});
  Settings(WorkedExampleSettings(server.Url("/")));
  const Finished finished = Run({"--export", "two\nlines.lua", "--log", "updater.log"});
  EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
  const QByteArray log = FileBytes(PathIn("updater.log"));
  EXPECT_TRUE(log.endsWith(" Exported 2 members to two\\x0Alines.lua\n")) << log.constData();
  EXPECT_EQ(log.count('\n'), 1);
}
#endif

// The export is done, but the scheduled run must not look as if all went well.
TEST_P(ProgramExportTest, ALogThatCannotBeWrittenEndsWithThree) {
  ScriptedServer server({{Reply(kTwoMembersPage)}});
  Settings(WorkedExampleSettings(server.Url("/")));
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("updater.log")));
  const Finished finished = Run({"--export", "Quorvane.lua", "--log", "updater.log"});
  EXPECT_EQ(finished.exitCode, 3);
  EXPECT_TRUE(DatedLine(QStringLiteral("Exported 2 members to Quorvane.lua"))
                  .match(finished.out)
                  .hasMatch())
      << finished.out.toStdString();
#ifdef _WIN32
  const char* reason = "access is denied";
#else
  const char* reason = "it is a folder";
#endif
  EXPECT_EQ(finished.err, QStringLiteral("Cannot write the log updater.log (") +
                              QLatin1String(reason) + QLatin1Char(')'));
  EXPECT_TRUE(QFileInfo(PathIn("Quorvane.lua")).isFile());
}

// An output that starts with `start`, or is empty where `start` is.
bool StartsAsExpected(const QString& output, const char* start) {
  return *start == '\0' ? output.isEmpty() : output.startsWith(QLatin1String(start));
}

struct OptionsCase {
  const char* label;
  QStringList arguments;
  int exitCode;
  const char* outStart;
  const char* errStart;
};

TEST_P(ProgramExportTest, OptionsAnswerWithTheirExitCodes) {
  const OptionsCase cases[] = {
      {"help",
       {"--help"},
       0,
       "usage: updater [--export [FILE] [--allow-empty] [--verbose] [--log LOG]]",
       ""},
      {"version", {"--version"}, 0, "updater 1.0.0", ""},
      {"unknown", {"--bogus"}, 2, "", "updater: unknown option --bogus\nusage: updater "},
      {"two files", {"--export", "a.lua", "b.lua"}, 2, "", "updater: unexpected argument b.lua"},
  };
  for (const OptionsCase& options : cases) {
    const Finished finished = Run(options.arguments);
    EXPECT_EQ(finished.exitCode, options.exitCode) << options.label;
    EXPECT_TRUE(StartsAsExpected(finished.out, options.outStart))
        << options.label << ": " << finished.out.toStdString();
    EXPECT_TRUE(StartsAsExpected(finished.err, options.errStart))
        << options.label << ": " << finished.err.toStdString();
    EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files).isEmpty()) << options.label;
  }
}

INSTANTIATE_TEST_SUITE_P(Surroundings, ProgramExportTest, testing::ValuesIn(kSurroundings),
                         test::CaseLabel());
// To gtest the derived fixture is a suite of its own, which the instantiation above does not
// cover.
INSTANTIATE_TEST_SUITE_P(Surroundings, ProgramExportFailureTest, testing::ValuesIn(kSurroundings),
                         test::CaseLabel());

}  // namespace
}  // namespace updater
