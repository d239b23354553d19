/*
 * Lists the usable processors from the affinity mask, falling back to a plain count from 0, and
 * derives the thread count from that list.
 */
#include "core/available_threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace coilfreq {

std::vector<int> AllowedCpus() {
  std::vector<int> cpus;
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const size_t count = size_t(CPU_COUNT(&set));
    cpus.reserve(count);
    // Stops once every set bit is found: a mask of 2 and 5 ends after testing 5.
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < count; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
#endif
  if (!cpus.empty()) return cpus;
  const unsigned hardware = std::thread::hardware_concurrency();
  for (unsigned cpu = 0; cpu < (hardware > 0 ? hardware : 1); ++cpu) cpus.push_back(int(cpu));
  return cpus;
}

int AvailableThreads() { return int(AllowedCpus().size()); }

}  // namespace coilfreq
