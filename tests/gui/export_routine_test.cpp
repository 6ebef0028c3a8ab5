// The officer's routine in the window: the exported file is remembered for the
// next run, the status line says what was written where, an empty list asks
// before it replaces a file with members, and Enter in the address parses.

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/updater.h"
#include "tests/gui/parse_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/whole_file.h"
#include "tests/support/worked_example.h"

namespace updater {
namespace {

using test::ChooseInDialog;
using test::FileBytes;
using test::Find;
using test::MemberLines;
using test::Reply;
using test::ScriptedServer;
using test::ShownText;
using test::WriteFile;

// Plays an officer's export from start to end: a page is served on loopback and parsed, the save
// dialog is answered, and then the file, the status line and config.ini are checked. Message boxes
// that open on the way are answered by a polling timer, which also records them, so a test creates
// its QuestionAnswerer before it exports. What is remembered between runs is tested by closing the
// window and opening another in the same folder.
const QByteArray kNoMembersPage = "<html><body>Not Found</body></html>\r\n";

// Messages spell paths with the platform's separators, so expected texts go through this; on
// Windows "a/b.lua" becomes "a\b.lua", elsewhere it is unchanged.
QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// What a question box showed, and the button that answered it.
struct Question {
  QString title, text;
  QMessageBox::StandardButtons buttons;
  // Stays NoButton when the box has no default button, so a missing default can be told from a
  // default of No.
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Counts the message boxes that open while it lives and answers each one: the
// given button is clicked, or Return is pressed where it is NoButton.
class QuestionAnswerer {
 public:
  // The timer fires in whichever event loop is running, so a box that blocks its caller in a
  // nested loop is still answered. Polling starts here, which is why the object has to exist
  // before the action that may open a box.
  explicit QuestionAnswerer(QMessageBox::StandardButton answer) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [this, answer] {
      // The save dialog is modal too; the cast gives null for it, so it is left to its own answer.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      QAbstractButton* defaultButton = box->defaultButton();
      // Recorded before the box is answered, because answering closes it and its text and buttons
      // may no longer be there to read.
      asked_.push_back(
          {box->windowTitle(), ShownText(*box), box->standardButtons(),
           defaultButton ? box->standardButton(defaultButton) : QMessageBox::NoButton});
      if (answer == QMessageBox::NoButton) {
        // Return goes to the box itself and not to a chosen button, so the outcome shows which
        // button the default really is.
        QTest::keyClick(box, Qt::Key_Return);
      } else {
        // The answer must be a button that the box offers: button() returns null for one it does
        // not have.
        box->button(answer)->click();
      }
    });
    poll_.start();
  }
  // The reference is valid only while the answerer lives. Tests assert the size before they index
  // it, so that a box that never opened fails the test and does not read past the end.
  const std::vector<Question>& Asked() const { return asked_; }

 private:
  // Destroyed with the object, which ends the connection whose lambda holds `this`; no tick can
  // reach a dead answerer.
  QTimer poll_;
  std::vector<Question> asked_;
};

// Adds the steps of the routine to the parse fixture. NextRun replaces window_, so a widget
// pointer taken from the window before it must not be used afterwards.
class ExportRoutineTest : public test::ParseTest {
 protected:
  // "Parse" of `page` served on loopback, to its end.
  void ParseServed(const QByteArray& page) {
    // The server lives only for this call, so the parse has to be over before the function
    // returns; ParseToTheEnd waits for that.
    ScriptedServer server({{Reply(page)}});
    // Drops the texts of an earlier parse, so that shown_ speaks of this one alone.
    shown_.clear();
    ParseToTheEnd(server.Url("/dkp/listmembers.php"));
  }
  void ParseTwoMembers() {
    ParseServed("<table>\r\n" + MemberLines("Zorvak", "120") + MemberLines("Vexmar", "75"));
  }

