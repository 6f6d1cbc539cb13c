#pragma once
// How many processors this process may run on.

namespace quarrion {

// The processors in this thread's affinity mask (what taskset or a cgroup's
// cpuset leaves it), at least 1; the machine's count when the mask cannot
// be read.
unsigned usableProcessorCount();

}  // namespace quarrion
