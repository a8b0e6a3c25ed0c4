#pragma once

// The captured samples beside the repository (../shared/fixtures: vMix state documents and
// more). On a developer's machine without them a test that reads them is skipped; under CI (the
// environment variable CI set and not "0" or "false") it fails, so that a run that tested nothing
// cannot pass. Header-only, with the folder named by the build (CUVELO_SHARED_FIXTURES).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace cuvelo::testing {

inline bool underCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value(ci);
  return !value.empty() && value != "0" && value != "false";
}

}  // namespace cuvelo::testing

// Skips (or fails, under CI) the current test when `where` does not exist. A statement macro:
// GTEST_SKIP and FAIL return from the function they are written in.
#define CUVELO_NEED_SHARED_FIXTURES(where)                                                 \
  do {                                                                                     \
    const std::filesystem::path cuvelo_fixture_path_{where};                               \
    if (!std::filesystem::exists(cuvelo_fixture_path_)) {                                  \
      if (::cuvelo::testing::underCi()) {                                                  \
        FAIL() << "shared fixtures missing at " << cuvelo_fixture_path_ << " (CI is set)"; \
      }                                                                                    \
      GTEST_SKIP() << "no shared fixtures at " << cuvelo_fixture_path_;                    \
    }                                                                                      \
  } while (false)
