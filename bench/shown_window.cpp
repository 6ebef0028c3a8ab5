#include "bench/shown_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "refresh/standings_refresh.h"
#include "refresh/status_texts.h"
#include "tests/support/modal_answer.h"
#include "tests/support/scripted_server.h"
#include "window/member_list_model.h"
#include "window/status_bar.h"

namespace updater::bench {
namespace {

constexpr int kSettleCapMs = 60 * 1000;
const QString kDownloaded = QLatin1String(kFileDownloadedText);

}  // namespace

ShownWindow::ShownWindow() : form_(std::make_unique<TFormUpdate>()) {
  form_->show();
  Settle();
}

ShownWindow::~ShownWindow() = default;

void ShownWindow::Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, kSettleCapMs); }

Clock::duration ShownWindow::LoadPage(const QByteArray& page) {
  const test::ScriptedServer server({{"HTTP/1.0 200 OK\r\nContent-Length: " +
                                      QByteArray::number(page.size()) + "\r\n\r\n" + page}});
  const FetchResult fetch = Fetch(QString::fromLatin1(server.Url("/")));
  Settle();
  return Clock::now() - fetch.lastPiece;
}

FetchResult ShownWindow::Fetch(const QString& url) {
  Child<QLineEdit>("Edit1").setText(url);
  QEventLoop loop;
  // Told after the window's own handler, which was connected first.
  const QMetaObject::Connection done =
      QObject::connect(&Child<StandingsRefresh>("StandingsRefresh"), &StandingsRefresh::Finished,
                       &loop, &QEventLoop::quit);
  // Each body piece shows the byte count so far; the end of the body then
  // "file downloaded", for a page without members followed by why.
  bool ended = false;
  Clock::time_point lastPiece{};
  const QMetaObject::Connection watch = QObject::connect(
      &Child<TStatusBar>("StatusBar1"), &TStatusBar::SimpleTextSet, [&](const QString& text) {
        ended = ended || text.startsWith(kDownloaded);
        if (!ended) lastPiece = Clock::now();
      });
  const Clock::time_point click = Clock::now();
  Child<QPushButton>("BitBtn1").click();
  loop.exec();
  QObject::disconnect(watch);
  QObject::disconnect(done);
  // An error replaces the text of the end of the body.
  return {ended && Status().startsWith(kDownloaded), lastPiece - click, lastPiece};
}

void ShownWindow::Export(std::function<void(QFileDialog&)> answer) {
  // Answered as soon as the dialog's own event loop runs, so the dialog costs
  // the measurement as little as it can.
  test::AnswerNextModal<QFileDialog>(
      [answer = std::move(answer)](QFileDialog* dialog) { answer(*dialog); }, 0);
  Child<QPushButton>("Button1").click();
  Settle();
}

int ShownWindow::RowCount() const { return form_->Members().rowCount(); }

QString ShownWindow::Status() const { return Child<TStatusBar>("StatusBar1").SimpleText(); }

void Cancel(QFileDialog& dialog) { dialog.reject(); }

std::function<void(QFileDialog&)> SaveAs(const QString& path) {
  return [path](QFileDialog& dialog) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    // accept() is a protected slot: the dialog's own Save button runs it the same way.
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
  };
}

}  // namespace updater::bench