  // Clicks "Export .lua" and answers the save dialog with `answer`.
  void Export(std::function<void(QFileDialog*)> answer) {
    test::ExportAnswering(*window_, std::move(answer));
  }
  void ExportTo(const QString& path) {
    Export([&](QFileDialog* dialog) { ChooseInDialog(dialog, path); });
  }

  // Closes the window, which writes config.ini, and opens the next run's.
  void NextRun() {
    // The old window must be gone before the new one is built. Assigning the new window directly
    // would construct it first, and it would read config.ini before the old one had written it.
    window_.reset();
    window_ = std::make_unique<TFormUpdate>();
    window_->show();
  }
  // Raw bytes, so that tests can check the CR LF line ends, the quotes and bytes that are not
  // valid UTF-8.
  QByteArray Settings() const { return FileBytes(PathIn("config.ini")); }
  QString PreviewText() { return Find<QPlainTextEdit>(*window_, "RichEdit1")->toPlainText(); }
};

TEST_F(ExportRoutineTest, ASuccessfulExportSaysHowManyMembersWentWhere) {
  struct Case {
    QByteArray page;
    const char* status;
  };
  // The counts 2, 1 and 0 cover both word forms: only 1 takes "member", while 0 takes "members" as
  // 2 does.
  const Case cases[] = {
      {"<table>\r\n" + MemberLines("Zorvak", "120") + MemberLines("Vexmar", "75"),
       "Exported 2 members to "},
      {"<table>\r\n" + MemberLines("Zorvak", "120"), "Exported 1 member to "},
      {kNoMembersPage, "Exported 0 members to "},
  };
  int number = 0;
  for (const Case& exported : cases) {
    ParseServed(exported.page);
    // Each case gets a name of its own, file1.lua to file3.lua, so no case replaces the file of
    // the one before, and even the empty list has nothing to ask about.
    const QString target = PathIn(QStringLiteral("file%1.lua").arg(++number));
    // No box is expected. If one opened all the same, it would be answered and counted, and the
    // test would fail instead of hanging.
    const QuestionAnswerer answerer(QMessageBox::No);
    ExportTo(target);
    EXPECT_TRUE(answerer.Asked().empty()) << "a new file needs no question";
    EXPECT_EQ(Status()->SimpleText(), QLatin1String(exported.status) + Shown(target));
    EXPECT_TRUE(QFileInfo::exists(target));
  }
}

// A second export to the same file says what changed against the first.
TEST_F(ExportRoutineTest, AnExportOverAnEarlierOneSaysWhatChanged) {
  const QString target = PathIn(QStringLiteral("Quorvane.lua"));
  ParseTwoMembers();
  ExportTo(target);
  EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Exported 2 members to ") + Shown(target));
  // Against the first export, Zorvak goes from 120 to 95 (changed), Thandril is added (new) and
  // Vexmar is missing (gone), which gives one of each.
  ParseServed("<table>\r\n" + MemberLines("Zorvak", "95") + MemberLines("Thandril", "12"));
  ExportTo(target);
  EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Exported 2 members to ") + Shown(target) +
                                        QStringLiteral(": 1 new, 1 gone, 1 changed"));
  // The same list goes over the file just written from it, so nothing differs and the status says
  // so in words instead of three zeros.
  ExportTo(target);
  EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Exported 2 members to ") + Shown(target) +
                                        QStringLiteral(": no changes"));
}

TEST_F(ExportRoutineTest, TheNextRunProposesTheExportedFileInItsFolder) {
  // The save makes no missing folder, so it has to be there before the export.
  ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("addon")));
  const QString target = PathIn("addon/bids.lua");
  ParseTwoMembers();
  ExportTo(target);
  NextRun();
  // endsWith pins the place as well as the value: ExportFile is the last line, after SecretBids,
  // in quotes and with the path's forward slashes kept.
  EXPECT_TRUE(Settings().endsWith("SecretBids=0\r\nExportFile=\"" + target.toUtf8() + "\"\r\n"))
      << Settings().constData();
  Export([&](QFileDialog* dialog) {
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link and so have two spellings.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(PathIn("addon")).canonicalPath());
    EXPECT_EQ(dialog->selectedFiles().value(0), target);
    // Cancelled, since only the proposal is of interest here.
    dialog->reject();
  });
}

