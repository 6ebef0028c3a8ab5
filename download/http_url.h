#pragma once
// Splitting a request address into its parts and resolving Location values
// against the address that answered. All parts stay 8-bit bytes.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace updater {

struct HttpTarget {
  bool tls = false;          // scheme "https"
  QByteArray host;           // as written, without the port
  std::uint16_t port = 80;
  QByteArray path = "/";     // with its query
};

struct HttpCredentials {
  QByteArray user;
  QByteArray password;
};

struct HttpAddress {
  HttpTarget target;
  std::optional<HttpCredentials> credentials;  // when the address carries "user[:password]@"
};

// Splits "[scheme://][user[:password]@]host[:port][path]". The host ends at
// the first "/" or "?". Returns nothing when the host is empty or the port is
// not a number from 1 to 65535.
std::optional<HttpAddress> SplitHttpAddress(const QByteArray& address);

// Where a reply's Location value leads from `current`: a full "http://" or
// "https://" address, a path on the same host, or a path relative to the
// directory of the current path. Returns nothing for a full address without
// a host.
std::optional<HttpTarget> ResolveLocation(const HttpTarget& current, const QByteArray& location);

}  // namespace updater
