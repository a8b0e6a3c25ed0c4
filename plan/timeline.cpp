#include "plan/timeline.h"

#include <cstdio>
#include <vector>

#include "core/text.h"

namespace cuvelo::plan {
namespace {

constexpr std::int64_t kDay = 86400;

// ASCII digits only (no sign, no exponent, no decimal point). At most 9 of them: that keeps the
// sum below from overflowing, and no length anyone types has more.
std::optional<std::int64_t> unsignedDecimal(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Exactly `min`…`max` digits and nothing else.
std::optional<int> digits(std::string_view text, std::size_t min, std::size_t max) {
  if (text.size() < min || text.size() > max) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> parseDuration(std::string_view length) {
  std::string text(core::trim(length));
  if (text.empty()) return 0;
  for (char& c : text) {
    if (c == '\'') c = ':';
  }
  std::vector<std::int64_t> parts;
  std::string_view rest(text);
  while (true) {
    const auto colon = rest.find(':');
    const auto value = unsignedDecimal(core::trim(rest.substr(0, colon)));
    if (!value || parts.size() == 3) return std::nullopt;
    parts.push_back(*value);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }

  std::int64_t seconds = 0;
  switch (parts.size()) {
    case 1:
      seconds = parts[0] * 60;
      break;
    case 2:
      if (parts[1] > 59) return std::nullopt;
      seconds = parts[0] * 60 + parts[1];
      break;
    default:
      if (parts[1] > 59 || parts[2] > 59) return std::nullopt;
      seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
      break;
  }
  if (seconds > kMaxCueLengthSeconds) return std::nullopt;
  return seconds;
}

std::optional<std::int64_t> parseStartTime(std::string_view von) {
  const std::string_view text = core::trim(von);
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  for (auto colon = rest.find(':'); colon != std::string_view::npos; colon = rest.find(':')) {
    parts.push_back(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }
  parts.push_back(rest);
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;

  const auto hours = digits(parts[0], 1, 2);
  const auto minutes = digits(parts[1], 2, 2);
  const auto seconds = parts.size() == 3 ? digits(parts[2], 2, 2) : std::optional<int>(0);
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
    return std::nullopt;
  }
  return *hours * 3600LL + *minutes * 60LL + *seconds;
}

std::string formatTimeOfDay(std::int64_t seconds) {
  std::int64_t t = seconds % kDay;
  if (t < 0) t += kDay;
  char out[16];
  std::snprintf(out, sizeof out, "%02d:%02d:%02d", static_cast<int>(t / 3600),
                static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
  return out;
}

Plan recalculateTimeline(Plan plan) {
  if (plan.cues.empty()) return plan;
  // Kept within one day all along: formatting wraps anyway, and the sum of many lengths cannot
  // overflow that way.
  std::int64_t t = parseStartTime(plan.header.von).value_or(kDefaultStartSeconds);
  std::int64_t pos = 1;
  for (CueItem& cue : plan.cues) {
    cue.pos = pos++;
    cue.zeit = formatTimeOfDay(t);
    t = (t + durationOrZero(cue.laenge)) % kDay;
    cue.zeit_bis = formatTimeOfDay(t);
  }
  return plan;
}

}  // namespace cuvelo::plan
