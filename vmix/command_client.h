#pragma once

// vMix function calls: one GET of /api/?Function=<name>&<key>=<value>… per call. vMix answers
// 200 when it accepted the call; any other status carries the reason in the body.

#include <chrono>
#include <map>
#include <string>

#include "platform/error.h"

namespace cuvelo::vmix {

// Parameters of a function call or an LED-wall command: name → value, both already URL-safe.
using CommandParams = std::map<std::string, std::string>;

// The whole exchange with vMix (connect, request, answer).
inline constexpr std::chrono::milliseconds kFunctionTimeout{5000};

// "Input=3, Value=50": the parameters as the session log shows them; "" without any.
std::string pairsText(const CommandParams& params);

// The target in upper case ("main" → "MAIN"), as log categories and command records name it.
// The text is kept even when it selects the second instance ("Main" → "MAIN").
std::string targetTag(const std::string& target);

// "http://<host>:<port>/api/?Function=<function>&<key>=<value>…" with the host rule applied.
// Function, keys and values go in verbatim: the UI hands over values that its command builder
// has already percent-encoded, and encoding them again would corrupt them. Errors: see
// checkUrlText (a blank or control character anywhere, the address included).
Result<std::string> functionUrl(const std::string& ip, int port, const std::string& function,
                                const CommandParams& params);

}  // namespace cuvelo::vmix
