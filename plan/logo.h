#pragma once

#include <functional>
#include <map>
#include <string>

namespace cuvelo::plan {

// The view box of the built-in logo artwork.
inline constexpr const char* kDefaultLogoViewBox = "0 0 2638 1100";

using LogoLog = std::function<void(const std::string& category, const std::string& message)>;

// The inner SVG content of the built-in logo (no <svg> element around it).
const std::string& defaultAppLogo();

// True when the text holds an svg element ("<svg" or "<SVG").
bool containsSvgTag(const std::string& text);

// {"viewBox", "content"} of an SVG text for inline embedding: the start tag's viewBox (else
// "0 0 <width> <height>" from its attributes, 100 each when absent) and the trimmed text between
// the start tag and the last end tag. Falls back to the built-in logo's values.
std::map<std::string, std::string> extractSVGContentWithViewBox(const std::string& svg,
                                                                const LogoLog& log = {});

// The logo the exports embed: the plan's own when it yields content, else the built-in one.
std::map<std::string, std::string> processLogoForExport(const std::string& svg,
                                                        const LogoLog& log = {});

}  // namespace cuvelo::plan
