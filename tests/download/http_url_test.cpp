#include "download/http_url.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace updater {
namespace {

using namespace std::string_literals;

struct SplitCase {
  const char* label;
  std::string address;
  bool tls;
  const char* host;
  int port;
  std::string path;
  const char* user;  // nullptr: no credentials
  const char* password;
};

class SplitHttpAddressTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitHttpAddressTest, SplitsIntoParts) {
  const SplitCase& c = GetParam();
  const auto split = SplitHttpAddress(c.address);
  const auto* address = std::get_if<HttpAddress>(&split);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->target.tls, c.tls);
  EXPECT_EQ(address->target.host, c.host);
  EXPECT_EQ(address->target.port, c.port);
  EXPECT_EQ(address->target.path, c.path);
  ASSERT_EQ(address->credentials.has_value(), c.user != nullptr);
  if (c.user) {
    EXPECT_EQ(address->credentials->user, c.user);
    EXPECT_EQ(address->credentials->password, c.password);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SplitHttpAddressTest,
    ::testing::Values(
        SplitCase{"FullAddress", "http://www.example.com/dkp/listmembers.php", false,
                  "www.example.com", 80, "/dkp/listmembers.php", nullptr, nullptr},
        SplitCase{"HostOnly", "www.example.com", false, "www.example.com", 80, "/", nullptr,
                  nullptr},
        SplitCase{"CapitalSchemeWithPortAndQuery", "HTTP://host:8080/a/b?x=1&y=/2", false, "host",
                  8080, "/a/b?x=1&y=/2", nullptr, nullptr},
        SplitCase{"QueryWithoutPath", "host?q=1", false, "host", 80, "/?q=1", nullptr, nullptr},
        SplitCase{"UserAndPasswordWithColon", "http://user:pa:ss@host:81/p", false, "host", 81,
                  "/p", "user", "pa:ss"},
        SplitCase{"UserWithoutPassword", "http://user@host/", false, "host", 80, "/", "user", ""},
        SplitCase{"Https", "https://host/p", true, "host", 443, "/p", nullptr, nullptr},
        SplitCase{"CapitalHttpsWithPort", "hTTps://host:8443", true, "host", 8443, "/", nullptr,
                  nullptr},
        SplitCase{"OtherSchemeTakenAsHttp", "ftp://host/p", false, "host", 80, "/p", nullptr,
                  nullptr},
        SplitCase{"EmptyPort", "host:/p", false, "host", 80, "/p", nullptr, nullptr},
        SplitCase{"EightBitBytes", "h\xe9te/\xff", false, "h\xe9te", 80, "/\xff", nullptr, nullptr},
        // User and password are percent-decoded; a malformed escape stays as written.
        SplitCase{"PercentDecodedCredentials", "http://u%40x:p%2Fw%3a@host/", false, "host", 80,
                  "/", "u@x", "p/w:"},
        SplitCase{"MalformedEscapesKept", "http://a%2:b%zz%@host/", false, "host", 80, "/", "a%2",
                  "b%zz%"},
        // Control bytes, DEL and blanks in the path or query are percent-encoded.
        SplitCase{"BlanksEncoded", "http://host/a b?c=d e", false, "host", 80, "/a%20b?c=d%20e",
                  nullptr, nullptr},
        SplitCase{"BareCarriageReturnEncoded", "http://host/x\rX-Injected: yes", false, "host", 80,
                  "/x%0DX-Injected:%20yes", nullptr, nullptr},
        SplitCase{"ControlBytesEncoded", "http://host/\n\t\x01\x7f"s + "\0"s, false, "host", 80,
                  "/%0A%09%01%7F%00", nullptr, nullptr},
        SplitCase{"BlankInQueryWithoutPath", "http://host?a b", false, "host", 80, "/?a%20b",
                  nullptr, nullptr},
        SplitCase{"EscapesKept", "http://host/%41%20", false, "host", 80, "/%41%20", nullptr,
                  nullptr},
        // Blanks and tabs pasted around the address are dropped; those inside stay encoded.
        SplitCase{"BlanksAroundDropped", " \t http://host/a b?c \t ", false, "host", 80, "/a%20b?c",
                  nullptr, nullptr},
        SplitCase{"BlankAfterHostDropped", "http://host:81 ", false, "host", 81, "/", nullptr,
                  nullptr},
        SplitCase{"LineEndAroundKept", "http://host/p\r\n", false, "host", 80, "/p%0D%0A", nullptr,
                  nullptr},
        // A fragment never reaches the request.
        SplitCase{"FragmentDropped", "http://host/api.php?function=points#pool=2", false, "host",
                  80, "/api.php?function=points", nullptr, nullptr},
        SplitCase{"FragmentAfterHost", "http://host#pool=2", false, "host", 80, "/", nullptr,
                  nullptr},
        SplitCase{"FragmentAfterPort", "http://host:81#x/y?z", false, "host", 81, "/", nullptr,
                  nullptr},
        // Bracketed IPv6 literals keep their brackets for the Host line.
        SplitCase{"IPv6LiteralWithPort", "http://[::1]:8080/p", false, "[::1]", 8080, "/p", nullptr,
                  nullptr},
        SplitCase{"IPv6Literal", "http://[2001:db8::7]", false, "[2001:db8::7]", 80, "/", nullptr,
                  nullptr},
        SplitCase{"IPv6MappedWithCredentials", "https://u:p@[::ffff:127.0.0.1]/p?q", true,
                  "[::ffff:127.0.0.1]", 443, "/p?q", "u", "p"}),
    test::CaseLabel());

