// "Export .lua" from the user's side: the check of the bid fields, the preview,
// the save dialog, and the file the add-on then loads.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "tests/gui/gui_test_support.h"
#include "tests/gui/parse_fixture.h"
#include "tests/support/lua_chunk_reader.h"
#include "tests/support/whole_file.h"
#include "tests/support/worked_example.h"
#include "window/member_list_model.h"
#include "window/save_dialog.h"
#include "window/status_bar.h"
#include "window/updater.h"

namespace updater {
namespace {

using test::FileBytes;
using test::Find;

// Drives the export button of a real window and checks what reaches the file, the preview, the
// status line and the save dialog. The ExportTest fixture parses a small served page first, so a
// test starts with members to export. The dialog is modal, so its answer is handed over before the
// click and runs while that click is still in progress; the results are read after the click
// returns. Expected preview text is derived from the file's own bytes, which ties the two outputs
// together.
constexpr char kTwoMembersPage[] =
    "<a href=\"viewmember.php?name=Zorvak\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">120</td>\n"
    "<a href=\"viewmember.php?name=Vexmar\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">75</td>\n";

using test::kWorkedExampleFile;

// The preview shows the file's lines and, after the dialog, one empty line.
QString PreviewAfterExport(const QByteArray& fileText) {
  // The text widget hands back lines separated by a bare LF while the file uses CR LF, so
  // "a\r\nb\r\n" has to become "a\nb\n" before the two compare equal.
  return QString::fromUtf8(fileText).remove(QLatin1Char('\r'));
}

class ExportTest : public test::InTemporaryFolder {
 protected:
  // The base class goes first because it makes the temporary folder current, and the window reads
  // its settings from there when it is built.
  void SetUp() override {
    InTemporaryFolder::SetUp();
    window_ = std::make_unique<TFormUpdate>();
    window_->show();
    // Returns only when the request has finished, so the member list is filled before a test can
    // export it.
    test::ParsePage(*window_, kTwoMembersPage);
    // These options are set outright instead of being left to the window's defaults, because the
    // exported bytes are compared with a fixed worked example.
    Find<QCheckBox>(*window_, "CheckBox2")->setChecked(false);
    Find<QCheckBox>(*window_, "CheckBox3")->setChecked(false);
    Find<QCheckBox>(*window_, "CheckBox4")->setChecked(true);
  }
  // Destroys the window while its folder is still the current directory; only then does the base
  // class switch back.
  void TearDown() override {
    window_.reset();
    InTemporaryFolder::TearDown();
  }

  // The page's "Parse", then its export saved: the file's bytes.
  QByteArray ExportOfPage(const QByteArray& page) {
    // Replaces the two members that SetUp parsed, while the checkboxes keep the state SetUp gave
    // them.
    test::ParsePage(*window_, page);
    test::ExportTo(*window_, PathIn("Quorvane.lua"));
    return FileBytes(PathIn("Quorvane.lua"));
  }
  QString Preview() { return Find<QPlainTextEdit>(*window_, "RichEdit1")->toPlainText(); }

