// The export through Windows' own save dialog, answered through its controls
// as a user would: the proposed name, the two entries, a name without
// extension kept as typed, an existing file replaced without a question.
// Needs the windows platform plugin on a display (QT_QPA_PLATFORM=windows).

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/gui/gui_test_support.h"
#include "tests/gui/parse_fixture.h"
#include "window/save_dialog.h"
#include "window/updater.h"

namespace updater {
namespace {

constexpr char kOneMemberPage[] =
    "<a href=\"viewmember.php?name=Zo\xEB\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">120</td>\n";

// The dialog box that this thread has open, if any.
HWND OpenDialogBox() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM result) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (IsWindowVisible(window) && std::wstring_view(name) == L"#32770") {
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The file name box: a combo box in the explorer-style dialog, an edit in others.
HWND FileNameBox(HWND dialog) {
  HWND box = GetDlgItem(dialog, cmb13);
  return box != nullptr ? box : GetDlgItem(dialog, edt1);
}

QString Text(HWND window) {
  wchar_t text[MAX_PATH] = {};
  GetWindowTextW(window, text, MAX_PATH);
  return QString::fromWCharArray(text);
}

QStringList FileTypes(HWND dialog) {
  QStringList types;
  const HWND box = GetDlgItem(dialog, cmb1);
  const auto count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[MAX_PATH] = {};
    SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    types << QString::fromWCharArray(text);
  }
  return types;
}

struct DialogSeen {
  bool opened = false;
  QString proposedName;
  QStringList types;
  QString selectedType;
};

class SystemSaveDialogTest : public test::InTemporaryFolder {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("windows"))
      GTEST_SKIP() << "needs QT_QPA_PLATFORM=windows on a display for the system's dialog; "
                      "this run uses the "
                   << QGuiApplication::platformName().toStdString() << " platform";
    InTemporaryFolder::SetUp();
    TSaveDialog::UseToolkitDialog(false);
    window_ = std::make_unique<TFormUpdate>();
    window_->show();
    test::ParsePage(*window_, kOneMemberPage);
  }
  void TearDown() override {
    TSaveDialog::UseToolkitDialog(true);
    window_.reset();
    InTemporaryFolder::TearDown();
  }

  // Clicks "Export .lua" and, once the system's dialog is up, notes what it
  // shows, types `path` and confirms. A dialog still open after that (an
  // overwrite question, or a refusal) is cancelled, so the test fails instead
  // of waiting.
  DialogSeen ExportTo(const QString& path) {
    DialogSeen seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const HWND dialog = OpenDialogBox();
      if (dialog == nullptr) return;
      if (seen.opened) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      seen.opened = true;
      seen.proposedName = Text(FileNameBox(dialog));
      seen.types = FileTypes(dialog);
      seen.selectedType = Text(GetDlgItem(dialog, cmb1));
      SetWindowTextW(FileNameBox(dialog), QDir::toNativeSeparators(path).toStdWString().c_str());
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      poll.setInterval(3000);
    });
    poll.start();
    QTest::mouseClick(test::Find<QPushButton>(*window_, "Button1"), Qt::LeftButton);
    return seen;
  }

  std::unique_ptr<TFormUpdate> window_;
};

TEST_F(SystemSaveDialogTest, ProposesTheNameAndKeepsATypedNameWithoutExtension) {
  const QString target = PathIn("Quorvane");
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file, replaced without a question");
  }
  const DialogSeen seen = ExportTo(target);
  ASSERT_TRUE(seen.opened) << "no dialog of the system's";
  EXPECT_EQ(seen.proposedName, QStringLiteral("Quorvane.lua"));
  EXPECT_EQ(seen.types, (QStringList{"Lua files (*.lua)", "All files (*.*)"}));
  EXPECT_EQ(seen.selectedType, QStringLiteral("Lua files (*.lua)"));
  EXPECT_FALSE(QFile::exists(PathIn("Quorvane.lua"))) << "no extension is added";
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().startsWith("QuorvaneUsers = {\r\n\t[\"Zo\xC3\xAB\"] = 120,\r\n"));
}

}  // namespace
}  // namespace updater
