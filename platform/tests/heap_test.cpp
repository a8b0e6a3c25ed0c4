// The program's heap: this test program is linked like the program (with cuvelo_heap), so it
// runs on the same allocator with the same settings.

#include <gtest/gtest.h>
#include <jemalloc/jemalloc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/heap.h"

namespace {

std::int64_t option(const char* name) {
  std::int64_t value = -1;
  std::size_t size = sizeof value;
  EXPECT_EQ(mallctl(name, &value, &size, nullptr, 0), 0) << name;
  return value;
}

TEST(Heap, TheProgramsAllocatorHandsFreedPagesBackWithinASecond) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "under a sanitizer its own allocator serves malloc(), whatever is linked";
#endif
  // Served by jemalloc, not only linked with it: a block from malloc() is one jemalloc knows.
  void* volatile block = std::malloc(1000);
  ASSERT_GE(sallocx(block, 0), 1000u);
  std::free(block);

  EXPECT_EQ(option("opt.dirty_decay_ms"), 1000);
  EXPECT_EQ(option("opt.muzzy_decay_ms"), 0);
  bool background = false;
  std::size_t size = sizeof background;
  ASSERT_EQ(mallctl("opt.background_thread", &background, &size, nullptr, 0), 0);
  EXPECT_TRUE(background);
  EXPECT_STREQ(cuvelo::platform::heapSettings(),
               "Heap: jemalloc, freed pages returned within a second");
}

}  // namespace
