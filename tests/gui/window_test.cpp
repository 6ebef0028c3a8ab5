// The window as the user meets it: its layout, defaults, focus order, the
// exception display, and the settings that a run keeps.

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "app/application.h"
#include "app/member_list_model.h"
#include "app/status_bar.h"
#include "app/updater.h"
#include "settings/window_settings.h"
#include "tests/gui/gui_test_support.h"

namespace updater {
namespace {

using test::AnswerNextModal;
using test::Find;
using test::InTemporaryFolder;

QString StatusText(const TFormUpdate& window) {
  return Find<TStatusBar>(window, "StatusBar1")->SimpleText();
}

class WindowTest : public InTemporaryFolder {};

TEST_F(WindowTest, FirstStartWithoutSettingsShowsTheDefaults) {
  TFormUpdate window;
  EXPECT_EQ(Find<QLineEdit>(window, "Edit1")->text(), QLatin1String(kDefaultUrl));
  const std::pair<const char*, const char*> fields[] = {
      {"Edit2", "0"}, {"Edit3", "9999"}, {"Edit4", "0"}, {"Edit5", "0"}, {"Edit6", "0"}};
  for (const auto& [name, text] : fields)
    EXPECT_EQ(Find<QLineEdit>(window, name)->text(), QLatin1String(text)) << name;
  const std::pair<const char*, bool> switches[] = {
      {"CheckBox1", false}, {"CheckBox2", true}, {"CheckBox3", true}, {"CheckBox4", false}};
  for (const auto& [name, ticked] : switches)
    EXPECT_EQ(Find<QCheckBox>(window, name)->isChecked(), ticked) << name;
  EXPECT_EQ(Find<QTreeView>(window, "ListView1")->model()->rowCount(), 0);
  EXPECT_TRUE(Find<QPlainTextEdit>(window, "RichEdit1")->toPlainText().isEmpty());
  EXPECT_TRUE(StatusText(window).isEmpty());
  EXPECT_FALSE(QFile::exists(PathIn("config.ini"))) << "reading must not create the file";
}

TEST_F(WindowTest, WindowIsAFixedMainWindowWithItsCaptionAndACloseBoxOnly) {
  TFormUpdate window;
  EXPECT_EQ(window.windowTitle(),
            QStringLiteral("This program extract info from EQDKP standings webpage for Quorvane"));
  EXPECT_EQ(window.size(), QSize(715, 457));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  // A tool window would have no taskbar button.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "only the hints below";
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint) << "a border that does not resize";
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

struct Placement {
  const char* name;
  QRect geometry;
  const char* text;  // caption of labels, switches and buttons; nullptr otherwise
  int freeUpTo = 0;  // for a caption that may grow: where the next control on its row begins
};

TEST_F(WindowTest, EveryComponentHasItsPlaceSizeAndText) {
  const Placement placements[] = {
      {"Label1", {8, 8, 25, 13}, "URL:", 400},
      {"Edit1", {8, 24, 385, 21}, nullptr},
      {"Label2", {400, 8, 46, 13}, "Min dkps:", 456},
      {"Edit2", {400, 24, 49, 21}, nullptr},
      {"Label3", {456, 8, 49, 13}, "Max dkps:", 512},
      {"Edit3", {456, 24, 49, 21}, nullptr},
      {"Label4", {512, 8, 28, 13}, "Take:", 568},
      {"Edit4", {512, 24, 49, 21}, nullptr},
      {"Label5", {568, 8, 29, 13}, "Timer:", 624},
      {"Edit5", {568, 24, 49, 21}, nullptr},
      {"Label6", {624, 8, 44, 13}, "TimerBid:", 715},
      {"Edit6", {624, 24, 49, 21}, nullptr},
      {"CheckBox1", {8, 48, 97, 17}, "Allow float values", 112},
      {"CheckBox2", {112, 48, 81, 17}, "Web dkps", 200},
      {"CheckBox3", {200, 48, 113, 17}, "Autoupdate dkps", 320},
      {"CheckBox4", {320, 48, 81, 17}, "Secret Bids", 456},
      {"BitBtn1", {456, 48, 75, 25}, "Parse"},
      {"Button1", {552, 48, 75, 25}, "Export .lua"},
      {"ListView1", {0, 80, 715, 272}, nullptr},
      {"RichEdit1", {0, 352, 715, 86}, nullptr},
      {"StatusBar1", {0, 438, 715, 19}, nullptr},
  };
  TFormUpdate window;
  window.show();
  for (const Placement& placement : placements) {
    auto* widget = Find<QWidget>(window, placement.name);
    ASSERT_NE(widget, nullptr);
    if (placement.freeUpTo != 0) {
      // Labels and switches keep their place and may grow into the free room
      // to their right, never over the next control.
      EXPECT_EQ(widget->pos(), placement.geometry.topLeft()) << placement.name;
      EXPECT_EQ(widget->height(), placement.geometry.height()) << placement.name;
      EXPECT_GE(widget->width(), placement.geometry.width()) << placement.name;
      EXPECT_LE(widget->x() + widget->width(), placement.freeUpTo) << placement.name;
    } else {
      EXPECT_EQ(widget->geometry(), placement.geometry) << placement.name;
    }
    if (placement.text == nullptr) continue;
    const QVariant text = widget->property("text");
    EXPECT_EQ(text.toString(), QString::fromUtf8(placement.text)) << placement.name;
  }
}

// The room a control gives its caption, as its style lays the caption out.
int CaptionRoom(QWidget* widget) {
  if (qobject_cast<QLabel*>(widget) != nullptr) return widget->contentsRect().width();
  QStyleOptionButton option;
  option.initFrom(widget);
  option.text = widget->property("text").toString();
  const bool isCheckBox = qobject_cast<QCheckBox*>(widget) != nullptr;
  return widget->style()
      ->subElementRect(isCheckBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents,
                       &option, widget)
      .width();
}

// Run as it is, with the fonts this machine resolves, and by entries of their
// own with each face that stands in for the dialog font alone installed, which
// then name it in UPDATER_EXPECT_FONT_FAMILY (see CMakeLists.txt).
TEST_F(WindowTest, EveryCaptionIsShownWhole) {
  TFormUpdate window;
  window.show();
  const QString family = QFontInfo(window.font()).family();
  if (const char* expected = std::getenv("UPDATER_EXPECT_FONT_FAMILY")) {
    ASSERT_TRUE(family.startsWith(QString::fromUtf8(expected)))
        << "the window shows " << family.toStdString() << ", not " << expected
        << "; scripts/setup --with test installs it";
  }
  const char* const captioned[] = {"Label1",    "Label2",    "Label3",    "Label4",
                                   "Label5",    "Label6",    "CheckBox1", "CheckBox2",
                                   "CheckBox3", "CheckBox4", "BitBtn1",   "Button1"};
  for (const char* name : captioned) {
    auto* widget = Find<QWidget>(window, name);
    ASSERT_NE(widget, nullptr);
    const int needed = widget->fontMetrics().horizontalAdvance(widget->property("text").toString());
    EXPECT_LE(needed, CaptionRoom(widget)) << name << " in " << family.toStdString();
  }
}

TEST_F(WindowTest, ScreenReadersNameEachFieldAfterItsLabel) {
  const std::tuple<const char*, const char*, const char*> fields[] = {
      {"Label1", "Edit1", "URL"},  {"Label2", "Edit2", "Min dkps"}, {"Label3", "Edit3", "Max dkps"},
      {"Label4", "Edit4", "Take"}, {"Label5", "Edit5", "Timer"},    {"Label6", "Edit6", "TimerBid"},
  };
  TFormUpdate window;
  window.show();
  for (const auto& [labelName, fieldName, spoken] : fields) {
    auto* label = Find<QLabel>(window, labelName);
    auto* field = Find<QLineEdit>(window, fieldName);
    ASSERT_TRUE(label != nullptr && field != nullptr);
    EXPECT_EQ(label->buddy(), field) << labelName;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr) << fieldName;
    EXPECT_EQ(accessible->text(QAccessible::Name), QLatin1String(spoken)) << fieldName;
    // Each relation names the other object and what it is to this one: its label.
    const auto labelledBy = accessible->relations(QAccessible::Label);
    EXPECT_TRUE(
        std::any_of(labelledBy.begin(), labelledBy.end(),
                    [&](const auto& relation) { return relation.first->object() == label; }))
        << fieldName << " is not labelled by " << labelName;
  }
}

TEST_F(WindowTest, TabMovesThroughTheControlsInFormOrderAndNeverReachesThePreview) {
  const QStringList expected = {"Edit1",   "Edit2",     "Edit3",     "Edit4",     "Edit5",
                                "Edit6",   "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
                                "BitBtn1", "Button1",   "ListView1", "Edit1"};
  TFormUpdate window;
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Find<QLineEdit>(window, "Edit1")->setFocus();
  QStringList visited = {QApplication::focusWidget()->objectName()};
  for (qsizetype i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(visited, expected);
}

TEST_F(WindowTest, MemberListAndPreviewCannotBeEdited) {
  TFormUpdate window;
  window.show();
  auto* list = Find<QTreeView>(window, "ListView1");
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_FALSE(list->header()->sectionsClickable());
  EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Member"));
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Dkps"));
  EXPECT_LE(std::abs(list->header()->sectionSize(0) - list->header()->sectionSize(1)), 1)
      << "the two columns share the width";

  auto* preview = Find<QPlainTextEdit>(window, "RichEdit1");
  preview->setFocus();
  QTest::keyClicks(preview, "typed");
  EXPECT_TRUE(preview->toPlainText().isEmpty());
  EXPECT_FALSE(preview->focusPolicy() & Qt::TabFocus);
}

// Answers the exception display that the next step opens, keeping what it showed.
struct ShownException {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

void AcknowledgeNextException(ShownException& shown) {
  AnswerNextModal<QMessageBox>([&shown](QMessageBox* box) {
    shown = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
    box->button(QMessageBox::Ok)->click();
  });
}

TEST_F(WindowTest, ExceptionFromAClickShowsTheMessageBoxAndTheWindowGoesOn) {
  TFormUpdate window;
  window.show();
  // A save into a folder that does not exist fails inside the click handler.
  const QString target = PathIn("missing/Quorvane.lua");
  AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(target);
    QTest::keyClick(name, Qt::Key_Return);
  });
  ShownException shown;
  AcknowledgeNextException(shown);
  QTest::mouseClick(Find<QPushButton>(window, "Button1"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!shown.text.isEmpty(), 10000);
  EXPECT_EQ(shown.text,
            QStringLiteral("Cannot create file ") + target + " (the folder does not exist)");
  EXPECT_EQ(shown.title, QStringLiteral("gui_tests"));  // this program file's name
  EXPECT_EQ(shown.icon, QMessageBox::Critical);
  EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  // Both buttons still work afterwards.
  Find<QLineEdit>(window, "Edit2")->setText(QStringLiteral("x"));
  QTest::mouseClick(Find<QPushButton>(window, "Button1"), Qt::LeftButton);
  EXPECT_EQ(StatusText(window),
            QStringLiteral("There are error in numeric values (Min dkps: \"x\" is not a number)"));
  Find<QLineEdit>(window, "Edit1")->clear();
  QTest::mouseClick(Find<QPushButton>(window, "BitBtn1"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(StatusText(window).startsWith(QStringLiteral("Error code: 10022 (")),
                           10000);
}

TEST(ExceptionDisplayText, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"Disk full", "Disk full."}, {"Done.", "Done."},
      {"Stop!", "Stop!"}, {"code 7", "code 7."},       {"(see log)", "(see log)"},
      {"a-", "a-"},       {"path/", "path/."},         {"x:", "x:."},
  };
  for (const auto& [message, shown] : cases)
    EXPECT_EQ(ExceptionDisplayText(QString::fromUtf8(message)), QString::fromUtf8(shown))
        << message;
}

TEST(ApplicationTitle, IsTheProgramFileNameWithAllButItsFirstLetterInLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/updater", "updater"},     {"C:/Tools/UPDATER.EXE", "Updater"},
      {"C:/Tools/upDATER.exe", "updater"}, {"build/UpDater", "Updater"},
      {"/opt/My.Tool.bin", "My.tool"},     {"/opt/\u00c9CRAN", "\u00c9cran"},
  };
  for (const auto& [path, title] : cases)
    EXPECT_EQ(ApplicationTitle(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

TEST_F(WindowTest, AFailedStartIsShownAndTheEntryStillReturnsZero) {
  struct Case {
    std::function<void()> fail;
    QString shownText;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("Window could not be built"); },
       QStringLiteral("Window could not be built.")},
      {[] { throw 42; }, QString()},
      // A message carries a path as the system's file names spell it: UTF-8,
      // or on Windows the 8-bit code page.
      {[] { throw std::runtime_error("Cannot create file C:/Jos\xC3\xA9/x.lua"); },
       QStringLiteral("Cannot create file C:/Jos\u00e9/x.lua.")},
      {[] { throw std::runtime_error("Unable to write to C:\\Jos\xE9\\config.ini"); },
       QStringLiteral("Unable to write to C:\\Jos\u00e9\\config.ini.")},
  };
  auto* application = static_cast<TApplication*>(qApp);
  for (const Case& failing : cases) {
    ShownException shown;
    shown.text = QStringLiteral("<not shown>");
    AcknowledgeNextException(shown);
    const int exitCode = application->Run([&]() -> std::unique_ptr<QWidget> {
      failing.fail();
      return nullptr;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(shown.text, failing.shownText);
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
  }
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRunAndKeepsTheValues) {
  auto* application = static_cast<TApplication*>(qApp);
  const int exitCode = application->Run([] {
    auto window = std::make_unique<TFormUpdate>();
    window->findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("500"));
    window->findChild<QCheckBox*>(QStringLiteral("CheckBox4"))->setChecked(true);
    QTimer::singleShot(0, window.get(), &QWidget::close);
    return std::unique_ptr<QWidget>(std::move(window));
  });
  EXPECT_EQ(exitCode, 0);
  const WindowSettings kept = LoadSettings(PathIn("config.ini"));
  EXPECT_EQ(kept.maxBid, "500");
  EXPECT_TRUE(kept.secretBids);
}

TEST_F(WindowTest, ValuesComeBackInTheNextRun) {
  {
    TFormUpdate first;
    Find<QLineEdit>(first, "Edit1")->setText(QString());
    Find<QLineEdit>(first, "Edit2")->setText(QStringLiteral("1e3"));
    Find<QLineEdit>(first, "Edit6")->setText(QStringLiteral("http://dkp.test:8080/x?y=1"));
    Find<QCheckBox>(first, "CheckBox1")->setChecked(true);
    Find<QCheckBox>(first, "CheckBox3")->setChecked(false);
  }
  TFormUpdate second;
  EXPECT_EQ(Find<QLineEdit>(second, "Edit1")->text(), QString()) << "empty, not the default";
  EXPECT_EQ(Find<QLineEdit>(second, "Edit2")->text(), QStringLiteral("1e3"));
  EXPECT_EQ(Find<QLineEdit>(second, "Edit6")->text(), QStringLiteral("http://dkp.test:8080/x?y=1"));
  EXPECT_TRUE(Find<QCheckBox>(second, "CheckBox1")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(second, "CheckBox3")->isChecked());
}

TEST_F(WindowTest, SettingsGoToTheFolderThatWasCurrentAtStart) {
  QTemporaryDir elsewhere;
  {
    TFormUpdate window;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  }
  EXPECT_TRUE(QFile::exists(PathIn("config.ini")));
  EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("config.ini"))));
}

TEST_F(WindowTest, AFailedSaveAtTheEndIsShownAndChangesNothing) {
  // A folder in the file's place cannot be replaced, whatever the user's rights.
  ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("config.ini")));
  auto window = std::make_unique<TFormUpdate>();
  ShownException shown;
  AcknowledgeNextException(shown);
  window.reset();
  EXPECT_EQ(shown.text, QStringLiteral("Unable to write to ") +
                            QDir::toNativeSeparators(PathIn("config.ini")) + QLatin1Char('.'));
  EXPECT_TRUE(QFileInfo(PathIn("config.ini")).isDir());
}

}  // namespace
}  // namespace updater
