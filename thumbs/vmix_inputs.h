#pragma once

// What the thumbnail server reads of vMix's state document: each input's number, key, title,
// type and list items. Kept here rather than taken from the vMix link, because the server also
// runs alone on the vMix machine and needs nothing else of it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace cuvelo::thumbs {

inline constexpr std::chrono::milliseconds kInputListTimeout{3000};

struct ListEntry {
  std::string path;  // the item's text, trimmed
  bool selected = false;
};

struct ServerInput {
  int number = 0;
  std::string key;
  std::string title;
  std::string type;
  std::vector<ListEntry> items;
};

// The root element must be `vmix`.
Result<std::vector<ServerInput>> parseServerInputs(std::string_view document);
// GET <vmix_base>/api/ within 3 s, parsed.
Result<std::vector<ServerInput>> readServerInputs(const std::string& vmix_base);

}  // namespace cuvelo::thumbs
