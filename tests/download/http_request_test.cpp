#include "download/http_request.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

const QByteArray kFixedLines =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
    "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n";

TEST(BuildGetRequest, DefaultAddressGivesExactBytes) {
  const auto address = SplitHttpAddress("http://www.example.com/dkp/listmembers.php");
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(BuildGetRequest(address->target, std::nullopt),
            "GET /dkp/listmembers.php HTTP/1.0\r\n" + kFixedLines +
                "Host: www.example.com\r\n"
                "Pragma: no-cache\r\n"
                "\r\n");
}

TEST(BuildGetRequest, AuthorizationLineComesAfterPragma) {
  const HttpTarget target{false, "host", 8080, "/p?q=1"};
  EXPECT_EQ(BuildGetRequest(target, HttpCredentials{"Aladdin", "open sesame"}),
            "GET /p?q=1 HTTP/1.0\r\n" + kFixedLines +
                "Host: host\r\n"
                "Pragma: no-cache\r\n"
                "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                "\r\n");
}

}  // namespace
}  // namespace updater
