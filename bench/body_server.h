#pragma once
// A loopback HTTP server on a thread of its own, so that its sending costs
// the window's event loop nothing. Every connection gets the same body of
// 'x' bytes once its request is in: either plain, with a Content-Length, or
// cut into chunks of one byte each.

#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

namespace updater::bench {

enum class BodyFraming { Plain, OneByteChunks };

class BodyServer {
 public:
  BodyServer(std::uint64_t bodyBytes, BodyFraming framing);
  ~BodyServer();
  BodyServer(const BodyServer&) = delete;
  BodyServer& operator=(const BodyServer&) = delete;

  // Empty when the server could not listen.
  QString Url() const;

 private:
  void Serve(std::uint64_t bodyBytes, BodyFraming framing);

  std::atomic<int> port_{-1};  // 0: listening failed
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace updater::bench