  std::unique_ptr<TFormUpdate> window_;
};

TEST_F(ExportTest, ConfirmedExportWritesTheFileTheAddOnLoads) {
  const QString target = PathIn("Quorvane.lua");
  test::ExportTo(*window_, target);
  const QByteArray written = FileBytes(target);
  EXPECT_EQ(written, QByteArray(kWorkedExampleFile));
  EXPECT_EQ(Preview(), PreviewAfterExport(written));
  EXPECT_EQ(test::StatusText(*window_),
            QStringLiteral("Exported 2 members to ") + QDir::toNativeSeparators(target));

  // Running the written text as Lua checks the values it yields, not just its spelling: the points
  // 120 and 75 of the parsed page must come back as numbers under the members' names.
  const test::ExportedTables tables = test::RunExportChunk(written.toStdString());
  EXPECT_EQ(tables.users, (test::LuaNumberTable{{"Zorvak", 120LL}, {"Vexmar", 75LL}}));
  EXPECT_EQ(tables.config.at("quorvane_max_bid"), test::LuaNumber(9999LL));
  EXPECT_EQ(tables.config.at("secretbids"), test::LuaNumber(1LL));
}

// A file of several megabytes goes into the preview a part at a time; the
// preview still shows it whole.
TEST_F(ExportTest, ThePreviewOfALongFileShowsItWhole) {
  QByteArray page;
  // In the fixture's page the points stand seven lines below their name. Here every line carries
  // both a name and a points cell, so the loop adds seven more lines to give all 200000 names a
  // line seven further down: M0 has that of M7, and M199999 has that of M200006.
  constexpr int kMembers = 200000;
  for (int member = 0; member < kMembers + 7; ++member) {
    page += "<a href=\"viewmember.php?name=M" + QByteArray::number(member) + "\">" +
            "<td class=\"p\">" + QByteArray::number(member) + "</td>\n";
  }
  const QByteArray written = ExportOfPage(page);
  // Guards the premise of the test: at or below 3145728 bytes the file might not need several
  // parts, and the comparison would prove little.
  ASSERT_GT(written.size(), 3 << 20);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, megabytes each, on a
  // mismatch.
  EXPECT_TRUE(Preview() == PreviewAfterExport(written)) << "the preview differs from the file";
}

// A file of tens of megabytes: the preview shows its first lines and then
// how many bytes it leaves out; the file is whole.
TEST_F(ExportTest, ThePreviewOfAVeryLongFileShowsItsBeginningAndCountsTheRest) {
  QByteArray page;
  constexpr int kMembers = 40000;
  // Padding each number to 440 characters makes the names alone 40000 * 440 = 17600000 bytes, and
  // the leading digits keep them distinct.
  for (int member = 0; member < kMembers; ++member) {
    page += "<a href=\"viewmember.php?name=" + QByteArray::number(member).leftJustified(440, 'x') +
            "\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">" + QByteArray::number(member) + "</td>\n";
  }
  const QByteArray written = ExportOfPage(page);
  // The last number, 39999, has five digits, so 435 fill characters complete its 440.
  EXPECT_TRUE(written.contains("\r\n\t[\"39999" + QByteArray(435, 'x') + "\"] = 39999,\r\n"))
      << "the file lacks its last member";

  // What the preview shows of the file, its note, and the dialog's empty line.
  QString preview = Preview();
  ASSERT_TRUE(preview.endsWith(QStringLiteral(" bytes not shown \u2026\n")))
      << preview.right(60).toStdString();
  // The preview ends in a line feed. Searching back from -2, the last character but one, skips
  // that one and finds the line feed before the note; adding 1 gives the note's first character.
  const qsizetype noteStart = preview.lastIndexOf(QLatin1Char('\n'), -2) + 1;
  // Turns the visible part back into file bytes, with CR LF line ends and UTF-8, because the note
  // counts bytes and not QString characters.
  const QByteArray shown = preview.left(noteStart).replace(QLatin1Char('\n'), "\r\n").toUtf8();
  EXPECT_TRUE(written.startsWith(shown)) << "the preview does not begin as the file does";
  // With a file of 100 bytes and 60 of them shown, the note has to say 38.
  const qsizetype leftOut = written.size() - shown.size() - 2;  // the last line end is not shown
  EXPECT_GT(leftOut, 0);
  EXPECT_EQ(preview.mid(noteStart),
            QStringLiteral("\u2026 %1 bytes not shown \u2026\n").arg(leftOut));
}

// A hostile page's name of a megabyte: the file and the member row keep it
// whole, while the preview and the list show its beginning and its end.
TEST_F(ExportTest, AVeryLongNameIsWholeInTheFileAndShortenedOnScreen) {
  // Different markers at the two ends show that the shortening takes out the middle; the whole
  // name is 1048576 + 8 bytes long.
  const QByteArray name = "Head" + QByteArray(1 << 20, 'x') + "Tail";
  const QByteArray written = ExportOfPage("<a href=\"viewmember.php?name=" + name +
                                          "\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">120</td>\n");
  // Stops the test here if the row is missing, since the next check indexes it. A count of one
  // also shows that the members from SetUp are gone.
  ASSERT_EQ(window_->Members().Rows().size(), 1u);
  EXPECT_EQ(window_->Members().Rows()[0].name, name.toStdString());
  EXPECT_TRUE(written.startsWith("QuorvaneUsers = {\r\n\t[\"" + name + "\"] = 120,\r\n}"))
      << "the file does not hold the whole name";

  const QStringList previewLines = Preview().split(QLatin1Char('\n'));
  ASSERT_GT(previewLines.size(), 1);
  const QString& nameLine = previewLines[1];
  EXPECT_TRUE(nameLine.startsWith(QStringLiteral("\t[\"Head")) &&
              nameLine.endsWith(QStringLiteral("Tail\"] = 120,")))
      << nameLine.left(40).toStdString();
  EXPECT_TRUE(nameLine.contains(QStringLiteral(" bytes not shown ")));
  // The limit is deliberately loose: it tells a shortened line from one of a megabyte without
  // fixing the exact length kept.
  EXPECT_LT(nameLine.size(), 1000);
  const QString listed = window_->Members().index(0, 0).data().toString();
  EXPECT_TRUE(listed.startsWith(QStringLiteral("Head")) && listed.endsWith(QStringLiteral("Tail")));
  EXPECT_LT(listed.size(), 1000);
}

TEST_F(ExportTest, TheDialogProposesQuorvaneLuaWithTheLuaFilter) {
  // The answer has to close the dialog itself, because the click that opened it does not return
  // before the dialog ends.
  test::ExportAnswering(*window_, [](QFileDialog* dialog) {
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
              QStringLiteral("Quorvane.lua"));
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Lua files (*.lua)", "All files (*.*)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Lua files (*.lua)"));
    // With a default suffix Qt would append it to a name typed without one, and a name such as
    // "Quorvane" could not be kept as typed.
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    dialog->reject();
  });
}

// Qt takes "*.*" literally and wants a dot in the name, whereas Windows does not. A pattern ending
// in ".*" therefore gains a second form without that ending, "*.lua" stays single, and a list is
// split at its semicolons with the blanks dropped.
TEST(SaveDialogPatternsTest, TheToolkitsPatternsMatchWhatWindowsMatches) {
  const std::pair<const char*, QStringList> cases[] = {
      {"*.lua", {"*.lua"}},
      {"*.*", {"*.*", "*"}},  // a name without a dot too
      {"Quorvane.*", {"Quorvane.*", "Quorvane"}},
      {"*.lua; *.txt", {"*.lua", "*.txt"}},
  };
  for (const auto& [windows, toolkit] : cases)
    EXPECT_EQ(ToolkitPatterns(QString::fromLatin1(windows)), toolkit) << windows;
}

// The names a dialog's file list shows, in order.
QStringList ListedNames(QFileDialog* dialog) {
  auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  if (view == nullptr) return names;
  // The model is a tree of folders, so the rows are counted under the view's root index, which is
  // the folder on display.
  for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
    names << view->model()->index(row, 0, view->rootIndex()).data().toString();
  // Sorting makes the result independent of the view's own order. The comparison is
  // case-sensitive, so "Quorvane" comes before "notes.txt", as the expected lists have it.
  names.sort();
  return names;
}

TEST_F(ExportTest, AllFilesListsEveryNameAndPickingAnEntryKeepsTheTypedName) {
  // "Quorvane" has no dot, so a literal "*.*" filter would leave it out of the list.
  for (const char* name : {"Quorvane", "notes.txt", "old.lua"}) {
    QFile file(PathIn(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QStringList everyName = {"Quorvane", "notes.txt", "old.lua"};
  const QStringList luaFiles = {"old.lua"};
  test::ExportAnswering(*window_, [&](QFileDialog* dialog) {
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A plain condition and not an ASSERT, which would leave the lambda before reject() and keep
    // the dialog open. The missing widgets are reported further down instead.
    if (types != nullptr && name != nullptr) {
      dialog->setDirectory(Folder());
      const auto lists = [&](const QStringList& names) {
        // The file list is filled in the background after a change of folder or filter, so the
        // names are polled for up to five seconds.
        return QTest::qWaitFor([&] { return ListedNames(dialog) == names; }, 5000);
      };
      EXPECT_TRUE(lists(luaFiles)) << ListedNames(dialog).join(' ').toStdString();
      name->setText(QStringLiteral("bids.lua"));
      // A key press picks the entry as a user does; setting the index from code would not emit the
      // combo box's activated signal.
      QTest::keyClick(types, Qt::Key_Down);
      EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All files (*.*)"));
      EXPECT_TRUE(lists(everyName)) << ListedNames(dialog).join(' ').toStdString();
      EXPECT_EQ(name->text(), QStringLiteral("bids.lua")) << "no extension is put in";
      QTest::keyClick(types, Qt::Key_Up);
      EXPECT_TRUE(lists(luaFiles)) << ListedNames(dialog).join(' ').toStdString();
    }
    EXPECT_NE(types, nullptr);
    EXPECT_NE(name, nullptr);
    dialog->reject();
  });
}

TEST_F(ExportTest, CancellingWritesNoFileAndThePreviewKeepsTheText) {
  test::ExportAnswering(*window_, [](QFileDialog* dialog) { dialog->reject(); });
  // Looks at the whole folder and not at one name, so a file left under another name would count
  // too.
  EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(Preview(), PreviewAfterExport(kWorkedExampleFile));
}

TEST_F(ExportTest, AnExistingFileIsReplacedWithoutAQuestion) {
  const QString target = PathIn("old.lua");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // If the export wrote over the start without truncating, any of these 5000 bytes beyond the new
  // text would remain and break the comparison.
  old.write(QByteArray(5000, 'x'));
  old.close();
  test::ExportTo(*window_, target);
  EXPECT_EQ(FileBytes(target), QByteArray(kWorkedExampleFile));
}

// Typing a path makes the name field suggest the names it matches in a popup.
// Enter, pressed in the dialog while the popup is open, goes to the popup and
// confirms the dialog; the suggestions close with it instead of staying over
// the window.
TEST_F(ExportTest, EnterOnATypedExistingPathClosesTheSuggestionsWithTheDialog) {
#ifdef _WIN32
  GTEST_SKIP() << "the program's own dialog and its suggestions are the Linux ones; Windows "
                  "shows the system's save dialog (tests/gui/system_save_dialog_test.cpp)";
#endif
  const QString target = PathIn("old.lua");
  test::WriteFile(target, "old");
  // The popup is examined again after the dialog has closed. QPointer turns null if the popup is
  // destroyed, so the later assertion ends the test instead of a dead widget being read.
  QPointer<QWidget> suggestions;
  test::ExportAnswering(*window_, [&](QFileDialog* dialog) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name != nullptr && name->completer() != nullptr) {
      suggestions = name->completer()->popup();
      // Keys reach the suggestions only while the dialog is the active window.
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)) << "the dialog is not active";
      // The dialog opens with a proposed name, and typed keys would be inserted into it. Real key
      // clicks are needed because the completer reacts to typing, not to setText.
      name->clear();
      QTest::keyClicks(name, target);
      EXPECT_TRUE(QTest::qWaitFor([&] { return suggestions->isVisible(); }, 5000))
          << "no suggestions for the typed path";
      // Sent to the window and not to the name field, so that Qt routes the key to the open popup
      // as it does with a real keyboard.
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    }
    EXPECT_NE(suggestions, nullptr) << "no name field with suggestions";
    // Without this fallback a dialog that ignored Enter would stay open and the click would never
    // return.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "Enter did not confirm the dialog";
      dialog->reject();
    }
  });
  EXPECT_EQ(FileBytes(target), QByteArray(kWorkedExampleFile));
  QApplication::processEvents();
  ASSERT_NE(suggestions, nullptr);
  EXPECT_FALSE(suggestions->isVisible()) << "the suggestions stay over the window";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ExportTest, ANameWithoutExtensionIsKeptAsTyped) {
  test::ExportTo(*window_, PathIn("Quorvane"));
  EXPECT_EQ(FileBytes(PathIn("Quorvane")), QByteArray(kWorkedExampleFile));
  // Also rules out a second file with the extension added.
  EXPECT_FALSE(QFile::exists(PathIn("Quorvane.lua")));
}

