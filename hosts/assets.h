#pragma once

#include <span>
#include <string_view>

namespace cuvelo::hosts {

// One file of the built UI, carried inside the program.
struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-1a2b.js"
  std::string_view mime;
  std::string_view data;
};

std::span<const Asset> embeddedAssets();

// "/" means "/index.html". nullptr when there is no such file.
const Asset* findAsset(std::string_view path);

}  // namespace cuvelo::hosts
