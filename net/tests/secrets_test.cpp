#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "net/cookies.h"
#include "net/tokens.h"

namespace cuvelo::net {
namespace {

TEST(RandomToken, IsLowerHexOfTwiceTheBytesAndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string token = randomToken();
    ASSERT_EQ(token.size(), 48u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_TRUE(seen.insert(token).second) << token;
  }
  EXPECT_EQ(randomToken(4).size(), 8u);
}

TEST(SecretsEqual, NeedsTheSameBytesAndLength) {
  EXPECT_TRUE(secretsEqual("ab12", "ab12"));
  EXPECT_TRUE(secretsEqual("", ""));
  EXPECT_FALSE(secretsEqual("ab12", "ab13"));
  EXPECT_FALSE(secretsEqual("ab12", "ab1"));
  EXPECT_FALSE(secretsEqual("ab1", "ab12"));
  EXPECT_FALSE(secretsEqual("", "a"));
  EXPECT_FALSE(secretsEqual(std::string("a\0b", 3), std::string("a\0c", 3)));
}

struct CookieCase {
  const char* name;
  std::string header;
  std::string value;  // of "cuvelo_token"
};

void PrintTo(const CookieCase& c, std::ostream* os) {
  *os << c.name;
}

const CookieCase kCookieCases[] = {
    {"alone", "cuvelo_token=ab12", "ab12"},
    {"among_others", "theme=dark; cuvelo_token=ab12; lang=de", "ab12"},
    {"no_space_after_semicolon", "theme=dark;cuvelo_token=ab12", "ab12"},
    {"several_spaces", "theme=dark;   cuvelo_token=ab12", "ab12"},
    {"first_of_two_wins", "cuvelo_token=first; cuvelo_token=second", "first"},
    {"empty_value", "cuvelo_token=; theme=dark", ""},
    {"absent", "theme=dark; lang=de", ""},
    {"no_header", "", ""},
    {"longer_name_is_another_cookie", "cuvelo_token2=ab12", ""},
    {"name_as_value_is_not_the_cookie", "x=cuvelo_token=ab12", ""},
    {"without_equals", "cuvelo_token; theme=dark", ""},
    {"value_with_equals", "cuvelo_token=a=b", "a=b"},
};

class CookieValue : public ::testing::TestWithParam<CookieCase> {};

TEST_P(CookieValue, OfTheNamedCookie) {
  EXPECT_EQ(cookieValue(GetParam().header, "cuvelo_token"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(All, CookieValue, ::testing::ValuesIn(kCookieCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cuvelo::net
