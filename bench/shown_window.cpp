#include "bench/shown_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/member_list_model.h"
#include "app/status_bar.h"
#include "download/status_texts.h"
#include "tests/support/form_update_probe.h"
#include "tests/support/modal_answer.h"

namespace updater::bench {
namespace {

constexpr int kSettleCapMs = 60 * 1000;
const QString kDownloaded = QLatin1String(kFileDownloadedText);

}  // namespace

ShownWindow::ShownWindow() : form_(std::make_unique<TFormUpdate>()) {
  WatchRequestDone();
  form_->show();
  Settle();
}

ShownWindow::~ShownWindow() = default;

// The window's own handler runs first; onRequestDone_ is told afterwards.
void ShownWindow::WatchRequestDone() {
  THttpCli& client = TFormUpdateProbe::HttpCli(*form_);
  client.OnRequestDone = [handler = client.OnRequestDone, this](THttpRequest request,
                                                                std::uint16_t code) {
    handler(request, code);
    if (onRequestDone_) onRequestDone_();
  };
}

void ShownWindow::Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, kSettleCapMs); }

void ShownWindow::LoadPage(const QByteArray& page) {
  TFormUpdateProbe::PageBuffer(*form_) = page;
  TFormUpdateProbe::DocEnd(*form_);
  Settle();
}

FetchResult ShownWindow::Fetch(const QString& url) {
  Child<QLineEdit>("Edit1").setText(url);
  QEventLoop loop;
  onRequestDone_ = [&loop] { loop.quit(); };
  // Each body piece shows the byte count so far; the end handler then says "file downloaded".
  bool ended = false;
  Clock::time_point lastPiece{};
  const QMetaObject::Connection watch = QObject::connect(
      &Child<TStatusBar>("StatusBar1"), &TStatusBar::SimpleTextSet, [&](const QString& text) {
        ended = ended || text == kDownloaded;
        if (!ended) lastPiece = Clock::now();
      });
  const Clock::time_point click = Clock::now();
  Child<QPushButton>("BitBtn1").click();
  loop.exec();
  QObject::disconnect(watch);
  onRequestDone_ = nullptr;
  // A page without members says why after "file downloaded"; an error replaces it.
  return {ended && Status().startsWith(kDownloaded), lastPiece - click};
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
