#pragma once

// The files of a web page carried inside the program: the UI of the window and the browser
// host, later the tablet page of the web controller. Each page's table is generated at build
// time by the CMake function cuvelo_embed_assets (tools/embed_assets), which defines the
// function named there as returning it.

#include <span>
#include <string_view>

namespace cuvelo::net {

struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-1a2b.js"
  std::string_view mime;
  std::string_view data;
  // The same file compressed once at build time (at the highest level); empty where compressing
  // did not make it smaller by more than a twentieth.
  std::string_view brotli;
  std::string_view gzip;
};

class AssetTable {
 public:
  explicit constexpr AssetTable(std::span<const Asset> files) : files_(files) {}

  // Sorted by path.
  std::span<const Asset> files() const { return files_; }
  // "" and "/" mean "/index.html". nullptr when there is no such file.
  const Asset* find(std::string_view path) const;

 private:
  std::span<const Asset> files_;
};

}  // namespace cuvelo::net
