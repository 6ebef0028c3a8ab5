#pragma once
// Helpers for window tests: a fresh working folder per test, finding widgets by
// object name, and answering modal dialogs that a click opens.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <functional>

#include "tests/support/modal_answer.h"

namespace updater::test {

// Runs each test in an empty temporary folder, the current directory the
// window reads its settings from.
class InTemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  }
  void TearDown() override { QDir::setCurrent(previous_); }
  QString Folder() const { return folder_.path(); }
  QString PathIn(const QString& name) const { return folder_.filePath(name); }

 private:
  QTemporaryDir folder_;
  QString previous_;
};

template <typename Widget>
Widget* Find(const QWidget& parent, const char* name) {
  Widget* widget = parent.findChild<Widget*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << "no widget named " << name;
  return widget;
}

// The text of `box` as it reads, also where it is laid out as rich text.
inline QString ShownText(const QMessageBox& box) {
  if (box.textFormat() != Qt::RichText) return box.text();
  QTextDocument shown;
  shown.setHtml(box.text());
  return shown.toPlainText();
}

// Clicks "Export .lua" of `window` and answers its save dialog with `answer`.
inline void ExportAnswering(const QWidget& window, std::function<void(QFileDialog*)> answer) {
  bool answered = false;
  AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
    answer(dialog);
    answered = true;
  });
  QTest::mouseClick(Find<QPushButton>(window, "Button1"), Qt::LeftButton);
  EXPECT_TRUE(answered) << "no save dialog";
}

// Types `path` into the save dialog's name field and confirms it.
inline void ChooseInDialog(QFileDialog* dialog, const QString& path) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  dialog->selectFile(path);
  name->setText(path);
  QTest::keyClick(name, Qt::Key_Return);
}

}  // namespace updater::test
