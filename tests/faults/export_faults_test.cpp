// The export's target changes while the save dialog is open, once the user has
// confirmed the name: its folder disappears, or the file is replaced by a folder. The export then
// reports "Cannot create file <path> (<the system's reason>)" in the message box, writes nothing,
// and the window stays usable.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/updater.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/file_access.h"

namespace updater {
namespace {

using test::AnswerNextModal;
using test::Find;

// Runs `action`, answering with Yes every question whether to replace the
// file and with OK every other message box that it shows; returns their texts.
QStringList MessageBoxesDuring(const std::function<void()>& action) {
  QStringList texts;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&texts] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    texts << test::ShownText(*box);
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    QAbstractButton* answer = yes != nullptr ? yes : box->button(QMessageBox::Ok);
    ASSERT_NE(answer, nullptr) << "the message box has no Yes or OK button";
    answer->click();
  });
  poll.start();
  action();
  return texts;
}

class ExportFaultsTest : public test::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    window_ = std::make_unique<TFormUpdate>();
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    InTemporaryFolder::TearDown();
  }

  // Clicks "Export .lua", types `path` into the dialog and confirms. The
  // dialog checks the path when it is confirmed, so `meanwhile` changes the
  // target right after that check, while the dialog is still open. Returns
  // the text of the message box that follows, if any.
  QString ExportTo(const QString& path, const std::function<void()>& meanwhile) {
    bool dialogAnswered = false;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
      QObject::connect(dialog, &QDialog::accepted, dialog, meanwhile, Qt::SingleShotConnection);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(path);
      QTest::keyClick(name, Qt::Key_Return);
      dialogAnswered = true;
    });
    QStringList messages = MessageBoxesDuring(
        [this] { QTest::mouseClick(Find<QPushButton>(*window_, "Button1"), Qt::LeftButton); });
    EXPECT_TRUE(dialogAnswered);
    questions_.clear();
    while (!messages.isEmpty() && messages.first().startsWith(QStringLiteral("The member list")))
      questions_ << messages.takeFirst();
    EXPECT_LE(messages.size(), 1);
    return messages.value(0);
  }

  std::unique_ptr<TFormUpdate> window_;
  QStringList questions_;
};

QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

TEST_F(ExportFaultsTest, AFolderThatDisappearsWhileTheDialogIsOpen) {
  const QString folder = PathIn(QStringLiteral("addon"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString target = folder + QStringLiteral("/Quorvane.lua");
  const QString message = ExportTo(target, [&] { ASSERT_TRUE(QDir(folder).removeRecursively()); });
  EXPECT_EQ(message,
            QStringLiteral("Cannot create file ") + target + " (the folder does not exist)");
  EXPECT_FALSE(QFileInfo::exists(folder)) << "the export must not make the folder again";
  EXPECT_TRUE(EntriesOf(Folder()).isEmpty());
}

TEST_F(ExportFaultsTest, AFileReplacedByAFolderWhileTheDialogIsOpen) {
  const QString target = PathIn(QStringLiteral("Quorvane.lua"));
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  const QString message = ExportTo(target, [&] {
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QDir().mkdir(target));
  });
  EXPECT_EQ(message, QStringLiteral("Cannot create file ") + target + " (it is a folder)");
  // The empty list asks first: whether a folder lists members is not known.
  ASSERT_EQ(questions_.size(), 1);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("is not known")))
      << questions_[0].toStdString();
  EXPECT_TRUE(QFileInfo(target).isDir());
  EXPECT_TRUE(EntriesOf(target).isEmpty()) << "nothing is written into the folder";
  EXPECT_EQ(EntriesOf(Folder()), QStringList{QStringLiteral("Quorvane.lua")})
      << "no temporary file is left";
}

TEST_F(ExportFaultsTest, TheWindowExportsAgainAfterAFailedSave) {
  const QString missing = PathIn(QStringLiteral("gone/Quorvane.lua"));
  ASSERT_FALSE(ExportTo(missing, [] {}).isEmpty());
  const QString target = PathIn(QStringLiteral("Quorvane.lua"));
  EXPECT_TRUE(ExportTo(target, [] {}).isEmpty());
  EXPECT_TRUE(QFileInfo(target).isFile());
}

// An export of under 16 KiB onto a full disk: the existing file stays whole and
// the user is told, where a buffered write once left it empty without a word.
TEST_F(ExportFaultsTest, AFullDiskKeepsTheOldFileAndSaysSo) {
  const test::SmallFileSystem disk(PathIn(QStringLiteral("disk")));
  if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
  const QString target = disk.PathOf(QStringLiteral("Quorvane.lua"));
  const QByteArray old = "-- " + QByteArray(20000, 'o');  // Lua, and no members
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(old), old.size());
  }
  disk.Fill();

  EXPECT_EQ(ExportTo(target, [] {}),
            QStringLiteral("Cannot write file ") + target + " (the disk is full)");
  EXPECT_TRUE(questions_.isEmpty());
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), old);
}

}  // namespace
}  // namespace updater
