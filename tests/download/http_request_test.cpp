#include "download/http_request.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

const std::string kFixedLines =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
    "User-Agent: Mozilla/4.0 (compatible; ICS)\r\n";

TEST(BuildGetRequest, DefaultAddressGivesExactBytes) {
  const auto address = SplitHttpAddress("http://www.example.com/dkp/listmembers.php");
  ASSERT_TRUE(std::holds_alternative<HttpAddress>(address));
  EXPECT_EQ(BuildGetRequest(std::get<HttpAddress>(address).target, std::nullopt),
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

// Every padding length of the Base64 text, and bytes beyond ASCII.
TEST(BuildGetRequest, AuthorizationIsTheBase64OfUserColonPassword) {
  const HttpTarget target{false, "h", 80, "/"};
  const struct {
    HttpCredentials credentials;
    const char* base64;
  } cases[] = {{{"u", ""}, "dTo="},
               {{"us", ""}, "dXM6"},
               {{"u@x", "p/w"}, "dUB4OnAvdw=="},
               {{"\xff", "\x80"}, "/zqA"}};
  for (const auto& c : cases) {
    const std::string request = BuildGetRequest(target, c.credentials);
    EXPECT_NE(request.find(std::string("Authorization: Basic ") + c.base64 + "\r\n"),
              std::string::npos)
        << c.base64 << " in " << request;
  }
}

}  // namespace
}  // namespace updater