struct RefusedCase {
  const char* label;
  std::string address;
  AddressFault fault;
};

class RefusedAddressTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAddressTest, GivesItsFault) {
  const auto split = SplitHttpAddress(GetParam().address);
  const auto* fault = std::get_if<AddressFault>(&split);
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(*fault, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RefusedAddressTest,
    ::testing::Values(
        RefusedCase{"Empty", "", AddressFault::NoHost},
        RefusedCase{"SchemeOnly", "http://", AddressFault::NoHost},
        RefusedCase{"BlanksOnly", " \t ", AddressFault::NoHost},
        RefusedCase{"BlankBeforeHost", "http:// host/", AddressFault::UnsafeHost},
        RefusedCase{"NoHostBeforePath", "http:///path", AddressFault::NoHost},
        RefusedCase{"CredentialsOnly", "user:pw@", AddressFault::NoHost},
        RefusedCase{"PortOnly", ":80/x", AddressFault::NoHost},
        RefusedCase{"PortZero", "host:0", AddressFault::NoHost},
        RefusedCase{"PortTooLarge", "host:65536", AddressFault::NoHost},
        RefusedCase{"PortNotANumber", "host:8o", AddressFault::NoHost},
        RefusedCase{"OnlyAFragment", "#only-a-fragment", AddressFault::NoHost},
        RefusedCase{"UnclosedBracket", "http://[::1/", AddressFault::NoHost},
        RefusedCase{"EmptyBrackets", "http://[]/", AddressFault::NoHost},
        RefusedCase{"BytesAfterBracket", "http://[::1]x/", AddressFault::NoHost},
        RefusedCase{"BlankInBrackets", "http://[::1 ]/", AddressFault::NoHost},
        RefusedCase{"NulInHost", "http://127.0.0.1\0.evil.example/"s, AddressFault::UnsafeHost},
        RefusedCase{"LineEndInHost", "http://host\r\nX: y/", AddressFault::UnsafeHost},
        RefusedCase{"BlankInHost", "http://ho st/", AddressFault::UnsafeHost},
        RefusedCase{"DelInHost", "http://host\x7f:80/", AddressFault::UnsafeHost},
        RefusedCase{"TabInHost", "http://host\t/", AddressFault::UnsafeHost}),
    test::CaseLabel());

TEST(FragmentOf, IsTheTextAfterTheFirstHash) {
  EXPECT_EQ(FragmentOf("http://host/api.php?format=xml#pool=3"), "pool=3");
  EXPECT_EQ(FragmentOf("http://host/#a#b"), "a#b");
  EXPECT_EQ(FragmentOf("http://host/#"), "");
  EXPECT_EQ(FragmentOf("http://host/"), std::nullopt);
}

struct LocationCase {
  const char* label;
  std::string location;
  bool tls;
  const char* host;
  int port;
  std::string path;
};

class ResolveLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ResolveLocationTest, ResolvesAgainstCurrentAddress) {
  const HttpTarget current{false, "cur.example", 8080, "/dkp/list.php?sort=name/x"};
  const LocationCase& c = GetParam();
  const auto resolved = ResolveLocation(current, c.location);
  const auto* next = std::get_if<HttpTarget>(&resolved);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->tls, c.tls);
  EXPECT_EQ(next->host, c.host);
  EXPECT_EQ(next->port, c.port);
  EXPECT_EQ(next->path, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, ResolveLocationTest,
    ::testing::Values(
        LocationCase{"OtherHost", "http://other/page", false, "other", 80, "/page"},
        LocationCase{"CapitalSchemeWithPort", "HTTP://Other:81", false, "Other", 81, "/"},
        LocationCase{"Https", "https://secure/p?q", true, "secure", 443, "/p?q"},
        LocationCase{"FromRoot", "/root/page?x=1", false, "cur.example", 8080, "/root/page?x=1"},
        LocationCase{"BesideCurrentPage", "next.php?id=2", false, "cur.example", 8080,
                     "/dkp/next.php?id=2"},
        LocationCase{"DotsKept", "../up", false, "cur.example", 8080, "/dkp/../up"},
        LocationCase{"NameStartingWithHttp", "httpish/page", false, "cur.example", 8080,
                     "/dkp/httpish/page"},
        LocationCase{"IPv6Literal", "http://[::1]:81/v6", false, "[::1]", 81, "/v6"},
        LocationCase{"BareCarriageReturnEncoded", "/x\rX-Injected: yes", false, "cur.example", 8080,
                     "/x%0DX-Injected:%20yes"},
        LocationCase{"BlankAndNulEncoded", "a b\0c"s, false, "cur.example", 8080, "/dkp/a%20b%00c"},
        LocationCase{"FullAddressWithBlankAndLineFeed", "http://other/p q\n", false, "other", 80,
                     "/p%20q%0A"},
        LocationCase{"FragmentDropped", "/moved#top", false, "cur.example", 8080, "/moved"},
        LocationCase{"FragmentOfFullAddressDropped", "http://other/p?q#frag", false, "other", 80,
                     "/p?q"},
        LocationCase{"FragmentWithBlankDropped", "page#a b", false, "cur.example", 8080,
                     "/dkp/page"}),
    test::CaseLabel());

