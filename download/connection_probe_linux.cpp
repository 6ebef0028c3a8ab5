// Linux: the probe keeps a duplicate of the socket's descriptor and asks the
// kernel for the connection's TCP state.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "download/connection_probe.h"

namespace updater {

void ConnectionProbe::Attach(long long socketDescriptor) {
  Release();
  if (socketDescriptor >= 0) descriptor_ = ::dup(static_cast<int>(socketDescriptor));
}

// A peer's close leaves the connection waiting for our own (CLOSE_WAIT); a
// reset takes it straight to CLOSE.
bool ConnectionProbe::WasReset() const {
  if (descriptor_ < 0) return false;
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(descriptor_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  return info.tcpi_state == TCP_CLOSE;
}

void ConnectionProbe::Release() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace updater
