#include "download/http_url.h"

#include <algorithm>

#include "text/ascii_text.h"
#include "text/decimal_number.h"

namespace updater {
namespace {

constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = 443;

using ascii::EqualNoCase;
using ascii::HexValue;
using ascii::StartsWithNoCase;

// Bytes that would break the request line or a header line, or split the
// request target: controls, DEL and the blank.
bool IsUnsafeByte(char c) {
  // Where char is signed, a byte from 0x80 up would be negative and pass for a control without
  // this cast; such bytes count as harmless here.
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

std::string PercentEncodeUnsafe(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    if (!IsUnsafeByte(c)) {
      encoded += c;
      continue;
    }
    encoded += '%';
    encoded += ascii::HexByte(static_cast<unsigned char>(c));
  }
  return encoded;
}

// "%" and two hex digits become that byte; anything else stays as it is.
std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::optional<char> byte = ascii::PercentEscapedByte(text, i)) {
      decoded += *byte;
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// At most five digits, 1 to 65535.
std::optional<std::uint16_t> ParsePort(std::string_view digits) {
  if (digits.size() > 5) return std::nullopt;
  const std::optional<std::uint16_t> port = decimal::Digits<std::uint16_t>(digits);
  return port == 0 ? std::nullopt : port;
}

std::string_view WithoutFragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

// Takes "scheme://" off the front when it comes before any "/" or "?".
std::string_view TakeScheme(std::string_view& rest) {
  const std::size_t mark = rest.find("://");
  if (mark == std::string_view::npos) return "http";
  const std::string_view scheme = rest.substr(0, mark);
  if (scheme.find_first_of("/?") != std::string_view::npos) return "http";
  rest.remove_prefix(mark + 3);
  return scheme;
}

HttpCredentials SplitUserInfo(std::string_view userInfo) {
  // Split at the first colon and before decoding, so a password may hold colons and an encoded
  // colon never divides: "joe:p:q%40" gives "joe" and "p:q@".
  const std::size_t colon = userInfo.find(':');
  if (colon == std::string_view::npos) return {PercentDecode(userInfo), {}};
  return {PercentDecode(userInfo.substr(0, colon)), PercentDecode(userInfo.substr(colon + 1))};
}

std::string PathOrRoot(std::string_view path) {
  if (path.empty()) return "/";
  const std::string encoded = PercentEncodeUnsafe(path);
  return path.front() == '?' ? "/" + encoded : encoded;
}

// The current path without its query, cut after its last "/".
std::string_view DirectoryOf(std::string_view path) {
  // The query goes first because it may hold a "/" of its own: "/a/b?x=/y" gives "/a/".
  const std::string_view withoutQuery = path.substr(0, path.find('?'));
  return withoutQuery.substr(0, withoutQuery.rfind('/') + 1);
}

bool IsIPv6LiteralByte(char c) { return HexValue(c) >= 0 || c == ':' || c == '.'; }

// Splits "host[:port]" or "[literal][:port]" into the target.
std::optional<AddressFault> SplitHostAndPort(std::string_view hostPort, HttpTarget& target) {
  std::size_t hostEnd = hostPort.find(':');
  // The colons inside a bracketed literal are not port marks, so the host ends after the "]":
  // "[::1]:8080" has close at 4 and hostEnd at 5. The brackets stay in the host.
  if (!hostPort.empty() && hostPort.front() == '[') {
    const std::size_t close = hostPort.find(']');
    if (close == std::string_view::npos || close == 1 ||
        !std::all_of(hostPort.begin() + 1, hostPort.begin() + static_cast<std::ptrdiff_t>(close),
                     IsIPv6LiteralByte) ||
        (close + 1 < hostPort.size() && hostPort[close + 1] != ':')) {
      return AddressFault::NoHost;
    }
    hostEnd = close + 1 < hostPort.size() ? close + 1 : std::string_view::npos;
  }
  const std::string_view host = hostPort.substr(0, hostEnd);
  if (host.empty()) return AddressFault::NoHost;
  if (std::any_of(host.begin(), host.end(), IsUnsafeByte)) return AddressFault::UnsafeHost;
  target.host = std::string(host);
  // An empty port, as in "host:", keeps the scheme's default that the caller has already set.
  if (hostEnd != std::string_view::npos && hostEnd + 1 < hostPort.size()) {
    const auto port = ParsePort(hostPort.substr(hostEnd + 1));
    if (!port) return AddressFault::NoHost;
    target.port = *port;
  }
  return std::nullopt;
}

}  // namespace

bool SameOrigin(const HttpTarget& a, const HttpTarget& b) {
  return a.tls == b.tls && a.port == b.port && EqualNoCase(a.host, b.host);
}

std::optional<std::string_view> FragmentOf(std::string_view address) {
  const std::size_t mark = address.find('#');
  if (mark == std::string_view::npos) return std::nullopt;
  return address.substr(mark + 1);
}

std::variant<HttpAddress, AddressFault> SplitHttpAddress(std::string_view address) {
  std::string_view rest = WithoutFragment(ascii::TrimBlanks(address));
  HttpAddress result;
  // TakeScheme also moves rest past the "://"; otherwise the search for the authority's end would
  // stop at those slashes.
  result.target.tls = EqualNoCase(TakeScheme(rest), "https");
  result.target.port = result.target.tls ? kHttpsPort : kHttpPort;

  const std::size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  result.target.path = PathOrRoot(rest.substr(authorityEnd));

  // The last "@" divides, so "u:p@ss@host" still gives the password "p@ss" and the host "host".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    result.credentials = SplitUserInfo(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  if (const auto fault = SplitHostAndPort(authority, result.target)) return *fault;
  return result;
}

std::variant<HttpTarget, AddressFault> ResolveLocation(const HttpTarget& current,
                                                       std::string_view location) {
  if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) {
    auto address = SplitHttpAddress(location);
    if (const auto* fault = std::get_if<AddressFault>(&address)) return *fault;
    // Credentials written in a location are dropped; only the target is passed on.
    return std::get<HttpAddress>(std::move(address)).target;
  }
  const std::string_view path = WithoutFragment(location);
  HttpTarget next = current;
  next.path = PercentEncodeUnsafe(path);
  // The directory is already encoded, so it is put in front after the encoding: "c d" seen from
  // "/a/b?x" gives "/a/c%20d".
  if (path.empty() || path.front() != '/') next.path.insert(0, DirectoryOf(current.path));
  return next;
}

}  // namespace updater
