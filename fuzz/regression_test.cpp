// Every stored input of every fuzz target, run through the target under the normal build: the
// seed corpus (fuzz/corpus/<target>/) and the inputs that once broke a reader
// (fuzz/regressions/<target>/). Inputs listed in fuzz/KNOWN_OPEN are skipped with their reason
// until the fault they show is fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace cuvelo::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = CUVELO_FUZZ_DIR;

struct StoredInput {
  const Target* target;
  std::string relative;  // "<corpus|regressions>/<target>/<file>"
};

// Names the input in gtest's messages instead of dumping the struct's bytes.
void PrintTo(const StoredInput& input, std::ostream* out) {
  *out << input.relative;
}

std::vector<StoredInput> storedInputs() {
  std::vector<StoredInput> inputs;
  for (const Target& target : kTargets) {
    for (const char* kind : {"corpus", "regressions"}) {
      const fs::path dir = kFuzzDir / kind / target.name;
      if (!fs::is_directory(dir)) continue;
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      for (const auto& name : names) {
        inputs.push_back({&target, std::string(kind) + "/" + target.name + "/" + name});
      }
    }
  }
  return inputs;
}

// "<path relative to fuzz/> <reason>" per line; '#' starts a comment line.
std::map<std::string, std::string> knownOpen() {
  std::map<std::string, std::string> open;
  std::ifstream file(kFuzzDir / "KNOWN_OPEN");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string path;
    std::string reason;
    fields >> path;
    std::getline(fields >> std::ws, reason);
    open[path] = reason;
  }
  return open;
}

std::string readAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class StoredInputTest : public ::testing::TestWithParam<StoredInput> {};

TEST_P(StoredInputTest, Holds) {
  const StoredInput& input = GetParam();
  const auto open = knownOpen();
  if (const auto it = open.find(input.relative); it != open.end()) {
    GTEST_SKIP() << "known open: " << it->second;
  }
  const std::string bytes = readAll(kFuzzDir / input.relative);
  try {
    EXPECT_EQ(input.target->fuzz_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              0);
  } catch (const std::exception& e) {
    FAIL() << input.relative << ": " << e.what();
  }
}

std::string testName(const ::testing::TestParamInfo<StoredInput>& param) {
  std::string name = param.param.relative;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, StoredInputTest, ::testing::ValuesIn(storedInputs()), testName);

// A mark for an input that is gone would hide nothing but would never be removed either.
TEST(FuzzKnownOpen, NamesStoredInputs) {
  for (const auto& [path, reason] : knownOpen()) {
    EXPECT_TRUE(fs::is_regular_file(kFuzzDir / path)) << path << " (" << reason << ")";
    EXPECT_FALSE(reason.empty()) << path << " needs a reason";
  }
}

}  // namespace
}  // namespace cuvelo::fuzz
