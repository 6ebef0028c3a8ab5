// Windows and the other systems: the socket layer gives no way to ask how a
// closed connection ended, so a reset cannot be told from a close and counts
// as one.

#include "download/connection_probe.h"

namespace updater {

void ConnectionProbe::Attach(long long) {}
bool ConnectionProbe::WasReset() const { return false; }
void ConnectionProbe::Release() {}

}  // namespace updater
