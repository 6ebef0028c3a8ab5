#include "download/http_url.h"

namespace updater {
namespace {

constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = 443;

bool StartsWithNoCase(const QByteArray& text, const QByteArray& prefix) {
  return text.size() >= prefix.size() && text.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

std::optional<std::uint16_t> ParsePort(const QByteArray& digits) {
  if (digits.isEmpty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Takes "scheme://" off the front when it comes before any "/" or "?".
QByteArray TakeScheme(QByteArray& rest) {
  const qsizetype mark = rest.indexOf("://");
  if (mark < 0) return "http";
  const QByteArray scheme = rest.left(mark);
  if (scheme.contains('/') || scheme.contains('?')) return "http";
  rest.remove(0, mark + 3);
  return scheme;
}

HttpCredentials SplitUserInfo(const QByteArray& userInfo) {
  const qsizetype colon = userInfo.indexOf(':');
  if (colon < 0) return {userInfo, {}};
  return {userInfo.left(colon), userInfo.mid(colon + 1)};
}

QByteArray PathOrRoot(const QByteArray& path) {
  if (path.isEmpty()) return "/";
  if (path.startsWith('?')) return "/" + path;
  return path;
}

// The current path without its query, cut after its last "/".
QByteArray DirectoryOf(const QByteArray& path) {
  const qsizetype query = path.indexOf('?');
  const QByteArray withoutQuery = query < 0 ? path : path.left(query);
  return withoutQuery.left(withoutQuery.lastIndexOf('/') + 1);
}

}  // namespace

std::optional<HttpAddress> SplitHttpAddress(const QByteArray& address) {
  QByteArray rest = address;
  HttpAddress result;
  result.target.tls = TakeScheme(rest).compare("https", Qt::CaseInsensitive) == 0;

  qsizetype authorityEnd = 0;
  while (authorityEnd < rest.size() && rest[authorityEnd] != '/' && rest[authorityEnd] != '?') ++authorityEnd;
  QByteArray authority = rest.left(authorityEnd);
  result.target.path = PathOrRoot(rest.mid(authorityEnd));

  const qsizetype at = authority.lastIndexOf('@');
  if (at >= 0) {
    result.credentials = SplitUserInfo(authority.left(at));
    authority.remove(0, at + 1);
  }

  const qsizetype colon = authority.indexOf(':');
  result.target.host = colon < 0 ? authority : authority.left(colon);
  result.target.port = result.target.tls ? kHttpsPort : kHttpPort;
  if (colon >= 0 && colon + 1 < authority.size()) {
    const auto port = ParsePort(authority.mid(colon + 1));
    if (!port) return std::nullopt;
    result.target.port = *port;
  }
  if (result.target.host.isEmpty()) return std::nullopt;
  return result;
}

std::optional<HttpTarget> ResolveLocation(const HttpTarget& current, const QByteArray& location) {
  if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) {
    const auto address = SplitHttpAddress(location);
    if (!address) return std::nullopt;
    return address->target;
  }
  HttpTarget next = current;
  next.path = location.startsWith('/') ? location : DirectoryOf(current.path) + location;
  return next;
}

}  // namespace updater
