#pragma once

// Secrets that guard a local server: random access tokens and their comparison.

#include <cstddef>
#include <string>
#include <string_view>

namespace cuvelo::net {

// `bytes` random bytes from OpenSSL's generator as lower-case hex (twice as many characters;
// 24 bytes = 192 bits by default). Throws std::runtime_error when the system has no random
// source: a guessable token would be worse than no server.
std::string randomToken(std::size_t bytes = 24);

// Compares in time that depends only on the lengths, so that a wrong token's answer time does
// not tell how much of it was right.
bool secretsEqual(std::string_view a, std::string_view b);

}  // namespace cuvelo::net
