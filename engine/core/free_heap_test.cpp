#include "engine/core/free_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

namespace engine {
namespace {

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

// 8 MB of small blocks freed under one kept block: the heap cannot shrink from its top, so its
// pages stay resident until handed back.
TEST(ReturnFreeHeap, GivesBackThePagesOfFreedBlocksBelowALiveOne) {
  if (kOwnAllocator) GTEST_SKIP() << "a sanitizer's allocator keeps its own pages";
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 8 * 1024; ++i) {
    blocks.emplace_back(new char[1000]);
    std::fill_n(blocks.back().get(), 1000, static_cast<char>(i));
  }
  auto kept = std::make_unique<char[]>(1000);
  kept[0] = 1;
  blocks.clear();
  const long before = ResidentKb();
  ReturnFreeHeap();
  EXPECT_LT(ResidentKb(), before - 4 * 1024) << "resident before: " << before << " kB";
  EXPECT_EQ(kept[0], 1);
}

}  // namespace
}  // namespace engine
