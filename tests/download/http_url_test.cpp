#include "download/http_url.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace updater {
namespace {

struct SplitCase {
  const char* label;
  const char* address;
  bool tls;
  const char* host;
  int port;
  const char* path;
  const char* user;      // nullptr: no credentials
  const char* password;
};

class SplitHttpAddressTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitHttpAddressTest, SplitsIntoParts) {
  const SplitCase& c = GetParam();
  const auto address = SplitHttpAddress(c.address);
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->target.tls, c.tls);
  EXPECT_EQ(address->target.host, QByteArray(c.host));
  EXPECT_EQ(address->target.port, c.port);
  EXPECT_EQ(address->target.path, QByteArray(c.path));
  ASSERT_EQ(address->credentials.has_value(), c.user != nullptr);
  if (c.user) {
    EXPECT_EQ(address->credentials->user, QByteArray(c.user));
    EXPECT_EQ(address->credentials->password, QByteArray(c.password));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SplitHttpAddressTest,
    ::testing::Values(
        SplitCase{"FullAddress", "http://www.example.com/dkp/listmembers.php", false, "www.example.com", 80, "/dkp/listmembers.php",
                  nullptr, nullptr},
        SplitCase{"HostOnly", "www.example.com", false, "www.example.com", 80, "/", nullptr, nullptr},
        SplitCase{"CapitalSchemeWithPortAndQuery", "HTTP://host:8080/a/b?x=1&y=/2", false, "host", 8080, "/a/b?x=1&y=/2", nullptr, nullptr},
        SplitCase{"QueryWithoutPath", "host?q=1", false, "host", 80, "/?q=1", nullptr, nullptr},
        SplitCase{"UserAndPasswordWithColon", "http://user:pa:ss@host:81/p", false, "host", 81, "/p", "user", "pa:ss"},
        SplitCase{"UserWithoutPassword", "http://user@host/", false, "host", 80, "/", "user", ""},
        SplitCase{"Https", "https://host/p", true, "host", 443, "/p", nullptr, nullptr},
        SplitCase{"CapitalHttpsWithPort", "hTTps://host:8443", true, "host", 8443, "/", nullptr, nullptr},
        SplitCase{"OtherSchemeTakenAsHttp", "ftp://host/p", false, "host", 80, "/p", nullptr, nullptr},
        SplitCase{"EmptyPort", "host:/p", false, "host", 80, "/p", nullptr, nullptr},
        SplitCase{"EightBitBytes", "h\xe9te/\xff", false, "h\xe9te", 80, "/\xff", nullptr, nullptr}),
    test::CaseLabel());

TEST(SplitHttpAddress, RefusesAddressesWithoutHostOrWithBadPort) {
  for (const char* address : {"", "http://", "http:///path", "user:pw@", ":80/x", "host:0", "host:65536", "host:8o"}) {
    EXPECT_FALSE(SplitHttpAddress(address).has_value()) << address;
  }
}

struct LocationCase {
  const char* label;
  const char* location;
  bool tls;
  const char* host;
  int port;
  const char* path;
};

class ResolveLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ResolveLocationTest, ResolvesAgainstCurrentAddress) {
  const HttpTarget current{false, "cur.example", 8080, "/dkp/list.php?sort=name/x"};
  const LocationCase& c = GetParam();
  const auto next = ResolveLocation(current, c.location);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->tls, c.tls);
  EXPECT_EQ(next->host, QByteArray(c.host));
  EXPECT_EQ(next->port, c.port);
  EXPECT_EQ(next->path, QByteArray(c.path));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, ResolveLocationTest,
    ::testing::Values(LocationCase{"OtherHost", "http://other/page", false, "other", 80, "/page"},
                      LocationCase{"CapitalSchemeWithPort", "HTTP://Other:81", false, "Other", 81, "/"},
                      LocationCase{"Https", "https://secure/p?q", true, "secure", 443, "/p?q"},
                      LocationCase{"FromRoot", "/root/page?x=1", false, "cur.example", 8080, "/root/page?x=1"},
                      LocationCase{"BesideCurrentPage", "next.php?id=2", false, "cur.example", 8080, "/dkp/next.php?id=2"},
                      LocationCase{"DotsKept", "../up", false, "cur.example", 8080, "/dkp/../up"},
                      LocationCase{"NameStartingWithHttp", "httpish/page", false, "cur.example", 8080, "/dkp/httpish/page"}),
    test::CaseLabel());

TEST(ResolveLocation, RelativeToRootPathAndFullAddressWithoutHost) {
  const HttpTarget root{false, "h", 80, "/"};
  EXPECT_EQ(ResolveLocation(root, "a")->path, QByteArray("/a"));
  EXPECT_FALSE(ResolveLocation(root, "http://").has_value());
}

}  // namespace
}  // namespace updater