TEST_F(ExportTest, TheNextExportProposesTheChosenPath) {
  QDir(Folder()).mkdir(QStringLiteral("addon"));
  const QString target = PathIn("addon/bids.lua");
  test::ExportTo(*window_, target);
  test::ExportAnswering(*window_, [&](QFileDialog* dialog) {
    // Compares the full path, so the folder has to be remembered as well as the file name.
    EXPECT_EQ(dialog->selectedFiles().value(0), target);
    dialog->reject();
  });
}

TEST_F(ExportTest, ThePreviewAndTheListShowTheNamesTheFileHolds) {
  // Zoë and Åse in ISO 8859-1 both become UTF-8.
  test::ParsePage(
      *window_,
      "<a href=\"viewmember.php?name=Zo\xEB\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">1</td>\n"
      "<a href=\"viewmember.php?name=\xC5se\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">2</td>\n");
  test::ExportTo(*window_, PathIn("Quorvane.lua"));
  const QByteArray written = FileBytes(PathIn("Quorvane.lua"));
  EXPECT_TRUE(
      written.startsWith("QuorvaneUsers = {\r\n\t[\"Zo\xC3\xAB\"] = 1,\r\n"
                         "\t[\"\xC3\x85se\"] = 2,\r\n}"))
      << written.left(60).toHex(' ').constData();
  EXPECT_TRUE(
      Preview().startsWith(QString::fromUtf8("QuorvaneUsers = {\n\t[\"Zo\xC3\xAB\"] = 1,\n"
                                             "\t[\"\xC3\x85se\"] = 2,\n}")))
      << Preview().left(60).toStdString();
  const QAbstractItemModel* list = Find<QTreeView>(*window_, "ListView1")->model();
  // Row 1 is the second member, which shows that the list holds the decoded name just as the file
  // does.
  EXPECT_EQ(list->index(1, 0).data().toString().toUtf8(), QByteArray("\xC3\x85se"));
}

// The status line names the first field that fails, by its caption, and what was typed.
TEST_F(ExportTest, AFieldThatIsNoNumberStopsTheExportBeforeThePreview) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> typed;  // field, text
    const char* named;
  };
  // The fourth case has two bad fields and lists Edit6 first, yet Edit3 is the one named: the
  // order of the check decides, not the order of typing.
  const Case cases[] = {
      {{{"Edit5", ""}}, "Timer: \"\""},
      {{{"Edit5", "abc"}}, "Timer: \"abc\""},
      {{{"Edit5", "1,5"}}, "Timer: \"1,5\""},
      {{{"Edit6", "x"}, {"Edit3", "5o0"}}, "Max dkps: \"5o0\""},
      {{{"Edit2", "\xC3\xA9"}}, "Min dkps: \"\xC3\xA9\""},
  };
  // A successful export fills the preview first, so the later comparison notices a preview that
  // was cleared as well as one that was rewritten.
  test::ExportTo(*window_, PathIn("Quorvane.lua"));
  const QString previewBefore = Preview();
  for (const Case& c : cases) {
    // Resets all five fields, or the bad text of an earlier case would still be there and could be
    // reported in place of this one's.
    for (const char* field : {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6"})
      Find<QLineEdit>(*window_, field)->setText(QStringLiteral("0"));
    for (const auto& [field, text] : c.typed)
      Find<QLineEdit>(*window_, field)->setText(QString::fromUtf8(text));
    // Clicked directly because ExportAnswering records a failure when no save dialog appears,
    // which is the outcome wanted here.
    QTest::mouseClick(Find<QPushButton>(*window_, "Button1"), Qt::LeftButton);
    EXPECT_EQ(test::StatusText(*window_), QStringLiteral("There are error in numeric values (") +
                                              QString::fromUtf8(c.named) +
                                              QStringLiteral(" is not a number)"))
        << c.named;
    EXPECT_EQ(Preview(), previewBefore) << c.named;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog after a failed check";
  }
}

}  // namespace
}  // namespace updater
