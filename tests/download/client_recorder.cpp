#include "client_recorder.h"

#include <QTest>

namespace updater::test {

ClientRecorder::ClientRecorder(THttpCli& client) : client_(client) {
  client.OnSessionConnected = [this] { Add("connected"); };
  client.OnSocketError = [this] { Add("socket-error"); };
  client.OnDocBegin = [this](const BodyStart& start) {
    starts.push_back(start);
    Add("begin");
  };
  client.OnDocData = [this](const char* buffer, int len) {
    if (len < 1) Add("empty-piece");
    if (events.empty() || events.back().rfind("data:", 0) != 0) events.push_back("data:");
    events.back().append(buffer, static_cast<std::size_t>(len));
    page.append(buffer, len);
    ++pieces;
    if (afterData) afterData();
  };
  client.OnDocEnd = [this] {
    readyAtDocEnd = client_.Ready();
    Add("end");
  };
  client.OnRequestDone = [this](const RequestEnd& requestEnd) {
    readyAtDone = client_.Ready();
    ++doneCount;
    end = requestEnd;
    Add("done:" + std::to_string(requestEnd.errorCode));
    if (afterDone) afterDone();
  };
}

bool ClientRecorder::WaitForDone(int capMs) {
  return QTest::qWaitFor([this] { return doneCount > 0; }, capMs);
}

void ClientRecorder::Add(std::string event) { events.push_back(std::move(event)); }

}  // namespace updater::test
