// The tablet page as the program carries it: one HTML file whose script and styles are inline,
// so a phone on the show's network loads nothing but the page and its own API.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "remote/page/tablet_page.h"

namespace cuvelo::remote {
namespace {

TEST(TabletPage, IsOneSelfContainedHtmlFile) {
  const net::AssetTable& table = tabletPage();
  ASSERT_EQ(table.files().size(), 1U);
  const net::Asset* page = table.find("/");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mime, "text/html; charset=utf-8");
  const std::string html(page->data);
  // The placeholder that stands in when the page was not built carries no script of its own.
  EXPECT_NE(html.find("<title>Cuvelo Web Controller</title>"), std::string::npos);
  EXPECT_NE(html.find("/api/surface"), std::string::npos);
  EXPECT_EQ(html.find("inline:script"), std::string::npos);
  EXPECT_EQ(html.find("inline:style"), std::string::npos);
  for (std::string_view outside :
       {"<script src", "rel=\"stylesheet\"", "@import", "http://", "https://"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
}

}  // namespace
}  // namespace cuvelo::remote
