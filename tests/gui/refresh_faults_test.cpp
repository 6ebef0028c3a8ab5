// A value that a refresh from config.ini cannot use is pointed out where it is
// typed: its field is marked and the status line names it; the text before
// comes back once it is corrected. Closing the window with one asks first,
// going back by default, and config.ini keeps what the fields hold either way.

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "tests/gui/parse_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/whole_file.h"

namespace updater {
namespace {

using test::FileBytes;
using test::Find;
using test::ShownText;

const QString kNoHostReason = QStringLiteral(
    "the address has no host, its host holds a control character or a blank, or its port is not 1 "
    "to 65535");

struct TypedCase {
  const char* label;
  const char* field;  // the object name of the field typed into
  const char* typed;
  QString status;  // what the status line names
};

void PrintTo(const TypedCase& typed, std::ostream* out) { *out << typed.label; }

class TypedFaultTest : public test::ParseTest, public testing::WithParamInterface<TypedCase> {
 protected:
  QLineEdit* Field(const char* name) { return Find<QLineEdit>(*window_, name); }
  void Retype(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }
  // Whether `field` looks as one the refresh cannot use: another background
  // than an untouched field's, and a tool tip that says why.
  bool Marked(QLineEdit* field) {
    return field->palette().color(QPalette::Base) != window_->palette().color(QPalette::Base) ||
           !field->toolTip().isEmpty();
  }
};

TEST_P(TypedFaultTest, TheFieldIsMarkedAndNamedUntilItIsCorrected) {
  const TypedCase& typed = GetParam();
  Status()->SetSimpleText(QStringLiteral("file downloaded"));
  QLineEdit* field = Field(typed.field);
  const QString before = field->text();
  Retype(field, QString::fromUtf8(typed.typed));

  EXPECT_EQ(Status()->SimpleText(), typed.status);
  EXPECT_NE(field->palette().color(QPalette::Base), Field("Edit5")->palette().color(QPalette::Base))
      << "the field looks as the others do";
  EXPECT_EQ(field->toolTip(), typed.status);
  for (const char* other : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"}) {
    if (QLatin1String(other) == QLatin1String(typed.field)) continue;
    EXPECT_FALSE(Marked(Field(other))) << other;
  }

  Retype(field, before);
  EXPECT_FALSE(Marked(field));
  EXPECT_EQ(Status()->SimpleText(), QStringLiteral("file downloaded"));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TypedFaultTest,
    testing::Values(
        TypedCase{"MaxWithALetter", "Edit3", "5o0", R"(Max dkps: "5o0" is not a number)"},
        TypedCase{"EmptyMin", "Edit2", "", R"(Min dkps: "" is not a number)"},
        TypedCase{"TakeWithTwoSeparators", "Edit4", "1.5.2", R"(Take: "1.5.2" is not a number)"},
        TypedCase{"TimerBidWithAUnit", "Edit6", "30s", R"(TimerBid: "30s" is not a number)"},
        TypedCase{"SchemeAlone", "Edit1", "http://",
                  R"(URL: "http://" is no address to download from: )" + kNoHostReason},
        TypedCase{
            "PortZero", "Edit1", "http://dkp.example.org:0/",
            R"(URL: "http://dkp.example.org:0/" is no address to download from: )" + kNoHostReason},
        TypedCase{
            "BlankInHost", "Edit1", "http://dkp example.org/",
            R"(URL: "http://dkp example.org/" is no address to download from: )" + kNoHostReason}),
    test::CaseLabel());

class CloseQuestionTest : public test::ParseTest {
 protected:
  struct Asked {
    QString title, text, defaultButton;
  };
  // Closes the window from its caption, answering the question, if one opens,
  // with the button named `answer` (or Return where it is empty). The
  // question is modal, so it is open, if at all, while close() runs.
  std::optional<Asked> CloseAnswering(const QString& answer) {
    std::optional<Asked> asked;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || asked) return;
      asked = Asked{box->windowTitle(), ShownText(*box), box->defaultButton()->objectName()};
      if (answer.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Return);
      } else {
        box->findChild<QAbstractButton*>(answer)->click();
      }
    });
    poll.start();
    window_->close();
    return asked;
  }
  QByteArray SettingsAfterTheEnd() {
    window_.reset();
    return FileBytes(PathIn("config.ini"));
  }
};

TEST_F(CloseQuestionTest, ClosingWithAValueTheRefreshRefusesAsksAndGoesBackByDefault) {
  Find<QLineEdit>(*window_, "Edit3")->setText(QStringLiteral("5o0"));
  for (const QString& answer : {QStringLiteral("GoBackButton"), QString()}) {
    const std::optional<Asked> asked = CloseAnswering(answer);
    ASSERT_TRUE(asked) << "closed without a question";
    EXPECT_EQ(asked->title, window_->windowTitle());
    EXPECT_EQ(asked->defaultButton, QStringLiteral("GoBackButton"));
    EXPECT_EQ(asked->text,
              QStringLiteral("A refresh cannot use these values:\n"
                             "Max dkps: \"5o0\" is not a number\n"
                             "\n"
                             "config.ini keeps them as they are, and every refresh from it "
                             "(updater --export, a scheduled refresh) then fails with:\n"
                             "There are error in numeric values (Max dkps: \"5o0\" is not a "
                             "number)\n"
                             "\n"
                             "Go back and correct them, or close anyway?"))
        << asked->text.toStdString();
    EXPECT_TRUE(window_->isVisible()) << "the window closed";
  }
  EXPECT_TRUE(SettingsAfterTheEnd().contains("\r\nMax=5o0\r\n"));
}

// The refresh fetches first, so the address's failure is the one it ends with.
TEST_F(CloseQuestionTest, ClosingAnywayKeepsEveryValueAsTyped) {
  Find<QLineEdit>(*window_, "Edit1")->setText(QStringLiteral("http://"));
  Find<QLineEdit>(*window_, "Edit6")->setText(QStringLiteral("1,5"));
  const std::optional<Asked> asked = CloseAnswering(QStringLiteral("CloseAnywayButton"));
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->text.contains(QStringLiteral("URL: \"http://\" is no address to download "
                                                  "from: ") +
                                   kNoHostReason +
                                   QStringLiteral("\nTimerBid: \"1,5\" is not a "
                                                  "number\n")))
      << asked->text.toStdString();
  EXPECT_TRUE(asked->text.contains(QStringLiteral("fails with:\nError code: 10022 (") +
                                   kNoHostReason + QStringLiteral(")\n")))
      << asked->text.toStdString();
  EXPECT_FALSE(window_->isVisible());
  const QByteArray settings = SettingsAfterTheEnd();
  EXPECT_TRUE(settings.contains("Url=http://\r\n")) << settings.constData();
  EXPECT_TRUE(settings.contains("TimerBid=1,5\r\n")) << settings.constData();
}

TEST_F(CloseQuestionTest, ValuesTheRefreshTakesCloseWithoutAQuestion) {
  EXPECT_FALSE(CloseAnswering(QStringLiteral("GoBackButton")));
  EXPECT_FALSE(window_->isVisible());
}

// A config.ini that already holds such a value shows it as the window opens.
TEST_F(CloseQuestionTest, AValueReadFromConfigIniIsMarkedAtTheStart) {
  test::WriteFile(PathIn("config.ini"), "[Config]\r\nMax=5o0\r\n");
  window_ = std::make_unique<TFormUpdate>();
  EXPECT_EQ(Find<TStatusBar>(*window_, "StatusBar1")->SimpleText(),
            QStringLiteral("Max dkps: \"5o0\" is not a number"));
  EXPECT_FALSE(Find<QLineEdit>(*window_, "Edit3")->toolTip().isEmpty());
}

}  // namespace
}  // namespace updater
