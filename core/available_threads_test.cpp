/*
 * Checks the processor list against the thread count, first as the process starts and then with
 * its affinity cut to one processor.
 */
#include "core/available_threads.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <vector>

namespace coilfreq {
namespace {

TEST(AllowedCpus, TheAffinityMaskNarrowsThemAndAvailableThreadsCountsThem) {
  const std::vector<int> all = AllowedCpus();
  ASSERT_FALSE(all.empty());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]);
  EXPECT_EQ(AvailableThreads(), int(all.size()));
#if defined(__linux__)
  // As taskset narrows a process: its last allowed processor alone.
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&one);
  CPU_SET(all.back(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::vector<int> narrowed = AllowedCpus();
  const int threads = AvailableThreads();
  // Both readings are taken while narrowed, and the saved mask is put back before they are
  // checked, so a failed expectation cannot leave later tests on one processor.
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(narrowed, std::vector<int>{all.back()});
  EXPECT_EQ(threads, 1);
#endif
}

}  // namespace
}  // namespace coilfreq
