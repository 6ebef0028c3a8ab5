#pragma once
// Qt reports a connection that the peer reset as an ordinary remote close.
// The probe keeps its own reference to the connected socket so that, once Qt
// has closed its descriptor, it can still ask the system how the connection
// ended. Each system has its own file: connection_probe_linux.cpp, and
// connection_probe_other.cpp wherever the system cannot tell.

namespace updater {

class ConnectionProbe {
 public:
  ConnectionProbe() = default;
  ConnectionProbe(const ConnectionProbe&) = delete;
  ConnectionProbe& operator=(const ConnectionProbe&) = delete;
  ~ConnectionProbe() { Release(); }

  void Attach(long long socketDescriptor);
  // True when the connection ended by a reset rather than the peer's close.
  bool WasReset() const;
  void Release();

 private:
  int descriptor_ = -1;
};

}  // namespace updater
