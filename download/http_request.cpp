/*
 * Builds the text of one GET with its header lines in a fixed order; given credentials are joined
 * as user:password and written in Base64 for Basic authorization.
 */
#include "download/http_request.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace updater {
namespace {

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    // A last group of one or two bytes is filled up with zero bits and its output with "=": "A"
    // gives 0x410000, the indices 16 and 16, and so "QQ==".
    for (std::size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      encoded += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
    }
  }
  return encoded;
}

std::string BasicAuthorization(const HttpCredentials& credentials) {
  return "Basic " + Base64(credentials.user + ':' + credentials.password);
}

void AppendLine(std::string& request, std::string_view line) {
  request += line;
  request += "\r\n";
}

}  // namespace

std::string BuildGetRequest(const HttpTarget& target,
                            const std::optional<HttpCredentials>& credentials) {
  std::string request;
  // Path and host go in as they are, so they must come free of blanks and line breaks, as
  // SplitHttpAddress and ResolveLocation leave them.
  AppendLine(request, "GET " + target.path + " HTTP/1.0");
  AppendLine(request, "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
  AppendLine(request, "User-Agent: Mozilla/4.0 (compatible; ICS)");
  AppendLine(request, "Host: " + target.host);
  AppendLine(request, "Pragma: no-cache");
  if (credentials) AppendLine(request, "Authorization: " + BasicAuthorization(*credentials));
  AppendLine(request, {});
  return request;
}

}  // namespace updater
