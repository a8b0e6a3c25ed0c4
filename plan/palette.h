#pragma once

// The colours a cue can be given (`live_grafik_color`, by name) for the light and the dark
// theme, and the colours of vMix's input categories.

#include <span>
#include <string_view>

namespace cuvelo::plan {

enum class Theme { kLight, kDark };

struct CueColor {
  std::string_view name;
  std::string_view background;  // "transparent" or #rrggbb
  std::string_view text;
};

// 17 entries, "Standard" first; the light list ends with "Schwarz", the dark one with "Weiß".
std::span<const CueColor> cuePalette(Theme theme);

// The palette entry for a stored colour name. English and alternative names are mapped first
// ("Purple" → "Violett", "White" → "Weiß", …); a name missing from the theme's list gives
// "Standard".
const CueColor& cueColor(std::string_view name, Theme theme);

// Colour of a vMix input category: "All", "Red", "Green", "Orange", "Purple", "Aqua", "Blue",
// and "Custom1" … "Custom16". Empty for any other name.
std::string_view categoryColor(std::string_view category);

}  // namespace cuvelo::plan
