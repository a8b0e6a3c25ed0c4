#pragma once

// The request side of HTTP cookies: reading one value out of a Cookie header.

#include <string>
#include <string_view>

namespace cuvelo::net {

// The value of the first cookie called `name` in a Cookie header ("a=1; cuvelo_token=ab12"),
// "" when there is none. Pairs are split at ';' and leading spaces dropped; the value is taken
// as sent (browsers send it without quotes or trailing blanks).
std::string cookieValue(std::string_view header, std::string_view name);

}  // namespace cuvelo::net
