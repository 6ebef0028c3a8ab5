#pragma once
// Answers a modal dialog that a step is about to open, from inside the
// dialog's own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace updater::test {

// Calls `answer` with the next modal dialog of type `Dialog` once it is shown,
// looking every `pollMs` milliseconds. The caller then opens the dialog (for
// instance with a click); `answer` must close it. Answers for several dialogs
// may wait at the same time.
template <typename Dialog = QWidget>
void AnswerNextModal(std::function<void(Dialog*)> answer, int pollMs = 10) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(pollMs);
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start();
}

}  // namespace updater::test
