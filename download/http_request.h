#pragma once
// The bytes of one GET as this program sends it.

#include <optional>
#include <string>

#include "download/http_url.h"

namespace updater {

// The request line, the Accept, User-Agent, Host and Pragma lines, the
// Authorization line when `credentials` are given, and the empty line; every
// line ends in CR LF.
std::string BuildGetRequest(const HttpTarget& target,
                            const std::optional<HttpCredentials>& credentials);

}  // namespace updater
