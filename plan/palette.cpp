#include "plan/palette.h"

#include <array>
#include <string>
#include <utility>

namespace cuvelo::plan {
namespace {

constexpr std::array<CueColor, 17> kLight = {{
    {"Standard", "transparent", "#333333"},
    {"Blau", "#dbeafe", "#1e3a8a"},
    {"Grün", "#d1fae5", "#064e3b"},
    {"Orange", "#fed7aa", "#92400e"},
    {"Rot", "#fee2e2", "#991b1b"},
    {"Violett", "#ede9fe", "#4c1d95"},
    {"Pink", "#fce7f3", "#831843"},
    {"Türkis", "#cffafe", "#164e63"},
    {"Indigo", "#e0e7ff", "#312e81"},
    {"Grau Hell", "#f3f4f6", "#374151"},
    {"Grau Mittel", "#e5e7eb", "#4b5563"},
    {"Grau Dunkel", "#d1d5db", "#111827"},
    {"Gelb", "#fef3c7", "#78350f"},
    {"Lime", "#ecfccb", "#365314"},
    {"Cyan", "#e0f2fe", "#075985"},
    {"Amber", "#fef3c7", "#78350f"},
    {"Schwarz", "#374151", "#ffffff"},
}};

constexpr std::array<CueColor, 17> kDark = {{
    {"Standard", "transparent", "#ffffff"},
    {"Blau", "#1e40af", "#ffffff"},
    {"Grün", "#059669", "#ffffff"},
    {"Orange", "#d97706", "#ffffff"},
    {"Rot", "#dc2626", "#ffffff"},
    {"Violett", "#7c3aed", "#ffffff"},
    {"Pink", "#db2777", "#ffffff"},
    {"Türkis", "#0891b2", "#ffffff"},
    {"Indigo", "#4f46e5", "#ffffff"},
    {"Grau Hell", "#6b7280", "#ffffff"},
    {"Grau Mittel", "#4b5563", "#f3f4f6"},
    {"Grau Dunkel", "#374151", "#e5e7eb"},
    {"Gelb", "#ca8a04", "#ffffff"},
    {"Lime", "#65a30d", "#ffffff"},
    {"Cyan", "#0e7490", "#ffffff"},
    {"Amber", "#d97706", "#ffffff"},
    {"Weiß", "#e5e7eb", "#111827"},
}};

constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"Lila", "Violett"},  {"Purple", "Violett"}, {"Violet", "Violett"}, {"Blue", "Blau"},
    {"Green", "Grün"},    {"Red", "Rot"},        {"Yellow", "Gelb"},    {"Turquoise", "Türkis"},
    {"Black", "Schwarz"}, {"White", "Weiß"},     {"Weiss", "Weiß"},
};

constexpr std::pair<std::string_view, std::string_view> kCategories[] = {
    {"All", "#6b7280"},    {"Red", "#dc2626"},  {"Green", "#16a34a"}, {"Orange", "#ea580c"},
    {"Purple", "#7c3aed"}, {"Aqua", "#0891b2"}, {"Blue", "#2563eb"},
};

}  // namespace

std::span<const CueColor> cuePalette(Theme theme) {
  return theme == Theme::kLight ? std::span<const CueColor>(kLight)
                                : std::span<const CueColor>(kDark);
}

const CueColor& cueColor(std::string_view name, Theme theme) {
  for (const auto& [alias, target] : kAliases) {
    if (name == alias) name = target;
  }
  const auto palette = cuePalette(theme);
  for (const CueColor& color : palette) {
    if (color.name == name) return color;
  }
  return palette.front();
}

std::string_view categoryColor(std::string_view category) {
  for (const auto& [id, color] : kCategories) {
    if (category == id) return color;
  }
  if (category.starts_with("Custom")) {
    const auto number = category.substr(6);
    for (int n = 1; n <= 16; ++n) {
      if (number == std::to_string(n)) return "#64748b";
    }
  }
  return {};
}

}  // namespace cuvelo::plan