TEST(ResolveLocation, RelativeToRootPathAndRefusedHosts) {
  const HttpTarget root{false, "h", 80, "/"};
  EXPECT_EQ(std::get<HttpTarget>(ResolveLocation(root, "a")).path, "/a");
  EXPECT_EQ(std::get<AddressFault>(ResolveLocation(root, "http://")), AddressFault::NoHost);
  EXPECT_EQ(std::get<AddressFault>(ResolveLocation(root, "http://127.0.0.1\0.evil.example/"s)),
            AddressFault::UnsafeHost);
  EXPECT_EQ(std::get<AddressFault>(ResolveLocation(root, "http://127.0.0.1\r\r\n/")),
            AddressFault::UnsafeHost);
}

TEST(SameOrigin, ComparesSchemeHostWithoutCaseAndPort) {
  const HttpTarget a{false, "Host.Example", 80, "/a"};
  EXPECT_TRUE(SameOrigin(a, {false, "host.example", 80, "/b"}));
  EXPECT_FALSE(SameOrigin(a, {true, "host.example", 80, "/a"}));
  EXPECT_FALSE(SameOrigin(a, {false, "host.example", 81, "/a"}));
  EXPECT_FALSE(SameOrigin(a, {false, "other.example", 80, "/a"}));
}

}  // namespace
}  // namespace updater
