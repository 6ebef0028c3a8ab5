// Whether a file that an export would replace lists members: from the text the
// export writes, from hand-made variants of it, and from files on disk.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "export/exported_members.h"
#include "export/lua_export.h"
#include "tests/support/worked_example.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace updater {
namespace {

TEST(ListsMembers, TheExportsOwnTextListsMembersExactlyWhenItHasRows) {
  const BidSettings bids{"0", "9999", "0", "0", "0", false, false, true};
  const std::vector<MemberRow> rows = {{"Zorvak", "120"}, {"Vexmar", "75"}};
  for (std::size_t count = 0; count <= rows.size(); ++count) {
    const std::vector<MemberRow> some(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
    EXPECT_EQ(ListsMembers(BuildLuaExport(some, bids, '.')), count > 0) << count;
  }
}

TEST(ListsMembers, TheUsersTableIsFoundAsLuaAllowsItToBeWritten) {
  const std::pair<const char*, bool> cases[] = {
      {"QuorvaneUsers={}\n", false},
      {"QuorvaneUsers = {\r\n\r\n  }\r\n", false},
      {"QuorvaneUsers = {[\"A\"]=1}\n", true},
      {"  QuorvaneUsers\t=\t{\n\t[\"A\"] = 1,\n}\n", true},
      {"-- refreshed before the raid\r\nQuorvaneUsers = {\r\n\t[\"A\"] = 1,\r\n", true},
      // Cut short after the table opens: what follows is not known.
      {"QuorvaneUsers = {\r\n", true},
      {"", false},
      {"notes about the raid\n", false},
      {"QuorvaneUsers = nil\n", false},
      {"xQuorvaneUsers = {\n[\"A\"] = 1,\n}\n", false},
      {"QuorvaneConfig = {\n\t[\"timer\"] = 0,\n}\n", false},
  };
  for (const auto& [text, lists] : cases) EXPECT_EQ(ListsMembers(text), lists) << text;
}

class FileListsMembersTest : public testing::Test {
 protected:
  QString PathIn(const char* name) const { return folder_.filePath(QLatin1String(name)); }
  void Write(const QString& path, const std::string& bytes) const {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }
  QTemporaryDir folder_;
};

TEST_F(FileListsMembersTest, AFileIsReadFromItsStartOnly) {
  Write(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  EXPECT_TRUE(FileListsMembers(PathIn("Quorvane.lua")));
  EXPECT_FALSE(FileListsMembers(PathIn("missing.lua")));
  EXPECT_FALSE(FileListsMembers(folder_.path())) << "a folder lists nothing";
  // A table that opens beyond the part looked at is not seen.
  Write(PathIn("late.lua"),
        std::string(kMemberTableLookAhead, '\n') + test::kWorkedExampleFile);
  EXPECT_FALSE(FileListsMembers(PathIn("late.lua")));
  Write(PathIn("early.lua"),
        std::string(kMemberTableLookAhead - 40, '\n') + test::kWorkedExampleFile);
  EXPECT_TRUE(FileListsMembers(PathIn("early.lua")));
}

#ifdef Q_OS_UNIX
TEST_F(FileListsMembersTest, LinksAreFollowedAndAPipeIsNotOpened) {
  Write(PathIn("Quorvane.lua"), test::kWorkedExampleFile);
  ASSERT_TRUE(QFile::link(PathIn("Quorvane.lua"), PathIn("link.lua")));
  EXPECT_TRUE(FileListsMembers(PathIn("link.lua")));
  // Opening a pipe would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(PathIn("pipe.lua").toLocal8Bit().constData(), 0600), 0);
  EXPECT_FALSE(FileListsMembers(PathIn("pipe.lua")));
}
#endif

}  // namespace
}  // namespace updater
