#pragma once

// The tablet page as the program carries it: one self-contained HTML file ("/index.html"),
// generated into a table at build time (cuvelo_embed_assets in remote/CMakeLists.txt).

#include "net/assets.h"

namespace cuvelo::remote {

const net::AssetTable& pageAssets();

}  // namespace cuvelo::remote
