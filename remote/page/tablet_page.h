#pragma once

#include "net/assets.h"

namespace cuvelo::remote {

// The tablet page (remote/page, built into one self-contained index.html by
// `node remote/page/build.mjs`), carried inside the program; the web controller serves it at "/".
const net::AssetTable& tabletPage();

}  // namespace cuvelo::remote
