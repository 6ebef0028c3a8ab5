// A classic 1.4 site's standings page through the real window: links written
// "./viewmember.php", names escaped and percent-encoded, points with ',' between
// digit groups. Every member is listed by the player's own name, as the file
// will hold it (the file itself: tests/cli/program_export_test.cpp).

#include <QCheckBox>

#include "testdata/classic_14_page.h"
#include "tests/gui/parse_fixture.h"

namespace updater {
namespace {

using test::ScriptedServer;

class Classic14Page : public test::ParseTest {};

TEST_F(Classic14Page, EveryMemberIsListedByName) {
  QList<QStringList> floats, whole;
  for (const testdata::SiteMember& member : testdata::Classic14Members()) {
    const QString name = QString::fromStdString(member.name);
    floats << QStringList{name, QString::fromStdString(member.floatPoints)};
    whole << QStringList{name, QString::fromStdString(member.wholePoints)};
  }
  for (const bool allowFloats : {true, false}) {
    test::Find<QCheckBox>(*window_, "CheckBox1")->setChecked(allowFloats);
    shown_.clear();
    ScriptedServer server({{test::Reply(QByteArray::fromStdString(testdata::Classic14Page()))}});
    Parse(server.Url("/dkp/listmembers.php"));
    QTRY_VERIFY_WITH_TIMEOUT(ClientReady() && shown_.contains("file downloaded"), 10000);
    EXPECT_EQ(Status()->SimpleText(), QStringLiteral("file downloaded"));
    EXPECT_EQ(ShownRows(), allowFloats ? floats : whole);
  }
}

}  // namespace
}  // namespace updater
