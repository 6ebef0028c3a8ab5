#pragma once
// Splitting a request address into its parts and resolving Location values
// against the address that answered. All parts stay 8-bit bytes. Plain
// functions over byte strings, free of any toolkit.
//
// Whatever goes into a request comes out safe for the request line and the
// Host line: control bytes, DEL and blanks in a path are percent-encoded, as
// browsers do, a host holding them is refused, and a fragment ("#...") never
// reaches a request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace updater {

struct HttpTarget {
  bool tls = false;  // scheme "https"
  std::string host;  // as written, without the port; an IPv6 literal keeps its brackets
  std::uint16_t port = 80;
  std::string path = "/";  // with its query, without a fragment
};

struct HttpCredentials {
  std::string user;      // percent-decoded
  std::string password;  // percent-decoded
};

struct HttpAddress {
  HttpTarget target;
  std::optional<HttpCredentials> credentials;  // when the address carries "user[:password]@"
};

// The same scheme, host (without regard to case) and port.
bool SameOrigin(const HttpTarget& a, const HttpTarget& b);

// Why an address cannot be fetched.
enum class AddressFault {
  NoHost,      // the host is empty, a bracketed literal is malformed, or the port is not 1..65535
  UnsafeHost,  // the host holds a control byte, DEL or a blank
};

// The text after the first "#" of an address, without the "#"; nothing when
// the address has no fragment.
std::optional<std::string_view> FragmentOf(std::string_view address);

// Splits "[scheme://][user[:password]@]host[:port][path][#fragment]". The host
// ends at the first "/", "?" or "#", or is an IPv6 literal in brackets. Blanks
// and tabs before and after the address are dropped, as browsers drop them
// from a pasted address; one inside it is percent-encoded in the path.
std::variant<HttpAddress, AddressFault> SplitHttpAddress(std::string_view address);

// Where a reply's Location value leads from `current`: a full "http://" or
// "https://" address, a path on the same host, or a path relative to the
// directory of the current path.
std::variant<HttpTarget, AddressFault> ResolveLocation(const HttpTarget& current,
                                                       std::string_view location);

}  // namespace updater