TEST_F(ExportRoutineTest, ARememberedFileWhoseFolderIsGoneIsProposedByItsName) {
  WriteFile(PathIn("config.ini"),
            "[Config]\r\nExportFile=" + PathIn("gone/bids.lua").toUtf8() + "\r\n");
  // The window being closed has exported nothing, so its write of config.ini leaves the ExportFile
  // line for the next one to read.
  NextRun();
  Export([&](QFileDialog* dialog) {
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("bids.lua"));
    // Only the file name is carried over; the folder proposed is some other one than the missing
    // "gone".
    EXPECT_NE(QFileInfo(dialog->selectedFiles().value(0)).dir().dirName(), QStringLiteral("gone"));
    dialog->reject();
  });
}

TEST_F(ExportRoutineTest, OnlyAWrittenFileIsRemembered) {
  ParseTwoMembers();
  // The first of two exports that write nothing: the dialog is cancelled. The second fails while
  // saving. Neither may leave a path behind.
  Export([](QFileDialog* dialog) { dialog->reject(); });
  // A folder that does not exist: the save fails and its message box is acknowledged.
  QuestionAnswerer acknowledge(QMessageBox::Ok);
  ExportTo(PathIn("missing/Quorvane.lua"));
  ASSERT_EQ(acknowledge.Asked().size(), 1u);
  EXPECT_TRUE(acknowledge.Asked()[0].text.startsWith(QStringLiteral("Cannot create file")));
  NextRun();
  // The key must be absent altogether, not just empty.
  EXPECT_FALSE(Settings().contains("ExportFile")) << Settings().constData();
}

// Two windows in one folder: the first exports and closes, then the second,
// which exported nothing, closes and leaves the first one's file remembered.
TEST_F(ExportRoutineTest, AWindowWithoutAnExportLeavesTheFileAnotherOneExported) {
  WriteFile(PathIn("config.ini"), "[Config]\r\nExportFile=" + PathIn("A.lua").toUtf8() + "\r\n");
  // Opened while config.ini still names A.lua, so A.lua is what this window has read. Writing that
  // back at its close would undo the other window's export.
  auto second = std::make_unique<TFormUpdate>();
  ParseTwoMembers();
  ExportTo(PathIn("B.lua"));
  // The order matters: the window that exported closes first, so the write of the one that did not
  // comes last and could overwrite B.lua.
  window_.reset();
  second.reset();
  EXPECT_TRUE(Settings().contains("ExportFile=\"" + PathIn("B.lua").toUtf8() + "\"\r\n"))
      << Settings().constData();
}

TEST_F(ExportRoutineTest, ARememberedFileThatIsKeptStaysAsItWasRead) {
  // The byte EB before ".lua" is not valid UTF-8, so a plain round trip through decoded text would
  // change it. The value also has no quotes, unlike one the program writes after an export.
  WriteFile(PathIn("config.ini"), "[Config]\r\nExportFile=/addon/Quorvan\xEB.lua\r\n");
  NextRun();
  // Two runs are needed: the first opens a window that reads the line, the second closes that
  // window and so makes it write what it read.
  NextRun();
  EXPECT_TRUE(Settings().startsWith("[Config]\r\nExportFile=/addon/Quorvan\xEB.lua\r\n"))
      << Settings().constData();
}

