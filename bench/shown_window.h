#pragma once
// The program's window, shown off screen, driven the way a user drives it:
// a page handed to the download's end handler, the "Parse" button against a
// server, the "Export .lua" button with its save dialog answered.

#include <QByteArray>
#include <QFileDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "app/updater.h"

namespace updater::bench {

using Clock = std::chrono::steady_clock;

struct FetchResult {
  bool ok = false;             // the status line says "file downloaded"
  Clock::duration download{};  // from the click to the last body piece in PageBuffer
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

  // The page as a finished download: into PageBuffer, then the end handler and
  // whatever it leaves pending.
  void LoadPage(const QByteArray& page);

  // Sets the address, clicks "Parse" and runs the event loop until the request is done.
  FetchResult Fetch(const QString& url);

  // Clicks "Export .lua", lets `answer` close the save dialog, and settles.
  void Export(std::function<void(QFileDialog&)> answer);

  int RowCount() const;
  QString Status() const;

 private:
  void WatchRequestDone();

  std::unique_ptr<TFormUpdate> form_;
  std::function<void()> onRequestDone_;
};

// Save dialog answers.
void Cancel(QFileDialog& dialog);
std::function<void(QFileDialog&)> SaveAs(const QString& path);

}  // namespace updater::bench
