#include "plan/logo.h"

#include <regex>

#include "core/text.h"

namespace cuvelo::plan {
namespace {

std::map<std::string, std::string> defaults() {
  return {{"viewBox", kDefaultLogoViewBox}, {"content", defaultAppLogo()}};
}

// A numeric attribute of the start tag; "stroke-width" and the like do not count.
std::string dimension(const std::string& tag, const char* name) {
  const std::regex pattern(std::string(R"re((?:^|[\s"']))re") + name + R"re(\s*=\s*["']?(\d+))re");
  std::smatch m;
  return std::regex_search(tag, m, pattern) ? m[1].str() : std::string("100");
}

}  // namespace

const std::string& defaultAppLogo() {
  // A cue marker (a play sign in a rounded square) beside three rundown rows.
  static const std::string kLogo =
      R"(<rect x="80" y="230" width="640" height="640" rx="140" fill="#e4572e"/>)"
      R"(<path d="M320 400 L560 550 L320 700 Z" fill="#ffffff"/>)"
      R"(<g fill="#2b2d42">)"
      R"(<rect x="840" y="260" width="1720" height="150" rx="75"/>)"
      R"(<rect x="840" y="475" width="1260" height="150" rx="75"/>)"
      R"(<rect x="840" y="690" width="1560" height="150" rx="75"/>)"
      R"(</g>)";
  return kLogo;
}

bool containsSvgTag(const std::string& text) {
  return text.find("<svg") != std::string::npos || text.find("<SVG") != std::string::npos;
}

std::map<std::string, std::string> extractSVGContentWithViewBox(const std::string& svg,
                                                                const LogoLog& log) {
  auto result = defaults();
  const std::string folded = core::toLowerAscii(svg);
  const auto start = folded.find("<svg");
  if (start == std::string::npos) return result;
  const auto tag_end = svg.find('>', start);
  if (tag_end == std::string::npos) return result;
  const std::string tag = svg.substr(start, tag_end - start + 1);

  std::smatch m;
  if (std::regex_search(tag, m, std::regex(R"(viewBox\s*=\s*["']([^"']*)["'])"))) {
    result["viewBox"] = m[1].str();
  } else {
    result["viewBox"] = "0 0 " + dimension(tag, "width") + " " + dimension(tag, "height");
  }

  const auto end = folded.rfind("</svg>");
  if (end != std::string::npos && end > tag_end) {
    const std::string content(
        core::trim(std::string_view(svg).substr(tag_end + 1, end - tag_end - 1), " \t\r\n"));
    if (!content.empty()) {
      result["content"] = content;
      if (log) {
        log("SVG_PROCESS", "Extracted SVG: viewBox=" + result["viewBox"] +
                               ", content length=" + std::to_string(content.size()));
      }
    }
  }
  return result;
}

std::map<std::string, std::string> processLogoForExport(const std::string& svg,
                                                        const LogoLog& log) {
  if (svg.empty() || !containsSvgTag(svg)) return defaults();
  auto extracted = extractSVGContentWithViewBox(svg, log);
  // Content equal to the built-in artwork means the extraction found nothing of its own.
  if (extracted["content"].empty() || extracted["content"] == defaultAppLogo()) return defaults();
  return extracted;
}

}  // namespace cuvelo::plan
