// `updater --export` against a page that the server's close cuts short, or
// whose framing breaks the rules: it says so, ends with exit code 1 and leaves
// the add-on file as it was. Framed within the rules, the page is exported.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/cut_page.h"
#include "tests/support/scripted_server.h"
#include "tests/support/whole_file.h"
#include "tests/support/worked_example.h"

namespace updater {
namespace {

using test::FileBytes;
using test::ScriptedServer;
using test::WriteFile;

// Two members, each link seven lines above its points.
const QByteArray kFirstRows =
    "<a href=\"viewmember.php?s=&amp;name=Zorvak\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">120</td>\n";
const QByteArray kPage =
    kFirstRows +
    "<a href=\"viewmember.php?s=&amp;name=Vexmar\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">75</td>\n";

TEST(CutPageExportTest, APageCutShortOrFramedAgainstTheRulesFailsAndLeavesTheFileAsItWas) {
  for (const test::CutPage& c : test::CutPages(kPage, kFirstRows.size())) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScriptedServer server({{c.reply}});
    WriteFile(folder.filePath("config.ini"), "[Config]\r\nUrl=" + server.Url("/") + "\r\n");
    WriteFile(folder.filePath("Quorvane.lua"), test::kWorkedExampleFile);

    QProcess program;
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(UPDATER_PROGRAM), {"--export", "Quorvane.lua"});
    ASSERT_TRUE(program.waitForStarted(30000)) << c.label;
    // The server answers from this event loop while the program runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000))
        << c.label;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.label;
    if (c.status.isEmpty()) {
      EXPECT_EQ(program.exitCode(), 0)
          << c.label << ": " << program.readAllStandardError().toStdString();
      const QByteArray file = FileBytes(folder.filePath("Quorvane.lua"));
      EXPECT_TRUE(file.contains("[\"Zorvak\"] = 120") && file.contains("[\"Vexmar\"] = 75"))
          << c.label << ": " << file.toStdString();
      continue;
    }
    EXPECT_EQ(program.exitCode(), 1) << c.label;
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()).trimmed(), c.status) << c.label;
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << c.label;
    EXPECT_EQ(FileBytes(folder.filePath("Quorvane.lua")), QByteArray(test::kWorkedExampleFile))
        << c.label;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Quorvane.lua", "config.ini"}))
        << c.label << ": no other file is left";
  }
}

}  // namespace
}  // namespace updater
