#include "net/assets.h"

namespace cuvelo::net {

const Asset* AssetTable::find(std::string_view path) const {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& asset : files_) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace cuvelo::net