struct EmptyListCase {
  const char* label;
  QMessageBox::StandardButton answer;  // NoButton: Return, the default button
  // Decides two checks: whether the file's content changes and whether its path is remembered.
  bool replaced;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, next to the one the fixture already has.
class EmptyListQuestionTest : public ExportRoutineTest,
                              public testing::WithParamInterface<EmptyListCase> {};

TEST_P(EmptyListQuestionTest, AnEmptyListAsksBeforeItReplacesAFileWithMembers) {
  const QString target = PathIn("Quorvane.lua");
  WriteFile(target, test::kWorkedExampleFile);
  ParseServed(kNoMembersPage);
  QuestionAnswerer answerer(GetParam().answer);
  ExportTo(target);
  ASSERT_EQ(answerer.Asked().size(), 1u);
  const Question& asked = answerer.Asked()[0];
  EXPECT_EQ(asked.title, window_->windowTitle());
  EXPECT_EQ(asked.text, QStringLiteral("The member list is empty. Replace\n") + Shown(target) +
                            QStringLiteral("\nwith a file without members?"));
  EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(asked.defaultButton, QMessageBox::No);
  if (GetParam().replaced) {
    // The users table is written even without members, as an opening and a closing brace with
    // nothing between them.
    EXPECT_TRUE(FileBytes(target).startsWith("QuorvaneUsers = {\r\n}\r\n"));
    // The worked example lists two members and the new list none, hence "2 gone".
    EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Exported 0 members to ") + Shown(target) +
                                          QStringLiteral(": 2 gone"));
  } else {
    EXPECT_EQ(FileBytes(target), QByteArray(test::kWorkedExampleFile));
    EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Not exported"));
  }
  // Checked for every answer: the preview shows the export of the empty list even when the file
  // was not replaced.
  EXPECT_TRUE(PreviewText().endsWith(QStringLiteral("}\n"))) << "the preview's empty line";
  NextRun();
  // Only a written file is remembered, so answering No leaves config.ini without the key.
  EXPECT_EQ(Settings().contains("ExportFile"), GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(Answers, EmptyListQuestionTest,
                         testing::Values(EmptyListCase{"Yes", QMessageBox::Yes, true},
                                         EmptyListCase{"No", QMessageBox::No, false},
                                         EmptyListCase{"ReturnTakesTheDefault",
                                                       QMessageBox::NoButton, false}),
                         test::CaseLabel());

// A list that may lose members the file holds asks first, with No the
// default: an empty list over a file whose members are not known, and a list
// from a page whose read stopped early over a file that lists members or
// whose members are not known. The question names why; Yes saves, and the
// status says what it could not compare.
TEST_F(ExportRoutineTest, AListThatMayLoseMembersAsksFirst) {
  struct Case {
    const char* label;
    QByteArray page;
    QByteArray existing;
    QString question;
    QString savedStatus;
  };
  const QString target = PathIn("Quorvane.lua");
  // Vexmar's points "n/a" are no number, so the read stops there and the list holds Zorvak alone.
  const QByteArray partPage =
      "<table>\r\n" + MemberLines("Zorvak", "120") + MemberLines("Vexmar", "n/a");
  const QString notLua = QStringLiteral("Lua cannot load it: line 2: syntax error near <eof>");
  const QString stopped =
      QStringLiteral(
          "The page's read stopped at line 20: the list holds only the 1 member "
          "before it. Replace\n") +
      Shown(target) + QStringLiteral("\nwith this list?");
  // The three rows pair an empty or a partial list with a file that lists members or one that
  // cannot be loaded. In the second row the file has two members and the list keeps only Zorvak,
  // so the status reports 1 gone; with an unloadable file it gives the reason in place of counts.
  const Case cases[] = {
      {"an empty list over a file Lua cannot load", kNoMembersPage, "notes\r\n",
       QStringLiteral("The member list is empty. Replace\n") + Shown(target) +
           QStringLiteral(
               "\nwith a file without members? Whether it lists members is not known: ") +
           notLua + '.',
       QStringLiteral("Exported 0 members to ") + Shown(target) +
           QStringLiteral(" (the file it replaced could not be compared: ") + notLua + ')'},
      {"a page read in part over a file that lists members", partPage, test::kWorkedExampleFile,
       stopped + QStringLiteral(" The file lists members."),
       QStringLiteral("Exported 1 member to ") + Shown(target) + QStringLiteral(": 1 gone")},
      {"a page read in part over a file Lua cannot load", partPage, "notes\r\n",
       stopped + QStringLiteral(" Whether it lists members is not known: ") + notLua + '.',
       QStringLiteral("Exported 1 member to ") + Shown(target) +
           QStringLiteral(" (the file it replaced could not be compared: ") + notLua + ')'},
  };
  for (const Case& c : cases) {
    // NoButton presses Return and must leave the file alone, which proves that No is the default
    // in effect and not just in name; Yes then replaces it.
    for (const QMessageBox::StandardButton answer : {QMessageBox::NoButton, QMessageBox::Yes}) {
      // Written anew for each answer, since the Yes run has replaced the file.
      WriteFile(target, c.existing);
      ParseServed(c.page);
      QuestionAnswerer answerer(answer);
      ExportTo(target);
      ASSERT_EQ(answerer.Asked().size(), 1u) << c.label;
      // Compared as std::string so that a failure prints the long texts readably.
      EXPECT_EQ(answerer.Asked()[0].text.toStdString(), c.question.toStdString()) << c.label;
      EXPECT_EQ(answerer.Asked()[0].defaultButton, QMessageBox::No) << c.label;
      if (answer == QMessageBox::Yes) {
        EXPECT_EQ(Status()->SimpleText().toStdString(), c.savedStatus.toStdString()) << c.label;
        EXPECT_TRUE(FileBytes(target).startsWith("QuorvaneUsers = {\r\n")) << c.label;
      } else {
        EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Not exported")) << c.label;
        EXPECT_EQ(FileBytes(target), c.existing) << c.label;
      }
    }
  }
}

// A long path with blanks, as the add-ons' folders have, is shown on one line:
// the box is at least as wide as the path.
TEST_F(ExportRoutineTest, TheEmptyListQuestionShowsALongPathOnOneLine) {
  const QString folder = PathIn(
      QStringLiteral("World of Warcraft/_retail_/Interface/AddOns/Quorvane bids for the guild"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString target = folder + QStringLiteral("/Quorvane.lua");
  WriteFile(target, test::kWorkedExampleFile);
  ParseServed(kNoMembersPage);
  // Left empty when no box opens or its label is not found, so that case fails with a message of
  // its own and is not taken for a width of 0.
  std::optional<int> labelWidth, pathWidth;
  test::AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
    // This is the object name Qt itself gives to the label that holds a message box's text.
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      // Measured while the box is open, because the label goes with it. The path's width is taken
      // in the label's own font, so the two numbers can be compared.
      labelWidth = label->width();
      pathWidth = label->fontMetrics().horizontalAdvance(Shown(target));
    }
    // Clicked whether or not the label was found, otherwise the open box would block the export.
    box->button(QMessageBox::No)->click();
  });
  ExportTo(target);
  ASSERT_TRUE(labelWidth && pathWidth) << "no question with a label";
  EXPECT_GE(*labelWidth, *pathWidth);
  EXPECT_EQ(FileBytes(target), QByteArray(test::kWorkedExampleFile));
}

// A Parse that fails after one that worked leaves no member of the earlier
// page and no preview of it: Export then asks before it replaces the file.
TEST_F(ExportRoutineTest, AFailedParseLeavesNothingOfTheLastPageToExport) {
  // Listening on port 0 lets the system pick a free port. Once the socket is closed nobody answers
  // there, so a connection to it is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  // Read before close(), as serverPort() returns 0 for a server that is not listening.
  const QByteArray unserved = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
  closed.close();
  // Two kinds of failure: the refused connection gives 10061, and an address without a host gives
  // 10022 before any server is involved.
  const std::pair<QByteArray, const char*> failures[] = {{unserved, "Error code: 10061 "},
                                                         {"http://", "Error code: 10022 "}};
  const QString target = PathIn("Quorvane.lua");
  for (const auto& [url, error] : failures) {
    // In the second round the file of the first is still there, but a list with members replaces
    // it without a question, so no answerer is needed yet.
    ParseTwoMembers();
    ExportTo(target);
    const QByteArray written = FileBytes(target);
    // The list and the preview must be filled at this point, or finding them empty after the
    // failure would prove nothing.
    ASSERT_EQ(ShownRows().size(), 2) << url.constData();
    ASSERT_FALSE(PreviewText().isEmpty()) << url.constData();

    ParseToTheEnd(url);
    EXPECT_TRUE(Status()->SimpleText().startsWith(QLatin1String(error)))
        << Status()->SimpleText().toStdString();
    EXPECT_TRUE(ShownRows().isEmpty()) << url.constData();
    EXPECT_TRUE(PreviewText().isEmpty()) << url.constData();

    // Created only now, so that the one box it counts is the question of this last export.
    QuestionAnswerer answerer(QMessageBox::No);
    ExportTo(target);
    ASSERT_EQ(answerer.Asked().size(), 1u) << url.constData();
    EXPECT_TRUE(answerer.Asked()[0].text.startsWith(QStringLiteral("The member list is empty.")));
    EXPECT_EQ(Status()->SimpleText(), QStringLiteral("Not exported"));
    // The earlier export must survive byte for byte, as the answer was No.
    EXPECT_EQ(FileBytes(target), written) << url.constData();
  }
}

TEST_F(ExportRoutineTest, NoQuestionWhereNoMembersAreLost) {
  struct Case {
    const char* label;
    QByteArray page;
    // Without a value there is no file at the target, which is a different case from a file that
    // is empty.
    std::optional<QByteArray> existing;
  };
  // Both tables are present but hold no entries, so the file loads in Lua and is known to list no
  // members.
  const QByteArray emptyExport = "QuorvaneUsers = {\r\n}\r\n\r\nQuorvaneConfig = {\r\n}\r\n";
  const Case cases[] = {
      {"no file yet", kNoMembersPage, std::nullopt},
      {"a file without members", kNoMembersPage, emptyExport},
      {"a file of notes in Lua comments", kNoMembersPage, QByteArray("-- notes\r\n")},
      {"members over members", "<table>\r\n" + MemberLines("Zorvak", "1"),
       QByteArray(test::kWorkedExampleFile)},
  };
  for (const Case& check : cases) {
    const QString target = PathIn(QStringLiteral("Quorvane.lua"));
    // Clears what the previous case exported, so that "no file yet" holds whatever the order of
    // the rows; a missing file is no problem, since the result is ignored.
    QFile::remove(target);
    if (check.existing) WriteFile(target, *check.existing);
    ParseServed(check.page);
    QuestionAnswerer answerer(QMessageBox::No);
    ExportTo(target);
    EXPECT_TRUE(answerer.Asked().empty()) << check.label;
    // Only the start is compared, because the count and the comparison after it differ from case
    // to case.
    EXPECT_TRUE(Status()->SimpleText().startsWith(QStringLiteral("Exported "))) << check.label;
  }
}

TEST_F(ExportRoutineTest, EnterInTheAddressStartsParse) {
  ScriptedServer server({{Reply("<table>\r\n" + MemberLines("Zorvak", "120"))}});
  auto* address = Find<QLineEdit>(*window_, "Edit1");
  address->setText(QString::fromLatin1(server.Url("/dkp/listmembers.php")));
  // The key has to arrive at the address field, as Return in another widget would test something
  // else.
  address->setFocus();
  QTest::keyClick(address, Qt::Key_Return);
  // The key click returns before the page has been fetched, so the rows are polled for up to ten
  // seconds.
  QTRY_COMPARE_WITH_TIMEOUT(ShownRows(), (QList<QStringList>{{"Zorvak", "120"}}), 10000);
  // Exactly one request: Return must not start the parse twice, say through the field and a
  // default button together.
  EXPECT_EQ(server.Requests().size(), 1);
  EXPECT_EQ(shown_.last(), QStringLiteral("file downloaded"));
}

}  // namespace
}  // namespace updater
