#pragma once
// How many threads the work of a pass may spread over: the sweeps' groups and
// the field maps' rows.

namespace coilfreq {

// The number of processors this process may run on (its CPU affinity where
// the system tells it), at least 1.
int AvailableThreads();

}  // namespace coilfreq
