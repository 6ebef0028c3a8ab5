#pragma once
// Helpers for window tests: a fresh working folder per test, finding widgets by
// object name, and answering modal dialogs that a click opens.

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace updater::testing {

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

// Calls `answer` with the next modal dialog of type `Dialog` once it is shown.
// The caller then opens the dialog (for instance with a click); `answer` must
// close it. Answers for several dialogs may wait at the same time.
template <typename Dialog = QWidget>
void AnswerNextModal(std::function<void(Dialog*)> answer) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start();
}

}  // namespace updater::testing
