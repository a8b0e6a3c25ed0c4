/*
 * Pins down how a vMix command turns into a request URL, and how its pairs and target read as
 * text. Accepted commands sit in a table that one parameterised test compares with the whole
 * expected URL, while refused input has a test of its own that also checks the error wording.
 * Nothing here opens a connection.
 */
#include "vmix/command_client.h"

#include <gtest/gtest.h>

namespace cuvelo::vmix {
namespace {

struct UrlCase {
  // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::string ip;
  std::string function;
  CommandParams params;
  std::string url;
};

const UrlCase kUrlCases[] = {
    {"no_params", "10.0.0.5", "Cut", {}, "http://10.0.0.5:8088/api/?Function=Cut"},
    {"every_param_appended",
     "10.0.0.5",
     "SetVolume",
     {{"Input", "3"}, {"Value", "50"}},
     "http://10.0.0.5:8088/api/?Function=SetVolume&Input=3&Value=50"},
    {"encoded_value_not_encoded_again",
     "10.0.0.5",
     "SetText",
     {{"Value", "Hello%20World"}},
     "http://10.0.0.5:8088/api/?Function=SetText&Value=Hello%20World"},
    {"empty_address_is_localhost", "", "Cut", {}, "http://localhost:8088/api/?Function=Cut"},
    {"blank_address_is_localhost", "   ", "Cut", {}, "http://localhost:8088/api/?Function=Cut"},
};

class FunctionUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(FunctionUrl, Builds) {
  const auto& c = GetParam();
  auto url = functionUrl(c.ip, 8088, c.function, c.params);
  ASSERT_TRUE(url) << url.error().message();
  EXPECT_EQ(*url, c.url);
}

INSTANTIATE_TEST_SUITE_P(All, FunctionUrl, ::testing::ValuesIn(kUrlCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FunctionUrl, RefusesBlanksAndControlCharactersAnywhere) {
  // Values count as already encoded: a raw blank is refused, not turned into %20.
  const auto blank = functionUrl("10.0.0.5", 8088, "Fade", {{"Input", "A B"}});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message(),
            "invalid URL \"http://10.0.0.5:8088/api/?Function=Fade&Input=A B\": blanks and "
            "control characters cannot be part of a URL");
  // A line break would end the request line and let the rest pass as a header.
  const auto crlf = functionUrl("10.0.0.5", 8088, "Cut", {{"Input", "1\r\nX-Evil: 1"}});
  ASSERT_FALSE(crlf);
  // The message shows the line break as the visible characters \r\n, hence the doubled
  // backslashes.
  EXPECT_NE(crlf.error().message().find("Input=1\\r\\nX-Evil:"), std::string::npos)
      << crlf.error().message();
  // Blanks around an address are not trimmed away; only a wholly blank one becomes localhost.
  EXPECT_FALSE(functionUrl("10.0.0.5 ", 8088, "Cut", {}));
  EXPECT_FALSE(functionUrl("10.0.0.5", 8088, "Cut\t", {}));
}

TEST(CommandText, PairsAndTargetTag) {
  EXPECT_EQ(pairsText({}), "");
  EXPECT_EQ(pairsText({{"Input", "3"}, {"Value", "50"}}), "Input=3, Value=50");
  EXPECT_EQ(targetTag("main"), "MAIN");
  EXPECT_EQ(targetTag("Main"), "MAIN");
  EXPECT_EQ(targetTag("ads"), "ADS");
}

}  // namespace
}  // namespace cuvelo::vmix
