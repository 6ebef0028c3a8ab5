#pragma once
// The program's window, shown off screen, driven the way a user drives it:
// the "Parse" button against a server, the "Export .lua" button with its save
// dialog answered.

#include <QByteArray>
#include <QFileDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "window/updater.h"

namespace updater::bench {

using Clock = std::chrono::steady_clock;

struct FetchResult {
  bool ok = false;             // the status line says "file downloaded"
  Clock::duration download{};  // from the click to the last body piece in PageBuffer
  Clock::time_point lastPiece{};
};

class ShownWindow {
 public:
  ShownWindow();
  ~ShownWindow();

  template <typename Widget>
  Widget& Child(const char* name) const {
    return *form_->findChild<Widget*>(QLatin1String(name));
  }

  // Runs what is pending (layout, paint, timers due) until nothing is left.
  static void Settle();

  // "Parse" of the page, served from loopback, and whatever it leaves pending:
  // gives the time from the last body piece until nothing is left, the read
  // of the page and the list's layout.
  Clock::duration LoadPage(const QByteArray& page);

  // Sets the address, clicks "Parse" and runs the event loop until the request is done.
  FetchResult Fetch(const QString& url);

  // Clicks "Export .lua", lets `answer` close the save dialog, and settles.
  void Export(std::function<void(QFileDialog&)> answer);

  int RowCount() const;
  QString Status() const;

 private:
  std::unique_ptr<TFormUpdate> form_;
};

// Save dialog answers.
void Cancel(QFileDialog& dialog);
std::function<void(QFileDialog&)> SaveAs(const QString& path);

}  // namespace updater::bench
