// The heap's limits, in a program of its own: they must be set before the first thread starts,
// which a shared test binary cannot promise.

#include <gtest/gtest.h>
#include <malloc.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap.h"

namespace {

// What malloc_info(3) reports: one <heap> element per arena, and the blocks mapped apart.
std::string mallocInfo() {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&buffer, &size);
  ::malloc_info(0, out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Heap, WorkersShareOneArenaAndLargeBlocksAreMappedApart) {
  ASSERT_STREQ(cuvelo::platform::boundHeapGrowth(),
               "Heap: one malloc arena, blocks from 1 MiB mapped apart");

  // Eight threads allocating at the same moment: without the limit glibc gives most of them an
  // arena of their own, which outlives the thread.
  constexpr int kThreads = 8;
  std::barrier meet(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&meet] {
      meet.arrive_and_wait();
      std::vector<std::string> held(20000);
      for (auto& text : held) text.assign(100, 'x');
    });
  }
  for (auto& t : threads) t.join();
  // A block of 2 MiB, once freed: by default the mapping threshold rises above it, so the next
  // one comes from an arena and stays there after free().
  // (volatile: the compiler may drop an allocation nobody reads)
  void* volatile first = std::malloc(2 << 20);
  std::free(first);
  void* volatile large = std::malloc(2 << 20);
  const std::string info = mallocInfo();
  std::free(large);

  EXPECT_EQ(count(info, "<heap nr="), 1u) << info;
  EXPECT_NE(info.find("<total type=\"mmap\" count=\"1\""), std::string::npos) << info;
}

}  // namespace
