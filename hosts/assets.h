#pragma once

#include "net/assets.h"

namespace cuvelo::hosts {

// The built UI (frontend/dist), embedded by cuvelo_embed_assets in hosts/CMakeLists.txt.
const net::AssetTable& uiAssets();

}  // namespace cuvelo::hosts
