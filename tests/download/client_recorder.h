#pragma once
// Records what a THttpCli reports, in order, for comparison in tests.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "download/http_cli.h"

namespace updater::test {

class ClientRecorder {
 public:
  explicit ClientRecorder(THttpCli& client);

  // Waits on the event loop until OnRequestDone came; false after the cap.
  bool WaitForDone(int capMs = 20000);

  // "connected", "socket-error", "begin", "data:<bytes>" (consecutive pieces
  // joined), "end" and "done:<code>".
  std::vector<std::string> events;
  QByteArray page;  // every delivered byte, as the window's buffer holds them
  int pieces = 0;   // OnDocData calls
  bool readyAtDone = false;
  bool readyAtDocEnd = true;
  int doneCount = 0;
  std::vector<BodyStart> starts;  // of every OnDocBegin
  RequestEnd end;                 // of the last OnRequestDone

  // Runs after a piece has been recorded; it may throw.
  std::function<void()> afterData;
  // Runs after OnRequestDone has been recorded.
  std::function<void()> afterDone;

 private:
  void Add(std::string event);
  THttpCli& client_;
};

}  // namespace updater::test
