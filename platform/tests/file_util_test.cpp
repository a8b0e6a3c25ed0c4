#include "platform/file_util.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "tests/support/fakes.h"

namespace cuvelo::platform {
namespace {

std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, ReplacesTheWholeFileWithItsMode) {
  cuvelo::testing::TempDir dir;
  const auto file = dir.path() / "show.cuvelo";
  ASSERT_TRUE(writeFileAtomically(file, "first\n"));
  ASSERT_TRUE(writeFileAtomically(file, "second\n", 0600));
  EXPECT_EQ(*readWholeFile(file), "second\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"show.cuvelo"}) << "temporary left";
}

TEST(AtomicFile, AFailingWriteLeavesThePreviousFileIntact) {
  cuvelo::testing::TempDir dir;
  const auto file = dir.path() / "show.cuvelo";
  ASSERT_TRUE(writeFileAtomically(file, "the plan as it was\n"));

  // A full disk, as far as this process is concerned: writes past 4 KiB fail.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = writeFileAtomically(file, std::string(64 * 1024, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);

  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message().find("write"), std::string::npos) << result.error().message();
  EXPECT_EQ(*readWholeFile(file), "the plan as it was\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"show.cuvelo"}) << "temporary left";
}

TEST(AtomicFile, ReportsAMissingFolderAndAMissingFile) {
  cuvelo::testing::TempDir dir;
  const auto missing = writeFileAtomically(dir.path() / "no" / "x.cuvelo", "x");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("No such file or directory"), std::string::npos);
  const auto read = readWholeFile(dir.path() / "gone.cuvelo");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(),
            "open " + (dir.path() / "gone.cuvelo").string() + ": No such file or directory");
}

}  // namespace
}  // namespace cuvelo::platform
